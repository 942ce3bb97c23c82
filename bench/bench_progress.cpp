// What the progress dialog costs a long command: LoadProducts of 100,000 products and
// ApplyConversion of 10,000 marked products x 3 regions, without OnProgress and with the
// window's TCommandProgress attached, its dialog shown from the first row (no delay) for the
// whole command. The engine runs without the window so that the difference is the progress
// alone; the dialog is modal to a shown parent, as over the window. Every figure is a median
// of several runs, the two sides taking turns.
//
//   bench_progress [sqlite|postgresql] [--runs N] [--dir DIR]
//     Runs offscreen unless QT_QPA_PLATFORM says otherwise. Without MORVEL_PG_DIR the
//     PostgreSQL part starts and stops a server of its own (scripts/pgctl.sh).
#include <QApplication>
#include <QProgressBar>
#include <QProgressDialog>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_args.h"
#include "bench_conversion_apply.h"
#include "bench_host.h"
#include "bench_load_average.h"
#include "bench_measure.h"
#include "bench_server.h"
#include "conversion/Conversion.h"
#include "conversion/window/CommandProgress.h"
#include "dac/odbc/ODBCApi.h"

using namespace benchconv;

namespace {

constexpr int kProducts = 100000;

// Paint events of the dialog's progress bar: how often the progress was really redrawn.
class TPaintCounter : public QObject {
 public:
  int Count() const { return count_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count_;
    return QObject::eventFilter(watched, event);
  }

 private:
  int count_ = 0;
};

struct TRun {
  TTimes Times;
  double InProgress = 0;  // seconds spent in OnProgress
  double Longest = 0;     // the longest call of OnProgress (the one that shows the dialog)
  int Paints = 0;
  bool Shown = false;
};

// Adds the time spent in the engine's OnProgress to seconds: the dialog's own part of the
// cost, apart from what the command does to be able to report (such as counting its rows).
// The two clock readings a row are charged to the dialog's side.
void TimeProgressCalls(conversion::TConversion& engine, TRun& run) {
  engine.OnProgress = [report = std::move(engine.OnProgress), &run](int done, int total) {
    const auto start = std::chrono::steady_clock::now();
    const bool go = report(done, total);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.InProgress += seconds;
    run.Longest = std::max(run.Longest, seconds);
    return go;
  };
}

// Times command, with the window's progress over parent when asked.
TRun TimeCommand(QWidget& parent, conversion::TConversion& engine, const char* label,
                 bool withProgress, const std::function<void()>& command) {
  TRun run;
  std::optional<conversion::TCommandProgress> progress;
  TPaintCounter paints;
  if (withProgress) {
    progress.emplace(&parent, QString::fromUtf8(label), engine, 0);
    parent.findChild<QProgressDialog*>("ProgressDialog")
        ->findChild<QProgressBar*>()
        ->installEventFilter(&paints);
    TimeProgressCalls(engine, run);
  }
  run.Times = TimesOf(command);
  if (withProgress) run.Shown = parent.findChild<QProgressDialog*>("ProgressDialog")->isVisible();
  progress.reset();
  run.Paints = paints.Count();
  QApplication::processEvents();
  return run;
}

struct TSides {
  std::vector<double> Without, With, Ratio, CpuWithout, CpuWith, CpuRatio, Paints, InProgress,
      Longest;
  bool AlwaysShown = true;

