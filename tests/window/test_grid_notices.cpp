// What the window tells about its main grid, driven through object names and models on a
// host database of the test's own: the status line under the grid ("LBL_Status"), the strip
// of filters and grouping in force ("FilterBar", "LBL_Filter", "BTN_ClearFilter"), a reload
// that keeps the session's layout, clearing a new code, the focus and the summary after
// Aplicar, and the column list's entries.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <memory>

#include "conversion/window/ProductStatusLine.h"
#include "conversion/window/UPlgExecute.h"
#include "tests/support/DacSupport.h"
#include "tests/support/HostDatabase.h"
#include "tests/support/ScriptedAnswers.h"
#include "toolkit/db/VariantConvert.h"
#include "toolkit/ui/DataGrid.h"
#include "toolkit/ui/GridColumnList.h"
#include "toolkit/ui/GridFilterBar.h"

namespace {

// Drives the conversion window over a host database built for each test from the fixture SQL,
// under a settings folder of its own, and checks what the main grid reports. Helpers find cells by
// product code and field name, edit them through the view's model as the user's editor would, and
// read the results back from the engine's product table. Every test runs once for each database
// kind named in the instantiation at the end. kLiqueurs is the one value kept by the
// SUBFAMILY_NAME filter in several tests, which leaves 2 of the 7 products shown.
const QSet<QString> kLiqueurs{"Licores e Vinhos"};  // products 5 and 8 of the fixture's 7

class GridNoticesTest : public testing::TestWithParam<testdb::Kind> {
 protected:
  void SetUp() override {
    // A new settings folder for each test, so a layout saved by one test is never restored in
    // another. Within a test, NewWindow keeps the folder, so a reopened window reads what the
    // closed one saved.
    const std::string config = testdb::TempDir() + "/" + testdb::UniqueName("config");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    host =
        std::make_unique<convtest::THostDatabase>(GetParam(), "tests/conversion/host_fixture.sql");
    NewWindow();
  }
  void TearDown() override { window.reset(); }

  // A new run of the window over the same host and settings folder, shown.
  void NewWindow() {
    // Assigning to the unique_ptr destroys the previous window, if there is one. Tests that need
    // its layout saved close it first.
    window = std::make_unique<conversion::TPlgExecuteFRM>();
    // The engine gets the host's connection parameters and is set connected before show, so the
    // first preview reads the test's database.
    window->Engine().Database.SetParams(host->Params());
    window->Engine().Database.SetConnected(true);
    window->show();
    // Lets the events queued by show run before any test reads the window.
    Settle();
  }
  static void Settle() { QApplication::processEvents(); }
  // Looked up by object name on every call, so it always follows the window that NewWindow made
  // last.
  ui::TDataGrid& Grid() { return *window->findChild<ui::TDataGrid*>("Grid"); }
  void Click(const char* button) {
    window->findChild<QPushButton*>(button)->click();
    Settle();
  }
  QString Status() { return window->findChild<QLabel*>("LBL_Status")->text(); }
  ui::TGridFilterBar& FilterBar() { return *window->findChild<ui::TGridFilterBar*>("FilterBar"); }
  // The view column of a field, as ViewIndex and FocusRow take it.
  int Col(const std::string& field) { return Grid().ColumnByField(field)->Index(); }
  // Scans the engine's table, not the view, for the row whose PRODUCT_CODE matches, so it also
  // finds rows a filter hides. Returns -1 when no row has that code.
  int RowOf(int productCode) {
    db::TMemTable& products = window->Engine().MDProducts;
    const int field = products.FieldByName("PRODUCT_CODE").Index();
    for (int row = 0; row < products.RowCount(); ++row)
      if (db::VarToInt(products.CellValue(row, field)) == productCode) return row;
    return -1;
  }
  QModelIndex Cell(int productCode, const std::string& field) {
    return Grid().ViewIndex(RowOf(productCode), Col(field));
  }
  // Focuses the cell first and then sets the value through the view's model, the way an editor
  // posts it. The result is whether the model accepted the value. MODIFY is set with
  // Qt::CheckStateRole. Other fields use the default EditRole.
  bool Set(int productCode, const std::string& field, const QVariant& value,
           int role = Qt::EditRole) {
    Grid().FocusRow(RowOf(productCode), Col(field));
    const bool stored = Grid().View()->model()->setData(Cell(productCode, field), value, role);
    // Lets the status line and the mark rule catch up before the caller checks them.
    Settle();
    return stored;
  }
  // Read from the engine's table by code, so it does not depend on sort, filter or grouping.
  db::Variant Stored(int productCode, const std::string& field) {
    return window->Engine().MDProducts.Lookup("PRODUCT_CODE", db::Variant(int32_t(productCode)),
                                              field);
  }
  int Mark(int productCode) {
    const db::Variant value = Stored(productCode, "MODIFY");
    // A null MODIFY counts as unmarked (0).
    return value.IsNull() ? 0 : db::VarToInt(value);
  }
  void PressDeleteOn(int productCode, const std::string& field) {
    // A failed ASSERT here only returns from this helper. The key press that follows is then
    // skipped.
    ASSERT_TRUE(Grid().FocusRow(RowOf(productCode), Col(field)));
    QTest::keyClick(Grid().View(), Qt::Key_Delete);
    Settle();
  }
  // Reads the host database itself, so it only shows what BTNOk has committed.
  std::string TableTax(int productCode) {
    return host->Scalar("SELECT table_tax FROM product WHERE code = " +
                        std::to_string(productCode));
  }

