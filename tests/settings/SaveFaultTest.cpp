// Saves that cannot be written: a folder closed to writes or a full disk fails the save with a
// settings error (which the window's guard swallows) and leaves the folder exactly as it was.
// And the temporaries of replacing writes: named after their file, with its mode, and removed
// by the next save when no running save can own them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>

#include "settings/IniDocument.h"
#include "settings/SettingsError.h"
#include "settings/TextFile.h"
#include "settings/UGridUtils.h"
#include "settings/placement/UFormSave.h"
#include "tests/settings/SaveFaultSupport.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/settings/TestGrid.h"

namespace {

using settingstest::TFileSizeLimit;
using settingstest::TUnwritableFolder;

// ---------------------------------------------------------------- saves that cannot be written

enum class TFault { ReadOnlyFolder, FullDisk };

// Name goes into the test's name, File is created in a fresh folder holding Previous, and Save
// runs the save under test against that path.
struct TSaveCase {
  const char* Name;
  const char* File;
  const char* Previous;
  std::function<void(const std::string& path)> Save;
};

// A two-column grid with a filter, enough for a layout save to have something to write.
settingstest::TTestGrid SomeGrid() {
  settingstest::TTestGrid grid;
  grid.Columns = {{"PRODUCT_CODE", 60, true}, {"PRODUCT_NAME", 240, true}};
  grid.Filter = "PRODUCT_NAME like 'P%'";
  return grid;
}

// DamagedGridLayout starts from a cut XML text, so the fault must stop the save even when the
// previous file cannot be parsed.
const TSaveCase kSaves[] = {
    {"Placement", "morvel.ini",
     "[FORM_PLG_MORVEL]\nScrWidth=1\nScrHeight=1\nWindowState=1\nWidth=5\nHeight=5\nLeft=0\nTop="
     "0\n[Other]\nKey=1\n",
     [](const std::string& path) {
       QWidget window;
       window.setGeometry(10, 20, 300, 200);
       settings::SaveFormPlacement(window, "PLG_MORVEL", path);
     }},
    {"GridLayout", "morvel_browser.xml",
     "<BROWSER>\n  <GRID_7>\n    <LAYOUT>eA==</LAYOUT>\n    <GRIDMODE>0</GRIDMODE>\n  "
     "</GRID_7>\n</BROWSER>\n",
     [](const std::string& path) {
       settings::SaveGridLayout(SomeGrid(), "PLG_MORVEL_MAIN", path);
     }},
    {"DamagedGridLayout", "morvel_browser.xml", "<BROWSER><GRID_7>",
     [](const std::string& path) {
       settings::SaveGridLayout(SomeGrid(), "PLG_MORVEL_MAIN", path);
     }},
    {"IniDocument", "other.ini", "[A]\nk=1\n",
     [](const std::string& path) {
       // The load runs inside the fault's scope; the file stays readable, so the failure comes
       // only at the save.
       settings::TIniDocument document = settings::TIniDocument::LoadFromFile(path);
       // The new text runs well past 16 bytes, the figure given to the size limit in the full-disk
       // fault.
       document.WriteString("A", "k", "a value longer than the file may grow");
       document.SaveToFile(path);
     }},
};

class UnwritableSaveTest : public testing::TestWithParam<std::tuple<TFault, TSaveCase>> {};

TEST_P(UnwritableSaveTest, RaisesASettingsErrorAndLeavesTheFolderAsItWas) {
  const auto& [fault, save] = GetParam();
  const std::string folder = settingstest::NewFolder("failed_save");
  const std::string path = folder + "/" + save.File;
  settingstest::WriteFile(path, save.Previous);
  // The snapshot is taken before any fault, so it includes the previous file's bytes and any other
  // entries.
  const auto before = settingstest::FolderContents(folder);
  {
    // Optionals apply only the chosen fault, and both end at the closing brace: the folder gets
    // its mode and the process its user back before it is read again below.
    std::optional<TUnwritableFolder> unwritable;
    std::optional<TFileSizeLimit> full;
    if (fault == TFault::ReadOnlyFolder) {
      unwritable.emplace(folder);
      // Without this check a folder still writable, for instance when seteuid had no effect, would
      // let the test pass without a fault.
      ASSERT_TRUE(unwritable->RefusesNewFiles());
      // A file that can still be read makes the save fail at writing rather than at reading.
      ASSERT_EQ(access(path.c_str(), R_OK), 0) << "the save must get as far as writing";
    } else {
      full.emplace(16);
    }
    EXPECT_THROW(save.Save(path), settings::ESettingsError);
  }
  // Equality means unchanged bytes of the previous file and no temporary or other new entry left
  // behind.
  EXPECT_EQ(settingstest::FolderContents(folder), before);
}

// Combine yields 2 faults times 4 saves, 8 tests, named like ReadOnlyFolder_Placement or
// FullDisk_IniDocument.
INSTANTIATE_TEST_SUITE_P(Saves, UnwritableSaveTest,
                         testing::Combine(testing::Values(TFault::ReadOnlyFolder, TFault::FullDisk),
                                          testing::ValuesIn(kSaves)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) == TFault::ReadOnlyFolder
                                                  ? "ReadOnlyFolder_"
                                                  : "FullDisk_") +
                                  std::get<1>(info.param).Name;
                         });

// ---------------------------------------------------------------- temporaries

