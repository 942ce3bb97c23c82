// The conversion window driven as a user would, through its widgets' object names and the
// grids' models, on a host database of the test's own; results checked from a second
// connection.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>

#include "conversion/window/UPlgExecute.h"
#include "tests/support/DacSupport.h"
#include "tests/support/HostDatabase.h"
#include "tests/support/ScriptedAnswers.h"
#include "toolkit/db/VariantConvert.h"
#include "toolkit/ui/DataGrid.h"

namespace {

// One QApplication serves the whole test program. It is made before the first test and destroyed
// after the last, since widgets cannot exist without it.
class TQtEnvironment : public testing::Environment {
 public:
  void SetUp() override { application_ = std::make_unique<QApplication>(argc_, argv_); }
  void TearDown() override { application_.reset(); }

 private:
  // argc and argv are members because QApplication keeps referring to them, so they must outlive
  // it.
  int argc_ = 1;
  // argv needs writable chars, so the program name is held in an array rather than a string
  // literal.
  char name_[16] = "window_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> application_;
};

// Registering the environment during static initialisation hands it to googletest, which owns and
// deletes it.
[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new TQtEnvironment);

using Answers = std::deque<QMessageBox::StandardButton>;

// The host is built, then PrepareHost lets a subclass change it, and only then does the window
// connect. The window is shown only when a test calls Open.
class WindowTest : public testing::TestWithParam<testdb::Kind> {
 protected:
  void SetUp() override {
    // The placement and layout files go to a folder of this test's own.
    const std::string config = testdb::TempDir() + "/" + testdb::UniqueName("config");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    host =
        std::make_unique<convtest::THostDatabase>(GetParam(), "tests/conversion/host_fixture.sql");
    PrepareHost();
    window = std::make_unique<conversion::TPlgExecuteFRM>();
    window->Engine().Database.SetParams(host->Params());
    window->Engine().Database.SetConnected(true);
  }
  void TearDown() override { window.reset(); }
  virtual void PrepareHost() {}

  void Open() {
    window->show();
    Settle();
  }
  static void Settle() { QApplication::processEvents(); }
  // Escape where the user's keys go: the focused grid, which leaves it to the window.
  void PressEscape() {
    QWidget* focused = window->focusWidget();
    // When no widget has the focus, the key goes to the window itself.
    QTest::keyClick(focused ? focused : window.get(), Qt::Key_Escape);
    Settle();
  }
  ui::TDataGrid& Grid(const char* name = "Grid") {
    return *window->findChild<ui::TDataGrid*>(name);
  }
  void Click(const char* button) {
    window->findChild<QPushButton*>(button)->click();
    Settle();
  }
  // This gives the column index of a field in the named grid, which defaults to the main grid.
  int Col(const std::string& field, const char* grid = "Grid") {
    return Grid(grid).ColumnByField(field)->Index();
  }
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
  // The result is whether the model took the value. The focus step's result is ignored here. Use
  // Qt::CheckStateRole with Qt::Checked or Qt::Unchecked for the MODIFY box.
  bool Set(int productCode, const std::string& field, const QVariant& value,
           int role = Qt::EditRole) {
    Grid().FocusRow(RowOf(productCode), Col(field));
    const bool stored = Grid().View()->model()->setData(Cell(productCode, field), value, role);
    Settle();
    return stored;
  }
  // The value is read from the engine's table, not from the view. A null reads as 0, so "no
  // choice" and "unmarked" look the same.
  int Stored(int productCode, const std::string& field) {
    const db::Variant value = window->Engine().MDProducts.Lookup(
        "PRODUCT_CODE", db::Variant(int32_t(productCode)), field);
    return value.IsNull() ? 0 : db::VarToInt(value);
  }
  // The query goes through the host's own connection, which sees only committed data. Applied but
  // uncommitted work still shows the old tax.
  std::string TableTax(int productCode) {
    return host->Scalar("SELECT table_tax FROM product WHERE code = " +
                        std::to_string(productCode));
  }
  double Price(int productCode, int region) {
    return host->Number("SELECT price_wo_tax FROM productprice WHERE product_code = " +
                        std::to_string(productCode) +
                        " AND fiscalregion_code = " + std::to_string(region));
  }
  // Loads, chooses a new table tax for A01 and applies.
  void LoadChooseApply() {
    // After Aplicar, exactly one product is in the log and exactly one message was shown.
    Click("BTN_Preview");
    ASSERT_TRUE(Set(1, "NEW_TABLE_TAX", 3));
    TScriptedAnswers answers;
    Click("BTN_Apply");
    ASSERT_EQ(window->Engine().MDModified.RecordCount(), 1);
    ASSERT_EQ(answers.Shown().size(), 1u);
  }

