// The window's commands with the main grid filtered and sorted: "Aplicar" logs and shows every
// applied row, hidden or not, and keeps the grid's filter and order; "Aplicar a todos" keeps
// the order unless it changed the column sorted by. Results checked from a second connection.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <algorithm>
#include <map>
#include <memory>

#include "conversion/window/UPlgExecute.h"
#include "tests/support/DacSupport.h"
#include "tests/support/HostDatabase.h"
#include "tests/support/ScriptedAnswers.h"
#include "toolkit/db/VariantConvert.h"
#include "toolkit/ui/DataGrid.h"

namespace {

using Codes = std::vector<int>;

// Parameterized over the database kind, so each test runs once per driver listed in the
// instantiation at the end. Every test gets a new host database built from the fixture script and
// a new window connected to it, with the preview already clicked.
class WindowListsTest : public testing::TestWithParam<testdb::Kind> {
 protected:
  void SetUp() override {
    // XDG_CONFIG_HOME points at a uniquely named temporary directory, so any settings the window
    // reads or saves at startup are fresh for each test and do not come from the user's
    // configuration.
    const std::string config = testdb::TempDir() + "/" + testdb::UniqueName("config");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    host =
        std::make_unique<convtest::THostDatabase>(GetParam(), "tests/conversion/host_fixture.sql");
    window = std::make_unique<conversion::TPlgExecuteFRM>();
    // The engine takes the host's connection parameters and is then marked connected directly. The
    // grid is filled only by the preview click below.
    window->Engine().Database.SetParams(host->Params());
    window->Engine().Database.SetConnected(true);
    window->show();
    // Pending show events run before the first click, so the preview acts on a window that is
    // already on screen.
    QApplication::processEvents();
    Click("BTN_Preview");
  }
  // The window is released first, before the host database it was connected to goes with the
  // fixture.
  void TearDown() override { window.reset(); }

  ui::TDataGrid& Grid(const char* name = "Grid") {
    // Looked up by object name and dereferenced as found. The same helper reads the main "Grid"
    // and the applied-rows log "GridModified".
    return *window->findChild<ui::TDataGrid*>(name);
  }
  void Click(const char* button) {
    window->findChild<QPushButton*>(button)->click();
    QApplication::processEvents();
  }
  int Col(const std::string& field, const char* grid = "Grid") {
    return Grid(grid).ColumnByField(field)->Index();
  }
  // Maps a product code to its row in the engine's MDProducts table by a linear scan, or -1 if the
  // code is absent. ViewIndex takes this table row, so the helpers reach a product wherever the
  // filter and sort place it.
  int RowOf(int code) {
    db::TMemTable& products = window->Engine().MDProducts;
    const int field = products.FieldByName("PRODUCT_CODE").Index();
    for (int row = 0; row < products.RowCount(); ++row)
      if (db::VarToInt(products.CellValue(row, field)) == code) return row;
    return -1;
  }
  // Reads through the view's model, so checks see the text as displayed, such as the tax name
  // "Reduzida", and not the stored code. Pass Qt::CheckStateRole to read the MODIFY checkbox.
  QString Shown(int code, const std::string& field, int role = Qt::DisplayRole) {
    return Grid().View()->model()->data(Grid().ViewIndex(RowOf(code), Col(field)), role).toString();
  }
  bool Set(int code, const std::string& field, int value) {
    // The cell is focused first, as an editor would be, then written through the model. The result
    // tells whether the model accepted the value, and processEvents lets the grid settle before
    // the next check.
    Grid().FocusRow(RowOf(code), Col(field));
    const bool stored =
        Grid().View()->model()->setData(Grid().ViewIndex(RowOf(code), Col(field)), value);
    QApplication::processEvents();
    return stored;
  }
  int Stored(int code, const std::string& field) {
    const db::Variant value =
        window->Engine().MDProducts.Lookup("PRODUCT_CODE", db::Variant(int32_t(code)), field);
    // A null cell reads as 0, so "never set" and 0 compare equal in the checks.
    return value.IsNull() ? 0 : db::VarToInt(value);
  }
  Codes ShownCodes() {
    Codes codes;
    // Rows in the order the grid shows them after filter and sort; the first element of each row
    // key is the product code.
    for (const ui::TRowKey& key : Grid().ShownRowKeys()) codes.push_back(db::VarToInt(key.at(0)));
    return codes;
  }
  // The physical row order of MDProducts, which the grid's sort does not change. The second test
  // uses it as the fallback order.
  Codes TableOrder() {
    Codes codes;
    db::TMemTable& products = window->Engine().MDProducts;
    for (int row = 0; row < products.RowCount(); ++row)
      codes.push_back(
          db::VarToInt(products.CellValue(row, products.FieldByName("PRODUCT_CODE").Index())));
    return codes;
  }