  void Print(const char* name, int rows) const {
    const double with = Median(With), without = Median(Without);
    std::printf(
        "  %-16s %d rows: without %.3f s | with the dialog %.3f s | ratio %.3f (pairs: %.3f, from "
        "%.3f"
        " to %.3f)\n",
        name, rows, without, with, with / without, Median(Ratio),
        *std::min_element(Ratio.begin(), Ratio.end()),
        *std::max_element(Ratio.begin(), Ratio.end()));
    std::printf(
        "  %-16s processor time of this process: without %.3f s | with %.3f s | ratio %.3f (pairs: "
        "%.3f)\n",
        "", Median(CpuWithout), Median(CpuWith), Median(CpuWith) / Median(CpuWithout),
        Median(CpuRatio));
    std::printf(
        "  %-16s in OnProgress %.1f ms (%.2f %% of the command; the longest call, showing the "
        "dialog,"
        " %.1f ms), progress bar painted %.0f times (%.1f a second), dialog shown all along: %s\n",
        "", Median(InProgress) * 1e3, Median(InProgress) * 100 / with, Median(Longest) * 1e3,
        Median(Paints), Median(Paints) / with, AlwaysShown ? "yes" : "no");
  }
};

// Runs one side then the other, the first side changing every run.
void TakeTurns(TSides& sides, int runs, const std::function<TRun(bool withProgress)>& measure) {
  for (int run = 0; run < runs; ++run) {
    TRun with, without;
    for (bool withProgress : {run % 2 == 0, run % 2 != 0})
      (withProgress ? with : without) = measure(withProgress);
    sides.Without.push_back(without.Times.Wall);
    sides.With.push_back(with.Times.Wall);
    sides.Ratio.push_back(with.Times.Wall / without.Times.Wall);
    sides.CpuWithout.push_back(without.Times.Cpu);
    sides.CpuWith.push_back(with.Times.Cpu);
    sides.CpuRatio.push_back(with.Times.Cpu / without.Times.Cpu);
    sides.Longest.push_back(with.Longest);
    sides.Paints.push_back(with.Paints);
    sides.InProgress.push_back(with.InProgress);
    sides.AlwaysShown = sides.AlwaysShown && with.Shown;
  }
}

void Benchmark(const std::string& kind, const std::vector<std::string>& serverParams, int runs,
               const std::string& dir) {
  std::printf("=== %s (medians of %d runs; load average %s)\n", kind.c_str(), runs,
              LoadAverage().c_str());
  const TBenchHost host(kind, kProducts, dir, serverParams);
  const std::vector<std::string> params = host.Params();
  QWidget parent;
  parent.resize(1000, 700);
  parent.show();
  QApplication::processEvents();

  TSides load;
  {
    conversion::TConversion engine;
    engine.Database.SetParams(params);
    engine.Database.SetConnected(true);
    engine.LoadProducts();  // warms the server's and the driver's caches
    TakeTurns(load, runs, [&](bool withProgress) {
      return TimeCommand(parent, engine, "A carregar os artigos…", withProgress,
                         [&] { engine.LoadProducts(); });
    });
    engine.CloseAll();
  }
  load.Print("LoadProducts", kProducts);
  std::fflush(stdout);

  TSides apply;
  TakeTurns(apply, runs, [&](bool withProgress) {
    conversion::TConversion engine;
    ConnectLoadAndMark(engine, params);
    const TRun run = TimeCommand(parent, engine, "A aplicar os artigos marcados…", withProgress,
                                 [&] { engine.ApplyConversion(); });
    engine.CloseAll();  // rolls the transaction back
    return run;
  });
  apply.Print("ApplyConversion", kMarkedProducts);
  std::printf("  load average at the end: %s\n", LoadAverage().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const char* const usage =
      "usage: bench_progress [sqlite|postgresql] [--runs N] [--dir DIR]\n"
      "Times a long load and apply with and without the progress dialog (offscreen);\n"
      "DIR (an existing folder) holds the SQLite files.\n";
  return RunBenchmark("bench_progress", usage, argc, argv, [&] {
    QApplication application(argc, argv);
    std::string only, dir = std::filesystem::temp_directory_path().string();
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "sqlite" || arg == "postgresql")
        only = arg;
      else if (arg == "--runs" && i + 1 < argc)
        runs = WholeNumberArgument(arg, argv[++i]);
      else if (arg == "--dir" && i + 1 < argc)
        dir = argv[++i];
      else
        RefuseArgument(arg);
    }
    RequireFolder(dir);
    dac::RequireODBCLibrary();
    if (only.empty() || only == "sqlite") Benchmark("SQLite", {}, runs, dir);
    if (only.empty() || only == "postgresql") {
      TBenchServer server;
      Benchmark("PostgreSQL", server.Params(), runs, dir);
    }
  });
}
