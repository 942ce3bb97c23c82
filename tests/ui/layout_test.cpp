// The grid as the layout store sees it: its own bytes carry column order, widths, visibility,
// sort, filter and grouping; bytes it cannot read change nothing.
#include <QTemporaryDir>

#include "settings/SettingsError.h"
#include "settings/UGridUtils.h"
#include "tests/ui/GridFixture.h"
#include "toolkit/ui/GridLayoutError.h"
#include "toolkit/ui/GridLayoutFormat.h"

namespace uitest {
namespace {

// Fixture that changes a grid in every saved way and reduces a grid's state to one string for
// comparison.
class LayoutTest : public GridTest {
 protected:
  // A grid changed every way a user can.
  void Customise(ui::TDataGrid& target) {
    ui::TBandedHeaderView* header = target.Header();
    // Both moves stay inside their own band, so the header accepts them.
    header->moveSection(header->visualIndex(target.ColumnByField("FAMILY_NAME")->Index()), 1);
    header->moveSection(header->visualIndex(target.ColumnByField("MODIFY")->Index()), 4);
    target.ColumnByField("PRICE")->SetVisible(false);
    target.ColumnByField("PRODUCT_CODE")->SetVisible(true);
    target.ColumnByField("PRODUCT_NAME")->SetWidth(222);
    target.SetSort("PRODUCT_NAME", Qt::DescendingOrder);
    // A filter pairs an optional set of allowed values with a search text; this one uses the set,
    // the next one the text.
    target.SetColumnFilter("FAMILY_NAME", {QSet<QString>{"Pratos", "Sobremesas"}, QString()});
    target.SetColumnFilter("PRODUCT_NAME", {std::nullopt, "r"});
    target.SetGroupFields({"FAMILY_NAME"});
  }
  // Combines the saved bytes with each column's field, hidden flag and width in visual order, so
  // two grids compare equal only when both the layout and the header agree; hidden columns count
  // as width 0.
  static std::string State(const ui::TDataGrid& target) {
    std::string state = target.SaveLayout();
    for (int column : target.VisualColumnOrder())
      state += "|" + target.Column(column).FieldName() +
               (target.View()->isColumnHidden(column) ? "-" : "+") +
               std::to_string(target.Column(column).Visible() ? target.Header()->sectionSize(column)
                                                              : 0);
    return state;
  }
};

TEST_F(LayoutTest, SavedLayoutRestoresOrderWidthsVisibilitySortFilterAndGroups) {
  Customise(*grid);
  const std::string bytes = grid->SaveLayout();
  std::unique_ptr<ui::TDataGrid> other = MakeGrid();
  // A fresh grid must differ first, or the equality after applying would prove nothing.
  ASSERT_NE(State(*other), State(*grid));
  other->ApplyLayout(bytes);
  EXPECT_EQ(State(*other), State(*grid));
  EXPECT_EQ(other->Header()->sectionSize(other->ColumnByField("PRODUCT_NAME")->Index()), 222);
  EXPECT_TRUE(other->View()->isColumnHidden(other->ColumnByField("PRICE")->Index()));
  EXPECT_EQ(other->SortField(), "PRODUCT_NAME");
  EXPECT_EQ(other->SortOrder(), Qt::DescendingOrder);
  EXPECT_EQ(other->Header()->sortIndicatorSection(), other->ColumnByField("PRODUCT_NAME")->Index());
  EXPECT_EQ(other->GroupFields(), std::vector<std::string>{"FAMILY_NAME"});
  EXPECT_EQ(other->ShownRowKeys(), grid->ShownRowKeys());
  EXPECT_EQ(other->ShownRows().size(), 2u) << "Prego and Arroz: dishes and desserts with an r";
}

TEST_F(LayoutTest, RoundTripThroughTheLayoutFile) {
  Customise(*grid);
  QTemporaryDir folder;
  // The file lives in a temporary folder that is removed with it.
  const std::string file = folder.filePath("morvel_browser.xml").toStdString();
  settings::SaveGridLayout(*grid, "PLG_MORVEL_MAIN", file);
  std::unique_ptr<ui::TDataGrid> other = MakeGrid();
  EXPECT_TRUE(settings::RestoreGridLayout(*other, "PLG_MORVEL_MAIN", file));
  EXPECT_EQ(State(*other), State(*grid));
  // A key absent from the file makes RestoreGridLayout return false.
  EXPECT_FALSE(settings::RestoreGridLayout(*other, "PLG_MORVEL_LOG", file));
}

TEST_F(LayoutTest, BytesItCannotReadChangeNothing) {
  Customise(*grid);
  const std::string good = grid->SaveLayout();
  std::unique_ptr<ui::TDataGrid> other = MakeGrid();
  const std::string before = State(*other);
  // Gives a copy of the good bytes with the first occurrence of from replaced; if from is missing
  // the check fails and the good bytes come back unchanged.
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string bytes = good;
    const size_t at = bytes.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? bytes : bytes.replace(at, from.size(), to);
  };
  // Each case breaks the bytes a different way: empty, not JSON, truncated, wrong top-level type,
  // wrong format name or version, and values of the wrong type or out of range.
  const std::vector<std::string> cases = {
      "",
      "garbage \x01\x02\xff",
      good.substr(0, good.size() / 2),
      "[]",
      replaced("\"format\":\"morvel.grid\"", "\"format\":\"other\""),
      replaced("\"version\":1", "\"version\":2"),
      replaced("\"width\":222", "\"width\":\"wide\""),
      replaced("\"width\":222", "\"width\":-5"),
      replaced("\"visible\":false", "\"visible\":0"),
      replaced("\"sortOrder\":\"desc\"", "\"sortOrder\":\"down\""),
      replaced("\"groups\":[\"FAMILY_NAME\"]", "\"groups\":[7]"),
      replaced("\"text\":\"r\"", "\"text\":null"),
  };
  // Every case must throw and leave the grid exactly as before, so ApplyLayout changes all or
  // nothing.
  for (const std::string& bytes : cases) {
    EXPECT_THROW(other->ApplyLayout(bytes), ui::EGridLayoutError) << bytes;
    EXPECT_EQ(State(*other), before) << bytes;
  }
}

TEST_F(LayoutTest, AnUnreadableLayoutFileEntryLeavesTheGridAsItWas) {
  QTemporaryDir folder;
  const std::string file = folder.filePath("layout.xml").toStdString();
  settings::SaveGridLayout(*grid, "PLG_MORVEL_MAIN", file);
  QFile xml(QString::fromStdString(file));
  ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
  QString text = QString::fromUtf8(xml.readAll());
  xml.close();
  // Adding 8 skips the length of "<LAYOUT>", so only the text between the tags is replaced.
  const int start = text.indexOf("<LAYOUT>") + 8;
  text.replace(start, text.indexOf("</LAYOUT>") - start, "bm90IGEgbGF5b3V0");  // "not a layout"
  ASSERT_TRUE(xml.open(QIODevice::WriteOnly | QIODevice::Truncate));
  xml.write(text.toUtf8());
  xml.close();
  const std::string before = State(*grid);
  // Unreadable stored bytes surface as a settings error rather than a false return, and the grid
  // is untouched.
  EXPECT_THROW(settings::RestoreGridLayout(*grid, "PLG_MORVEL_MAIN", file),
               settings::ESettingsError);
  EXPECT_EQ(State(*grid), before);
}

TEST_F(LayoutTest, ColumnsTheLayoutDoesNotNameKeepTheirPlaceAndUnknownOnesAreIgnored) {
  ui::TGridLayoutState state;
  // Entries for fields the grid lacks are skipped; MODIFY's entry with width 0 and visible false
  // hides it.
  state.Columns = {{"FAMILY_NAME", 90, true},
                   {"GONE", 50, false},
                   {"PRODUCT_NAME", 80, true},
                   {"MODIFY", 0, false}};
  // Sort, filter and grouping on an unknown field are dropped rather than applied, so all eight
  // rows stay shown.
  state.SortField = "GONE";
  state.Filters["GONE"] = {std::nullopt, "x"};
  state.GroupFields = {"GONE"};
  grid->ApplyLayout(ui::WriteGridLayout(state));
  std::vector<std::string> fields;
  for (int column : grid->VisualColumnOrder()) fields.push_back(grid->Column(column).FieldName());
  // Named columns take the listed order among themselves while unnamed ones keep their places, so
  // PRODUCT_CODE stays first and PRICE follows.
  EXPECT_EQ(fields,
            (std::vector<std::string>{"PRODUCT_CODE", "FAMILY_NAME", "PRODUCT_NAME", "PRICE",
                                      "NEW_TABLE_TAX", "NEW_DIRECT_TAX", "MODIFY"}));
  EXPECT_TRUE(grid->ColumnByField("PRICE")->Visible()) << "not named: as it was";
  EXPECT_FALSE(grid->ColumnByField("MODIFY")->Visible());
  EXPECT_EQ(grid->SortField(), "");
  EXPECT_TRUE(grid->GroupFields().empty());
  EXPECT_EQ(grid->ShownRows().size(), 8u);
  EXPECT_EQ(grid->ColumnCount(), 7) << "no column created";
}

TEST_F(LayoutTest, ALayoutCannotTakeAColumnOutOfItsBand) {
  ui::TGridLayoutState state;
  // MODIFY listed before PRODUCT_NAME asks for a cross-band order, which the band rule overrides.
  state.Columns = {{"MODIFY", 60, true}, {"PRODUCT_NAME", 100, true}};
  grid->ApplyLayout(ui::WriteGridLayout(state));
  EXPECT_TRUE(grid->Header()->BandsKeepTheirColumns());
}

TEST_F(LayoutTest, RestoreRemovesColumnsBoundToNoFieldOfTheTable) {
  // A column bound to a field the table lacks, carrying a filter of its own.
  grid->AddColumn("OLD_FIELD", "Antigo", 0);
  grid->SetColumnFilter("OLD_FIELD", {std::nullopt, "x"});
  QTemporaryDir folder;
  const std::string file = folder.filePath("layout.xml").toStdString();
  settings::SaveGridLayout(*grid, "K", file);
  // Restore drops that column together with its filter, so all eight rows show again.
  EXPECT_TRUE(settings::RestoreGridLayout(*grid, "K", file));
  EXPECT_EQ(grid->ColumnByField("OLD_FIELD"), nullptr);
  EXPECT_EQ(grid->ColumnCount(), 7);
  EXPECT_FALSE(grid->ColumnFilter("OLD_FIELD").Active());
  EXPECT_EQ(grid->ShownRows().size(), 8u);
}

TEST_F(LayoutTest, GridModeIsKeptWithTheLayout) {
  QTemporaryDir folder;
  const std::string file = folder.filePath("layout.xml").toStdString();
  // Grid mode is stored with the layout and restored on a different grid.
  grid->SetGridMode(true);
  settings::SaveGridLayout(*grid, "K", file);
  std::unique_ptr<ui::TDataGrid> other = MakeGrid();
  ASSERT_TRUE(settings::RestoreGridLayout(*other, "K", file));
  EXPECT_TRUE(other->GridMode());
}

}  // namespace
}  // namespace uitest