  std::unique_ptr<convtest::THostDatabase> host;
  std::unique_ptr<conversion::TPlgExecuteFRM> window;
};

TEST_P(WindowTest, LoadChooseApplyToAllApplyAndCommitWithOk) {
  Open();
  EXPECT_TRUE(window->windowTitle().startsWith("Morvel  (v"));
  EXPECT_EQ(window->findChild<QTabWidget*>("PageControl")->currentWidget()->objectName(),
            "TS_Preview");
  Click("BTN_Preview");
  // The fixture lists seven products.
  ASSERT_EQ(Grid().TableModel()->rowCount(), 7);

  // A code chosen in the drop-down marks the row; a row without codes checks and unchecks.
  ASSERT_TRUE(Set(1, "NEW_TABLE_TAX", 3));
  EXPECT_EQ(Stored(1, "MODIFY"), 1);
  EXPECT_EQ(Grid().View()->model()->data(Cell(1, "NEW_TABLE_TAX")).toString(), "Normal");
  ASSERT_TRUE(Set(2, "MODIFY", Qt::Checked, Qt::CheckStateRole));
  EXPECT_EQ(Stored(2, "MODIFY"), 1);
  ASSERT_TRUE(Set(2, "MODIFY", Qt::Unchecked, Qt::CheckStateRole));
  EXPECT_EQ(Stored(2, "MODIFY"), 0);

  // "Aplicar a todos" on a grid filtered to one sub-family and sorted by user code, downwards.
  Grid().SetColumnFilter("SUBFAMILY_NAME", {QSet<QString>{"Licores e Vinhos"}, QString()});
  Grid().SetSort("PRODUCT_USERCODE", Qt::DescendingOrder);
  ASSERT_TRUE(Set(8, "NEW_PURCHASE_TAX", 1));
  window->findChild<QAction*>("ActionOpApplyAll")->trigger();
  Settle();
  for (int code : {5, 8}) {
    EXPECT_EQ(Stored(code, "NEW_PURCHASE_TAX"), 1) << code;
    EXPECT_EQ(Stored(code, "MODIFY"), 1) << code;
  }
  EXPECT_EQ(Stored(3, "NEW_PURCHASE_TAX"), 0);
  // The focus stays on product 8 after the apply to all.
  ASSERT_EQ(Grid().FocusedRowKey().size(), 1u);
  EXPECT_EQ(db::VarToInt(Grid().FocusedRowKey()[0]), 8);

  {
    TScriptedAnswers answers;
    Click("BTN_Apply");
    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_EQ(answers.Shown()[0].icon, QMessageBox::Information);
    EXPECT_TRUE(
        answers.Shown()[0].text.startsWith(QString::fromUtf8("Foram aplicados 3 artigos.")));
  }
  ui::TDataGrid& log = Grid("GridModified");
  ASSERT_EQ(log.TableModel()->rowCount(), 3);
  const QModelIndex first = log.ViewIndex(0, Col("NEW_TABLE_TAX", "GridModified"));
  EXPECT_EQ(log.View()->model()->data(first).toString(), "Normal");
  const QString time =
      log.View()->model()->data(log.ViewIndex(0, Col("TIME_MODIFIED", "GridModified"))).toString();
  // The log's time column shows hours and minutes only.
  EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d$").match(time).hasMatch()) << time.toStdString();

  {
    // No at OK's warning keeps the window open and leaves the work uncommitted, so product 1's tax
    // is still 2.
    TScriptedAnswers answers({QMessageBox::No});
    Click("BTNOk");
    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_EQ(answers.Shown()[0].caption, "Aviso");
    EXPECT_EQ(answers.Shown()[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(TableTax(1), "2");
  }
  TScriptedAnswers answers({QMessageBox::Yes, QMessageBox::Ok});
  Click("BTNOk");
  ASSERT_EQ(answers.Shown().size(), 2u);
  EXPECT_EQ(answers.Shown()[1].caption, QString::fromUtf8("Informação"));
  EXPECT_TRUE(answers.Shown()[1].text.startsWith(
      QString::fromUtf8("Os valores dos preços mantiveram-se inalterados.\r\n")));
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->result(), conversion::TPlgExecuteFRM::kModalResultCancel);
  EXPECT_EQ(TableTax(1), "3");
  // A net price of 100 at 13 % is 113 with tax. Keeping 113 at 23 % gives 113 / 1.23 ≈ 91.8699.
  // The tolerance allows for the stored four decimals.
  EXPECT_NEAR(Price(1, 1), 100 * 1.13 / 1.23, 0.00006);
  EXPECT_EQ(host->Scalar("SELECT purchase_tax FROM product WHERE code = 8"), "1");
}

TEST_P(WindowTest, ThePricePreviewFillsItsTabAndWritesNothing) {
  Open();
  Click("BTN_Preview");
  ASSERT_TRUE(Set(1, "NEW_TABLE_TAX", 3));
  ASSERT_TRUE(Set(5, "NEW_TABLE_TAX", 3));
  // This action only previews prices: it switches to the "TS_Prices" tab and computes there.
  window->findChild<QAction*>("ActionPreviewPrices")->trigger();
  Settle();
  auto* pages = window->findChild<QTabWidget*>("PageControl");
  EXPECT_EQ(pages->currentWidget()->objectName(), "TS_Prices");
  EXPECT_EQ(pages->tabText(pages->currentIndex()), QString::fromUtf8("Preços"));
  ui::TDataGrid& prices = Grid("GridPrices");
  // A01 and its family in three regions, A05 and its family in the two with a current value.
  ASSERT_EQ(prices.TableModel()->rowCount(), 10);
  const QModelIndex after = prices.ViewIndex(0, Col("PRICE_AFTER", "GridPrices"));
  // The value matches 100 × 1.13 / 1.23, shown with four decimals and a comma as the decimal
  // separator.
  EXPECT_EQ(prices.View()->model()->data(after).toString(), "91,8699");
  // A preview applies nothing and writes nothing: the log is empty and the database still holds
  // 100.
  EXPECT_EQ(window->Engine().MDModified.RecordCount(), 0);
  EXPECT_EQ(Stored(1, "MODIFY"), 1);
  EXPECT_DOUBLE_EQ(Price(1, 1), 100);
}

TEST_P(WindowTest, ExportarSavesTheLogOrSaysWhyNot) {
  Open();
  LoadChooseApply();
  // A unique name keeps runs from reading each other's export.
  const std::string file = testdb::TempDir() + "/" + testdb::UniqueName("log") + ".csv";
  window->AskExportFileName = [&] { return QString::fromStdString(file); };
  TScriptedAnswers answers;
  window->findChild<QAction*>("ActionExportLog")->trigger();
  Settle();
  // A successful export shows no message.
  EXPECT_TRUE(answers.Shown().empty());
  std::ifstream saved(file);
  std::string bom(3, ' ');
  saved.read(bom.data(), 3);
  // The export begins with the UTF-8 byte-order mark.
  EXPECT_EQ(bom, "\xEF\xBB\xBF");
  // This path lies under a regular file, so it cannot be written. The warning must name it.
  window->AskExportFileName = [] { return QString("/etc/passwd/modificados.csv"); };
  window->findChild<QAction*>("ActionExportLog")->trigger();
  Settle();
  ASSERT_EQ(answers.Shown().size(), 1u);
  EXPECT_EQ(answers.Shown()[0].icon, QMessageBox::Warning);
  EXPECT_NE(answers.Shown()[0].text.indexOf("/etc/passwd/modificados.csv"), -1);
}

// Presses the progress dialog's cancel button once the dialog is shown, noting its caption.
class TCancelOnShow : public QObject {
 public:
  QString caption;

 protected:
  // The cancel is queued, so it runs once the show event is finished, among the events the apply
  // processes. Returning false lets every event go on as usual.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->objectName() == "ProgressDialog") {
      caption = static_cast<QWidget*>(watched)->windowTitle();
      QMetaObject::invokeMethod(watched, "cancel", Qt::QueuedConnection);
    }
    return false;
  }
};

