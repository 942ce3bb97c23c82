// The conversion window at real list sizes: "Aplicar", a category filter, a sort by code and
// "Aplicar a todos", each driven through the real window (offscreen) over a generated host
// database, beside its floor: the same work done plainly on the same values.
//   Aplicar          click to the apply's message, the log grid holding every logged row;
//                    floor: the engine's apply alone, same rows marked, on a fresh copy.
//   Ordenar          by "Cód. Artigo"; floor: std::stable_sort of the same texts with the same
//                    Portuguese collator.
//   Filtro           one category's rows shown, under that sort (its rows far apart), and the
//                    filter cleared; floor: one pass over the column's stored values, each
//                    text tested against the ticked one.
//   Aplicar a todos  the focused "IVA Mesa" set in every shown row, the sort by code in force;
//                    floor: the engine's command alone on a fresh load, same rows in the same
//                    order.
// Each size prints its figures, floors, ratios, the goals, the peak resident memory and the
// machine's load average.
//
//   bench_window [SIZE...] [--dir DIR] [--help]
//     SIZE: products in the host database (default 20000 100000; 1000000 on request).
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "bench/bench_args.h"
#include "bench_conversion_apply.h"
#include "bench_host.h"
#include "bench_load_average.h"
#include "bench_measure.h"
#include "conversion/window/UPlgExecute.h"
#include "dac/odbc/ODBCApi.h"
#include "toolkit/db/VariantConvert.h"
#include "toolkit/ui/DataGrid.h"
#include "toolkit/ui/PortugueseCollator.h"

using namespace benchconv;

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void Settle() { QApplication::processEvents(); }

// Marks one product in ten as the grid would: a new table tax chosen, the rule marks the row.
int MarkTenth(db::TMemTable& products) {
  db::TField& current = products.FieldByName("ACT_TABLE_TAX");
  db::TField& chosen = products.FieldByName("NEW_TABLE_TAX");
  const int wanted = products.RowCount() / 10;
  int marked = 0;
  products.BeginUpdate();
  for (products.First(); !products.Eof() && marked < wanted; products.Next()) {
    const int newTax = NewTableTaxFor(current.AsInteger());
    if (newTax == 0) continue;
    products.Edit();
    chosen.SetAsInteger(newTax);
    products.Post();
    ++marked;
  }
  products.EndUpdate();
  return marked;
}

struct TStep {
  const char* name;
  double seconds, floor;
  const char* floorName;
  bool applyGoal;  // within 1.5x the floor plus 0.5 s; else within 20x and under 0.5 s
};

void Print(const TStep& step, int products) {
  const double ratio = step.seconds / step.floor;
  const bool big = products >= 1000000;
  bool met =
      step.applyGoal ? step.seconds <= 1.5 * step.floor + 0.5 : ratio <= 20 && step.seconds < 0.5;
  if (big) met = step.seconds < 5;
  std::printf("  %-22s %8.3f s | floor %8.4f s (%s) | ratio %7.1fx | goal %s: %s\n", step.name,
              step.seconds, step.floor, step.floorName, ratio,
              big ? "< 5 s" : (step.applyGoal ? "<= 1.5x floor + 0.5 s" : "<= 20x and < 0.5 s"),
              met ? "met" : "MISSED");
  std::fflush(stdout);
}

// The engine alone: load, mark, apply; the load's and the apply's times.
std::pair<double, double> EngineFloor(const std::vector<std::string>& params, int& applied) {
  conversion::TConversion engine;
  engine.Database.SetParams(params);
  engine.Database.SetConnected(true);
  const double load = SecondsOf([&] { engine.LoadProducts(); });
  MarkTenth(engine.MDProducts);
  const double apply = SecondsOf([&] { engine.ApplyConversion(); });
  applied = engine.LastSummary().Applied;
  engine.CloseAll();
  return {load, apply};
}

// The shown rows as the engine's command takes them, without a grid.
class TKeyList : public conversion::TShownRows {
 public:
  TKeyList(std::vector<db::Variant> keys, db::Variant focus)
      : keys_(std::move(keys)), focus_(std::move(focus)) {}
  std::vector<db::Variant> ShownKeys() const override { return keys_; }
  db::Variant FocusedKey() const override { return focus_; }
  std::string FocusedFieldName() const override { return "NEW_TABLE_TAX"; }

