// The grid's table model over an in-memory table: texts, stored values, lookups, check
// boxes, colours, and the row notices that feed it.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <set>

#include "tests/ui/GridFixture.h"
#include "toolkit/db/DataSet.h"
#include "toolkit/db/VariantConvert.h"

namespace uitest {
namespace {

using ui::TGridTableModel;

// Fixture reading the table model cell by cell, addressing rows by product code and columns by
// field name.
class ModelTest : public GridTest {
 protected:
  TGridTableModel& model() { return *grid->TableModel(); }
  // Reads role from the model cell in the row of that code and the column bound to field.
  QVariant Data(int code, const std::string& field, int role) {
    return model().index(RowOf(code), Col(field)).data(role);
  }
};

TEST_F(ModelTest, OneRowPerTableRowAndOneColumnPerGridColumnInTheGridsOrder) {
  EXPECT_EQ(model().rowCount(), 8);
  ASSERT_EQ(model().columnCount(), 7);
  const char* fields[] = {"PRODUCT_CODE",  "PRODUCT_NAME",   "FAMILY_NAME", "PRICE",
                          "NEW_TABLE_TAX", "NEW_DIRECT_TAX", "MODIFY"};
  for (int c = 0; c < 7; ++c) {
    EXPECT_EQ(model().headerData(c, Qt::Horizontal, ui::FieldNameRole).toString(), fields[c]);
    // The first four columns report band 0 and the last three band 1 through BandRole.
    EXPECT_EQ(model().headerData(c, Qt::Horizontal, ui::BandRole).toInt(), c < 4 ? 0 : 1);
  }
  EXPECT_EQ(model().headerData(2, Qt::Horizontal).toString(), "Família");
}

TEST_F(ModelTest, DisplayShowsTheFieldTextAndEditGivesTheStoredValue) {
  EXPECT_EQ(Data(103, "PRODUCT_NAME", Qt::DisplayRole).toString(), "Café");
  // The display text of 1.5 carries no trailing zeros, while EditRole keeps the number itself.
  EXPECT_EQ(Data(102, "PRICE", Qt::DisplayRole).toString(), "1.5");
  EXPECT_EQ(Data(102, "PRICE", Qt::EditRole).toDouble(), 1.5);
  EXPECT_EQ(Data(201, "PRODUCT_CODE", Qt::EditRole).toInt(), 201);
  // An empty cell gives an invalid QVariant in EditRole, not zero or an empty string.
  EXPECT_FALSE(Data(201, "NEW_TABLE_TAX", Qt::EditRole).isValid()) << "an empty cell has no value";
}

TEST_F(ModelTest, LookupColumnStoresTheCodeAndShowsTheNameOfTheListRow) {
  // Stores codes straight into the table: 3, which the tax list holds, and 99, which it lacks.
  products.SetCellValue(RowOf(102), products.FieldByName("NEW_TABLE_TAX").Index(),
                        db::Variant(int32_t(3)));
  products.SetCellValue(RowOf(103), products.FieldByName("NEW_TABLE_TAX").Index(),
                        db::Variant(int32_t(99)));
  // Display maps code 3 through the lookup list to its name, while EditRole keeps the code.
  EXPECT_EQ(Data(102, "NEW_TABLE_TAX", Qt::DisplayRole).toString(), "Normal 23%");
  EXPECT_EQ(Data(102, "NEW_TABLE_TAX", Qt::EditRole).toInt(), 3);
  EXPECT_EQ(Data(103, "NEW_TABLE_TAX", Qt::DisplayRole).toString(), "")
      << "a code the list lacks shows blank";
  EXPECT_EQ(Data(101, "NEW_TABLE_TAX", Qt::DisplayRole).toString(), "");
}

TEST_F(ModelTest, LookupListIsReadAgainWhenItsDatasetChangesAndKeepsItsPosition) {
  // Code 5 is not in the tax list yet, so it shows blank.
  products.SetCellValue(RowOf(102), products.FieldByName("NEW_TABLE_TAX").Index(),
                        db::Variant(int32_t(5)));
  EXPECT_EQ(Data(102, "NEW_TABLE_TAX", Qt::DisplayRole).toString(), "");
  // Positions the tax dataset on code 3 so the test can check later that rereading the list does
  // not move it.
  taxes.Locate("CODE", db::Variant(int32_t(3)));
  // The spy starts after setup so only notices caused by the tax change are counted.
  QSignalSpy changed(&model(), &QAbstractItemModel::dataChanged);
  taxes.Append();
  taxes.FieldByName("CODE").SetAsInteger(5);
  taxes.FieldByName("NAME").SetAsString("Especial");
  taxes.Post();
  taxes.Locate("CODE", db::Variant(int32_t(3)));
  EXPECT_GT(changed.count(), 0) << "the lookup column is told to show again";
  EXPECT_EQ(Data(102, "NEW_TABLE_TAX", Qt::DisplayRole).toString(), "Especial");
  EXPECT_EQ(taxes.FieldByName("CODE").AsInteger(), 3) << "reading the list kept the list's record";
  // Closing the tax dataset empties the lookup list.
  taxes.Close();
  EXPECT_EQ(Data(102, "NEW_TABLE_TAX", Qt::DisplayRole).toString(), "")
      << "a closed list shows nothing";
}

// Each lookup column has a list of its own over the one tax dataset: a list walking the
// dataset to read it changes nothing the other lists show.
TEST_F(ModelTest, ReadingOneLookupListIsNoChangeForTheOthersOverTheSameDataset) {
  for (const char* field : {"NEW_TABLE_TAX", "NEW_DIRECT_TAX"})
    products.SetCellValue(RowOf(102), products.FieldByName(field).Index(), db::Variant(int32_t(3)));
  QSignalSpy changed(&model(), &QAbstractItemModel::dataChanged);
  // Collects the column of every dataChanged notice so far, taken from its first argument, the
  // top-left index, and clears the spy so each call reports only what happened since the last.
  const auto columnsTold = [&] {
    std::set<int> columns;
    for (const QList<QVariant>& notice : changed)
      columns.insert(notice.at(0).value<QModelIndex>().column());
    changed.clear();
    return columns;
  };
  // Three rounds of reads; each list is read once and then reused, so repeated reads send no
  // notice.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(Data(102, "NEW_TABLE_TAX", Qt::DisplayRole).toString(), "Normal 23%");
    EXPECT_EQ(Data(102, "NEW_DIRECT_TAX", Qt::DisplayRole).toString(), "Normal 23%");
  }
  EXPECT_EQ(columnsTold(), std::set<int>()) << "each list read once, and nothing told";
  taxes.Append();
  taxes.FieldByName("CODE").SetAsInteger(5);
  taxes.FieldByName("NAME").SetAsString("Especial");
  taxes.Post();
  // One change of the shared tax dataset notifies both lookup columns.
  EXPECT_EQ(columnsTold(), std::set<int>({Col("NEW_TABLE_TAX"), Col("NEW_DIRECT_TAX")}))
      << "a change of the dataset reaches both";
  // Reading again in the other order must not make one list's walk of the dataset look like a
  // change to the other.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(Data(102, "NEW_DIRECT_TAX", Qt::DisplayRole).toString(), "Normal 23%");
    EXPECT_EQ(Data(102, "NEW_TABLE_TAX", Qt::DisplayRole).toString(), "Normal 23%");
  }
  EXPECT_EQ(columnsTold(), std::set<int>());
}