TEST_P(WindowTest, CancelDuringAnApplyStopsBetweenTwoRowsAndSaysHowManyWereApplied) {
  Open();
  Click("BTN_Preview");
  for (int code : {1, 2, 3}) ASSERT_TRUE(Set(code, "NEW_TABLE_TAX", 3));
  // With no delay the progress dialog shows on the first row.
  window->SetProgressDelay(0);
  // Row by row, so that a stop can come between any two of three rows (in chunks it comes at
  // a chunk's end: the engine's tests hold that).
  window->Engine().SetApplyChunkSize(1);
  // The user presses "Cancelar" as soon as the dialog shows: the press is handled with the
  // events of the row that showed it.
  TCancelOnShow canceller;
  // The filter goes on the whole application because the dialog does not exist yet. It is removed
  // before the filter object on the stack is destroyed.
  qApp->installEventFilter(&canceller);
  TScriptedAnswers answers;
  Click("BTN_Apply");
  qApp->removeEventFilter(&canceller);
  EXPECT_EQ(canceller.caption, window->windowTitle())
      << "the window's caption, not the program's name";
  const int applied = window->Engine().LastApplied();
  // The cancel queued when the dialog showed is handled with the first row's events, so one of the
  // three rows is applied.
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(window->Engine().MDModified.RecordCount(), applied);
  // Product 3 was not applied and keeps its mark.
  EXPECT_EQ(Stored(3, "MODIFY"), 1);
  ASSERT_EQ(answers.Shown().size(), 1u);
  EXPECT_EQ(answers.Shown()[0].icon, QMessageBox::Information);
  EXPECT_NE(answers.Shown()[0].text.indexOf(QString::number(applied) + " artigos"), -1);
}