  std::unique_ptr<convtest::THostDatabase> host;
  std::unique_ptr<conversion::TPlgExecuteFRM> window;
};

TEST_P(GridNoticesTest, TheStatusLineCountsShownMarkedAndMarkedHiddenByTheFilter) {
  // Before Preview there is no list, so the line is empty.
  EXPECT_EQ(Status(), "") << "no list yet";
  Click("BTN_Preview");
  EXPECT_EQ(Status(), QString::fromUtf8("7 de 7 produtos mostrados · 0 marcados"));
  // Choosing a new code marks product 1. Checking product 5 makes 2 marked, and all 7 products are
  // still shown.
  ASSERT_TRUE(Set(1, "NEW_TABLE_TAX", 3));
  ASSERT_TRUE(Set(5, "MODIFY", Qt::Checked, Qt::CheckStateRole));
  Settle();
  EXPECT_EQ(Status(), QString::fromUtf8("7 de 7 produtos mostrados · 2 marcados"));

  // The filter keeps products 5 and 8. Product 1 stays marked but is hidden, which gives "1
  // marcado escondido".
  Grid().SetColumnFilter("SUBFAMILY_NAME", {kLiqueurs, QString()});
  Settle();
  EXPECT_EQ(Status(),
            QString::fromUtf8(
                "2 de 7 produtos mostrados · 2 marcados · 1 marcado escondido pelo filtro"));
  // An edit of a shown row counts again too.
  ASSERT_TRUE(Set(8, "NEW_DIRECT_TAX", 1));
  Settle();
  // Reads the counts directly as well as the text: editing product 8 adds a third mark, shown
  // stays 2 and hidden stays 1.
  const auto* line = window->findChild<conversion::TProductStatusLine*>("LBL_Status");
  EXPECT_EQ(line->Counts().Marked, 3);
  EXPECT_EQ(line->Counts().MarkedHidden, 1);
  EXPECT_EQ(line->Counts().Shown, 2);
}

TEST_P(GridNoticesTest, ARestoredFilterIsPlainlyShownAndClearedInOneClick) {
  Click("BTN_Preview");
  EXPECT_TRUE(FilterBar().isHidden()) << "nothing in force";
  Grid().SetColumnFilter("SUBFAMILY_NAME", {kLiqueurs, QString()});
  Grid().SetGroupFields({"FAMILY_NAME"});
  // Closing saves the filter and the grouping to the settings folder, which the next window
  // shares.
  window->close();

  NewWindow();
  Click("BTN_Preview");
  Settle();
  // The restored filter only takes effect on Preview, and the strip then shows both the filter and
  // the grouping.
  ASSERT_FALSE(FilterBar().isHidden());
  EXPECT_EQ(FilterBar().Text(),
            QString::fromUtf8("Filtro: sub-Família = Licores e Vinhos   |   Agrupado por Família"));
  EXPECT_TRUE(Status().startsWith(QString::fromUtf8("2 de 7 produtos mostrados")))
      << Status().toStdString();

  // Clearing removes only the filter. The grouping stays in force, so the strip remains with just
  // its grouping text.
  Click("BTN_ClearFilter");
  Settle();
  EXPECT_FALSE(Grid().ColumnFilter("SUBFAMILY_NAME").Active());
  EXPECT_TRUE(Status().startsWith(QString::fromUtf8("7 de 7 produtos mostrados")))
      << Status().toStdString();
  EXPECT_EQ(FilterBar().Text(), QString::fromUtf8("Agrupado por Família"));
  Click("BTN_Ungroup");
  Settle();
  EXPECT_TRUE(Grid().GroupFields().empty());
  // With neither a filter nor a grouping in force, the strip hides again.
  EXPECT_TRUE(FilterBar().isHidden());
}

TEST_P(GridNoticesTest, AReloadKeepsTheSessionsSortFilterGroupingAndWidths) {
  Click("BTN_Preview");
  Grid().SetSort("PRODUCT_NAME", Qt::AscendingOrder);
  // The second window starts from this saved sort. The later changes are never saved by a close,
  // so only Preview can keep them.
  window->close();  // saves a layout sorted by name, without filter

  NewWindow();
  Click("BTN_Preview");
  ASSERT_EQ(Grid().SortField(), "PRODUCT_NAME");
  Grid().SetSort("PRODUCT_USERCODE", Qt::DescendingOrder);
  Grid().SetColumnFilter("SUBFAMILY_NAME", {kLiqueurs, QString()});
  Grid().SetGroupFields({"CATEGORY_NAME"});
  Grid().ColumnByField("PRODUCT_NAME")->SetWidth(233);
  // A second Preview in the same window must keep the sort, filter, grouping and width just set.
  // The filter leaves 2 rows shown.
  Click("BTN_Preview");
  EXPECT_EQ(Grid().SortField(), "PRODUCT_USERCODE");
  EXPECT_EQ(Grid().SortOrder(), Qt::DescendingOrder);
  EXPECT_TRUE(Grid().ColumnFilter("SUBFAMILY_NAME").Active());
  EXPECT_EQ(Grid().GroupFields(), std::vector<std::string>{"CATEGORY_NAME"});
  EXPECT_EQ(Grid().ColumnByField("PRODUCT_NAME")->Width(), 233);
  EXPECT_EQ(Grid().ShownRows().size(), 2u);
}

TEST_P(GridNoticesTest, DeleteClearsANewCodeAndTheMarkFollowsTheBeforePostRule) {
  Click("BTN_Preview");
  // The only new code cleared: the rule leaves the mark as it is, and now it can be unchecked.
  ASSERT_TRUE(Set(1, "NEW_TABLE_TAX", 3));
  ASSERT_EQ(Mark(1), 1);
  PressDeleteOn(1, "NEW_TABLE_TAX");
  EXPECT_TRUE(Stored(1, "NEW_TABLE_TAX").IsNull());
  EXPECT_EQ(Mark(1), 1);
  ASSERT_TRUE(Set(1, "MODIFY", Qt::Unchecked, Qt::CheckStateRole));
  EXPECT_EQ(Mark(1), 0);
  // Another new code left: unchecking is still undone by the rule.
  ASSERT_TRUE(Set(2, "NEW_TABLE_TAX", 3));
  ASSERT_TRUE(Set(2, "NEW_DIRECT_TAX", 1));
  PressDeleteOn(2, "NEW_TABLE_TAX");
  EXPECT_TRUE(Stored(2, "NEW_TABLE_TAX").IsNull());
  ASSERT_TRUE(Set(2, "MODIFY", Qt::Unchecked, Qt::CheckStateRole));
  EXPECT_EQ(Mark(2), 1);
  // Delete on the mark itself changes nothing.
  PressDeleteOn(2, "MODIFY");
  EXPECT_EQ(Mark(2), 1);

  // What the apply writes for the cleared product, once committed: nothing of its table tax.
  {
    // Scoped so that its answers only cover the message shown by Aplicar.
    TScriptedAnswers answers;
    Click("BTN_Apply");
  }
  // Commit: two boxes, answered Yes and then Ok.
  TScriptedAnswers answers({QMessageBox::Yes, QMessageBox::Ok});
  Click("BTNOk");
  ASSERT_EQ(answers.Shown().size(), 2u);
  // Both products keep table_tax 2 after the commit, because their new table tax was cleared.
  // Product 2's direct tax is written as 1.
  EXPECT_EQ(TableTax(1), "2");
  EXPECT_EQ(TableTax(2), "2");
  EXPECT_EQ(host->Scalar("SELECT direct_tax FROM product WHERE code = 2"), "1");
}

TEST_P(GridNoticesTest, AfterAplicarTheFocusStaysOnTheProductTheUserWasOn) {
  Click("BTN_Preview");
  // Sorted by user code, so the rows move when the apply refreshes the list. The focus must follow
  // the product and not the row number.
  Grid().SetSort("PRODUCT_USERCODE", Qt::AscendingOrder);
  for (int code : {1, 3, 8}) ASSERT_TRUE(Set(code, "NEW_TABLE_TAX", 3));
  ASSERT_TRUE(Grid().FocusRow(RowOf(2), Col("NEW_DIRECT_TAX")));
  TScriptedAnswers answers;
  Click("BTN_Apply");
  ASSERT_EQ(answers.Shown().size(), 1u);
  // The focus key holds one value, the product code, which must still be 2 with the same field
  // focused.
  ASSERT_EQ(Grid().FocusedRowKey().size(), 1u);
  EXPECT_EQ(db::VarToInt(Grid().FocusedRowKey()[0]), 2);
  EXPECT_EQ(Grid().FocusedFieldName(), "NEW_DIRECT_TAX");
  // Only the three products edited reach the log.
  EXPECT_EQ(window->Engine().MDModified.RecordCount(), 3);
}

TEST_P(GridNoticesTest, TheApplySummarySaysHowManyAppliedProductsTheFilterHid) {
  Click("BTN_Preview");
  // Products 1, 2 and 5 get new codes. The filter then shows only 5 and 8, so 1 and 2 are marked
  // but hidden.
  for (int code : {1, 2, 5}) ASSERT_TRUE(Set(code, "NEW_TABLE_TAX", 3));
  Grid().SetColumnFilter("SUBFAMILY_NAME", {kLiqueurs, QString()});
  Settle();
  EXPECT_TRUE(Status().endsWith(QString::fromUtf8("2 marcados escondidos pelo filtro")))
      << Status().toStdString();
  {
    TScriptedAnswers answers;
    Click("BTN_Apply");
    ASSERT_EQ(answers.Shown().size(), 1u);
    // The summary counts all 3 applied products and adds a second line for the 2 that the filter
    // hid.
    EXPECT_TRUE(answers.Shown()[0].text.startsWith(QString::fromUtf8(
        "Foram aplicados 3 artigos.\r\nDestes, 2 estavam escondidos pelo filtro da lista.")))
        << answers.Shown()[0].text.toStdString();
  }
  Settle();
  // After the apply nothing is marked, and the filter still shows 2 of 7.
  EXPECT_EQ(Status(), QString::fromUtf8("2 de 7 produtos mostrados · 0 marcados"));

  // Nothing hidden: no such line.
  Grid().ClearFilters();
  ASSERT_TRUE(Set(3, "NEW_TABLE_TAX", 3));
  {
    TScriptedAnswers answers;
    Click("BTN_Apply");
    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_EQ(answers.Shown()[0].text.indexOf("escondido"), -1)
        << answers.Shown()[0].text.toStdString();
  }
  // The hidden products were written as the shown ones.
  TScriptedAnswers answers({QMessageBox::Yes, QMessageBox::Ok});
  Click("BTNOk");
  ASSERT_EQ(answers.Shown().size(), 2u);
  // The products hidden at apply time are committed with the same value as the shown ones.
  for (int code : {1, 2, 3, 5}) EXPECT_EQ(TableTax(code), "3") << code;
}

TEST_P(GridNoticesTest, TheColumnListNamesEveryColumnOnceTellingCodesFromNames) {
  Click("BTN_Preview");
  QListWidget* list = Grid().ShowQuickColumnList()->findChild<QListWidget*>("Columns");
  // One entry per grid column, hidden ones included.
  ASSERT_EQ(list->count(), Grid().ColumnCount());
  QSet<QString> texts;
  for (int i = 0; i < list->count(); ++i) texts.insert(list->item(i)->text());
  // The set drops duplicates, so a smaller set means two entries share a text.
  EXPECT_EQ(texts.size(), list->count()) << "no two entries alike";
  for (const char* entry :
       {"IVA Mesa (código)", "IVA Mesa — Actual", "IVA Mesa — Novo", "IVA Compra — Novo",
        "Cód. Artigo (interno)", "Cód. Artigo", "Artigo", "Modificar"})
    EXPECT_TRUE(texts.contains(QString::fromUtf8(entry))) << entry;
}

INSTANTIATE_TEST_SUITE_P(RealDrivers, GridNoticesTest,
                         testing::Values(testdb::Kind::SQLite, testdb::Kind::PostgreSQL),
                         [](const auto& info) {
                           // Test names carry the database kind, so results for each driver can be
                           // told apart.
                           return std::string(testdb::KindName(info.param));
                         });

}  // namespace
