// The conversion engine at scale, on SQLite and on PostgreSQL, each against plain ODBC on the
// same driver through the same driver manager:
//  - loading 10,000 and 100,000 generated products with LoadProducts into MDProducts, against
//    a loop that fetches the same product query into bound columns (time per row, peak
//    memory against the raw size of the rows; each run in a process of its own);
//  - applying 10,000 marked products in 3 fiscal regions with ApplyConversion, against a loop
//    that executes the same statements in the same order with the same values, prepared and
//    bound once (checked execution by execution through the layer's SQL monitor first).
// Every figure is the median of several runs, the two sides taking turns.
//
//   bench_conversion [sqlite|postgresql] [load|apply] [--runs N] [--dir DIR]
//     DIR holds the SQLite files (default: the temporary folder). Without MORVEL_PG_DIR the
//     PostgreSQL part starts and stops a server of its own (scripts/pgctl.sh).
//   bench_conversion postgresql latency [--delay-ms MS] [--runs N]
//     The apply one by one and in chunks, straight to the server and through a
//     relay adding MS milliseconds to every round trip (default 1; 3 runs); not run by default.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_args.h"
#include "bench_conversion_apply.h"
#include "bench_conversion_load.h"
#include "bench_host.h"
#include "bench_latency.h"
#include "bench_measure.h"
#include "bench_native_apply.h"
#include "bench_native_load.h"
#include "bench_server.h"
#include "conversion/Conversion.h"
#include "dac/odbc/ODBCApi.h"

using namespace benchconv;