TEST_P(WindowTest, SairWithYesRollsBackEverything) {
  Open();
  LoadChooseApply();
  // Yes to Sair's question rolls back the applied work and disconnects the window. The second
  // connection then sees table tax 2 and price 100 again.
  TScriptedAnswers answers({QMessageBox::Yes});
  Click("BTN_Exit");
  ASSERT_EQ(answers.Shown().size(), 1u);
  EXPECT_EQ(answers.Shown()[0].text,
            QString::fromUtf8("Quaisquer alterações efectuadas serão perdidas.\r\nTem a certeza "
                              "que deseja continuar?"));
  EXPECT_EQ(answers.Shown()[0].buttonTexts, QStringList({"&Sim", QString::fromUtf8("&Não")}));
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(window->Engine().Database.Connected());
  EXPECT_EQ(TableTax(1), "2");
  EXPECT_DOUBLE_EQ(Price(1, 1), 100);
}

// Escape and the close box over applied work ask as Sair does: No keeps the window and the
// work, Yes rolls it back.
TEST_P(WindowTest, EscapeAndTheCloseBoxOverAppliedWorkAskAsSairDoes) {
  const QString question = QString::fromUtf8(
      "Quaisquer alterações efectuadas serão perdidas.\r\nTem a certeza que deseja continuar?");
  // Both ways of leaving run through the same steps. Each pass builds a fresh window, and
  // replacing the pointer destroys the one before.
  const std::function<void()> ways[] = {
      [this] { PressEscape(); },
      [this] { window->close(); },
  };
  for (const std::function<void()>& leave : ways) {
    window = std::make_unique<conversion::TPlgExecuteFRM>();
    window->Engine().Database.SetParams(host->Params());
    window->Engine().Database.SetConnected(true);
    Open();
    LoadChooseApply();
    {
      TScriptedAnswers answers({QMessageBox::No});
      leave();
      Settle();
      ASSERT_EQ(answers.Shown().size(), 1u);
      EXPECT_EQ(answers.Shown()[0].text, question);
      EXPECT_TRUE(window->isVisible());
      // After No, the applied work is still pending in the engine.
      EXPECT_TRUE(window->Engine().HasAppliedWork());
    }
    TScriptedAnswers answers({QMessageBox::Yes});
    leave();
    Settle();
    EXPECT_EQ(answers.Shown().size(), 1u);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), conversion::TPlgExecuteFRM::kModalResultCancel);
    EXPECT_FALSE(window->Engine().Database.Connected());
    EXPECT_EQ(TableTax(1), "2");
    EXPECT_DOUBLE_EQ(Price(1, 1), 100);
  }
}

