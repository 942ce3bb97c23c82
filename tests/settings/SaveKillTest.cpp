// Saves of the placement and grid layout files killed at every step of a save, where the child
// stops itself so that each step is tried in every run, and then at random moments (the seed is
// printed; MORVEL_SAVE_KILL_SEED repeats a run): after each kill the file holds the previous
// version or the new one, byte for byte, never a mix or a cut one; a temporary the killed save
// left goes with the next save, and nothing else of the folder does.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <thread>

#include "tests/settings/SaveFaultSupport.h"
#include "tests/settings/SaveLoopDocuments.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/ChildProcess.h"

namespace {

using faults::TChildProcess;
using faults::TClock;
using faults::TEvent;
using settingstest::TSavedKind;

constexpr int kRandomTrials = 12;
constexpr mode_t kFileMode = 0640;

std::function<bool(const TEvent&)> Is(const char* name, long version) {
  return [=](const TEvent& event) { return event.Name == name && event.Value == version; };
}

TClock::time_point At(const TChildProcess& child, const char* name, long version) {
  for (const TEvent& event : child.Events())
    if (Is(name, version)(event)) return event.At;
  return {};
}

long Last(const TChildProcess& child, const char* name, long none) {
  long last = none;
  for (const TEvent& event : child.Events())
    if (event.Name == name) last = event.Value;
  return last;
}

// Where a trial's kill falls: anywhere in a save (reading, changing, writing, renaming), or
// while the temporary is being written and synced.
enum class TMoment { AnywhereInASave, WhileWriting };

class SaveKillTest : public testing::TestWithParam<TSavedKind> {
 protected:
  const std::string& Expected(long version) {
    auto found = expected_.find(version);
    if (found == expected_.end())
      found =
          expected_.emplace(version, settingstest::BytesOfVersion(GetParam(), version, scratch_))
              .first;
    return found->second;
  }
  // Kills a child saving versions from version + 1 on, at moment in a save after its first;
  // answers the child's wait status. The first save shows how long a save takes, and how
  // long its temporary lives from its creation to its rename, as this test sees them.
  int KillInASave(TChildProcess& child, settingstest::TFolderWatch& watch, const std::string& name,
                  long version, TMoment moment, std::mt19937_64& random) {
    using settingstest::TFolderEvent;
    const TClock::time_point deadline =
        TClock::now() + std::chrono::minutes(5);  // bounds a hang only
    const auto temporary = [&](const std::string& file) { return file.starts_with(name + ".~"); };
    const auto target = [&](const std::string& file) { return file == name; };
    if (!watch.WaitFor(TFolderEvent::Created, temporary, deadline)) return -1;
    const TClock::time_point created = TClock::now();
    if (!watch.WaitFor(TFolderEvent::RenamedInto, target, deadline)) return -1;
    auto span = TClock::now() - created;
    if (moment == TMoment::AnywhereInASave) {
      if (!child.ReadUntil(Is("saved", version + 1), deadline)) return -1;
      span = At(child, "saved", version + 1) - At(child, "saving", version + 1);
    }
    if (!child.ReadUntil(Is("saving", version + 2), deadline)) return -1;
    if (moment == TMoment::WhileWriting) {
      watch.Drain();
      if (!watch.WaitFor(TFolderEvent::Created, temporary, deadline)) return -1;
    }
    using std::chrono::microseconds;
    std::uniform_int_distribution<long> delay(
        0, std::chrono::duration_cast<microseconds>(span).count());
    std::this_thread::sleep_for(microseconds(delay(random)));
    child.Kill();
    return child.Wait(std::chrono::seconds(60));
  }

  std::string Name() const {
    return GetParam() == TSavedKind::Ini ? "morvel.ini" : "morvel_browser.xml";
  }
  std::string Path() const { return folder_ + "/" + Name(); }

  // Version 0 in place, and what the clean-up must leave alone: the temporary of another
  // file, by a process that died, and a file of another name.
  void SetUp() override {
    settingstest::SaveFirstVersion(GetParam(), Path());
    chmod(Path().c_str(), kFileMode);
    others_ = {Name() + ".bak.~" + std::to_string(settingstest::EndedProcessId()) + ".AbCdEfGh.tmp",
               Name() + ".bak"};
    for (const std::string& other : others_)
      settingstest::WriteFile(folder_ + "/" + other, "keep " + other);
  }
  void TearDown() override {
    for (const std::string& other : others_)
      EXPECT_EQ(settingstest::ReadFile(folder_ + "/" + other), "keep " + other);
  }

  // The next run of the window saves again: it removes what the killed save left.
  void SaveAgain(long version) {
    settingstest::SaveVersion(GetParam(), Path(), version);
    EXPECT_TRUE(settingstest::ReadFile(Path()) == Expected(version));
    EXPECT_TRUE(settingstest::TemporariesOf(folder_, Name()).empty());
  }

