// Plans and the price kept, through the real window on a host database of the test's own:
// "Guardar plano…" and "Abrir plano…" on the main grid's menu ("ActionSavePlan",
// "ActionOpenPlan"), a plan refused with its rows listed, and "KeepPrices" set to keep prices
// without tax, checked from a second connection after OK.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "conversion/ConversionRecord.h"
#include "conversion/Plan.h"
#include "conversion/window/UPlgExecute.h"
#include "tests/support/HostDatabase.h"
#include "settings/SettingsFileNames.h"
#include "settings/SettingsLocations.h"
#include "tests/support/ScriptedAnswers.h"
#include "toolkit/db/VariantConvert.h"
#include "toolkit/ui/DataGrid.h"

namespace {

namespace fs = std::filesystem;

const char* const kNewFields[] = {"NEW_TABLE_TAX", "NEW_DIRECT_TAX", "NEW_PURCHASE_TAX"};
const std::string kHeader = "Cód. Artigo;Novo IVA Mesa;Novo IVA Directo;Novo IVA Compra\r\n";

class PlansTest : public testing::TestWithParam<testdb::Kind> {
 protected:
  void SetUp() override {
    folder = testdb::TempDir() + "/" + testdb::UniqueName("plans");
    fs::create_directories(folder);
    // Overwriting the variable on every run sends the config files this window reads and writes
    // into this test's folder. Without that, runs would share the user's real settings.
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    host =
        std::make_unique<convtest::THostDatabase>(GetParam(), "tests/conversion/host_fixture.sql");
    // Each test starts with a shown window that is connected to its own host. No list is loaded
    // yet, because nothing has clicked "BTN_Preview".
    NewWindow();
  }
  void TearDown() override {
    // The window is destroyed first, while the folder it was given still exists.
    window.reset();
    fs::remove_all(folder);
  }

  // A new run of the window over the same host, shown.
  void NewWindow() {
    // The previous run is destroyed before the next one is built, so at most one window exists at
    // a time.
    window.reset();
    window = std::make_unique<conversion::TPlgExecuteFRM>();
    // The parameters must be set before connecting. The window then works on the same database
    // that "host" checks through its own connection.
    window->Engine().Database.SetParams(host->Params());
    window->Engine().Database.SetConnected(true);
    window->show();
    Settle();
  }
  // Pending events are run, so that whatever a click or trigger queued has happened before the
  // test asserts.
  static void Settle() { QApplication::processEvents(); }
  // The grid is taken without a null check, so every caller relies on the main grid being named
  // "Grid".
  ui::TDataGrid& Grid() { return *window->findChild<ui::TDataGrid*>("Grid"); }
  void Click(const char* button) {
    window->findChild<QPushButton*>(button)->click();
    Settle();
  }
  void Trigger(const char* action) {
    window->findChild<QAction*>(action)->trigger();
    Settle();
  }
  QString Status() { return window->findChild<QLabel*>("LBL_Status")->text(); }
  // The lookup scans the engine's product table, not the view, so the row found does not depend on
  // sorting or filtering. The result is -1 when the product is not listed, for example before a
  // Preview.
  int RowOf(int productCode) {
    db::TMemTable& products = window->Engine().MDProducts;
    const int field = products.FieldByName("PRODUCT_CODE").Index();
    for (int row = 0; row < products.RowCount(); ++row)
      if (db::VarToInt(products.CellValue(row, field)) == productCode) return row;
    return -1;
  }
  // A tax chosen in the cell's drop-down, as the grid stores it.
  void Choose(int productCode, const std::string& field, int tax) {
    const int column = Grid().ColumnByField(field)->Index();
    ASSERT_TRUE(Grid().FocusRow(RowOf(productCode), column));
    ASSERT_TRUE(Grid().View()->model()->setData(Grid().ViewIndex(RowOf(productCode), column), tax,
                                                Qt::EditRole));
    Settle();
  }
  // What the grid shows of every listed product's choices: the chosen taxes' names and the
  // mark ("A01 Normal//Isenta 1; ...").
  std::string Choices() {
    // Each product adds "usercode", a space, then one display text per field in kNewFields, each
    // followed by "/", then the MODIFY value or "-" when it is null, then "; ". An empty choice
    // adds nothing before its "/".
    std::string text;
    const db::TMemTable& products = window->Engine().MDProducts;
    const int userCode = products.FieldByName("PRODUCT_USERCODE").Index();
    const int modify = products.FieldByName("MODIFY").Index();
    for (int row = 0; row < products.RowCount(); ++row) {
      text += db::VarToStr(products.CellValue(row, userCode)) + " ";
      for (const char* field : kNewFields) {
        const QModelIndex cell = Grid().ViewIndex(row, Grid().ColumnByField(field)->Index());
        text += cell.data(Qt::DisplayRole).toString().toStdString() + "/";
      }
      const db::Variant mark = products.CellValue(row, modify);
      text += (mark.IsNull() ? "-" : db::VarToStr(mark)) + "; ";
    }
    return text;
  }
  void WriteFile(const std::string& path, const std::string& text) {
    // Binary mode writes the "\r\n" line ends byte for byte on any platform.
    std::ofstream(path, std::ios::binary) << text;
  }

