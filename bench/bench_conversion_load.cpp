/*
 * Measures one load run in the calling process, two ways. One is a plain ODBC loop that prepares
 * the product query, binds every column and fetches to the end. The other is the engine's
 * LoadProducts into MDProducts. Each side takes a memory mark after connecting and outside the
 * timed part. It then records wall and processor time, peak resident memory and heap growth from
 * that mark. The plain side also sums the values' raw bytes.
 */
#include "bench_conversion_load.h"

#include <algorithm>

#include "bench_measure.h"
#include "bench_plain.h"
#include "conversion/Conversion.h"
#include "conversion/ProductQuery.h"
#include "dac/odbc/ODBCApi.h"
#include "dac/odbc/ODBCHandle.h"

namespace benchconv {

namespace {

struct TBoundColumn {
  SQLSMALLINT CType;
  std::vector<char> Buffer;
  SQLLEN Indicator = 0;
};

bool IsIntegerType(SQLSMALLINT type) {
  return type == SQL_INTEGER || type == SQL_SMALLINT || type == SQL_TINYINT;
}

// Integers into 4 bytes, everything else as text of up to 4 bytes a character.
std::vector<TBoundColumn> BindColumns(SQLHSTMT statement) {
  SQLSMALLINT count = 0;
  CheckStatement(statement, odbcapi::SQLNumResultCols(statement, &count));
  // A negative column count becomes zero columns, so nothing is bound.
  std::vector<TBoundColumn> columns(size_t(std::max<SQLSMALLINT>(count, 0)));
  for (SQLUSMALLINT n = 1; n <= columns.size(); ++n) {
    SQLCHAR name[129];
    SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    CheckStatement(statement, odbcapi::SQLDescribeCol(statement, n, name, sizeof name, &nameLength,
                                                      &type, &size, &digits, &nullable));
    TBoundColumn& column = columns[n - 1];
    column.CType = IsIntegerType(type) ? SQL_C_SLONG : SQL_C_CHAR;
    // Text gets four bytes per character plus a terminator: a column of size 40 gets 161 bytes,
    // and sizes above 8190 are capped at 32761.
    column.Buffer.resize(column.CType == SQL_C_SLONG ? 4 : std::min<SQLULEN>(size, 8190) * 4 + 1);
    CheckStatement(statement, odbcapi::SQLBindCol(statement, n, column.CType, column.Buffer.data(),
                                                  SQLLEN(column.Buffer.size()), &column.Indicator));
  }
  return columns;
}

void FetchAll(const std::vector<std::string>& params, TLoadResult& result) {
  TPlainConnection connection(params);
  const std::string sql = JoinLines(conversion::ProductQueryLines());
  const TMemoryMark mark = MarkMemory();
  const TTimes times = TimesOf([&] {
    dac::TODBCHandle statement(SQL_HANDLE_STMT);
    statement.Allocate(connection.Handle());
    SQLHSTMT handle = statement.Get();
    // Prepared and executed, as the layer runs a query: psqlODBC takes another road for a
    // direct execution.
    CheckStatement(
        handle, odbcapi::SQLPrepare(
                    handle, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS));
    CheckStatement(handle, odbcapi::SQLExecute(handle));
    // Columns are described and bound only after execution, from the result set the statement
    // produced.
    std::vector<TBoundColumn> columns = BindColumns(handle);
    // SQL_NO_DATA ends the walk. Every other return code goes through CheckStatement before the
    // row is counted.
    for (SQLRETURN rc; (rc = odbcapi::SQLFetch(handle)) != SQL_NO_DATA;) {
      CheckStatement(handle, rc);
      ++result.Rows;
      for (const TBoundColumn& column : columns)
        if (column.Indicator != SQL_NULL_DATA)
          result.RawBytes += column.CType == SQL_C_SLONG ? 4 : long(column.Indicator);
    }
  });
  result.Seconds = times.Wall;
  result.CpuSeconds = times.Cpu;
  result.PeakKb = PeakKbSince(mark);
  result.HeapBytes = HeapBytesSince(mark);
}

}  // namespace

TLoadResult PlainLoad(const std::vector<std::string>& params) {
  TLoadResult result;
  FetchAll(params, result);
  return result;
}

TLoadResult EngineLoad(const std::vector<std::string>& params) {
  conversion::TConversion engine;
  engine.Database.SetParams(params);
  // Connecting before the mark keeps connection time and memory out of the figures, as on the
  // plain side.
  engine.Database.SetConnected(true);
  TLoadResult result;
  const TMemoryMark mark = MarkMemory();
  const TTimes times = TimesOf([&] { engine.LoadProducts(); });
  result.Seconds = times.Wall;
  result.CpuSeconds = times.Cpu;
  result.PeakKb = PeakKbSince(mark);
  result.HeapBytes = HeapBytesSince(mark);
  // Rows come from MDProducts after the load. MeasureLoad compares them with the plain loop's
  // count and throws when they differ.
  result.Rows = engine.MDProducts.RowCount();
  return result;
}

}  // namespace benchconv