// Nothing applied, nothing to lose: Escape closes at once, loaded list or not.
TEST_P(WindowTest, EscapeWithNothingAppliedClosesWithoutAQuestion) {
  // When load is true a product is chosen but not applied, which still counts as nothing to lose.
  for (bool load : {false, true}) {
    window = std::make_unique<conversion::TPlgExecuteFRM>();
    window->Engine().Database.SetParams(host->Params());
    window->Engine().Database.SetConnected(true);
    Open();
    if (load) {
      Click("BTN_Preview");
      ASSERT_TRUE(Set(1, "NEW_TABLE_TAX", 3));
    }
    TScriptedAnswers answers;
    PressEscape();
    EXPECT_TRUE(answers.Shown().empty()) << load;
    EXPECT_FALSE(window->isVisible()) << load;
  }
  EXPECT_EQ(TableTax(1), "2");
}

TEST_P(WindowTest, SairAndOkBeforeAnyLoadCloseWithoutAQuestion) {
  // Before any Preview, both Sair and OK close without asking, and OK commits nothing.
  for (const char* button : {"BTN_Exit", "BTNOk"}) {
    window = std::make_unique<conversion::TPlgExecuteFRM>();
    window->Engine().Database.SetParams(host->Params());
    window->Engine().Database.SetConnected(true);
    Open();
    TScriptedAnswers answers;
    Click(button);
    EXPECT_TRUE(answers.Shown().empty()) << button;
    EXPECT_FALSE(window->isVisible()) << button;
  }
  EXPECT_EQ(TableTax(1), "2");
}

TEST_P(WindowTest, AnUnreadableLayoutFileGivesNoMessageAndKeepsTheGrids) {
  // The broken file is written after the window is built but before it is shown. The test relies
  // on the layout being read when the window opens, with the column count taken beforehand.
  std::ofstream(window->LayoutFile()) << "<not xml";
  const int columns = Grid().ColumnCount();
  TScriptedAnswers answers;
  Open();
  Click("BTN_Preview");
  EXPECT_TRUE(answers.Shown().empty());
  EXPECT_EQ(Grid().ColumnCount(), columns);
  EXPECT_EQ(Grid().TableModel()->rowCount(), 7);
}

TEST_P(WindowTest, PlacementAndLayoutsComeBackInTheNextRun) {
  Open();
  Click("BTN_Preview");
  // The width, the sort and the size are changed. Closing the window must save them for the next
  // window to restore.
  Grid().ColumnByField("PRODUCT_NAME")->SetWidth(222);
  Grid().SetSort("PRODUCT_NAME", Qt::AscendingOrder);
  window->resize(800, 500);
  window->close();
  window = std::make_unique<conversion::TPlgExecuteFRM>();
  Open();
  EXPECT_EQ(Grid().ColumnByField("PRODUCT_NAME")->Width(), 222);
  EXPECT_EQ(Grid().SortField(), "PRODUCT_NAME");
  EXPECT_EQ(window->size(), QSize(800, 500));
}

INSTANTIATE_TEST_SUITE_P(RealDrivers, WindowTest,
                         testing::Values(testdb::Kind::SQLite, testdb::Kind::PostgreSQL),
                         [](const auto& info) {
                           return std::string(testdb::KindName(info.param));
                         });

// A price so small that the column's four decimals move its price with tax by a cent.
class WindowFlaggedPrice : public WindowTest {
 protected:
  // This runs before the window connects, so the list the window loads already holds the small
  // price.
  void PrepareHost() override {
    host->Exec(
        "UPDATE productprice SET price_wo_tax = 0.1283 WHERE product_code = 1 AND "
        "fiscalregion_code = 1");
  }
};

