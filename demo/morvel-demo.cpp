// The conversion window run without a display: a short scripted conversion on a host
// database (load, one category gets a new table-service tax through "Aplicar a todos",
// apply, OK), printing the log and the prices before and after, and a screenshot of the
// window after the apply. Offscreen, the screen is a common laptop's 1366x768.
//   morvel-demo PARAMS_FILE SCREENSHOT.png
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "conversion/window/UPlgExecute.h"
#include "dac/DACQuery.h"
#include "dac/DACTransaction.h"
#include "toolkit/db/VariantConvert.h"
#include "toolkit/ui/DataGrid.h"

namespace {

const char* const kCategory = "Pastelaria";
constexpr int kNewTableTax = 2;  // Taxa Intermédia

// Prices without and with tax of the category's products, read on a connection of its own.
void PrintPrices(const std::string& params, const char* when) {
  dac::TDACDatabase database;
  database.SetLoginPrompt(false);
  database.SetParamsText(params);
  database.Open();
  dac::TDACTransaction transaction;
  transaction.SetDefaultDatabase(&database);
  dac::TDACQuery query;
  query.SetDatabase(&database);
  query.SetTransaction(&transaction);
  query.SetSQLText(
      "SELECT p.user_code, p.name, pp.fiscalregion_code, pp.price_wo_tax, t.taxvalue "
      "FROM product p JOIN family f ON f.code = p.family_code AND f.subcode = 0 "
      "JOIN productprice pp ON pp.product_code = p.code "
      "LEFT JOIN fiscalregion_tax t ON t.tax_code = p.table_tax AND t.fiscalregion_code = pp.fiscalregion_code "
      "WHERE f.name = '" + std::string(kCategory) + "' AND coalesce(p.deleted, 0) = 0 "
      "ORDER BY p.user_code, pp.fiscalregion_code");
  query.Open();
  std::printf("\nPrices %s (region: without tax -> with tax):\n", when);
  for (; !query.Eof(); query.Next()) {
    const double net = query.FieldByName("price_wo_tax").AsFloat();
    const db::TField& rate = query.FieldByName("taxvalue");
    // Names are padded by characters, not bytes, so accented names line up.
    QString name = QString::fromStdString(query.FieldByName("name").AsString());
    name = name.leftJustified(28, ' ');
    std::printf("  %-5s %s region %d: %9.4f ", query.FieldByName("user_code").AsString().c_str(),
                name.toUtf8().constData(), query.FieldByName("fiscalregion_code").AsInteger(), net);
    if (rate.IsNull())
      std::printf("(no rate for its tax here)\n");
    else
      std::printf("at %4.1f%% -> %7.2f\n", rate.AsFloat(), net * (1 + rate.AsFloat() / 100));
  }
  transaction.Rollback();
}

// Answers the window's questions with Yes and its notices with OK, printing each.
void AnswerMessages(QApplication& application) {
  auto* timer = new QTimer(&application);
  QObject::connect(timer, &QTimer::timeout, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    std::printf("\n[%s] %s\n", box->windowTitle().toUtf8().constData(), box->text().toUtf8().constData());
    QAbstractButton* button = box->button(QMessageBox::Yes);
    if (!button) button = box->button(QMessageBox::Ok);
    if (button) button->click();
  });
  timer->start(20);
}

// The offscreen platform's screen is 800x600 unless told otherwise.
void UseCommonScreenOffscreen() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (!platform || std::string(platform) != "offscreen") return;
  static const std::string config = QDir::tempPath().toStdString() + "/morvel-demo-screen.json";
  std::ofstream(config) << R"({"screens": [{"name": "demo", "x": 0, "y": 0, "width": 1366, )"
                        << R"("height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
  setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
}

void PrintLog(ui::TDataGrid& log) {
  QAbstractItemModel* model = log.View()->model();
  std::printf("\nLog (%d rows):\n", model->rowCount());
  for (int row = 0; row < model->rowCount(); ++row) {
    QStringList cells;
    for (int column = 0; column < model->columnCount(); ++column)
      if (!log.View()->isColumnHidden(column)) cells << model->index(row, column).data().toString();
    std::printf("  %s\n", cells.join(" | ").toUtf8().constData());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: morvel-demo PARAMS_FILE SCREENSHOT.png\n");
    return 2;
  }
  std::ifstream file(argv[1]);
  std::stringstream text;
  text << file.rdbuf();
  const std::string params = text.str();
  UseCommonScreenOffscreen();
  QApplication application(argc, argv);
  AnswerMessages(application);
  PrintPrices(params, "before");

  conversion::TPlgExecuteFRM window;
  window.Engine().Database.SetParamsText(params);
  window.Engine().Database.SetConnected(true);
  window.show();
  auto click = [&](const char* name) {
    window.findChild<QPushButton*>(name)->click();
    QApplication::processEvents();
  };
  click("BTN_Preview");
  ui::TDataGrid& grid = *window.findChild<ui::TDataGrid*>("Grid");
  grid.SetColumnFilter("CATEGORY_NAME", {QSet<QString>{kCategory}, QString()});
  const std::vector<int> shown = grid.ShownRows();
  if (shown.empty()) return 1;
  const int column = grid.ColumnByField("NEW_TABLE_TAX")->Index();
  grid.FocusRow(shown.front(), column);
  grid.View()->model()->setData(grid.ViewIndex(shown.front(), column), kNewTableTax);
  window.findChild<QAction*>("ActionOpApplyAll")->trigger();
  QApplication::processEvents();
  std::printf("\n%zu products of \"%s\" marked for the new table-service tax.\n", shown.size(), kCategory);
  click("BTN_Apply");
  window.grab().save(argv[2]);
  PrintLog(*window.findChild<ui::TDataGrid*>("GridModified"));
  click("BTNOk");
  PrintPrices(params, "after");
  std::printf("\nScreenshot: %s\n", argv[2]);
  return 0;
}