 private:
  std::vector<db::Variant> keys_;
  db::Variant focus_;
};

double EngineApplyAll(const std::vector<std::string>& params, const std::vector<db::Variant>& keys,
                      const db::Variant& focus, int32_t value) {
  conversion::TConversion engine;
  engine.Database.SetParams(params);
  engine.Database.SetConnected(true);
  engine.LoadProducts();
  engine.MDProducts.Locate("PRODUCT_CODE", focus);
  engine.MDProducts.Edit();
  engine.MDProducts.FieldByName("NEW_TABLE_TAX").SetAsInteger(value);
  engine.MDProducts.Post();
  const TKeyList shown(keys, focus);
  const double seconds = SecondsOf([&] { engine.ActionOpApplyAllExecute(shown); });
  engine.CloseAll();
  return seconds;
}

std::vector<QString> ColumnTexts(const db::TMemTable& table, const char* field) {
  const int index = table.FieldByName(field).Index();
  std::vector<QString> texts;
  texts.reserve(static_cast<size_t>(table.RowCount()));
  for (int row = 0; row < table.RowCount(); ++row)
    texts.push_back(QString::fromStdString(db::VarToStr(table.CellValue(row, index))));
  return texts;
}

double FilterFloor(const db::TMemTable& table, const char* field, const QSet<QString>& ticked,
                   int& kept) {
  const int index = table.FieldByName(field).Index();
  return SecondsOf([&] {
    kept = 0;
    for (int row = 0; row < table.RowCount(); ++row)
      kept += ticked.contains(QString::fromStdString(db::VarToStr(table.CellValue(row, index))));
  });
}

double SortFloor(const std::vector<QString>& texts) {
  std::vector<int> order(texts.size());
  std::iota(order.begin(), order.end(), 0);
  const QCollator& collator = ui::PortugueseCollator();
  return SecondsOf([&] {
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      return collator.compare(texts[size_t(a)], texts[size_t(b)]) < 0;
    });
  });
}

// Clicks a button whose command ends in a message box; the time until that box shows.
double ClickUntilMessage(QPushButton& button) {
  Clock::time_point start, shown;
  bool seen = false;
  QTimer answer;
  answer.setInterval(1);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || seen) return;
    shown = Clock::now();
    seen = true;
    box->accept();
  });
  answer.start();
  start = Clock::now();
  button.click();
  if (!seen) throw std::runtime_error("the command showed no message");
  return std::chrono::duration<double>(shown - start).count();
}