TEST_P(WindowFlaggedPrice, IsCountedInTheTabAndDrawnInColour) {
  Open();
  Click("BTN_Preview");
  ASSERT_TRUE(Set(1, "NEW_TABLE_TAX", 3));
  window->findChild<QAction*>("ActionPreviewPrices")->trigger();
  Settle();
  auto* pages = window->findChild<QTabWidget*>("PageControl");
  ui::TDataGrid& prices = Grid("GridPrices");
  // The second row is the silver reference. The first row is product 1 in region 1, which is
  // flagged only where the price moves.
  const QColor silver(192, 192, 192);
  const QVariant first = prices.View()->model()->data(prices.ViewIndex(0, 0), Qt::BackgroundRole);
  const QVariant second = prices.View()->model()->data(prices.ViewIndex(1, 0), Qt::BackgroundRole);
  EXPECT_EQ(second.value<QColor>(), silver);
  if (GetParam() == testdb::Kind::PostgreSQL) {
    // 0.1283 x 1.13 = 0.14 with tax; kept as 0.1179 at 23 % it is 0.15.
    EXPECT_EQ(pages->tabText(pages->currentIndex()), QString::fromUtf8("Preços (1 com diferença)"));
    EXPECT_NE(first.value<QColor>(), silver);
  } else {
    // SQLite keeps the double whole: nothing moves.
    EXPECT_EQ(pages->tabText(pages->currentIndex()), QString::fromUtf8("Preços"));
    EXPECT_EQ(first.value<QColor>(), silver);
  }
}

INSTANTIATE_TEST_SUITE_P(RealDrivers, WindowFlaggedPrice,
                         testing::Values(testdb::Kind::SQLite, testdb::Kind::PostgreSQL),
                         [](const auto& info) {
                           return std::string(testdb::KindName(info.param));
                         });

// A commit the database refuses: the message, the window open, the tax drop-down still filled.
// PostgreSQL refuses at commit a product whose table tax became 4.
void RefuseExemptAtCommit(convtest::THostDatabase& host) {
  // The trigger is a deferred constraint trigger, so the refusal comes only at commit. Aplicar
  // succeeds and OK fails.
  host.Exec(
      "CREATE FUNCTION refuse_exempt() RETURNS trigger AS $$ BEGIN "
      "IF NEW.table_tax = 4 THEN RAISE EXCEPTION 'isenção recusada'; END IF; "
      "RETURN NULL; END $$ LANGUAGE plpgsql");
  host.Exec(
      "CREATE CONSTRAINT TRIGGER refuse_exempt AFTER UPDATE ON product "
      "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION refuse_exempt()");
}

class WindowFailedCommit : public WindowTest {
 protected:
  void PrepareHost() override { RefuseExemptAtCommit(*host); }
};

TEST_P(WindowFailedCommit, ReportsKeepsTheWindowOpenAndTheTaxListFilled) {
  Open();
  Click("BTN_Preview");
  ASSERT_TRUE(Set(1, "NEW_TABLE_TAX", 4));
  {
    TScriptedAnswers applied;
    Click("BTN_Apply");
  }
  TScriptedAnswers answers({QMessageBox::Yes, QMessageBox::Ok});
  Click("BTNOk");
  ASSERT_EQ(answers.Shown().size(), 2u);
  // What failed and what to do in Portuguese; the server's text in the details alone.
  const TShownBox& error = answers.Shown()[1];
  // An exception raised without a code carries SQLSTATE P0001. It must appear in the details and
  // never in the main text.
  EXPECT_EQ(error.icon, QMessageBox::Critical);
  EXPECT_TRUE(error.text.endsWith(
      QString::fromUtf8("\r\n\r\nNão foi possível guardar as alterações na base de dados.")))
      << error.text.toStdString();
  EXPECT_TRUE(error.informative.startsWith("Tente de novo.")) << error.informative.toStdString();
  EXPECT_NE(error.details.indexOf(QString::fromUtf8("isenção recusada")), -1);
  EXPECT_NE(error.details.indexOf("P0001"), -1) << "the SQLSTATE stays in the details";
  EXPECT_EQ(error.text.indexOf("P0001"), -1);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(TableTax(1), "2");
  ui::TLookupList* taxes = Grid().ColumnByField("NEW_DIRECT_TAX")->Lookup();
  ASSERT_NE(taxes, nullptr);
  // After the failed commit the table-tax drop-down still offers all five taxes.
  EXPECT_EQ(taxes->Items().size(), 5u);
}