namespace {

constexpr int kLoadSizes[] = {10000, 100000};

struct TOptions {
  std::string Only, Part;
  int Runs = 5;
  std::vector<int> LoadSizes{std::begin(kLoadSizes), std::end(kLoadSizes)};
  double DelayMs = 1;
  std::string Dir = std::filesystem::temp_directory_path().string();
};

// Medians over the runs: wall and processor seconds of each side, pair by pair ratios.
struct TPairedTimes {
  std::vector<double> Plain, Engine, Ratio, PlainCpu, EngineCpu, CpuRatio;
  void Add(const TTimes& plain, const TTimes& engine) {
    Plain.push_back(plain.Wall);
    Engine.push_back(engine.Wall);
    Ratio.push_back(engine.Wall / plain.Wall);
    PlainCpu.push_back(plain.Cpu);
    EngineCpu.push_back(engine.Cpu);
    CpuRatio.push_back(engine.Cpu / plain.Cpu);
  }
  // "plain X s | <engine> Y s | ratio R (pairs: median, from min to max); processor: ..."
  void Print(const char* engineName, double perUnit, const char* unit) const {
    std::printf("plain %.3f s", Median(Plain));
    if (perUnit > 0) std::printf(" %.2f us/%s", Median(Plain) * 1e6 / perUnit, unit);
    std::printf(" | %s %.3f s", engineName, Median(Engine));
    if (perUnit > 0) std::printf(" %.2f us/%s", Median(Engine) * 1e6 / perUnit, unit);
    std::printf(
        " | ratio %.2f (pairs: %.2f, from %.2f to %.2f); processor time of this process:"
        " plain %.3f s, %s %.3f s, ratio %.2f (pairs: %.2f)\n",
        Median(Engine) / Median(Plain), Median(Ratio),
        *std::min_element(Ratio.begin(), Ratio.end()),
        *std::max_element(Ratio.begin(), Ratio.end()), Median(PlainCpu), engineName,
        Median(EngineCpu), Median(EngineCpu) / Median(PlainCpu), Median(CpuRatio));
  }
};

struct TLoadFigures {
  TPairedTimes Times, Native;  // against the plain ODBC loop; against libpq or sqlite3
  std::vector<double> PlainPeak, EnginePeak, EngineHeap;
  TLoadResult Last;
  long RawBytes = 0;
};

TLoadFigures MeasureLoad(const TBenchHost& host, int runs, bool server) {
  const std::vector<std::string> params = host.Params();
  TLoadFigures figures;
  for (int run = 0; run < runs; ++run) {
    const TLoadResult plain = InChild<TLoadResult>([&] { return PlainLoad(params); });
    const TLoadResult engine = InChild<TLoadResult>([&] { return EngineLoad(params); });
    if (NativeFloorsBuilt()) {
      const TLoadResult native = InChild<TLoadResult>(
          [&] { return server ? LibpqCursorLoad(params) : SqliteLoad(params); });
      if (native.Rows != engine.Rows)
        throw std::runtime_error("the native floor read " + std::to_string(native.Rows) + " rows");
      figures.Native.Add({native.Seconds, native.CpuSeconds}, {engine.Seconds, engine.CpuSeconds});
    }
    if (engine.Rows != plain.Rows)
      throw std::runtime_error("the engine loaded " + std::to_string(engine.Rows) +
                               " rows, the plain loop " + std::to_string(plain.Rows));
    figures.Times.Add({plain.Seconds, plain.CpuSeconds}, {engine.Seconds, engine.CpuSeconds});
    figures.PlainPeak.push_back(double(plain.PeakKb));
    figures.EnginePeak.push_back(double(engine.PeakKb));
    figures.EngineHeap.push_back(double(engine.HeapBytes));
    figures.Last = engine;
    figures.RawBytes = plain.RawBytes;
  }
  return figures;
}

void ReportLoad(int products, const TLoadFigures& f, bool server) {
  const double rows = double(f.Last.Rows);
  const double rawKb = double(f.RawBytes) / 1024;
  const double plainPeak = Median(f.PlainPeak), enginePeak = Median(f.EnginePeak);
  const double heapKb = Median(f.EngineHeap) / 1024;
  std::printf("  %6d products %6.0f rows: ", products, rows);
  f.Times.Print("LoadProducts", rows, "row");
  if (!f.Native.Plain.empty()) {
    std::printf("         against %s: ", server ? "libpq through a cursor, FETCH 1000 (the floor)"
                                                : "the sqlite3 C API (the floor)");
    f.Native.Print("LoadProducts", rows, "row");
  } else {
    std::printf("         libpq and sqlite3 floors not built (libpq-dev, libsqlite3-dev)\n");
  }
  std::printf(
      "         memory: raw rows %.0f KB (%.0f B a row); peak above start: plain %.0f KB"
      " (the driver's result and buffers, %.2fx raw), LoadProducts %.0f KB (%.2fx raw),"
      " %.0f KB above plain; MDProducts keeps %.0f KB (%.2fx raw, %.0f B a row)\n",
      rawKb, double(f.RawBytes) / rows, plainPeak, plainPeak / rawKb, enginePeak,
      enginePeak / rawKb, enginePeak - plainPeak, heapKb, heapKb / rawKb, heapKb * 1024 / rows);
}

void CheckSameStatements(const std::vector<std::string>& params) {
  TStatementCounts engineCounts;
  const std::vector<TExecution> engine = EngineExecutions(params, engineCounts);
  const std::vector<TExecution> plain = PlainExecutions(params);
  const TStatementCounts plainCounts = CountsOf(plain);
  std::printf(
      "  statements (SQL monitor on the engine | plain loop): QUpdateProds %ld | %ld, "
      "QUpdatePrices %ld | %ld, QUpdateFamPrices %ld | %ld, total %ld | %ld; "
      "other executions in the apply: %ld\n",
      engineCounts.ByStatement[0], plainCounts.ByStatement[0], engineCounts.ByStatement[1],
      plainCounts.ByStatement[1], engineCounts.ByStatement[2], plainCounts.ByStatement[2],
      engineCounts.Total(), plainCounts.Total(), engineCounts.Others);
  const std::string difference = FirstDifference(engine, plain);
  if (!difference.empty()) throw std::runtime_error("the two sides differ: " + difference);
  std::printf("  same statements in the same order with the same values: yes\n");
}

// The plain loop executes the statements one by one; the engine row by row (its own cost over
// the driver), and in chunks of the server's default size statement by statement and by
// parameter arrays (the default on servers other than PostgreSQL), and in set-based chunks
// (the default on PostgreSQL and SQLite) against the set-based floor.
void MeasureApply(const TBenchHost& host, int runs, bool postgres) {
  const std::vector<std::string> params = host.Params();
  CheckSameStatements(params);
  const int chunk = conversion::TConversion::kServerApplyChunkSize;
  const int setChunk = conversion::TConversion::kSetApplyChunkSize;
  TPairedTimes oneByOne, statements, arrays, arraysAgainstEngine, statementsAgainstEngine, sets;
  const bool pipelined = postgres && NativeFloorsBuilt();
  std::vector<double> pipeline;
  for (int run = 0; run < runs; ++run) {
    const TTimes plain = PlainApply(params);
    const TTimes engineOneByOne = EngineApply(params, TEngineWrites::RowByRow);
    const TTimes engineStatements = EngineApply(params, TEngineWrites::Statements);
    const TTimes engineArrays = EngineApply(params, TEngineWrites::Arrays);
    oneByOne.Add(plain, engineOneByOne);
    statements.Add(plain, engineStatements);
    arrays.Add(plain, engineArrays);
    arraysAgainstEngine.Add(engineOneByOne, engineArrays);
    statementsAgainstEngine.Add(engineOneByOne, engineStatements);
    sets.Add(PlainSetApply(params), EngineApply(params, TEngineWrites::Sets));
    if (pipelined) pipeline.push_back(LibpqPipelineApply(params).Wall);
  }
  std::printf(
      "  %d marked products, set-based chunks of %d%s against the set-based floor (one "
      "statement per table over every row): ",
      kMarkedProducts, setChunk, " (the default)");
  sets.Print("ApplyConversion", 0, "");
  std::printf("  %d marked products, row by row: ", kMarkedProducts);
  oneByOne.Print("ApplyConversion", 0, "");
  std::printf("  %d marked products, chunks of %d statement by statement: ", kMarkedProducts,
              chunk);
  statements.Print("ApplyConversion", 0, "");
  std::printf("  %d marked products, %d rows per execution: ", kMarkedProducts, chunk);
  arrays.Print("ApplyConversion", 0, "");
  std::printf(
      "  chunks statement by statement against the engine row by row: ratio %.2f (pairs: %.2f)\n",
      Median(statementsAgainstEngine.Engine) / Median(statementsAgainstEngine.Plain),
      Median(statementsAgainstEngine.Ratio));
  std::printf(
      "  by arrays against the engine row by row: ratio %.2f (pairs: %.2f); "
      "by arrays %.2fx faster than the statements one by one\n",
      Median(arraysAgainstEngine.Engine) / Median(arraysAgainstEngine.Plain),
      Median(arraysAgainstEngine.Ratio), Median(arrays.Plain) / Median(arrays.Engine));
  if (!pipelined) return;
  const double floor = Median(pipeline);
  std::printf(
      "  libpq pipeline floor (the same statements and values, prepared once, %d executions to a "
      "sync): %.3f s; the engine set-based %.2fx it, by arrays %.2fx, row by row %.2fx\n",
      int(kPipelineExecutionsPerSync), floor, Median(sets.Engine) / floor,
      Median(arrays.Engine) / floor, Median(oneByOne.Engine) / floor);
}

void Benchmark(const std::string& kind, const TOptions& options,
               const std::vector<std::string>& serverParams) {
  std::printf("=== %s (medians of %d runs)\n", kind.c_str(), options.Runs);
  if (options.Part == "latency") {
    const TBenchHost host(kind, kLoadSizes[std::size(kLoadSizes) - 1], options.Dir, serverParams);
    std::printf(
        "latency: the apply straight to the server and through a relay that delays every byte\n");
    MeasureLatency(host.Params(), options.DelayMs, options.Runs);
    return;
  }
  std::vector<std::unique_ptr<TBenchHost>> hosts;
  for (int products : options.LoadSizes)
    if (options.Part != "apply" || products == kLoadSizes[std::size(kLoadSizes) - 1])
      hosts.push_back(std::make_unique<TBenchHost>(kind, products, options.Dir, serverParams));
  if (options.Part != "apply") {
    std::printf(
        "load: LoadProducts against a bound-column fetch loop, each run a process of its own\n");
    for (size_t i = 0; i < hosts.size(); ++i)
      ReportLoad(options.LoadSizes[i], MeasureLoad(*hosts[i], options.Runs, kind != "SQLite"),
                 kind != "SQLite");
  }
  if (options.Part == "load") return;
  std::printf(
      "apply: ApplyConversion against the same statements prepared once, in one transaction, "
      "rolled back\n");
  MeasureApply(*hosts.back(), options.Runs, kind != "SQLite");
}

TOptions ParseOptions(int argc, char** argv) {
  TOptions options;
  bool runsGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "sqlite" || arg == "postgresql")
      options.Only = arg;
    else if (arg == "load" || arg == "apply" || arg == "latency")
      options.Part = arg;
    else if (arg == "--runs" && i + 1 < argc) {
      options.Runs = WholeNumberArgument(arg, argv[++i]);
      runsGiven = true;
    } else if (arg == "--products" && i + 1 < argc)
      options.LoadSizes = {WholeNumberArgument(arg, argv[++i])};
    else if (arg == "--delay-ms" && i + 1 < argc)
      options.DelayMs = MillisecondsArgument(arg, argv[++i]);
    else if (arg == "--dir" && i + 1 < argc)
      options.Dir = argv[++i];
    else
      RefuseArgument(arg);
  }
  if (!options.Dir.empty()) RequireFolder(options.Dir);
  if (options.LoadSizes.size() == 1 && options.Part != "load")
    throw TUsageError("--products sizes the load alone");
  if (options.Part == "latency") {
    // The relay stands between a client and a server on the network; SQLite has none.
    if (options.Only == "sqlite") throw TUsageError("latency is measured on PostgreSQL only");
    options.Only = "postgresql";
    if (!runsGiven) options.Runs = 3;
  }
  return options;
}

}  // namespace

const char* const kUsage =
    "usage: bench_conversion [sqlite|postgresql] [load|apply] [--runs N] [--dir DIR]\n"
    "       bench_conversion [sqlite|postgresql] load --products N [--runs N] [--dir DIR]\n"
    "       bench_conversion postgresql latency [--delay-ms MS] [--runs N]\n"
    "Times LoadProducts and ApplyConversion on generated hosts against plain ODBC loops;\n"
    "DIR (an existing folder) holds the SQLite files.\n";

int main(int argc, char** argv) {
  return RunBenchmark("bench_conversion", kUsage, argc, argv, [&] {
    const TOptions options = ParseOptions(argc, argv);
    dac::RequireODBCLibrary();
    if (options.Only.empty() || options.Only == "sqlite") Benchmark("SQLite", options, {});
    if (options.Only.empty() || options.Only == "postgresql") {
      TBenchServer server;
      Benchmark("PostgreSQL", options, server.Params());
    }
  });
}
