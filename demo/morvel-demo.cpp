// The conversion window run without a display: a short scripted conversion on a host
// database (load, one category gets a new table-service tax through "Aplicar a todos",
// apply, OK), printing the log and the prices before and after, and a screenshot of the
// window after the apply. Offscreen, the screen is a common laptop's 1366x768.
//   morvel-demo PARAMS_FILE SCREENSHOT.png
#include <sys/stat.h>
#include <unistd.h>
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "conversion/window/UPlgExecute.h"
#include "dac/connection/DACTransaction.h"
#include "dac/datasets/DACQuery.h"
#include "toolkit/db/VariantConvert.h"
#include "toolkit/ui/DataGrid.h"

namespace {

const char* const kCategory = "Pastelaria";
constexpr int kNewTableTax = 2;  // Taxa Intermédia

// One stored price of a product in a fiscal region, and the rate of its table-service tax there.
struct TPriceRow {
  std::string Code, Name;
  int Region = 0;
  double Net = 0;
  bool HasRate = false;
  double Rate = 0;
  double WithTax() const { return Net * (1 + Rate / 100); }
};
using TPrices = std::map<std::pair<std::string, int>, TPriceRow>;

// What the log says was applied.
struct TLogCounts {
  int Applied = 0, TableTaxChanged = 0;
};

// Prices without and with tax of the category's products, read on a connection of its own.
TPrices PrintPrices(const std::string& params, const char* when) {
  TPrices prices;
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
      "LEFT JOIN fiscalregion_tax t ON t.tax_code = p.table_tax AND t.fiscalregion_code = "
      "pp.fiscalregion_code "
      "WHERE f.name = '" +
      std::string(kCategory) +
      "' AND coalesce(p.deleted, 0) = 0 "
      "ORDER BY p.user_code, pp.fiscalregion_code");
  query.Open();
  std::printf("\nPrices %s (region: without tax -> with tax):\n", when);
  for (; !query.Eof(); query.Next()) {
    TPriceRow row;
    row.Code = query.FieldByName("user_code").AsString();
    row.Name = query.FieldByName("name").AsString();
    row.Region = query.FieldByName("fiscalregion_code").AsInteger();
    row.Net = query.FieldByName("price_wo_tax").AsFloat();
    const db::TField& rate = query.FieldByName("taxvalue");
    row.HasRate = !rate.IsNull();
    row.Rate = row.HasRate ? rate.AsFloat() : 0;
    // Names are padded by characters, not bytes, so accented names line up.
    const QString name = QString::fromStdString(row.Name).leftJustified(28, ' ');
    std::printf("  %-5s %s region %d: %9.4f ", row.Code.c_str(), name.toUtf8().constData(),
                row.Region, row.Net);
    if (row.HasRate)
      std::printf("at %4.1f%% -> %7.2f\n", row.Rate, row.WithTax());
    else
      std::printf("(no rate for its tax here)\n");
    prices[{row.Code, row.Region}] = row;
  }
  transaction.Rollback();
  return prices;
}

// What the conversion did to the prices, in words.
void PrintWhatChanged(const TPrices& before, const TPrices& after, const TLogCounts& log) {
  int recomputed = 0, kept = 0, moved = 0;
  for (const auto& [key, old] : before) {
    const auto now = after.find(key);
    if (now == after.end()) continue;
    if (std::fabs(now->second.Net - old.Net) < 1e-9) {
      ++kept;
      continue;
    }
    ++recomputed;
    if (old.HasRate && now->second.HasRate &&
        std::lround(old.WithTax() * 100) != std::lround(now->second.WithTax() * 100))
      ++moved;
  }
  std::printf(
      "\nWhat changed: %d products were applied, %d of them with a new table-service "
      "tax (the others had it already). %d prices without tax were recomputed for the "
      "new rate; ",
      log.Applied, log.TableTaxChanged, recomputed);
  if (moved == 0)
    std::printf("every price with tax stayed the same to the cent.");
  else
    std::printf("%d prices with tax moved by a cent or more.", moved);
  if (kept > 0)
    std::printf(
        " %d prices were left as they were (no rate for the new tax in that region, or "
        "the same rate).",
        kept);
  std::printf("\n");
}

// Answers the window's questions with Yes and its notices with OK, printing each.
void AnswerMessages(QApplication& application) {
  auto* timer = new QTimer(&application);
  QObject::connect(timer, &QTimer::timeout, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    std::printf("\n[%s] %s\n", box->windowTitle().toUtf8().constData(),
                box->text().toUtf8().constData());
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

// The log of the applied rows: each tax code before and after, side by side.
TLogCounts PrintLog(db::TMemTable& log) {
  std::printf("\nLog of the applied rows:\n  %-6s %-28s %-12s %-12s %-12s %s\n", "Code", "Product",
              "Table tax", "Direct tax", "Purchase tax", "Applied at");
  TLogCounts counts;
  for (log.First(); !log.Eof(); log.Next(), ++counts.Applied) {
    auto codes = [&](const std::string& tax) {
      const std::string old = log.FieldByName("ACT_" + tax).AsString();
      const std::string now = log.FieldByName("NEW_" + tax).AsString();
      // No new code (empty or 0) keeps the current one.
      if (now.empty() || now == "0" || now == old) return old + " (kept)";
      if (tax == "TABLE_TAX") ++counts.TableTaxChanged;
      return old + " -> " + now;
    };
    const QString name = QString::fromStdString(log.FieldByName("PRODUCT_NAME").AsString())
                             .leftJustified(28, ' ', true);
    std::printf("  %-6s %s %-12s %-12s %-12s %s\n",
                log.FieldByName("PRODUCT_USERCODE").AsString().c_str(), name.toUtf8().constData(),
                codes("TABLE_TAX").c_str(), codes("DIRECT_TAX").c_str(),
                codes("PURCHASE_TAX").c_str(), log.FieldByName("TIME_MODIFIED").AsString().c_str());
  }
  return counts;
}

// The offscreen platform cannot pass a window's size hints on and says so for every window;
// that is the platform's limit, not a fault of the run. Other messages pass as Qt prints them.
void QuietOffscreenLimits() {
  static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
  qInstallMessageHandler(
      [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (text == QLatin1String("This plugin does not support propagateSizeHints()")) return;
        previous(type, context, text);
      });
}

// Qt warns on every run where no session gave the user a runtime folder (a root shell, a
// container); give it a private one of ours.
void ProvideRuntimeFolder() {
  if (std::getenv("XDG_RUNTIME_DIR")) return;
  const std::string folder =
      QDir::tempPath().toStdString() + "/morvel-demo-runtime-" + std::to_string(getuid());
  mkdir(folder.c_str(), 0700);
  chmod(folder.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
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
  ProvideRuntimeFolder();
  QuietOffscreenLimits();
  QApplication application(argc, argv);
  AnswerMessages(application);
  const TPrices before = PrintPrices(params, "before");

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
  std::printf("\n%zu products of \"%s\" marked for the new table-service tax.\n", shown.size(),
              kCategory);
  click("BTN_Apply");
  window.grab().save(argv[2]);
  const TLogCounts applied = PrintLog(window.Engine().MDModified);
  click("BTNOk");
  const TPrices after = PrintPrices(params, "after");
  PrintWhatChanged(before, after, applied);
  std::printf("\nScreenshot: %s\n", argv[2]);
  return 0;
}
