/*
 * Tests how a window's placement is kept in an ini file. The save writes a FORM_ section of seven
 * keys (screen size, state code, frame size and position) and keeps the rest of the file. The
 * restore applies the section only when a stored screen dimension matches the current screen. The
 * fixture gives every test a new folder and a window at 10,20 of 300 by 200, which ExpectUntouched
 * checks after restores that must do nothing. Other cases cover damaged files, which the restore
 * rejects with ESettingsError and the save sets aside as .bak, failed writes, and how a blank ini
 * name becomes a path.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <filesystem>

#include "settings/IniDocument.h"
#include "settings/SettingsError.h"
#include "settings/SettingsFileNames.h"
#include "settings/SettingsLocations.h"
#include "settings/placement/UFormSave.h"
#include "tests/settings/SettingsTestSupport.h"

namespace {

using namespace settings;

// The saved ScrWidth and ScrHeight come from the primary screen, so expected files are built from
// its size.
QSize ScreenSize() { return QGuiApplication::primaryScreen()->size(); }

// A section of seven keys as the module writes them.
std::string Section(const std::string& name, int scrWidth, int scrHeight, int state, int width,
                    int height, int left, int top) {
  // Keys in the order the save writes them. State 1 is normal, 2 minimised, 3 maximised.
  return "[FORM_" + name + "]\nScrWidth=" + std::to_string(scrWidth) +
         "\nScrHeight=" + std::to_string(scrHeight) + "\nWindowState=" + std::to_string(state) +
         "\nWidth=" + std::to_string(width) + "\nHeight=" + std::to_string(height) +
         "\nLeft=" + std::to_string(left) + "\nTop=" + std::to_string(top) + "\n";
}

class FormPlacementTest : public testing::Test {
 protected:
  // Every test starts from this rectangle, which ExpectUntouched and the cases that apply nothing
  // compare against.
  FormPlacementTest() { window_.setGeometry(QRect(10, 20, 300, 200)); }

  void ExpectUntouched() {
    EXPECT_EQ(window_.windowState(), Qt::WindowNoState);
    EXPECT_EQ(window_.frameGeometry(), QRect(10, 20, 300, 200));
  }

  std::string folder_ = settingstest::NewFolder("placement");
  std::string file_ = folder_ + "/morvel.ini";
  QWidget window_;
};

TEST_F(FormPlacementTest, FirstRunRestoresNothingAndTheSaveWritesSevenKeysInOrder) {
  RestoreFormPlacement(window_, "PLG_MORVEL", file_);
  ExpectUntouched();
  // A restore with no file must not create one.
  EXPECT_FALSE(settingstest::FileExists(file_));
  SaveFormPlacement(window_, "PLG_MORVEL", file_);
  QSize screen = ScreenSize();
  EXPECT_EQ(settingstest::ReadFile(file_),
            Section("PLG_MORVEL", screen.width(), screen.height(), 1, 300, 200, 10, 20));
}

TEST_F(FormPlacementTest, NoSectionOfTheWindowRestoresNothing) {
  QSize screen = ScreenSize();
  settingstest::WriteFile(file_, Section("OTHER", screen.width(), screen.height(), 3, 1, 2, 3, 4));
  RestoreFormPlacement(window_, "PLG_MORVEL", file_);
  ExpectUntouched();
}

// The deltas move the stored screen size away from the real one, so each case works on any screen.
struct TScreenCase {
  const char* name;
  int widthDelta;   // stored ScrWidth minus the current screen width
  int heightDelta;  // the same for ScrHeight
  bool applied;
};

void PrintTo(const TScreenCase& c, std::ostream* os) { *os << c.name; }

class ScreenRuleTest : public FormPlacementTest, public testing::WithParamInterface<TScreenCase> {};

// The restore applies when either stored dimension equals the screen's, so only BothDiffer leaves
// the window alone. Applied cases show stored state 2 as minimised and the frame 50,60 of 420 by
// 310.
TEST_P(ScreenRuleTest, AppliesWhenOneStoredDimensionMatches) {
  QSize screen = ScreenSize();
  settingstest::WriteFile(file_,
                          Section("W", screen.width() + GetParam().widthDelta,
                                  screen.height() + GetParam().heightDelta, 2, 420, 310, 50, 60));
  RestoreFormPlacement(window_, "W", file_);
  if (GetParam().applied) {
    EXPECT_TRUE(window_.windowState() & Qt::WindowMinimized);
    EXPECT_EQ(window_.frameGeometry(), QRect(50, 60, 420, 310));
  } else {
    ExpectUntouched();
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenRuleTest,
                         testing::Values(TScreenCase{"BothEqual", 0, 0, true},
                                         TScreenCase{"WidthEqualHeightDiffers", 0, 100, true},
                                         TScreenCase{"WidthDiffersHeightEqual", -100, 0, true},
                                         TScreenCase{"BothDiffer", 100, -100, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TStateCase {
  const char* name;
  Qt::WindowStates initial;
  int stored;
  Qt::WindowStates expected;
  bool geometryApplied;
};

void PrintTo(const TStateCase& c, std::ostream* os) { *os << c.name; }

class WindowStateRuleTest : public FormPlacementTest,
                            public testing::WithParamInterface<TStateCase> {};

// The stored frame is applied unless the window ends up maximised. Stored 3 maximises and keeps
// the client rectangle, and stored 1 brings a maximised window back to normal. An unknown code (7
// or 0) leaves the state as it was, so a maximised window stays maximised and unmoved while a
// normal one takes the stored frame.
TEST_P(WindowStateRuleTest, SetsTheStateAndTheFrameUnlessMaximised) {
  QSize screen = ScreenSize();
  window_.setWindowState(GetParam().initial);
  settingstest::WriteFile(
      file_, Section("W", screen.width(), screen.height(), GetParam().stored, 420, 310, 50, 60));
  RestoreFormPlacement(window_, "W", file_);
  EXPECT_EQ(window_.windowState(), GetParam().expected);
  if (GetParam().geometryApplied)
    EXPECT_EQ(window_.frameGeometry(), QRect(50, 60, 420, 310));
  else  // the frame may have grown a border on its way to maximised; the client stays
    EXPECT_EQ(window_.geometry(), QRect(10, 20, 300, 200));
}

INSTANTIATE_TEST_SUITE_P(
    States, WindowStateRuleTest,
    testing::Values(TStateCase{"Normal", Qt::WindowMaximized, 1, Qt::WindowNoState, true},
                    TStateCase{"Minimised", Qt::WindowNoState, 2, Qt::WindowMinimized, true},
                    TStateCase{"Maximised", Qt::WindowNoState, 3, Qt::WindowMaximized, false},
                    TStateCase{"UnknownKeepsNormal", Qt::WindowNoState, 7, Qt::WindowNoState, true},
                    TStateCase{"UnknownKeepsMaximised", Qt::WindowMaximized, 0, Qt::WindowMaximized,
                               false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormPlacementTest, MissingSizeKeysReadZero) {
  QSize screen = ScreenSize();
  settingstest::WriteFile(file_, "[FORM_W]\nScrWidth=" + std::to_string(screen.width()) +
                                     "\nScrHeight=" + std::to_string(screen.height()) + "\n");
  // Ensures nothing holds the window above 0 by 0, so the sizes read from the missing keys show as
  // they are.
  window_.setMinimumSize(0, 0);
  RestoreFormPlacement(window_, "W", file_);
  // WindowState is missing too and reads 0, an unknown code, so the state stays normal while
  // position and size come out as 0.
  EXPECT_EQ(window_.windowState(), Qt::WindowNoState);
  EXPECT_EQ(window_.pos(), QPoint(0, 0));
  EXPECT_EQ(window_.size(), QSize(0, 0));
}

TEST_F(FormPlacementTest, SavedStateCodes) {
  struct TCase {
    Qt::WindowStates state;
    const char* code;
  };
  for (TCase c :
       {TCase{Qt::WindowNoState, "1"}, TCase{Qt::WindowMinimized, "2"},
        TCase{Qt::WindowMaximized, "3"}, TCase{Qt::WindowMinimized | Qt::WindowMaximized, "2"}}) {
    window_.setWindowState(c.state);
    SaveFormPlacement(window_, "W", file_);
    EXPECT_EQ(TIniDocument::LoadFromFile(file_).ReadString("FORM_W", "WindowState"), c.code);
  }
}

TEST_F(FormPlacementTest, SaveKeepsOtherSectionsUnknownKeysAndTheirOrder) {
  std::string other =
      "; kept comment\n[FORM_OTHER]\nTop=1\nScrWidth=2\n\n[Tools]\nPath=/x y\nnot a key line\n\n";
  // The save rewrites only its own section. Top keeps its place with the new value 20, Custom
  // stays, and ScrWidth is updated. The keys the section lacked follow in the module's order after
  // its last line, before the blank line that precedes the next section. Comments, lines that are
  // no keys and the other sections come back byte for byte.
  settingstest::WriteFile(file_,
                          other + "[FORM_W]\nTop=5\nCustom=abc\nScrWidth=1\n\n[Last]\nz=1\n");
  SaveFormPlacement(window_, "W", file_);
  QSize screen = ScreenSize();
  EXPECT_EQ(settingstest::ReadFile(file_),
            other + "[FORM_W]\nTop=20\nCustom=abc\nScrWidth=" + std::to_string(screen.width()) +
                "\nScrHeight=" + std::to_string(screen.height()) +
                "\nWindowState=1\nWidth=300\nHeight=200\nLeft=10\n\n[Last]\nz=1\n");
}

TEST_F(FormPlacementTest, SaveThenRestoreOnAShownWindow) {
  // Once shown, the window has a frame. Position and size are saved as the frame's, so a second
  // shown window restored from them gets the same frame.
  window_.show();
  window_.setGeometry(QRect(40, 50, 333, 222));
  SaveFormPlacement(window_, "PLG_MORVEL", file_);
  QRect saved = window_.frameGeometry();
  QWidget other;
  other.show();
  other.setGeometry(QRect(0, 0, 100, 100));
  RestoreFormPlacement(other, "PLG_MORVEL", file_);
  EXPECT_EQ(other.frameGeometry(), saved);
}

TEST_F(FormPlacementTest, MaximisedWindowSavesItsMaximisedFrame) {
  window_.show();
  window_.showMaximized();
  // Lets the platform carry out the maximise before the frame is read; the assertion stops the
  // test where a platform ignores it.
  QCoreApplication::processEvents();
  QRect maximised = window_.frameGeometry();
  ASSERT_NE(maximised, QRect(10, 20, 300, 200)) << "the platform did not maximise";
  SaveFormPlacement(window_, "W", file_);
  TIniDocument saved = TIniDocument::LoadFromFile(file_);
  // A maximised window saves code 3 with its maximised frame, not the normal one it would return
  // to.
  EXPECT_EQ(saved.ReadInteger("FORM_W", "WindowState", 0), 3);
  EXPECT_EQ(
      QRect(saved.ReadInteger("FORM_W", "Left", -1), saved.ReadInteger("FORM_W", "Top", -1),
            saved.ReadInteger("FORM_W", "Width", -1), saved.ReadInteger("FORM_W", "Height", -1)),
      maximised);
}

TEST_F(FormPlacementTest, RestoreNeverWritesTheFile) {
  QSize screen = ScreenSize();
  std::string content =
      Section("W", screen.width(), screen.height(), 1, 420, 310, 50, 60) + "[X]\r\n";
  settingstest::WriteFile(file_, content);
  RestoreFormPlacement(window_, "W", file_);
  EXPECT_EQ(settingstest::ReadFile(file_), content);
}

// Damaged files: the restore fails before anything is applied; the save fails and leaves the
// file as it was, or repairs the window's own section.
struct TBadIniCase {
  const char* name;
  std::string damage;  // lines put into an otherwise matching section
};

void PrintTo(const TBadIniCase& c, std::ostream* os) { *os << c.name; }

class BadIniTest : public FormPlacementTest, public testing::WithParamInterface<TBadIniCase> {};

// The damage goes after Width and Left and before Top and Height. A restore that applied keys as
// it read them would already have changed the window when it reached the bad line.
std::string Matching(const std::string& damage) {
  QSize screen = QGuiApplication::primaryScreen()->size();
  return "[FORM_W]\nScrWidth=" + std::to_string(screen.width()) +
         "\nScrHeight=" + std::to_string(screen.height()) +
         "\nWindowState=2\nWidth=420\nLeft=50\n" + damage + "Top=60\nHeight=310\n";
}

TEST_P(BadIniTest, RestoreFailsWithoutApplyingHalfAPlacement) {
  settingstest::WriteFile(file_, Matching(GetParam().damage));
  EXPECT_THROW(RestoreFormPlacement(window_, "W", file_), ESettingsError);
  ExpectUntouched();
}

// The out-of-range value is too large for an int, and the NUL case needs its explicit length of 4.
INSTANTIATE_TEST_SUITE_P(Files, BadIniTest,
                         testing::Values(TBadIniCase{"GarbageLineInTheSection",
                                                     "@@@ garbage @@@\n"},
                                         TBadIniCase{"ValueNotANumber", "Height=tall\n"},
                                         TBadIniCase{"ValueWithTrailingText", "Top=60px\n"},
                                         TBadIniCase{"ValueOutOfRange", "Top=99999999999\n"},
                                         TBadIniCase{"NulBytes", std::string("\0\0\0\n", 4)},
                                         TBadIniCase{"BinaryBytes", "\x01\x02\x7f\x80\xff\n"},
                                         TBadIniCase{"NotUtf8", "Name=\xe9t\xe9\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Garbage before the first section and inside another section neither stops the restore nor gets
// removed: saving the same geometry back writes the file unchanged.
TEST_F(FormPlacementTest, GarbageOutsideTheSectionIsIgnoredAndKept) {
  QSize screen = ScreenSize();
  std::string content = "garbage before any section\n[OTHER]\n}}}{{{\n\n" +
                        Section("W", screen.width(), screen.height(), 1, 420, 310, 50, 60);
  settingstest::WriteFile(file_, content);
  RestoreFormPlacement(window_, "W", file_);
  EXPECT_EQ(window_.frameGeometry(), QRect(50, 60, 420, 310));
  SaveFormPlacement(window_, "W", file_);
  EXPECT_EQ(settingstest::ReadFile(file_), content);
}

TEST_F(FormPlacementTest, SaveRepairsGarbageInItsOwnSection) {
  settingstest::WriteFile(file_, "[FORM_W]\n@@@\nTop=1\n");
  // The save drops the bad line from its own section, and the restore after it must not throw.
  SaveFormPlacement(window_, "W", file_);
  RestoreFormPlacement(window_, "W", file_);
  EXPECT_EQ(settingstest::ReadFile(file_).find("@@@"), std::string::npos);
}

// A file that is no ini text at all would fail every later save: the next save keeps it aside
// under the same name plus ".bak" and writes a fresh file, and later saves and restores work.
TEST_F(FormPlacementTest, SaveOverADamagedFileKeepsItAsideAndWritesAFreshOne) {
  QSize screen = ScreenSize();
  const std::string fresh = Section("W", screen.width(), screen.height(), 1, 300, 200, 10, 20);
  // Three contents no ini reading accepts: a NUL and control bytes in a value, bytes that are not
  // UTF-8, and a UTF-16 byte order mark followed by NUL-interleaved text. The explicit lengths
  // keep the NULs.
  for (const std::string& damaged :
       {std::string("[FORM_W]\nTop=\0\x01\x02\n", 17), std::string("[FORM_W]\nName=\xe9t\xe9\n"),
        std::string("\xff\xfe[\0F\0O\0R\0M\0", 12)}) {
    SCOPED_TRACE(damaged);
    // Clears the previous case's backup, so each case checks its own.
    std::filesystem::remove(file_ + ".bak");
    settingstest::WriteFile(file_, damaged);
    // The fresh file holds only the window's section, with the window's current geometry.
    SaveFormPlacement(window_, "W", file_);
    EXPECT_EQ(settingstest::ReadFile(file_), fresh);
    EXPECT_EQ(settingstest::ReadFile(file_ + ".bak"), damaged);
    window_.setGeometry(QRect(40, 50, 333, 222));
    // A second save, now over a readable file, must not touch the backup.
    SaveFormPlacement(window_, "W", file_);
    EXPECT_EQ(settingstest::ReadFile(file_ + ".bak"), damaged) << "the kept file stays as it was";
    window_.setGeometry(QRect(10, 20, 300, 200));
    RestoreFormPlacement(window_, "W", file_);
    EXPECT_EQ(window_.frameGeometry(), QRect(40, 50, 333, 222));
    // Resets the window so the next case starts from the geometry the fresh text expects.
    window_.setGeometry(QRect(10, 20, 300, 200));
  }
}

TEST_F(FormPlacementTest, UnreadableFileIsNotTakenForADamagedOne) {
  // A folder where the file should be: it cannot be read, which is no damage of its content.
  std::filesystem::create_directory(file_);
  EXPECT_THROW(SaveFormPlacement(window_, "W", file_), ESettingsError);
  EXPECT_FALSE(settingstest::FileExists(file_ + ".bak"));
}

// Zero bytes count as an empty document rather than as damage, so nothing is set aside.
TEST_F(FormPlacementTest, EmptyFileIsAnEmptyDocument) {
  settingstest::WriteFile(file_, "");
  SaveFormPlacement(window_, "W", file_);
  QSize screen = ScreenSize();
  EXPECT_EQ(settingstest::ReadFile(file_),
            Section("W", screen.width(), screen.height(), 1, 300, 200, 10, 20));
  EXPECT_FALSE(settingstest::FileExists(file_ + ".bak"));
}

TEST_F(FormPlacementTest, WriteFailureLeavesThePreviousFile) {
  std::string previous = "[Big]\nkey=" + std::string(500, 'v') + "\n";
  settingstest::WriteFile(file_, previous);
  {
    // The limit object, alive only inside these braces, caps files at 20 bytes more than the
    // previous content, less than the added section needs, so the save fails.
    settingstest::TFileSizeLimit limit(previous.size() + 20);
    EXPECT_THROW(SaveFormPlacement(window_, "W", file_), ESettingsError);
  }
  // The previous content survives the failed save whole.
  EXPECT_EQ(settingstest::ReadFile(file_), previous);
}

TEST_F(FormPlacementTest, SaveIntoAMissingFolderFails) {
  EXPECT_THROW(SaveFormPlacement(window_, "W", folder_ + "/missing/morvel.ini"), ESettingsError);
}

TEST(SettingsIniPathTest, NonBlankNamesAreTakenUnchanged) {
  // Leading and trailing blanks are kept; only a name that is blank throughout counts as no name.
  EXPECT_EQ(SettingsIniPath(" /x/a b.ini "), " /x/a b.ini ");
}

TEST(SettingsIniPathTest, BlankNameIsTheExecutablesIniInTheDefaultFolder) {
  SetUseExeFolder(false);
  // The file name is the test executable's own name plus .ini, in the default settings folder.
  std::string expected = GetDefaultSettingsFolder() + "settings_tests.ini";
  EXPECT_EQ(SettingsIniPath(""), expected);
  EXPECT_EQ(SettingsIniPath(" \t"), expected);
  // rfind from position 0 returns 0 only when expected starts with the app data folder.
  EXPECT_EQ(expected.rfind(GetAppDataFolder(), 0), 0u);
  SetUseExeFolder(true);
  // With the executable folder switched on, the ini lies beside the executable: its path up to the
  // last slash, with a trailing separator added.
  EXPECT_EQ(SettingsIniPath(""),
            AddTrailingBackslash(ExecutablePath().substr(0, ExecutablePath().rfind('/'))) +
                "settings_tests.ini");
}

}  // namespace