TEST(ReplacingWriteTest, AFileKeepsItsModeAndANewOneGetsTheModeOfNewFiles) {
  const std::string folder = settingstest::NewFolder("modes");
  const std::string kept = folder + "/kept.ini", made = folder + "/made.ini";
  settingstest::WriteFile(kept, "old");
  // A mode other than the default, so keeping it proves the replacing write copied it.
  chmod(kept.c_str(), 0600);
  settings::WriteFileReplacing(kept, "new");
  EXPECT_EQ(settingstest::ModeOf(kept), 0600u);
  // umask can only be read by setting it, so 022 is set and the old mask restored at once; with
  // mask 022 the expected mode is 0644.
  const mode_t mask = umask(022);
  umask(mask);
  settings::WriteFileReplacing(made, "new");
  EXPECT_EQ(settingstest::ModeOf(made), 0666u & ~mask);
  EXPECT_EQ(settingstest::ReadFile(made), "new");
}

// AgeSeconds back-dates the entry, Folder makes it a directory instead of a file, and Removed
// tells whether the save must delete it.
struct TStaleCase {
  const char* Name;
  // The entry's name for a file name, a pid that has ended and this process's pid.
  std::function<std::string(const std::string& file, pid_t ended, pid_t running)> Entry;
  int AgeSeconds;
  bool Folder;
  bool Removed;
};

// The default unique part has the 8 letters or digits that TemporariesOf expects.
std::string Temporary(const std::string& file, pid_t pid, const std::string& unique = "AbCdEf12") {
  return file + ".~" + std::to_string(pid) + "." + unique + ".tmp";
}

class StaleTemporaryTest : public testing::TestWithParam<TStaleCase> {};

TEST_P(StaleTemporaryTest, TheNextSaveRemovesOnlyOurTemporariesThatNoSaveCanOwn) {
  const TStaleCase& entryCase = GetParam();
  const std::string folder = settingstest::NewFolder("stale");
  const std::string file = "morvel.ini", path = folder + "/" + file;
  settingstest::WriteFile(path, "[A]\nk=1\n");
  // Each case picks its name from the file name, the pid of a reaped process, and this process's
  // pid.
  const std::string entry = entryCase.Entry(file, settingstest::EndedProcessId(), getpid());
  if (entryCase.Folder)
    std::filesystem::create_directory(folder + "/" + entry);
  else
    settingstest::WriteFile(folder + "/" + entry, "half a save");
  // Access and modification times are both set to now minus AgeSeconds; an age of 0 leaves the
  // entry current.
  const timespec then{time(nullptr) - entryCase.AgeSeconds, 0};
  const timespec times[2] = {then, then};
  ASSERT_EQ(utimensat(AT_FDCWD, (folder + "/" + entry).c_str(), times, 0), 0);
  // The save itself must clean up: it runs with the prepared entry in place and must still write
  // the new text.
  settings::WriteFileReplacing(path, "[A]\nk=2\n");
  std::set<std::string> names;
  for (const auto& [name, bytes] : settingstest::FolderContents(folder)) names.insert(name);
  const std::set<std::string> kept = {file, entry};
  // Only the file remains when the entry is removed; otherwise both names stay.
  EXPECT_EQ(names, entryCase.Removed ? std::set<std::string>{file} : kept);
  EXPECT_EQ(settingstest::ReadFile(path), "[A]\nk=2\n");
}

// Only three cases are removed: a fresh temporary of a reaped pid, and one of this process once it
// is an hour old. A fresh one of this process stays. All other cases stay though they are an hour
// old with a reaped pid, because the name differs from the pattern or the entry is a folder.
INSTANTIATE_TEST_SUITE_P(
    Entries, StaleTemporaryTest,
    testing::Values(
        TStaleCase{"OfAProcessThatDied",
                   [](auto& f, pid_t ended, pid_t) { return Temporary(f, ended); }, 0, false, true},
        TStaleCase{"OfASaveThatMayBeRunning",
                   [](auto& f, pid_t, pid_t running) { return Temporary(f, running); }, 0, false,
                   false},
        TStaleCase{"OlderThanAnySaveTakes",
                   [](auto& f, pid_t, pid_t running) { return Temporary(f, running); }, 3600, false,
                   true},
        TStaleCase{"OfTheBackupFile",
                   [](auto& f, pid_t ended, pid_t) { return Temporary(f + ".bak", ended); }, 3600,
                   false, false},
        TStaleCase{"OfAFileEndingInTheName",
                   [](auto& f, pid_t ended, pid_t) { return Temporary("x" + f, ended); }, 3600,
                   false, false},
        TStaleCase{"UniquePartTooShort",
                   [](auto& f, pid_t ended, pid_t) { return Temporary(f, ended, "AbCd"); }, 3600,
                   false, false},
        TStaleCase{"UniquePartNotAlphanumeric",
                   [](auto& f, pid_t ended, pid_t) { return Temporary(f, ended, "AbCd-f12"); },
                   3600, false, false},
        TStaleCase{"PidZero", [](auto& f, pid_t, pid_t) { return Temporary(f, 0); }, 3600, false,
                   false},
        TStaleCase{"NoPid", [](auto& f, pid_t, pid_t) { return f + ".~.AbCdEf12.tmp"; }, 3600,
                   false, false},
        TStaleCase{"NotEndingInTmp",
                   [](auto& f, pid_t ended, pid_t) {
                     // The suffix .bak in place of .tmp keeps the name from matching the pattern.
                     return f + ".~" + std::to_string(ended) + ".AbCdEf12.bak";
                   },
                   3600, false, false},
        TStaleCase{"PlainTmp", [](auto& f, pid_t, pid_t) { return f + ".tmp"; }, 3600, false,
                   false},
        TStaleCase{"AFolderNamedLikeOne",
                   [](auto& f, pid_t ended, pid_t) { return Temporary(f, ended); }, 3600, true,
                   false}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