  std::unique_ptr<convtest::THostDatabase> host;
  std::unique_ptr<conversion::TPlgExecuteFRM> window;
};

TEST_P(WindowListsTest, AplicarUnderAFilterAndASortLogsEveryAppliedRowAndKeepsTheGridsView) {
  // Product 3 is changed before the filter hides it, so the test checks that Aplicar still applies
  // rows the grid does not show.
  ASSERT_TRUE(Set(3, "NEW_TABLE_TAX", 3));  // hidden by the filter below
  Grid().SetColumnFilter(
      "SUBFAMILY_NAME",
      {QSet<QString>{QString::fromUtf8("Águas e Sumos"), "Licores e Vinhos"}, QString()});
  Grid().SetSort("PRODUCT_NAME", Qt::DescendingOrder);
  // Filtered by the two subfamilies and sorted by name descending, four products are visible and
  // product 3 is not among them.
  ASSERT_EQ(ShownCodes(), (Codes{8, 2, 5, 1}));
  ASSERT_TRUE(Set(1, "NEW_TABLE_TAX", 3));
  ASSERT_TRUE(Set(8, "NEW_TABLE_TAX", 1));
  {
    // Scoped so the scripted answers cover only the Apply click, which must show exactly one
    // message, an informational one.
    TScriptedAnswers answers;
    Click("BTN_Apply");
    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_EQ(answers.Shown()[0].icon, QMessageBox::Information);
  }
  ui::TDataGrid& log = Grid("GridModified");
  // Three logged rows: products 1 and 8, plus the hidden product 3.
  ASSERT_EQ(log.View()->model()->rowCount(), 3);
  // Keyed by user code because the test does not assert the log's row order.
  std::map<QString, QString> logged;  // user code: the new table tax shown
  for (int row = 0; row < 3; ++row)
    logged[log.View()
               ->model()
               ->data(log.ViewIndex(row, Col("PRODUCT_USERCODE", "GridModified")))
               .toString()] = log.View()
                                  ->model()
                                  ->data(log.ViewIndex(row, Col("NEW_TABLE_TAX", "GridModified")))
                                  .toString();
  // A03 is present although it was hidden. Code 3 shows as "Normal" and code 1 as "Reduzida".
  EXPECT_EQ(logged, (std::map<QString, QString>{
                        {"A01", "Normal"}, {"A03", "Normal"}, {"A08", "Reduzida"}}));
  EXPECT_EQ(log.FocusedRow(), 2) << "the log's last row";

  EXPECT_EQ(ShownCodes(), (Codes{8, 2, 5, 1})) << "the filter and the order stay";
  EXPECT_EQ(Shown(1, "ACT_TABLE_TAX_NAME"), "Normal");
  EXPECT_EQ(Shown(8, "ACT_TABLE_TAX_NAME"), "Reduzida");
  // After Aplicar the MODIFY flag is cleared both in the table and in the grid's checkbox.
  for (const int code : {1, 3, 8}) EXPECT_EQ(Stored(code, "MODIFY"), 0) << code;
  EXPECT_EQ(Grid()
                .View()
                ->model()
                ->data(Grid().ViewIndex(RowOf(1), Col("MODIFY")), Qt::CheckStateRole)
                .toInt(),
            Qt::Unchecked);

  // The scripted answers are Yes to the confirmation and then Ok. BTNOk writes to the host, and
  // the checks read it back over the host's own connection. Product 2 was never changed and keeps
  // its tax 2.
  TScriptedAnswers answers({QMessageBox::Yes, QMessageBox::Ok});
  Click("BTNOk");
  EXPECT_EQ(host->Scalar("SELECT table_tax FROM product WHERE code = 1"), "3");
  EXPECT_EQ(host->Scalar("SELECT table_tax FROM product WHERE code = 3"), "3");
  EXPECT_EQ(host->Scalar("SELECT table_tax FROM product WHERE code = 8"), "1");
  EXPECT_EQ(host->Scalar("SELECT table_tax FROM product WHERE code = 2"), "2");
}

TEST_P(WindowListsTest, AplicarATodosKeepsTheOrderUnlessItChangedTheSortedColumn) {
  // Sorted by user code descending, the products show as byCode.
  Grid().SetSort("PRODUCT_USERCODE", Qt::DescendingOrder);
  const Codes byCode{8, 7, 6, 5, 3, 2, 1};
  ASSERT_EQ(ShownCodes(), byCode);
  ASSERT_TRUE(Set(5, "NEW_DIRECT_TAX", 1));
  window->findChild<QAction*>("ActionOpApplyAll")->trigger();
  QApplication::processEvents();
  // The order stays because the sort column is not the one the command changed.
  EXPECT_EQ(ShownCodes(), byCode);
  for (const int code : byCode) {
    EXPECT_EQ(Stored(code, "NEW_DIRECT_TAX"), 1) << code;
    EXPECT_EQ(Shown(code, "NEW_DIRECT_TAX"), "Reduzida") << code;
    EXPECT_EQ(Shown(code, "MODIFY", Qt::CheckStateRole).toInt(), Qt::Checked) << code;
  }
  EXPECT_EQ(db::VarToInt(Grid().FocusedRowKey().at(0)), 5);

  // Sorted by the column the command changes: all equal afterwards, in the table's order.
  Grid().SetSort("NEW_TABLE_TAX", Qt::AscendingOrder);
  // Sorted by NEW_TABLE_TAX ascending, three products get distinct codes. Product 2 is set last,
  // so it holds the focus when the command runs.
  ASSERT_TRUE(Set(1, "NEW_TABLE_TAX", 1));
  ASSERT_TRUE(Set(8, "NEW_TABLE_TAX", 2));
  ASSERT_TRUE(Set(2, "NEW_TABLE_TAX", 4));
  Codes expected;  // the rows without a new code first, in the table's order
  for (const int code : TableOrder())
    if (code != 1 && code != 2 && code != 8) expected.push_back(code);
  expected.insert(expected.end(), {8, 2, 1});  // Intermédia, Isenta, Reduzida
  ASSERT_EQ(ShownCodes(), expected);
  // Every row takes product 2's value 4 ("Isenta"), so all sort keys become equal and the grid
  // falls back to the table's order.
  window->findChild<QAction*>("ActionOpApplyAll")->trigger();
  QApplication::processEvents();
  EXPECT_EQ(ShownCodes(), TableOrder());
  for (const int code : byCode) EXPECT_EQ(Shown(code, "NEW_TABLE_TAX"), "Isenta") << code;
  // The focus stays on the product it was on, even though that row moved.
  EXPECT_EQ(db::VarToInt(Grid().FocusedRowKey().at(0)), 2);
}

// Runs both tests against SQLite and PostgreSQL; the name generator gives each instance the
// driver's name as its suffix.
INSTANTIATE_TEST_SUITE_P(RealDrivers, WindowListsTest,
                         testing::Values(testdb::Kind::SQLite, testdb::Kind::PostgreSQL),
                         [](const auto& info) {
                           return std::string(testdb::KindName(info.param));
                         });

}  // namespace
