// Saves of the placement and grid layout files killed at random moments: after each kill the
// file holds the previous version or the new one, byte for byte, never a mix or a cut one; a
// temporary the killed save left goes with the next save, and nothing else of the folder does.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <thread>

#include "tests/faults/ChildProcess.h"
#include "tests/settings/SaveFaultSupport.h"
#include "tests/settings/SaveLoopDocuments.h"
#include "tests/settings/SettingsTestSupport.h"

namespace {

using faults::TChildProcess;
using faults::TClock;
using faults::TEvent;
using settingstest::TSavedKind;

constexpr int kTrials = 24;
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
      found = expected_.emplace(version, settingstest::BytesOfVersion(GetParam(), version, scratch_)).first;
    return found->second;
  }
  // Kills a child saving versions from version + 1 on, at moment in a save after its first;
  // answers the child's wait status. The first save shows how long a save takes, and how
  // long its temporary lives from its creation to its rename, as this test sees them.
  int KillInASave(TChildProcess& child, settingstest::TFolderWatch& watch, const std::string& name,
                  long version, TMoment moment, std::mt19937_64& random) {
    using settingstest::TFolderEvent;
    const TClock::time_point deadline = TClock::now() + std::chrono::seconds(60);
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
    std::uniform_int_distribution<long> delay(0, std::chrono::duration_cast<microseconds>(span).count());
    std::this_thread::sleep_for(microseconds(delay(random)));
    child.Kill();
    return child.Wait(std::chrono::seconds(10));
  }

  std::string folder_ = settingstest::NewFolder("kill");
  std::string scratch_ = settingstest::NewFolder("kill_scratch");
  std::map<long, std::string> expected_;
};

TEST_P(SaveKillTest, LeavesThePreviousFileOrTheNewOneWholeAndTheNextSaveRemovesItsTemporary) {
  const TSavedKind kind = GetParam();
  const std::string name = kind == TSavedKind::Ini ? "morvel.ini" : "morvel_browser.xml";
  const std::string path = folder_ + "/" + name;
  settingstest::SaveFirstVersion(kind, path);
  chmod(path.c_str(), kFileMode);
  // What the clean-up must leave alone: the temporary of another file, by a process that
  // died, and a file of another name.
  const std::vector<std::string> others = {
      name + ".bak.~" + std::to_string(settingstest::EndedProcessId()) + ".AbCdEfGh.tmp", name + ".bak"};
  for (const std::string& other : others) settingstest::WriteFile(folder_ + "/" + other, "keep " + other);

  const unsigned seed = std::random_device{}();
  std::mt19937_64 random(seed);
  long version = 0;
  int killedMidWrite = 0, newFileKept = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial) + " of seed " + std::to_string(seed));
    const TMoment moment = trial % 2 == 0 ? TMoment::AnywhereInASave : TMoment::WhileWriting;
    settingstest::TFolderWatch watch(folder_);
    TChildProcess child(MORVEL_SAVE_CHILD, {settingstest::KindName(kind), path, std::to_string(version + 1), "1000"});
    const int status = KillInASave(child, watch, name, version, moment, random);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << faults::StatusText(status);
    const long saved = Last(child, "saved", version), saving = Last(child, "saving", version);
    const std::string bytes = settingstest::ReadFile(path);
    const bool previous = bytes == Expected(saved);
    const bool fresh = !previous && saving > saved && bytes == Expected(saving);
    ASSERT_TRUE(previous || fresh) << "a file of " << bytes.size() << " bytes is neither version " << saved
                                   << " nor version " << saving;
    EXPECT_EQ(settingstest::ModeOf(path), kFileMode);
    newFileKept += fresh;
    version = fresh ? saving : saved;
    const std::vector<std::string> left = settingstest::TemporariesOf(folder_, name);
    ASSERT_LE(left.size(), 1u);
    if (!left.empty()) {
      ++killedMidWrite;
      EXPECT_EQ(settingstest::ModeOf(folder_ + "/" + left[0]), kFileMode) << "a temporary has its file's mode";
    }
    // The next run of the window saves again.
    settingstest::SaveVersion(kind, path, ++version);
    EXPECT_TRUE(settingstest::ReadFile(path) == Expected(version));
    EXPECT_TRUE(settingstest::TemporariesOf(folder_, name).empty());
  }
  for (const std::string& other : others) EXPECT_EQ(settingstest::ReadFile(folder_ + "/" + other), "keep " + other);
  std::printf("%s: %d saves killed, %d left their temporary half written, %d had put the new file in place\n",
              settingstest::KindName(kind), kTrials, killedMidWrite, newFileKept);
  RecordProperty("KilledMidWrite", killedMidWrite);
  // Kills that all fell between saves would prove nothing.
  EXPECT_GE(killedMidWrite, kTrials / 4);
}

INSTANTIATE_TEST_SUITE_P(Files, SaveKillTest, testing::Values(TSavedKind::Ini, TSavedKind::Layout),
                         [](const auto& info) { return std::string(settingstest::KindName(info.param)); });

}  // namespace