// Only PostgreSQL runs this, because the trigger is written in plpgsql.
INSTANTIATE_TEST_SUITE_P(PostgreSQLDeferredCheck, WindowFailedCommit,
                         testing::Values(testdb::Kind::PostgreSQL), [](const auto& info) {
                           return std::string(testdb::KindName(info.param));
                         });

// After a rollback of applied work the window shows the database again and says, in one
// message, what was undone: a refused commit on both databases (on SQLite a deferred foreign
// key that a product exempted from tax breaks), a lost connection on PostgreSQL.
class WindowRollback : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (GetParam() == testdb::Kind::PostgreSQL) return;
    std::vector<std::string> params = host->Params();
    params.push_back("FKSupport=1");  // SQLite checks foreign keys only when asked to
    // The window disconnects before the parameters change, so the reconnection uses the new flag.
    window->Engine().Database.SetConnected(false);
    window->Engine().Database.SetParams(params);
    window->Engine().Database.SetConnected(true);
  }
  void PrepareHost() override {
    if (GetParam() == testdb::Kind::PostgreSQL) {
      RefuseExemptAtCommit(*host);
      return;
    }
    // Product 1's tax 4 makes the trigger add a row that points at the empty exempt_allowed table.
    // The deferred foreign key then fails only at commit.
    host->Exec("CREATE TABLE exempt_allowed (code INTEGER PRIMARY KEY)");
    host->Exec(
        "CREATE TABLE exempt_request (product_code INTEGER REFERENCES "
        "exempt_allowed (code) DEFERRABLE INITIALLY DEFERRED)");
    host->Exec(
        "CREATE TRIGGER refuse_exempt AFTER UPDATE OF table_tax ON product "
        "WHEN new.table_tax = 4 BEGIN INSERT INTO exempt_request VALUES (new.code); END");
  }
  // This reads what the main grid shows for a product's cell, by default the displayed text.
  QVariant Shown(int productCode, const std::string& field, int role = Qt::DisplayRole) {
    return Grid().View()->model()->data(Cell(productCode, field), role);
  }
  // Loads, applies products 1 (to the refused tax 4) and 2, then chooses product 5 without
  // applying it.
  void ApplyTwoAndChooseOne() {
    Click("BTN_Preview");
    ASSERT_TRUE(Set(1, "NEW_TABLE_TAX", 4));
    ASSERT_TRUE(Set(2, "NEW_TABLE_TAX", 3));
    {
      TScriptedAnswers applied;
      Click("BTN_Apply");
      ASSERT_EQ(applied.Shown().size(), 1u) << "the apply's message";
    }
    ASSERT_EQ(Grid("GridModified").TableModel()->rowCount(), 2);
    ASSERT_TRUE(Set(5, "NEW_PURCHASE_TAX", 1));
  }
};