  std::string folder_ = settingstest::NewFolder("kill");
  std::string scratch_ = settingstest::NewFolder("kill_scratch");
  std::map<long, std::string> expected_;
  std::vector<std::string> others_;
};

// Where the child stops, and what the kill must leave there: the file's version (the previous
// one or the new one) and the temporary's bytes.
enum class TLeft { Nothing, Empty, FirstHalf, Whole };
struct TStepCase {
  const char* Step;
  bool NewFileInPlace;
  TLeft Temporary;
};
constexpr TStepCase kSteps[] = {{"created", false, TLeft::Empty},
                                {"half", false, TLeft::FirstHalf},
                                {"synced", false, TLeft::Whole},
                                {"renamed", true, TLeft::Nothing},
                                {"saved", true, TLeft::Nothing}};

TEST_P(SaveKillTest, KilledAtEveryStepOfASaveLeavesTheFileWholeAndTheNextSaveRemovesItsTemporary) {
  long version = 0;
  for (const TStepCase& step : kSteps) {
    SCOPED_TRACE(std::string("killed at \"") + step.Step + "\"");
    const long saving = version + 1;
    TChildProcess child(MORVEL_SAVE_CHILD, {settingstest::KindName(GetParam()), Path(),
                                            std::to_string(saving), "1", step.Step});
    // Only a hang is bounded: the child reaches the step however slow the machine.
    ASSERT_TRUE(child.ReadUntil(Is("stopped", saving), TClock::now() + std::chrono::minutes(5)))
        << "the save never reached the step";
    child.Kill();
    const int status = child.Wait(std::chrono::seconds(60));
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << faults::StatusText(status);

    const std::string& fresh = Expected(saving);
    EXPECT_TRUE(settingstest::ReadFile(Path()) == Expected(step.NewFileInPlace ? saving : version))
        << "the file is not version " << (step.NewFileInPlace ? saving : version);
    EXPECT_EQ(settingstest::ModeOf(Path()), kFileMode);
    const std::vector<std::string> left = settingstest::TemporariesOf(folder_, Name());
    ASSERT_EQ(left.size(), step.Temporary == TLeft::Nothing ? 0u : 1u);
    if (!left.empty()) {
      const std::string temporary = settingstest::ReadFile(folder_ + "/" + left[0]);
      const std::string expected = step.Temporary == TLeft::Empty ? std::string()
                                   : step.Temporary == TLeft::FirstHalf
                                       ? fresh.substr(0, fresh.size() / 2)
                                       : fresh;
      EXPECT_TRUE(temporary == expected)
          << "the temporary holds " << temporary.size() << " bytes, not " << expected.size();
      EXPECT_EQ(settingstest::ModeOf(folder_ + "/" + left[0]), kFileMode)
          << "a temporary has its file's mode";
    }
    version = step.NewFileInPlace ? saving : version;
    SaveAgain(++version);
  }
}

unsigned long Seed() {
  const char* text = std::getenv("MORVEL_SAVE_KILL_SEED");
  return text && *text ? std::strtoul(text, nullptr, 10) : std::random_device{}();
}

TEST_P(SaveKillTest, KilledAtRandomMomentsLeavesThePreviousFileOrTheNewOneWhole) {
  const unsigned long seed = Seed();
  std::printf("%s: seed %lu (MORVEL_SAVE_KILL_SEED repeats it)\n",
              settingstest::KindName(GetParam()), seed);
  RecordProperty("Seed", std::to_string(seed));
  std::mt19937_64 random(seed);
  long version = 0;
  int killedMidWrite = 0, newFileKept = 0;
  for (int trial = 0; trial < kRandomTrials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial) + " of seed " + std::to_string(seed));
    const TMoment moment = trial % 2 == 0 ? TMoment::AnywhereInASave : TMoment::WhileWriting;
    settingstest::TFolderWatch watch(folder_);
    TChildProcess child(MORVEL_SAVE_CHILD, {settingstest::KindName(GetParam()), Path(),
                                            std::to_string(version + 1), "1000"});
    const int status = KillInASave(child, watch, Name(), version, moment, random);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << faults::StatusText(status);
    const long saved = Last(child, "saved", version), saving = Last(child, "saving", version);
    const std::string bytes = settingstest::ReadFile(Path());
    const bool previous = bytes == Expected(saved);
    const bool fresh = !previous && saving > saved && bytes == Expected(saving);
    ASSERT_TRUE(previous || fresh) << "a file of " << bytes.size() << " bytes is neither version "
                                   << saved << " nor version " << saving;
    EXPECT_EQ(settingstest::ModeOf(Path()), kFileMode);
    newFileKept += fresh;
    version = fresh ? saving : saved;
    const std::vector<std::string> left = settingstest::TemporariesOf(folder_, Name());
    ASSERT_LE(left.size(), 1u);
    killedMidWrite += !left.empty();
    SaveAgain(++version);
  }
  // Where random kills land depends on the machine; the steps above are tried on purpose.
  std::printf(
      "%s: %d saves killed at random, %d left their temporary, %d had put the new file in place\n",
      settingstest::KindName(GetParam()), kRandomTrials, killedMidWrite, newFileKept);
}

INSTANTIATE_TEST_SUITE_P(Files, SaveKillTest, testing::Values(TSavedKind::Ini, TSavedKind::Layout),
                         [](const auto& info) {
                           return std::string(settingstest::KindName(info.param));
                         });

}  // namespace
