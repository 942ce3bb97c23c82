/*
 * Times reading the product query through each database's own C library instead of ODBC, and
 * copies every value into rows kept in memory. Each reader passes Measure a callback that fills a
 * row vector and a raw byte count. Measure wraps that callback with a memory mark and TimesOf,
 * then turns the result into a TLoadResult. Without MORVEL_NATIVE_FLOORS, both readers return a
 * value-initialised TLoadResult and NativeFloorsBuilt reports false.
 */
#include "bench_native_load.h"

#include <stdexcept>

#include "bench_libpq.h"
#include "bench_measure.h"
#include "conversion/ProductQuery.h"

#ifdef MORVEL_NATIVE_FLOORS
#include <libpq-fe.h>
#include <sqlite3.h>
#endif

namespace benchconv {

namespace {

using TRow = std::vector<std::string>;

// Each line of the query gets a line feed after it, the last one included.
std::string QueryText() {
  std::string text;
  for (const std::string& line : conversion::ProductQueryLines()) text += line + "\n";
  return text;
}

// The memory mark is taken before the timed call. rows is still alive when PeakKbSince and
// HeapBytesSince run, so the peak and heap figures include every value read kept in memory.
template <typename Read>
TLoadResult Measure(Read read) {
  TLoadResult result;
  std::vector<TRow> rows;
  const TMemoryMark mark = MarkMemory();
  const TTimes times = TimesOf([&] { read(rows, result.RawBytes); });
  result.Seconds = times.Wall;
  result.CpuSeconds = times.Cpu;
  result.PeakKb = PeakKbSince(mark);
  result.HeapBytes = HeapBytesSince(mark);
  result.Rows = long(rows.size());
  return result;
}

}  // namespace

#ifdef MORVEL_NATIVE_FLOORS

bool NativeFloorsBuilt() { return true; }

TLoadResult LibpqCursorLoad(const std::vector<std::string>& params) {
  // A cursor that is not declared WITH HOLD exists only inside a transaction, hence BEGIN here.
  // The closing ROLLBACK leaves the database as it was.
  const TLibpqConnection connection(params);
  connection.Run("BEGIN");
  const TLoadResult result = Measure([&](std::vector<TRow>& rows, long& rawBytes) {
    connection.Run("DECLARE floor_rows NO SCROLL CURSOR FOR " + QueryText());
    for (;;) {
      PGresult* block = connection.Checked(
          PQexec(connection.Get(), "FETCH FORWARD 1000 FROM floor_rows"), PGRES_TUPLES_OK);
      const int count = PQntuples(block), columns = PQnfields(block);
      for (int row = 0; row < count; ++row) {
        TRow& values = rows.emplace_back();
        for (int column = 0; column < columns; ++column) {
          // For a null column, PQgetvalue gives an empty string and PQgetlength gives 0. A null is
          // therefore stored as an empty text and adds nothing to rawBytes.
          values.emplace_back(PQgetvalue(block, row, column),
                              size_t(PQgetlength(block, row, column)));
          if (!PQgetisnull(block, row, column)) rawBytes += PQgetlength(block, row, column);
        }
      }
      // The block is cleared before the test, so the final empty fetch is freed too. A FETCH that
      // returns zero rows means the cursor is exhausted.
      PQclear(block);
      if (count == 0) break;
    }
    connection.Run("CLOSE floor_rows");
  });
  connection.Run("ROLLBACK");
  return result;
}

TLoadResult SqliteLoad(const std::vector<std::string>& params) {
  sqlite3* database = nullptr;
  // The database is opened read-only. sqlite3_close runs even when opening fails, because
  // sqlite3_open_v2 can still hand back a handle that must be released.
  if (sqlite3_open_v2(ParamValue(params, "Database").c_str(), &database, SQLITE_OPEN_READONLY,
                      nullptr) != SQLITE_OK) {
    sqlite3_close(database);
    throw std::runtime_error("sqlite3: cannot open " + ParamValue(params, "Database"));
  }
  const TLoadResult result = Measure([&](std::vector<TRow>& rows, long& rawBytes) {
    sqlite3_stmt* statement = nullptr;
    const std::string sql = QueryText();
    if (sqlite3_prepare_v2(database, sql.c_str(), int(sql.size()), &statement, nullptr) !=
        SQLITE_OK)
      throw std::runtime_error(std::string("sqlite3: ") + sqlite3_errmsg(database));
    const int columns = sqlite3_column_count(statement);
    // The loop ends at the first step result other than SQLITE_ROW, SQLITE_DONE included.
    while (sqlite3_step(statement) == SQLITE_ROW) {
      TRow& values = rows.emplace_back();
      for (int column = 0; column < columns; ++column) {
        // The text is taken before the byte count, so the count is that of the text form. A NULL
        // column gives a null pointer and zero bytes, stored as an empty text.
        const unsigned char* text = sqlite3_column_text(statement, column);
        const int bytes = sqlite3_column_bytes(statement, column);
        values.emplace_back(text ? reinterpret_cast<const char*>(text) : "", size_t(bytes));
        rawBytes += bytes;
      }
    }
    sqlite3_finalize(statement);
  });
  sqlite3_close(database);
  return result;
}

#else

// These stubs keep the same signatures, so callers link whether or not libpq and sqlite3 were
// found.
bool NativeFloorsBuilt() { return false; }
TLoadResult LibpqCursorLoad(const std::vector<std::string>&) { return {}; }
TLoadResult SqliteLoad(const std::vector<std::string>&) { return {}; }

#endif

}  // namespace benchconv