TEST_P(WindowRollback, ARefusedCommitShowsTheDatabaseAgainAndSaysWhatWasUndone) {
  Open();
  ApplyTwoAndChooseOne();
  {
    TScriptedAnswers answers({QMessageBox::Yes, QMessageBox::Ok});
    Click("BTNOk");
    ASSERT_EQ(answers.Shown().size(), 2u) << "the question and one message";
    const QString text = answers.Shown()[1].text;
    EXPECT_EQ(answers.Shown()[1].icon, QMessageBox::Critical);
    EXPECT_TRUE(text.startsWith(QString::fromUtf8(
        "Os 2 artigos aplicados foram desfeitos: nada foi guardado na base de dados.\r\n"
        "A lista mostra de novo o que a base de dados tem.\r\n\r\n"
        "Não foi possível guardar as alterações na base de dados.")))
        << text.toStdString();
    const QString details = answers.Shown()[1].details;
    EXPECT_NE(details.indexOf(GetParam() == testdb::Kind::PostgreSQL ? "isenção recusada"
                                                                     : "FOREIGN KEY"),
              -1);
  }
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(Grid("GridModified").TableModel()->rowCount(), 0);
  EXPECT_EQ(Grid().TableModel()->rowCount(), 7);
  // After the rollback the list is loaded again from the database. Products 1 and 2 show their old
  // tax "Intermédia" again, with no new tax and no mark.
  for (int product : {1, 2}) {
    EXPECT_EQ(Shown(product, "ACT_TABLE_TAX_NAME").toString(), QString::fromUtf8("Intermédia"))
        << product;
    EXPECT_EQ(Shown(product, "NEW_TABLE_TAX").toString(), "") << product;
    EXPECT_EQ(Shown(product, "MODIFY", Qt::CheckStateRole).toInt(), Qt::Unchecked) << product;
  }
  EXPECT_EQ(Shown(5, "NEW_PURCHASE_TAX").toString(), "Reduzida") << "an unapplied choice stays";
  EXPECT_EQ(Shown(5, "MODIFY", Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_EQ(TableTax(1), "2");
  EXPECT_EQ(TableTax(2), "2");
  EXPECT_DOUBLE_EQ(Price(2, 1), 100);

  // Applied again and confirmed, product 2 converts from the tax the database holds.
  ASSERT_TRUE(Set(2, "NEW_TABLE_TAX", 3));
  {
    TScriptedAnswers applied;
    Click("BTN_Apply");
  }
  TScriptedAnswers confirm({QMessageBox::Yes, QMessageBox::Ok});
  Click("BTNOk");
  ASSERT_EQ(confirm.Shown().size(), 2u);
  EXPECT_EQ(confirm.Shown()[1].icon, QMessageBox::Information);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(TableTax(2), "3");
  EXPECT_NEAR(Price(2, 1), 100 * 1.13 / 1.23, 0.00006);
  EXPECT_EQ(host->Scalar("SELECT purchase_tax FROM product WHERE code = 5"), "1");
}

class WindowLostConnection : public WindowRollback {};

TEST_P(WindowLostConnection, SaysSoEmptiesTheListAndSavesNothing) {
  Open();
  ApplyTwoAndChooseOne();
  // The server process id is read through the window's own transaction connection. It is then
  // ended from the host's connection.
  const std::string session = dactest::QueryScalar(*window->Engine().TheTransaction.GetConnection(),
                                                   "SELECT pg_backend_pid()");
  host->Scalar("SELECT pg_terminate_backend(" + session + ")");
  // qWait runs events while the test polls, until the server no longer lists the ended session.
  while (host->Scalar("SELECT count(*) FROM pg_stat_activity WHERE pid = " + session) != "0")
    QTest::qWait(10);
  {
    TScriptedAnswers answers({QMessageBox::Yes, QMessageBox::Ok});
    Click("BTNOk");
    ASSERT_EQ(answers.Shown().size(), 2u);
    EXPECT_TRUE(answers.Shown()[1].text.startsWith(QString::fromUtf8(
        "A ligação à base de dados perdeu-se. Os 2 artigos aplicados foram desfeitos: nada foi "
        "guardado na base de dados.\r\nFeche a janela e volte a abri-la para recomeçar.")))
        << answers.Shown()[1].text.toStdString();
  }
  EXPECT_TRUE(window->isVisible());
  // With the connection lost, the list and the log are both emptied rather than reloaded.
  EXPECT_EQ(Grid().TableModel()->rowCount(), 0);
  EXPECT_EQ(Grid("GridModified").TableModel()->rowCount(), 0);
  // With no list, OK closes at once and commits nothing.
  TScriptedAnswers none;
  Click("BTNOk");
  EXPECT_TRUE(none.Shown().empty());
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(TableTax(1), "2");
  EXPECT_EQ(TableTax(2), "2");
  EXPECT_DOUBLE_EQ(Price(2, 1), 100);
}

INSTANTIATE_TEST_SUITE_P(RealDrivers, WindowRollback,
                         testing::Values(testdb::Kind::SQLite, testdb::Kind::PostgreSQL),
                         [](const auto& info) {
                           return std::string(testdb::KindName(info.param));
                         });
// Only PostgreSQL runs this, because it uses the server's session functions.
INSTANTIATE_TEST_SUITE_P(ServerSession, WindowLostConnection,
                         testing::Values(testdb::Kind::PostgreSQL), [](const auto& info) {
                           return std::string(testdb::KindName(info.param));
                         });

}  // namespace