  std::string folder;
  std::unique_ptr<convtest::THostDatabase> host;
  std::unique_ptr<conversion::TPlgExecuteFRM> window;
};

TEST_P(PlansTest, ASavedPlanOpenedOnAFreshListGivesTheSameCodesAndMarks) {
  Click("BTN_Preview");
  // There are four choices over three products. Product 6 gets two of them, so three rows are
  // marked and the saved plan has three entries.
  Choose(1, "NEW_TABLE_TAX", 3);
  Choose(8, "NEW_DIRECT_TAX", 1);
  Choose(6, "NEW_PURCHASE_TAX", 4);
  Choose(6, "NEW_TABLE_TAX", 2);
  const std::string chosen = Choices();
  // This checks that A01 shows "Normal" as its table tax, has the other two taxes empty, and
  // carries mark 1.
  ASSERT_NE(chosen.find("A01 Normal///1; "), std::string::npos) << chosen;
  const std::string file = folder + "/plano.csv";
  // The file dialog is replaced by a fixed answer, so the save runs without user input.
  window->AskSavePlanFileName = [&] { return QString::fromStdString(file); };
  Trigger("ActionSavePlan");
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(conversion::ReadPlanFile(file).size(), 3u);

  Click("BTN_Preview");  // a reload drops the choices
  EXPECT_NE(Choices(), chosen);
  // This call opens the file directly and skips AskOpenPlanFileName. It returns true when the plan
  // was taken.
  EXPECT_TRUE(window->OpenPlanFile(QString::fromStdString(file)));
  Settle();
  EXPECT_EQ(Choices(), chosen);
  // The status line counts the marked rows. The three rows from the plan should give "3 marcados".
  EXPECT_NE(Status().indexOf("3 marcados"), -1) << Status().toStdString();

  // In a new run, before any load: the plan loads the list first.
  NewWindow();
  window->AskOpenPlanFileName = [&] { return QString::fromStdString(file); };
  // No Preview is clicked in this run. Opening the plan must load the list by itself before it
  // applies the choices.
  Trigger("ActionOpenPlan");
  EXPECT_EQ(Choices(), chosen);
}

TEST_P(PlansTest, SavingWithoutMarkedRowsOrToAnUnwritablePlaceSaysSoAndWritesNothing) {
  // "asked" records whether the name was ever requested. The check for marked rows must come
  // before the file dialog.
  bool asked = false;
  window->AskSavePlanFileName = [&] {
    asked = true;
    return QString::fromStdString(folder + "/plano.csv");
  };
  // The save is tried twice: once with no list at all, and once with a loaded list where nothing
  // is marked. Each attempt must show exactly one message.
  for (const bool loaded : {false, true}) {
    if (loaded) Click("BTN_Preview");
    // A fresh recorder on each pass means Shown() holds only this pass's boxes.
    TScriptedAnswers answers;
    Trigger("ActionSavePlan");
    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_EQ(answers.Shown()[0].text,
              QString::fromUtf8("Não há artigos marcados: o plano não foi guardado."));
  }
  EXPECT_FALSE(asked);
  EXPECT_FALSE(fs::exists(folder + "/plano.csv"));

  // One marked row gets the save past the marked-rows check and on to writing the file.
  Choose(1, "NEW_TABLE_TAX", 3);
  // The folder "missing" does not exist. The save must fail rather than create it, as the final
  // check shows.
  const std::string unwritable = folder + "/missing/plano.csv";
  window->AskSavePlanFileName = [&] { return QString::fromStdString(unwritable); };
  TScriptedAnswers answers;
  Trigger("ActionSavePlan");
  ASSERT_EQ(answers.Shown().size(), 1u);
  EXPECT_EQ(answers.Shown()[0].icon, QMessageBox::Warning);
  EXPECT_TRUE(answers.Shown()[0].text.startsWith(
      QString::fromStdString("Não foi possível gravar o plano \"" + unwritable + "\".")))
      << answers.Shown()[0].text.toStdString();
  EXPECT_FALSE(fs::exists(folder + "/missing"));
}

TEST_P(PlansTest, ARefusedPlanListsItsRowsAndChangesNothing) {
  Click("BTN_Preview");
  // The snapshot taken after this choice is what every refused plan must leave unchanged.
  Choose(5, "NEW_DIRECT_TAX", 2);
  const std::string before = Choices();
  const std::string file = folder + "/plano.csv";
  struct TCase {
    const char* name;
    std::string text, message;
  };
  const TCase cases[] = {
      {"unknown product and tax", kHeader + "A01;3;;\r\nA99;1;;\r\nA04;1;;\r\nA08;77;;\r\n",
       "O plano \"" + file + "\" não foi aberto; a lista ficou como estava.\r\n" +
           "Linha 3: A99: artigo desconhecido ou apagado.\r\n"
           "Linha 4: A04: artigo desconhecido ou apagado.\r\n"
           "Linha 5: A08: Novo IVA Mesa: IVA 77 desconhecido."},
      {"a tax that is not a number", kHeader + "A01;3;;\r\nA02;x;;\r\n",
       "Plano \"" + file + "\", linha 3: o Novo IVA Mesa \"x\" não é um número inteiro."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The same path is rewritten for each case, so every open reads only that case's text.
    WriteFile(file, c.text);
    TScriptedAnswers answers;
    EXPECT_FALSE(window->OpenPlanFile(QString::fromStdString(file)));
    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_EQ(answers.Shown()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(answers.Shown()[0].text.toStdString(), c.message);
    // A refused plan is all-or-nothing: even its valid rows leave the list untouched.
    EXPECT_EQ(Choices(), before);
  }
}

TEST_P(PlansTest, KeepingPricesWithoutTaxLeavesEveryPriceWithoutTaxAsItWas) {
  // The price mode is a combo box in the bottom panel "PBottom". It starts on index 0, which keeps
  // prices with tax.
  auto* keep = window->findChild<QComboBox*>("KeepPrices");
  ASSERT_NE(keep, nullptr);
  EXPECT_EQ(keep->parentWidget()->objectName(), "PBottom");
  EXPECT_TRUE(keep->isVisible());
  EXPECT_EQ(keep->width(), keep->maximumWidth()) << "the whole text at the first size";
  EXPECT_EQ(keep->currentText(), QString::fromUtf8("Manter preços com IVA"));
  // Index 1 means "without tax", and the engine reads it as TKeepPrices::Net.
  keep->setCurrentIndex(1);
  EXPECT_EQ(keep->currentText(), QString::fromUtf8("Manter preços sem IVA"));
  EXPECT_EQ(window->Engine().KeepPrices(), conversion::TConversion::TKeepPrices::Net);

  Click("BTN_Preview");
  Choose(1, "NEW_TABLE_TAX", 3);  // 13 % -> 23 %
  Choose(3, "NEW_TABLE_TAX", 1);  // 13 % -> 6 %
  Choose(5, "NEW_TABLE_TAX", 2);  // a tax without a mainland rate -> 13 %
  {
    // This scope records and dismisses the summary shown after Aplicar. Its recorder is gone
    // before OK's answers are scripted.
    TScriptedAnswers summary;
    Click("BTN_Apply");
  }
  {
    // Yes answers OK's confirmation, and Ok dismisses the message that follows.
    TScriptedAnswers answers({QMessageBox::Yes, QMessageBox::Ok});
    Click("BTNOk");
  }
  EXPECT_EQ(host->Scalar("SELECT table_tax FROM product WHERE code = 1"), "3");
  EXPECT_EQ(host->Scalar("SELECT table_tax FROM product WHERE code = 3"), "1");
  EXPECT_EQ(host->Scalar("SELECT table_tax FROM product WHERE code = 5"), "2");
  // The fixture's net prices must all still be 100. Counting 21 rows shows the zero above is not
  // the result of an empty table.
  EXPECT_EQ(host->Scalar("SELECT COUNT(*) FROM productprice WHERE price_wo_tax <> 100"), "0");
  EXPECT_EQ(host->Scalar("SELECT COUNT(*) FROM productprice"), "21");
  EXPECT_EQ(host->Scalar("SELECT COUNT(*) FROM familyprice WHERE price_wo_tax <> 50"), "0");

  // The next run keeps prices with tax again.
  NewWindow();
  keep = window->findChild<QComboBox*>("KeepPrices");
  // The choice is not kept between runs: a new window is back on index 0 and Gross.
  EXPECT_EQ(keep->currentIndex(), 0);
  EXPECT_EQ(window->Engine().KeepPrices(), conversion::TConversion::TKeepPrices::Gross);
}

// The same choices, once through the window (Aplicar, OK) and once as a plan that
// morvel-convert runs on a second host database: the same end state.
TEST_P(PlansTest, APlanRunByTheCommandEndsAsTheSameChoicesInTheWindow) {
  Click("BTN_Preview");
  // These choices match the plan lines written below. The columns are table, direct and purchase,
  // so "A03;1;;3" is table tax 1 and purchase tax 3.
  Choose(1, "NEW_TABLE_TAX", 3);
  Choose(3, "NEW_TABLE_TAX", 1);
  Choose(3, "NEW_PURCHASE_TAX", 3);
  Choose(8, "NEW_DIRECT_TAX", 1);
  {
    TScriptedAnswers summary;
    Click("BTN_Apply");
  }
  {
    TScriptedAnswers answers({QMessageBox::Yes, QMessageBox::Ok});
    Click("BTNOk");
  }
  // A second host is built from the same fixture. Before the command runs it must differ from the
  // converted one, so the final equality proves the command changed it.
  convtest::THostDatabase other(GetParam(), "tests/conversion/host_fixture.sql");
  ASSERT_NE(other.TablesText(), host->TablesText());
  std::string params;
  // The parameter file holds one connection parameter per line.
  for (const std::string& line : other.Params()) params += line + "\n";
  WriteFile(folder + "/params.txt", params);
  WriteFile(folder + "/plano.csv", kHeader + "A01;3;;\r\nA03;1;;3\r\nA08;;1;\r\n");
  // The paths are quoted for the shell. All output goes to out.txt, so a non-zero exit can be
  // looked into afterwards.
  const std::string command = std::string(MORVEL_CONVERT) + " --params-file '" + folder +
                              "/params.txt' --plan '" + folder + "/plano.csv' --record-dir '" +
                              folder + "/records' > '" + folder + "/out.txt' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(other.TablesText(), host->TablesText());
}

// OK writes the conversion's record; opened with "Abrir plano…" in a later run, Aplicar and OK
// give the database back exactly as it was.
TEST_P(PlansTest, TheRecordOKWroteRevertsTheConversionExactlyInALaterRun) {
  const std::string original = host->TablesText();
  Click("BTN_Preview");
  Choose(1, "NEW_TABLE_TAX", 3);
  Choose(3, "NEW_TABLE_TAX", 1);
  // This helper applies with its summary dismissed, then answers OK with Yes and Ok. It returns
  // the boxes OK showed.
  auto applyAndCommit = [this] {
    {
      TScriptedAnswers summary;
      Click("BTN_Apply");
    }
    TScriptedAnswers answers({QMessageBox::Yes, QMessageBox::Ok});
    Click("BTNOk");
    return answers.Shown();
  };
  applyAndCommit();
  ASSERT_NE(host->TablesText(), original);
  const std::string record = window->Engine().LastRecord().Path;
  // When the record file is missing, the engine's Error text is printed to explain why.
  ASSERT_TRUE(fs::exists(record)) << window->Engine().LastRecord().Error;
  // An rfind at position 0 is a starts-with check: the record must lie under XDG_DATA_HOME.
  EXPECT_EQ(record.rfind(std::string(getenv("XDG_DATA_HOME")), 0), 0u) << record;

  NewWindow();
  {
    TScriptedAnswers told;
    // A record opens like a plan. One message names how many products it recorded, here the two
    // that were converted.
    EXPECT_TRUE(window->OpenPlanFile(QString::fromStdString(record)));
    ASSERT_EQ(told.Shown().size(), 1u);
    EXPECT_TRUE(told.Shown()[0].text.contains(QString::fromUtf8("os 2 artigos registados")))
        << told.Shown()[0].text.toStdString();
  }
  Settle();
  EXPECT_NE(Status().indexOf("2 marcados"), -1) << Status().toStdString();
  applyAndCommit();
  // Applying the record and committing it must bring back the exact tables captured before the
  // first conversion.
  EXPECT_EQ(host->TablesText(), original);
}

// The settings file names the record folder; when no record can be written there, OK says so
// and the conversion stays committed.
TEST_P(PlansTest, ARecordThatCannotBeWrittenIsSaidAfterOK) {
  // With the program's folder ruled out, the settings file name comes from the user's settings
  // location.
  settings::SetUseExeFolder(false);
  const std::string ini = settings::MakeSettingsFileNames().SettingsFile;
  fs::create_directories(fs::path(ini).parent_path());
  // A regular file named "file" makes "file/records" a folder that can never be created.
  WriteFile(folder + "/file", "x");
  WriteFile(ini, "[CONVERSION]\r\nRecordFolder=" + folder + "/file/records\r\n");
  // The settings are read by a new window, which is why one is built only after the file is
  // written.
  NewWindow();
  EXPECT_EQ(window->Engine().RecordFolder(), folder + "/file/records");
  Click("BTN_Preview");
  Choose(1, "NEW_TABLE_TAX", 3);
  {
    TScriptedAnswers summary;
    Click("BTN_Apply");
  }
  // The three answers go, in order, to OK's question, the message after the commit, and the
  // warning about the record.
  TScriptedAnswers answers({QMessageBox::Yes, QMessageBox::Ok, QMessageBox::Ok});
  Click("BTNOk");
  ASSERT_EQ(answers.Shown().size(), 3u);
  EXPECT_EQ(answers.Shown()[2].icon, QMessageBox::Warning);
  EXPECT_TRUE(answers.Shown()[2].text.startsWith(
      QString::fromUtf8("A conversão ficou gravada na base de dados, mas o seu registo não:")))
      << answers.Shown()[2].text.toStdString();
  // The failed record does not undo the conversion: table_tax is 3 as seen from the second
  // connection.
  EXPECT_EQ(host->Scalar("SELECT table_tax FROM product WHERE code = 1"), "3");
}

// Every test runs once on SQLite and once on PostgreSQL. KindName supplies the suffix of each
// test's name.
INSTANTIATE_TEST_SUITE_P(RealDrivers, PlansTest,
                         testing::Values(testdb::Kind::SQLite, testdb::Kind::PostgreSQL),
                         [](const auto& info) {
                           return std::string(testdb::KindName(info.param));
                         });

}  // namespace