void Benchmark(int products, const std::string& dir) {
  std::printf("=== %d products (load average %s)\n", products, LoadAverage().c_str());
  const TBenchHost host("SQLite", products, dir, {});
  const std::vector<std::string> params = host.Params();
  int engineApplied = 0;
  const auto [engineLoad, engineApply] = EngineFloor(params, engineApplied);

  const TMemoryMark memory = MarkMemory();
  auto window = std::make_unique<conversion::TPlgExecuteFRM>();
  window->Engine().Database.SetParams(params);
  window->Engine().Database.SetConnected(true);
  window->resize(1000, 700);
  window->show();
  Settle();
  ui::TDataGrid& grid = *window->findChild<ui::TDataGrid*>("Grid");
  ui::TDataGrid& log = *window->findChild<ui::TDataGrid*>("GridModified");
  db::TMemTable& table = window->Engine().MDProducts;

  Clock::time_point start = Clock::now();
  window->findChild<QPushButton*>("BTN_Preview")->click();
  Settle();
  Print({"Pré-visualização", Since(start), engineLoad, "the engine's load", true}, products);

  const int marked = MarkTenth(table);
  Settle();
  const double apply = ClickUntilMessage(*window->findChild<QPushButton*>("BTN_Apply"));
  Settle();
  const int logRows = log.GroupingProxy()->rowCount();
  std::printf(
      "  (%d marked, %d applied by the window, %d by the engine, %d log rows in the grid)\n",
      marked, window->Engine().LastSummary().Applied, engineApplied, logRows);
  if (logRows != window->Engine().LastSummary().Applied)
    throw std::runtime_error("the log grid misses rows");
  Print({"Aplicar", apply, engineApply, "the engine's apply", true}, products);

  const std::vector<QString> codes = ColumnTexts(table, "PRODUCT_USERCODE");
  const double sortFloor = SortFloor(codes);
  start = Clock::now();
  grid.SetSort("PRODUCT_USERCODE", Qt::AscendingOrder);
  Settle();
  Print({"Ordenar", Since(start), sortFloor, "stable_sort, same collator", false}, products);

  const QString category = QString::fromStdString(
      db::VarToStr(table.CellValue(0, table.FieldByName("CATEGORY_NAME").Index())));
  ui::TColumnFilter filter;
  filter.Values = QSet<QString>{category};
  int kept = 0;
  const double filterFloor = FilterFloor(table, "CATEGORY_NAME", *filter.Values, kept);
  start = Clock::now();
  grid.SetColumnFilter("CATEGORY_NAME", filter);
  Settle();
  const double filtered = Since(start);
  std::printf("  (%d of %d rows shown, %d by the floor)\n", grid.GroupingProxy()->rowCount(),
              table.RowCount(), kept);
  Print({"Filtro", filtered, filterFloor, "one pass over the values", false}, products);
  start = Clock::now();
  grid.SetColumnFilter("CATEGORY_NAME", {});
  Settle();
  Print({"Filtro retirado", Since(start), filterFloor, "one pass over the values", false},
        products);

  // "Aplicar a todos" from the second shown row's "IVA Mesa", given a value first.
  const std::vector<ui::TRowKey> shown = grid.ShownRowKeys();
  const db::Variant focus = shown.at(1).front();
  const int32_t value = 3;
  grid.FocusRowByKey({focus});
  grid.FocusRow(grid.FocusedRow(), grid.ColumnByField("NEW_TABLE_TAX")->Index());
  grid.TableModel()->setData(
      grid.TableModel()->index(grid.FocusedRow(), grid.ColumnByField("NEW_TABLE_TAX")->Index()),
      value, Qt::EditRole);
  Settle();
  std::vector<db::Variant> keys;
  for (const ui::TRowKey& key : shown) keys.push_back(key.front());
  const double applyAllFloor = EngineApplyAll(params, keys, focus, value);
  start = Clock::now();
  window->findChild<QAction*>("ActionOpApplyAll")->trigger();
  Settle();
  Print({"Aplicar a todos", Since(start), applyAllFloor, "the engine's command", false}, products);
  if (grid.ShownRowKeys() != shown) throw std::runtime_error("Aplicar a todos lost the order");

  std::printf(
      "  peak resident memory of the window: %ld MB above the %ld MB before it; load average %s\n",
      PeakKbSince(memory) / 1024, memory.RssKb / 1024, LoadAverage().c_str());
  window->Engine().CloseAll();
  window.reset();
}

}  // namespace

const char* const kUsage =
    "usage: bench_window [SIZE...] [--dir DIR]\n"
    "  SIZE  products in the generated host database (default 20000 100000)\n"
    "  DIR   an existing folder for the SQLite host database (default the temporary folder)\n"
    "Drives the conversion window offscreen; prints each step, its floor and the ratio.\n";

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  return RunBenchmark("bench_window", kUsage, argc, argv, [&] {
    std::vector<int> sizes;
    std::string dir = std::filesystem::temp_directory_path().string();
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--dir" && i + 1 < argc)
        dir = argv[++i];
      else if (!arg.empty() && std::all_of(arg.begin(), arg.end(), ::isdigit))
        sizes.push_back(WholeNumberArgument("SIZE", arg));
      else
        RefuseArgument(arg);
    }
    if (sizes.empty()) sizes = {20000, 100000};
    RequireFolder(dir);
    // The window's placement and layouts go to a folder of the benchmark's own.
    const std::string config = dir + "/bench_window_config_" + std::to_string(getpid());
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    QApplication application(argc, argv);
    try {
      dac::RequireODBCLibrary();
      for (const int size : sizes) Benchmark(size, dir);
    } catch (...) {
      std::filesystem::remove_all(config);
      throw;
    }
    std::filesystem::remove_all(config);
  });
}
