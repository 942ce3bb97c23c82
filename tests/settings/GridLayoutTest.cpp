/*
 * Tests how grid layouts are kept in one XML file. A BROWSER root holds one GRID_ element per key
 * hash, each with a LAYOUT holding the grid's own layout text in base64 and a GRIDMODE number. The
 * save adds or replaces entries and sets aside a file that is not a layout document. The restore
 * applies an entry only when it is complete and readable, drops columns the dataset lacks, and
 * answers false when nothing applies. TTestGrid is the grid the tests drive, its State() text
 * compared before and after, and ElementTree, Parse and GridElement read the written file back for
 * the checks.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDomDocument>
#include <algorithm>
#include <filesystem>

#include "settings/Base64Codec.h"
#include "settings/SettingsError.h"
#include "settings/SettingsLocations.h"
#include "settings/UGridUtils.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/settings/TestGrid.h"

namespace {

using namespace settings;
using settingstest::TTestGrid;

// The element tree of an XML file, names only: "BROWSER(GRID_1(LAYOUT,GRIDMODE))".
std::string ElementTree(const QDomElement& element) {
  // Each element prints as its tag followed by its child elements in brackets, recursively. Text
  // and attributes are left out, so only the structure is compared.
  std::string tree = element.tagName().toStdString();
  std::string children;
  for (QDomElement child = element.firstChildElement(); !child.isNull();
       child = child.nextSiblingElement())
    children += (children.empty() ? "" : ",") + ElementTree(child);
  return children.empty() ? tree : tree + "(" + children + ")";
}

QDomDocument Parse(const std::string& path) {
  QDomDocument document;
  // An unparsable file fails the calling test here and leaves the document empty.
  EXPECT_TRUE(document.setContent(QByteArray::fromStdString(settingstest::ReadFile(path))));
  return document;
}

std::string TreeOf(const std::string& path) { return ElementTree(Parse(path).documentElement()); }

QDomElement GridElement(const std::string& path, const std::string& key) {
  // Only direct children of the root are searched, by the name derived from the key's hash.
  return Parse(path).documentElement().firstChildElement(
      QString::fromStdString(GridElementName(key)));
}

TTestGrid ProductGrid() {
  TTestGrid grid;
  // Each column is a name, a width and a visibility flag, and the third is hidden. The dataset has
  // all three fields, so a restore drops none.
  grid.Columns = {{"CODE", 80, true}, {"NAME", 200, true}, {"IVA_MESA", 60, false}};
  grid.Filter = "NAME like 'P%'";
  grid.Summary = "count(CODE)";
  grid.DatasetFields = std::vector<std::string>{"CODE", "NAME", "IVA_MESA"};
  grid.Mode = true;
  return grid;
}

// Each test gets a new folder, so no file carries over between tests.
class GridLayoutTest : public testing::Test {
 protected:
  std::string folder_ = settingstest::NewFolder("layout");
  std::string file_ = folder_ + "/morvel_browser.xml";
};

TEST_F(GridLayoutTest, FirstSaveCreatesBrowserGridLayoutAndGridModeInOrder) {
  TTestGrid grid = ProductGrid();
  SaveGridLayout(grid, "abc", file_);
  // abc hashes to 26499, so its entry is GRID_26499. The decoded LAYOUT must equal the grid's own
  // layout text exactly.
  EXPECT_EQ(TreeOf(file_), "BROWSER(GRID_26499(LAYOUT,GRIDMODE))");
  QDomElement element = GridElement(file_, "abc");
  EXPECT_EQ(Base64Decode(element.firstChildElement("LAYOUT").text().toStdString()),
            grid.SaveLayout());
  EXPECT_EQ(element.firstChildElement("GRIDMODE").text(), "1");
  std::string bytes = settingstest::ReadFile(file_);
  // No XML declaration is written, and every byte is ASCII.
  EXPECT_NE(bytes.substr(0, 5), "<?xml");
  EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(),
                          [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
}

TEST_F(GridLayoutTest, LayoutTextIsAsciiEvenForAccentedFields) {
  TTestGrid grid;
  grid.Columns = {{"Descrição", 120, true}};
  grid.Filter = "Pão de Ló";
  SaveGridLayout(grid, "PLG_MORVEL_MAIN", file_);
  std::string bytes = settingstest::ReadFile(file_);
  EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(),
                          [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
  TTestGrid restored;
  // A different width and visibility, so only the restore can make the two states equal.
  restored.Columns = {{"Descrição", 10, false}};
  EXPECT_TRUE(RestoreGridLayout(restored, "PLG_MORVEL_MAIN", file_));
  EXPECT_EQ(restored.State(), grid.State());
}

TEST_F(GridLayoutTest, SecondGridIsAddedAndTheFirstKept) {
  TTestGrid main = ProductGrid(), log;
  log.Columns = {{"WHEN", 100, true}};
  SaveGridLayout(main, "PLG_MORVEL_MAIN", file_);
  std::string mainText = GridElement(file_, "PLG_MORVEL_MAIN").text().toStdString();
  SaveGridLayout(log, "PLG_MORVEL_LOG", file_);
  // Entries stay in the order they were first saved, and saving the log grid leaves the main
  // grid's text as it was.
  EXPECT_EQ(TreeOf(file_), "BROWSER(" + GridElementName("PLG_MORVEL_MAIN") + "(LAYOUT,GRIDMODE)," +
                               GridElementName("PLG_MORVEL_LOG") + "(LAYOUT,GRIDMODE))");
  EXPECT_EQ(GridElement(file_, "PLG_MORVEL_MAIN").text().toStdString(), mainText);
  // log never sets Mode, and its GRIDMODE reads 0.
  EXPECT_EQ(GridElement(file_, "PLG_MORVEL_LOG").firstChildElement("GRIDMODE").text(), "0");
}

TEST_F(GridLayoutTest, ResavingReplacesTextsAndAddsNoElements) {
  TTestGrid grid = ProductGrid();
  SaveGridLayout(grid, "abc", file_);
  std::string first = settingstest::ReadFile(file_);
  SaveGridLayout(grid, "abc", file_);
  // Saving the same grid again writes the same bytes.
  EXPECT_EQ(settingstest::ReadFile(file_), first);
  grid.Columns[1].Width = 333;
  grid.Mode = false;
  SaveGridLayout(grid, "abc", file_);
  // A changed grid replaces the texts inside the existing element.
  EXPECT_EQ(TreeOf(file_), "BROWSER(GRID_26499(LAYOUT,GRIDMODE))");
  QDomElement element = GridElement(file_, "abc");
  EXPECT_EQ(Base64Decode(element.firstChildElement("LAYOUT").text().toStdString()),
            grid.SaveLayout());
  EXPECT_EQ(element.firstChildElement("GRIDMODE").text(), "0");
}

TEST_F(GridLayoutTest, KeysWithOneHashShareAnElementAndTheLaterSaveWins) {
  // AQ and BA both hash to 1121, so both keys map to GRID_1121. The second save overwrites the
  // first, and restoring under AQ gives the BA grid.
  ASSERT_EQ(GridKeyHash("AQ"), GridKeyHash("BA"));
  TTestGrid first = ProductGrid(), second = ProductGrid();
  second.Columns[0].Width = 999;
  second.Mode = false;
  SaveGridLayout(first, "AQ", file_);
  SaveGridLayout(second, "BA", file_);
  EXPECT_EQ(TreeOf(file_), "BROWSER(GRID_1121(LAYOUT,GRIDMODE))");
  TTestGrid restored = ProductGrid();
  EXPECT_TRUE(RestoreGridLayout(restored, "AQ", file_));
  EXPECT_EQ(restored.State(), second.State());
}

TEST_F(GridLayoutTest, RestorePutsBackLayoutFilterSummaryAndGridMode) {
  TTestGrid saved = ProductGrid();
  SaveGridLayout(saved, "PLG_MORVEL_MAIN", file_);
  TTestGrid grid = ProductGrid();
  grid.Columns = {{"CODE", 10, false}, {"NAME", 20, false}, {"IVA_MESA", 30, true}};
  // Filter and summary are emptied and the mode switched off, so the restore must bring back each
  // of them.
  grid.Filter = grid.Summary = "";
  grid.Mode = false;
  EXPECT_TRUE(RestoreGridLayout(grid, "PLG_MORVEL_MAIN", file_));
  EXPECT_EQ(grid.State(), saved.State());
}

TEST_F(GridLayoutTest, RestoreCreatesNoColumnAndDropsColumnsWithoutAField) {
  TTestGrid saved = ProductGrid();
  SaveGridLayout(saved, "abc", file_);
  TTestGrid grid;
  grid.Columns = {{"CODE", 1, false}, {"NEW", 50, true}, {"", 40, true}, {"OLD", 30, true}};
  grid.DatasetFields = std::vector<std::string>{"code", "NEW", "NAME"};
  EXPECT_TRUE(RestoreGridLayout(grid, "abc", file_));
  // NAME is in the layout but not a column: not created. NEW is not in the layout: kept as it
  // was. The unbound column and OLD (no such field) are gone; field names ignore case.
  std::vector<settingstest::TTestColumn> expected = {{"CODE", 80, true}, {"NEW", 50, true}};
  EXPECT_EQ(grid.Columns, expected);
}

TEST_F(GridLayoutTest, RestoreAnswersFalseWhenNoColumnIsLeft) {
  SaveGridLayout(ProductGrid(), "abc", file_);
  TTestGrid grid = ProductGrid();
  // A dataset with none of the grid's fields removes every column, so the restore answers false
  // with no columns left.
  grid.DatasetFields = std::vector<std::string>{"OTHER"};
  EXPECT_FALSE(RestoreGridLayout(grid, "abc", file_));
  EXPECT_EQ(grid.ColumnCount(), 0);
}

TEST_F(GridLayoutTest, EmptyFileNameMeansBrowserXmlInTheDefaultFolder) {
  // With the default folder instead of the executable's and a chosen application name, the path
  // becomes the app data folder, then the application name, then Browser.xml.
  SetUseExeFolder(false);
  QString previousName = QCoreApplication::applicationName();
  QCoreApplication::setApplicationName("LayoutTitle");
  SaveGridLayout(ProductGrid(), "abc", "");
  std::string expected = GetAppDataFolder() + "/LayoutTitle/Browser.xml";
  EXPECT_EQ(GridLayoutPath(""), expected);
  EXPECT_EQ(TreeOf(expected), "BROWSER(GRID_26499(LAYOUT,GRIDMODE))");
  TTestGrid grid = ProductGrid();
  grid.Mode = false;
  EXPECT_TRUE(RestoreGridLayout(grid, "abc", ""));
  EXPECT_TRUE(grid.Mode);
  // The application name is put back and the executable folder switched on again.
  QCoreApplication::setApplicationName(previousName);
  SetUseExeFolder(true);
}

TEST(RemoveUnboundColumnsTest, WithoutADatasetNothingIsRemoved) {
  TTestGrid grid;
  grid.Columns = {{"A"}, {""}, {"B"}};
  // Unset DatasetFields means there is no dataset: every column stays, the unnamed one included.
  RemoveUnboundColumns(grid);
  EXPECT_EQ(grid.ColumnCount(), 3);
}

TEST(RemoveUnboundColumnsTest, RemovesEveryColumnWithoutAFieldOfTheDataset) {
  TTestGrid grid;
  grid.Columns = {{"X"}, {"A"}, {""}, {"b"}, {"Y"}, {"Z"}};
  grid.DatasetFields = std::vector<std::string>{"a", "B"};
  // A column stays only if its name matches a dataset field, case ignored. The unnamed column and
  // X, Y and Z go, and the order of the rest is kept.
  RemoveUnboundColumns(grid);
  std::vector<settingstest::TTestColumn> expected = {{"A"}, {"b"}};
  EXPECT_EQ(grid.Columns, expected);
}

// Files that hold no usable entry for the grid: false, and nothing changes.
struct TAbsentCase {
  const char* name;
  std::optional<std::string> content;  // nothing: no file at all
};

void PrintTo(const TAbsentCase& c, std::ostream* os) { *os << c.name; }

class RestoreAbsentTest : public testing::TestWithParam<TAbsentCase> {};

TEST_P(RestoreAbsentTest, AnswersFalseAndChangesNothing) {
  std::string file = settingstest::NewFolder("absent") + "/layout.xml";
  if (GetParam().content) settingstest::WriteFile(file, *GetParam().content);
  TTestGrid grid = ProductGrid();
  std::string before = grid.State();
  EXPECT_FALSE(RestoreGridLayout(grid, "abc", file));
  EXPECT_EQ(grid.State(), before);
  if (GetParam().content) {
    // A restore that finds nothing must also leave the file as it was.
    EXPECT_EQ(settingstest::ReadFile(file), *GetParam().content);
  }
}

// No file, another root, a root in another case, an entry for another hash, or an entry below the
// top level: each gives false.
INSTANTIATE_TEST_SUITE_P(
    Files, RestoreAbsentTest,
    testing::Values(
        TAbsentCase{"NoFile", std::nullopt},
        TAbsentCase{"OtherRoot",
                    "<OTHER><GRID_26499><LAYOUT/><GRIDMODE>1</GRIDMODE></GRID_26499></OTHER>"},
        TAbsentCase{"LowerCaseRoot", "<browser><GRID_26499/></browser>"},
        TAbsentCase{"NoGridElement",
                    "<BROWSER><GRID_65><LAYOUT/><GRIDMODE>1</GRIDMODE></GRID_65></BROWSER>"},
        TAbsentCase{"GridNotAtTopOfBrowser", "<BROWSER><X><GRID_26499/></X></BROWSER>"}),
    [](const auto& info) { return std::string(info.param.name); });

// Damaged files and entries: the restore fails before the grid is touched.
struct TDamagedCase {
  const char* name;
  std::string content;
};

void PrintTo(const TDamagedCase& c, std::ostream* os) { *os << c.name; }

// Wraps the content in the entry that key abc reads.
std::string Entry(const std::string& inner) {
  return "<BROWSER><GRID_26499>" + inner + "</GRID_26499></BROWSER>";
}

// A valid LAYOUT text for ProductGrid, so each damaged case below differs from a good entry by a
// single fault.
const std::string kGoodLayout = Base64Encode(ProductGrid().SaveLayout());

class RestoreDamagedTest : public testing::TestWithParam<TDamagedCase> {};

TEST_P(RestoreDamagedTest, FailsWithoutApplyingHalfALayout) {
  std::string file = settingstest::NewFolder("damaged") + "/layout.xml";
  settingstest::WriteFile(file, GetParam().content);
  TTestGrid grid = ProductGrid();
  // The grid is moved away from the saved layout first, so applying any part of the layout would
  // change State().
  grid.Columns[0].Width = 1;
  grid.Mode = false;
  std::string before = grid.State();
  // Any exception type is accepted; what matters is that it comes before the grid changes.
  EXPECT_THROW(RestoreGridLayout(grid, "abc", file), std::exception);
  EXPECT_EQ(grid.State(), before);
  EXPECT_EQ(settingstest::ReadFile(file), GetParam().content);
}

// Faults in the file itself (not XML, empty, unclosed, binary) and faults in the entry: a missing
// LAYOUT or GRIDMODE, a GRIDMODE that is not a whole number, and layout text the grid rejects or
// that was cut after 60 characters.
INSTANTIATE_TEST_SUITE_P(
    Files, RestoreDamagedTest,
    testing::Values(
        TDamagedCase{"NotXml", "this is not xml"}, TDamagedCase{"EmptyFile", ""},
        TDamagedCase{"Unclosed", "<BROWSER><GRID_26499><LAYOUT>" + kGoodLayout},
        TDamagedCase{"BinaryBytes", std::string("\0\x01\xff\xfe<BROWSER/>", 14)},
        TDamagedCase{"NoLayout", Entry("<GRIDMODE>1</GRIDMODE>")},
        TDamagedCase{"NoGridMode", Entry("<LAYOUT>" + kGoodLayout + "</LAYOUT>")},
        TDamagedCase{"GridModeNotANumber",
                     Entry("<LAYOUT>" + kGoodLayout + "</LAYOUT><GRIDMODE>yes</GRIDMODE>")},
        TDamagedCase{"GridModeEmpty", Entry("<LAYOUT>" + kGoodLayout + "</LAYOUT><GRIDMODE/>")},
        TDamagedCase{"GridModeTrailingText",
                     Entry("<LAYOUT>" + kGoodLayout + "</LAYOUT><GRIDMODE>1x</GRIDMODE>")},
        TDamagedCase{"LayoutTheGridCannotRead", Entry("<LAYOUT>" + Base64Encode("junk\ncolumn\tA") +
                                                      "</LAYOUT><GRIDMODE>1</GRIDMODE>")},
        TDamagedCase{"LayoutCutShort", Entry("<LAYOUT>" + kGoodLayout.substr(0, 60) +
                                             "</LAYOUT><GRIDMODE>1</GRIDMODE>")}),
    [](const auto& info) { return std::string(info.param.name); });

struct TGridModeCase {
  const char* text;
  bool mode;
};

void PrintTo(const TGridModeCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class GridModeTextTest : public testing::TestWithParam<TGridModeCase> {};

TEST_P(GridModeTextTest, AnyNonZeroNumberSwitchesGridModeOn) {
  std::string file = settingstest::NewFolder("mode") + "/layout.xml";
  settingstest::WriteFile(file, Entry("<LAYOUT>" + kGoodLayout + "</LAYOUT><GRIDMODE>" +
                                      GetParam().text + "</GRIDMODE>"));
  TTestGrid grid = ProductGrid();
  grid.Mode = !GetParam().mode;
  EXPECT_TRUE(RestoreGridLayout(grid, "abc", file));
  EXPECT_EQ(grid.Mode, GetParam().mode);
}

// GRIDMODE is read as an integer, with surrounding blanks allowed. 0 is off and any other value is
// on, negatives included.
INSTANTIATE_TEST_SUITE_P(Texts, GridModeTextTest,
                         testing::Values(TGridModeCase{"0", false}, TGridModeCase{"1", true},
                                         TGridModeCase{"2", true}, TGridModeCase{"-1", true},
                                         TGridModeCase{" 0 ", false}));

// Saves that fail leave the previous file exactly as it was.
class FailedSaveTest : public GridLayoutTest {};

// A file that is no layout document (not XML, empty, another root) would fail every later
// save: the next save keeps it aside under the same name plus ".bak" and writes a fresh one.
struct TDamagedFileCase {
  const char* name;
  std::string content;
};

void PrintTo(const TDamagedFileCase& c, std::ostream* os) { *os << c.name; }

class DamagedFileSaveTest : public GridLayoutTest,
                            public testing::WithParamInterface<TDamagedFileCase> {};

// Any content that is not a BROWSER document, even an empty or blank file, is copied byte for byte
// to .bak before a fresh file with the new entry is written.
TEST_P(DamagedFileSaveTest, KeepsTheFileAsideAndWritesAFreshOne) {
  settingstest::WriteFile(file_, GetParam().content);
  SaveGridLayout(ProductGrid(), "abc", file_);
  EXPECT_EQ(settingstest::ReadFile(file_ + ".bak"), GetParam().content);
  EXPECT_EQ(TreeOf(file_), "BROWSER(GRID_26499(LAYOUT,GRIDMODE))");
  // Later saves and restores work on the fresh file; the kept one stays as it was.
  TTestGrid log = ProductGrid();
  log.Mode = false;
  // The second save works on the fresh file and leaves the backup alone; the restore then finds
  // the abc entry next to the log entry.
  SaveGridLayout(log, "PLG_MORVEL_LOG", file_);
  EXPECT_EQ(settingstest::ReadFile(file_ + ".bak"), GetParam().content);
  TTestGrid grid = ProductGrid();
  grid.Mode = false;
  EXPECT_TRUE(RestoreGridLayout(grid, "abc", file_));
  EXPECT_EQ(grid.State(), ProductGrid().State());
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedFileSaveTest,
    testing::Values(TDamagedFileCase{"AnotherRoot", "<OTHER><KEEP>me</KEEP></OTHER>"},
                    TDamagedFileCase{"NotXml", "<BROWSER><GRID_1>"}, TDamagedFileCase{"Empty", ""},
                    TDamagedFileCase{"Blank", " \n\t\n"},
                    TDamagedFileCase{"BinaryBytes", std::string("\0\x01\xff\xfe<BROWSER/>", 14)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FailedSaveTest, UnreadableFileIsNotTakenForADamagedOne) {
  // A folder where the file should be: it cannot be read, which is no damage of its content.
  std::filesystem::create_directory(file_);
  // Reading fails for a reason other than the content, so the save throws and sets nothing aside.
  EXPECT_THROW(SaveGridLayout(ProductGrid(), "abc", file_), ESettingsError);
  EXPECT_FALSE(settingstest::FileExists(file_ + ".bak"));
}

TEST_F(FailedSaveTest, WriteFailureLeavesThePreviousFile) {
  SaveGridLayout(ProductGrid(), "abc", file_);
  std::string previous = settingstest::ReadFile(file_);
  TTestGrid bigger = ProductGrid();
  // 4000 filter characters grow the file well past the cap of 100 bytes over the old size.
  bigger.Filter = std::string(4000, 'f');
  {
    settingstest::TFileSizeLimit limit(previous.size() + 100);
    EXPECT_THROW(SaveGridLayout(bigger, "abc", file_), ESettingsError);
  }
  EXPECT_EQ(settingstest::ReadFile(file_), previous);
  // The folder holds only the file itself, so the failed write left no temporary file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1)
      << "no temporary file left";
}

TEST_F(FailedSaveTest, GridThatCannotSerialiseLeavesThePreviousFile) {
  // A grid whose layout cannot be produced: nothing is written.
  struct TBrokenGrid : TTestGrid {
    // Throws from the serialisation step, before any output exists.
    std::string SaveLayout() const override { throw std::runtime_error("no layout"); }
  };
  SaveGridLayout(ProductGrid(), "abc", file_);
  std::string previous = settingstest::ReadFile(file_);
  // The grid's own exception reaches the caller unchanged, and the file is untouched.
  EXPECT_THROW(SaveGridLayout(TBrokenGrid(), "abc", file_), std::runtime_error);
  EXPECT_EQ(settingstest::ReadFile(file_), previous);
}

}  // namespace
