/*
 * Measures how ApplyConversion's cost grows with network latency. A TLatencyRelay is put in front
 * of the server's port. One prepared round trip is timed directly and through the relay, then
 * applies at several chunk sizes are timed both ways, with the settings interleaved across runs.
 * Medians are printed beside the plain ODBC floor and, when built, the libpq pipeline floor. The
 * relay's ClientSends counter is read before and after each timed piece, which gives the client
 * sends per trip or per apply.
 */
#include "bench_latency.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <stdexcept>

#include "LatencyRelay.h"
#include "bench_conversion_apply.h"
#include "bench_load_average.h"
#include "bench_measure.h"
#include "bench_native_apply.h"
#include "bench_native_load.h"
#include "bench_plain.h"
#include "conversion/Conversion.h"
#include "dac/odbc/ODBCApi.h"
#include "dac/odbc/ODBCHandle.h"

namespace benchconv {

namespace {

// sizeof counts the terminating NUL, so sizeof kPortKey - 1 is 5, the length of the prefix.
constexpr char kPortKey[] = "Port=";

// The port from the first line that starts with Port=, matched case-sensitively; "Port=5432" gives
// 5432, and no such line raises.
int PortOf(const std::vector<std::string>& params) {
  for (const std::string& line : params)
    if (line.rfind(kPortKey, 0) == 0) return std::stoi(line.substr(sizeof kPortKey - 1));
  throw std::runtime_error("the connection names no " + std::string(kPortKey));
}

// A copy of the lines in which each Port= line names port instead, so the same login goes through
// the relay.
std::vector<std::string> ThroughPort(std::vector<std::string> params, int port) {
  for (std::string& line : params)
    if (line.rfind(kPortKey, 0) == 0) line = kPortKey + std::to_string(port);
  return params;
}

// Seconds of some work and the pieces of data the client sent through the relay meanwhile.
struct TRelayed {
  // Per trip when it comes from TimeTrips, and totals for one whole apply when it comes from
  // TimeApply.
  double Seconds = 0;
  double Sends = 0;
};

// A prepared "SELECT 1" executed and read to its end, one round trip each: figures of one.
TRelayed TimeTrips(const std::vector<std::string>& params, int trips, const TLatencyRelay& relay) {
  TPlainConnection connection(params);
  dac::TODBCHandle statement(SQL_HANDLE_STMT);
  statement.Allocate(connection.Handle());
  SQLHSTMT handle = statement.Get();
  SQLCHAR text[] = "SELECT 1";
  CheckStatement(handle, odbcapi::SQLPrepare(handle, text, SQL_NTS));
  const auto once = [&] {
    CheckStatement(handle, odbcapi::SQLExecute(handle));
    CheckStatement(handle, odbcapi::SQLFetch(handle));
    CheckStatement(handle, odbcapi::SQLFreeStmt(handle, SQL_CLOSE));
  };
  once();  // the first execution prepares on the server
  // The counter is read after the warm-up execution, so that execution's sends are left out.
  const long sends = relay.ClientSends();
  const double seconds = SecondsOf([&] {
    for (int i = 0; i < trips; ++i) once();
  });
  // Both figures are divided by trips: 2000 trips in 0.4 s give 200 us a trip.
  return {seconds / trips, double(relay.ClientSends() - sends) / trips};
}

// tc's netem would delay every loopback connection of the machine, not this benchmark's alone.
void PrintTcNote() {
  // command -v exits with 0 only when tc is found; its output is discarded, so only the exit
  // status matters.
  const bool found = std::system("command -v tc >/dev/null 2>&1") == 0;
  std::printf(
      "  tc %s; not used: netem on the loopback would slow every local connection of the "
      "machine, the relay slows only the benchmark's\n",
      found ? "is available" : "is not available");
}

struct TSetting {
  int ChunkSize;
  bool Relayed;
  // Orders by chunk size, then direct before relayed, so TFigures iterates in ascending chunk
  // size.
  bool operator<(const TSetting& other) const {
    return std::pair(ChunkSize, Relayed) < std::pair(other.ChunkSize, other.Relayed);
  }
};

std::vector<TSetting> Settings(int defaultChunk) {
  std::vector<int> chunks = {1, defaultChunk, 100, conversion::TConversion::kServerApplyChunkSize,
                             1000};
  // Sorting and dropping duplicates folds a default size that equals another size into one entry;
  // for example, a default of 100 is counted once with the literal 100.
  std::sort(chunks.begin(), chunks.end());
  chunks.erase(std::unique(chunks.begin(), chunks.end()), chunks.end());
  std::vector<TSetting> settings;
  // Each chunk size yields two settings, direct first, so every size is timed both ways.
  for (int chunk : chunks)
    for (bool relayed : {false, true}) settings.push_back({chunk, relayed});
  return settings;
}

// One apply of the marked products in chunks of chunkSize, rolled back afterwards.
TRelayed TimeApply(const std::vector<std::string>& params, int chunkSize,
                   const TLatencyRelay& relay) {
  conversion::TConversion engine;
  engine.SetApplyChunkSize(chunkSize);
  // Connecting, loading and marking happen before the counter is read and the clock starts, so
  // only the apply itself is counted.
  ConnectLoadAndMark(engine, params);
  const long sends = relay.ClientSends();
  const double seconds = SecondsOf([&] { engine.ApplyConversion(); });
  const long applySends = relay.ClientSends() - sends;
  engine.CloseAll();  // rolls the transaction back
  return {seconds, double(applySends)};
}

using TFigures = std::map<TSetting, std::vector<TRelayed>>;

// A pointer to member lets one helper give the median of either Seconds or Sends.
double MedianOf(const std::vector<TRelayed>& runs, double TRelayed::*figure) {
  std::vector<double> values;
  for (const TRelayed& run : runs) values.push_back(run.*figure);
  return Median(values);
}

// Each run starts at the next setting, so that no setting always comes first.
TFigures TimeSettings(const std::vector<TSetting>& settings, const std::vector<std::string>& direct,
                      const std::vector<std::string>& relayed, const TLatencyRelay& relay,
                      int runs) {
  TFigures figures;
  for (int run = 0; run < runs; ++run)
    for (size_t n = 0; n < settings.size(); ++n) {
      // With 10 settings, run 3 takes them in the order 3, 4, ..., 9, 0, 1, 2.
      const TSetting& setting = settings[(n + size_t(run)) % settings.size()];
      const TRelayed apply =
          TimeApply(setting.Relayed ? relayed : direct, setting.ChunkSize, relay);
      std::printf("    run %d, %d rows per execution, %s: %.2f s\n", run + 1, setting.ChunkSize,
                  setting.Relayed ? "through the relay" : "direct", apply.Seconds);
      // Flushing shows each result as it finishes, even when stdout is a pipe and would otherwise
      // be buffered.
      std::fflush(stdout);
      figures[setting].push_back(apply);
    }
  return figures;
}

// The last column divides the relayed time beyond the direct time by tripAdded, the measured cost
// of one trip, to estimate the round trips of one apply; 2.5 s added at 1 ms a trip reads as 2500
// trips, to be set beside the client sends.
void PrintTable(const TFigures& figures, int defaultChunk, double tripAdded, double roundTripMs) {
  std::printf(
      "  rows per execution      direct   relay +%.1f ms   relay/direct   client sends"
      "   trips from the time added\n",
      roundTripMs);
  const auto seconds = [&](int chunk, bool relayed) {
    return MedianOf(figures.at({chunk, relayed}), &TRelayed::Seconds);
  };
  for (const auto& [setting, runs] : figures) {
    // Each direct entry looks up its relayed partner as well, so relayed entries would only repeat
    // a row.
    if (setting.Relayed) continue;
    const double direct = seconds(setting.ChunkSize, false),
                 relayed = seconds(setting.ChunkSize, true);
    std::printf("  %5d%-15s %8.2f s %13.2f s %14.2f %14.0f %15.0f\n", setting.ChunkSize,
                setting.ChunkSize == defaultChunk ? " (default)" : "", direct, relayed,
                relayed / direct, MedianOf(figures.at({setting.ChunkSize, true}), &TRelayed::Sends),
                (relayed - direct) / tripAdded);
  }
  // Speed-ups against chunk size 1, which Settings always includes: 10 s at size 1 against 2 s at
  // the chunk prints 5.00x.
  for (const auto& [setting, runs] : figures)
    if (setting.ChunkSize > 1 && setting.Relayed)
      std::printf(
          "  %d rows per execution against one by one: %.2fx as fast direct, %.2fx through the "
          "relay\n",
          setting.ChunkSize, seconds(1, false) / seconds(setting.ChunkSize, false),
          seconds(1, true) / seconds(setting.ChunkSize, true));
}

// A floor's apply, direct and relayed, beside the apply in chunks of the default size.
void PrintFloor(const char* name,
                const std::function<TTimes(const std::vector<std::string>&)>& floor,
                const TFigures& figures, int defaultChunk, const std::vector<std::string>& direct,
                const std::vector<std::string>& relayed, int runs) {
  // Each run times the floor once direct and once relayed, and only the wall seconds are kept.
  std::vector<double> directFloor, relayedFloor;
  for (int run = 0; run < runs; ++run) {
    directFloor.push_back(floor(direct).Wall);
    relayedFloor.push_back(floor(relayed).Wall);
  }
  const double directApply = MedianOf(figures.at({defaultChunk, false}), &TRelayed::Seconds);
  const double relayedApply = MedianOf(figures.at({defaultChunk, true}), &TRelayed::Seconds);
  std::printf(
      "  %s: direct %.2f s, through the relay %.2f s; the default apply is %.2fx the floor "
      "direct, %.2fx through the relay\n",
      name, Median(directFloor), Median(relayedFloor), directApply / Median(directFloor),
      relayedApply / Median(relayedFloor));
}

}  // namespace

void MeasureLatency(const std::vector<std::string>& params, double roundTripMs, int runs) {
  PrintTcNote();
  // Each direction gets half the round trip, rounded to whole microseconds: 2 ms asked becomes
  // 1000 us each way.
  TLatencyRelay relay(PortOf(params),
                      std::chrono::microseconds(std::llround(roundTripMs * 1000 / 2)));
  const std::vector<std::string> relayed = ThroughPort(params, relay.Port());
  std::printf("  load average at the start: %s\n", LoadAverage().c_str());
  const TRelayed directTrip = TimeTrips(params, 2000, relay);
  // Fewer trips for longer delays, about 300 ms of added delay in all, clamped to 50..2000: 1 ms
  // gives 300 trips, 10 ms gives 50, and 0.05 ms counts as 0.1 and gives 2000.
  const TRelayed relayedTrip =
      TimeTrips(relayed, int(std::clamp(300 / std::max(roundTripMs, 0.1), 50.0, 2000.0)), relay);
  // The relay's real cost for one trip; PrintTable uses it to turn added apply time into a count
  // of trips.
  const double tripAdded = relayedTrip.Seconds - directTrip.Seconds;
  std::printf(
      "  one round trip (prepared SELECT 1): direct %.0f us, through the relay %.0f us: the relay "
      "adds %.0f us a trip (%.0f us asked); %.2f client sends a trip\n",
      directTrip.Seconds * 1e6, relayedTrip.Seconds * 1e6, tripAdded * 1e6, roundTripMs * 1000,
      relayedTrip.Sends);
  const int defaultChunk = conversion::TConversion::kSetApplyChunkSize;
  std::printf(
      "  ApplyConversion of %d marked products x 3 regions (one transaction, rolled back), "
      "medians of %d runs:\n",
      kMarkedProducts, runs);
  const std::vector<TSetting> settings = Settings(defaultChunk);
  const TFigures figures = TimeSettings(settings, params, relayed, relay, runs);
  PrintTable(figures, defaultChunk, tripAdded, roundTripMs);
  PrintFloor("set-based floor (plain ODBC, one statement per table over every row)", PlainSetApply,
             figures, defaultChunk, params, relayed, runs);
  // Without native floors, LibpqPipelineApply returns zero times, which would print a zero floor.
  if (NativeFloorsBuilt())
    PrintFloor("libpq pipeline floor (the plain loop's statements, 1000 executions to a sync)",
               LibpqPipelineApply, figures, defaultChunk, params, relayed, runs);
  std::printf("  load average at the end: %s\n", LoadAverage().c_str());
}

}  // namespace benchconv