TEST_F(ModelTest, CheckBoxColumnShowsOneAsCheckedAndZeroOrEmptyAsUnchecked) {
  // MODIFY holds a 16-bit integer, and 1 shows as checked.
  products.SetCellValue(RowOf(103), products.FieldByName("MODIFY").Index(),
                        db::Variant(int16_t(1)));
  EXPECT_EQ(Data(103, "MODIFY", Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_EQ(Data(102, "MODIFY", Qt::CheckStateRole).toInt(), Qt::Unchecked);
  EXPECT_EQ(Data(101, "MODIFY", Qt::CheckStateRole).toInt(), Qt::Unchecked) << "empty";
  // A check-box column gives no display text, only its check state.
  EXPECT_FALSE(Data(101, "MODIFY", Qt::DisplayRole).isValid()) << "the box alone, no text";
  // Columns that are not check boxes return no check state.
  EXPECT_FALSE(Data(101, "PRICE", Qt::CheckStateRole).isValid());
}

TEST_F(ModelTest, ReadOnlyCellsAreShadedAndNotEditable) {
  // PRODUCT_NAME is read-only in the first band, whose colour is (192, 220, 192); read-only cells
  // use it darkened by 110.
  EXPECT_EQ(Data(101, "PRODUCT_NAME", Qt::BackgroundRole).value<QColor>(),
            QColor(192, 220, 192).darker(110));
  // The editable NEW_TABLE_TAX cell gets no background of its own here.
  EXPECT_FALSE(Data(101, "NEW_TABLE_TAX", Qt::BackgroundRole).isValid());
  const QModelIndex name = model().index(0, Col("PRODUCT_NAME"));
  EXPECT_FALSE(model().flags(name) & Qt::ItemIsEditable);
  // setData on a read-only cell returns false and the table keeps its old value.
  EXPECT_FALSE(model().setData(name, "Outro"));
  EXPECT_EQ(products.CellValue(0, 1).Get<std::string>(), "Agua");
  EXPECT_TRUE(model().flags(model().index(0, Col("NEW_TABLE_TAX"))) & Qt::ItemIsEditable);
  // MODIFY is toggled as a check box rather than edited as text.
  EXPECT_TRUE(model().flags(model().index(0, Col("MODIFY"))) & Qt::ItemIsUserCheckable);
  EXPECT_FALSE(model().flags(model().index(0, Col("MODIFY"))) & Qt::ItemIsEditable);
}

TEST_F(ModelTest, AnEditableCellTakesItsBandsColourAndAReadOnlyOneAShadeOfIt) {
  // NEW_TABLE_TAX is editable, so it takes band 1's colour unchanged.
  grid->Band(1).SetColor(QColor(10, 20, 30));
  EXPECT_EQ(Data(101, "NEW_TABLE_TAX", Qt::BackgroundRole).value<QColor>(), QColor(10, 20, 30));
  // The read-only "Actual" band keeps its light green visible, a shade darker than editable.
  const QColor green(192, 220, 192);
  const QColor readOnly = Data(101, "PRODUCT_NAME", Qt::BackgroundRole).value<QColor>();
  EXPECT_EQ(readOnly, green.darker(110));
  EXPECT_GT(readOnly.green() - readOnly.red(), 20) << "still green, not silver";
  // An invalid QColor clears the band's colour, and read-only cells then fall back to silver grey.
  grid->Band(0).SetColor(QColor());
  EXPECT_EQ(Data(101, "PRODUCT_NAME", Qt::BackgroundRole).value<QColor>(), QColor(192, 192, 192))
      << "silver where the band has no colour";
}

TEST_F(ModelTest, AColumnCanShowItsValuesItsOwnWayAndFiltersByWhatItShows) {
  // OnGetText replaces the display text while EditRole still gives the stored number; a null value
  // shows empty.
  grid->ColumnByField("PRICE")->OnGetText = [](const db::Variant& value) {
    return value.IsNull() ? QString() : QString::number(db::VarToFloat(value), 'f', 2) + " EUR";
  };
  EXPECT_EQ(Data(102, "PRICE", Qt::DisplayRole).toString(), "1.50 EUR");
  EXPECT_EQ(Data(102, "PRICE", Qt::EditRole).toDouble(), 1.5);
  // The filter values are the texts OnGetText produces, so filtering compares shown text, not
  // stored numbers.
  grid->SetColumnFilter("PRICE", {QSet<QString>{"1.50 EUR", "4.00 EUR"}, QString()});
  EXPECT_EQ(ShownCodes(), (std::vector<int>{102, 202}));
}

TEST_F(ModelTest, ARowColourGoesOverTheSilverAndTheBand) {
  const int marked = RowOf(202);
  // RowColor gives a colour per row; an invalid QColor leaves the usual band or silver colour in
  // place.
  model().RowColor = [marked](int row) { return row == marked ? QColor(255, 200, 200) : QColor(); };
  EXPECT_EQ(Data(202, "PRODUCT_NAME", Qt::BackgroundRole).value<QColor>(), QColor(255, 200, 200));
  EXPECT_EQ(Data(202, "MODIFY", Qt::BackgroundRole).value<QColor>(), QColor(255, 200, 200));
  // Other rows keep the read-only shade.
  EXPECT_EQ(Data(201, "PRODUCT_NAME", Qt::BackgroundRole).value<QColor>(),
            QColor(192, 220, 192).darker(110));
}

TEST_F(ModelTest, RowNoticesReachTheModelOneByOneAndAsOneResetWhileSuspended) {
  QSignalSpy inserted(&model(), &QAbstractItemModel::rowsInserted);
  QSignalSpy changed(&model(), &QAbstractItemModel::dataChanged);
  QSignalSpy reset(&model(), &QAbstractItemModel::modelReset);
  // Outside BeginUpdate each posted row reaches the model as its own rowsInserted notice.
  products.Append();
  products.FieldByName("PRODUCT_CODE").SetAsInteger(401);
  products.Post();
  EXPECT_EQ(inserted.count(), 1);
  EXPECT_EQ(model().rowCount(), 9);
  products.SetCellValue(0, products.FieldByName("PRICE").Index(), db::Variant(9.0));
  EXPECT_GE(changed.count(), 1);
  EXPECT_EQ(model().index(0, Col("PRICE")).data().toString(), "9");

  inserted.clear();
  changed.clear();
  // While suspended the model hears nothing; EndUpdate then sends a single reset instead of twenty
  // inserts, taking the count from 9 to 29.
  products.BeginUpdate();
  for (int code = 500; code < 520; ++code) {
    products.Append();
    products.FieldByName("PRODUCT_CODE").SetAsInteger(code);
    products.Post();
  }
  EXPECT_EQ(model().rowCount(), 9) << "nothing reaches the model while the table is suspended";
  products.EndUpdate();
  EXPECT_EQ(inserted.count(), 0);
  EXPECT_EQ(reset.count(), 1);
  EXPECT_EQ(model().rowCount(), 29);
}

TEST_F(ModelTest, ClosingAndReopeningTheTableEmptiesAndRefillsTheGrid) {
  // Closing the table empties both the table model and the grouping proxy above it.
  products.Close();
  EXPECT_EQ(model().rowCount(), 0);
  EXPECT_EQ(grid->GroupingProxy()->rowCount(), 0);
  // After reopening, one appended row shows through the proxy.
  products.Open();
  products.Append();
  products.FieldByName("PRODUCT_CODE").SetAsInteger(1);
  products.Post();
  EXPECT_EQ(grid->GroupingProxy()->rowCount(), 1);
  EXPECT_EQ(grid->ColumnCount(), 7) << "columns stay";
}

TEST_F(ModelTest, ModelChainPassesQtsModelTesterThroughSortFilterGroupAndEdits) {
  // Each tester checks its model's consistency on every change made below while it lives.
  QAbstractItemModelTester tableTester(grid->TableModel());
  QAbstractItemModelTester groupTester(grid->GroupingProxy());
  grid->SetSort("PRODUCT_NAME", Qt::DescendingOrder);
  grid->SetGroupFields({"FAMILY_NAME"});
  grid->View()->expandAll();
  // Filter, edits that move a row between groups, and appends all run with sort and grouping
  // active.
  grid->SetColumnFilter("FAMILY_NAME", {QSet<QString>{"Bebidas", "Pratos"}, QString()});
  products.Locate("PRODUCT_CODE", db::Variant(int32_t(202)));
  products.Edit();
  // Moves product 202 into "Bebidas", changing its group.
  products.FieldByName("FAMILY_NAME").SetAsString("Bebidas");
  products.Post();
  products.Append();
  products.FieldByName("PRODUCT_CODE").SetAsInteger(999);
  products.FieldByName("FAMILY_NAME").SetAsString("Pratos");
  products.Post();
  grid->SetSort("PRICE", Qt::AscendingOrder);
  grid->SetGroupFields({});
  // After ungrouping, seven rows pass the family filter: three drinks, three dishes with 202 now
  // among the drinks, and the new 999.
  EXPECT_EQ(grid->GroupingProxy()->rowCount(), 7);
}

}  // namespace
}  // namespace uitest
