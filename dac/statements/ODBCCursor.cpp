/*
 * Reads the result of an executed statement into per-column buffers. Initialize counts the result
 * columns and describes each into a TODBCColumn whose index equals its ODBC column number, with
 * item 0 an unbound bookmark placeholder. It binds the fixed-size columns and lists the long and
 * text ones. Open resets the row state and may fetch. Each Fetch fills the bound buffers through
 * SQLFetch, rereads texts the driver cut, reads long columns in chunks with SQLGetData, and
 * rewrites the decimal point of numeric texts to the local separator.
 */
#include "dac/statements/ODBCCursor.h"

#include <cstring>

#include "dac/odbc/ODBCApi.h"
#include "dac/odbc/ODBCError.h"
#include "dac/statements/SQLMonitor.h"
#include "dac/values/ODBCTypeMaps.h"
#include "dac/values/ODBCValueConsts.h"
#include "toolkit/db/FormatSettings.h"
#include "toolkit/db/TextUtils.h"

namespace dac {

namespace {

// Bytes asked of SQLGetData per call when reading a long or cut value.
constexpr SQLLEN kLongChunk = 1024;
// Column names of up to 128 bytes plus the terminating zero.
constexpr SQLSMALLINT kNameBufferSize = 129;

// The zero a driver puts after each chunk of character data.
SQLLEN TerminatorSize(SQLSMALLINT cType) {
  if (cType == SQL_C_CHAR) return 1;
  if (cType == SQL_C_WCHAR) return 2;
  return 0;
}

}  // namespace

TODBCColumn& TODBCColumns::Add() {
  items_.push_back(std::make_unique<TODBCColumn>());
  return *items_.back();
}

void TODBCCursor::Check(SQLRETURN rc) const { ODBCCheck(SQL_HANDLE_STMT, statement_, rc); }

void TODBCCursor::Initialize(SQLHSTMT statement, TODBCDriverKind driverKind) {
  statement_ = statement;
  SQLSMALLINT count = 0;
  Check(odbcapi::SQLNumResultCols(statement_, &count));
  columnCount_ = count;
  // A result without columns returns before ClearColumns, so the previous columns stay.
  if (count <= 0) return;
  InitializeColumns(driverKind);
}

void TODBCCursor::InitializeColumns(TODBCDriverKind driverKind) {
  // Item n must be result column n, so the columns of an earlier result go first.
  ClearColumns();
  TODBCColumn& bookmark = columns_.Add();
  bookmark.SetName("ODBC_BOOKMARK");
  bookmark.SetCType(SQL_C_BINARY);
  for (SQLSMALLINT n = 1; n <= columnCount_; ++n) {
    TODBCColumn& column = columns_.Add();
    DescribeColumn(SQLUSMALLINT(n), column, driverKind);
    // Long columns are left unbound and are read with SQLGetData after each fetch.
    if (IsLongDataType(column.SQLType())) longColumns_.push_back(SQLUSMALLINT(n));
  }
  BindColumns();
}

void TODBCCursor::DescribeColumn(SQLUSMALLINT number, TODBCColumn& column,
                                 TODBCDriverKind driverKind) {
  SQLCHAR name[kNameBufferSize] = {};
  SQLSMALLINT nameLength = 0, dataType = 0, decimalDigits = 0, nullable = 0;
  SQLULEN columnSize = 0;
  Check(odbcapi::SQLDescribeCol(statement_, number, name, kNameBufferSize, &nameLength, &dataType,
                                &columnSize, &decimalDigits, &nullable));
  SQLLEN autoUnique = 0;
  Check(odbcapi::SQLColAttribute(statement_, number, SQL_DESC_AUTO_UNIQUE_VALUE, nullptr, 0,
                                 nullptr, &autoUnique));
  std::string columnName(reinterpret_cast<const char*>(name));
  // A name cut by the buffer loses its incomplete last character, not half of it.
  if (nameLength >= kNameBufferSize) columnName = db::DropPartialCharacter(columnName);
  column.SetName(columnName);
  // Driver-specific remaps run before the C type and buffer size are derived from the SQL type.
  RemapDriverSQLType(driverKind, dataType);
  RemapHugeSQLType(dataType, columnSize);
  column.SetSQLType(dataType);
  column.SetCType(SQLTypeToCType(dataType));
  // Decimal digits are capped at the column size, so size 5 with 8 digits keeps 5; a negative
  // value is left as it is.
  if (decimalDigits >= 0 && SQLULEN(decimalDigits) > columnSize)
    decimalDigits = SQLSMALLINT(columnSize);
  column.SetColumnSize(columnSize);
  column.SetDecimalDigits(decimalDigits);
  if (driverKind == dkMyODBC && dataType == SQL_VARCHAR)
    column.SetDataSize(256);
  else
    column.SetDataSize(SQLLEN(SQLTypeBufferSize(dataType, columnSize)));
  column.SetNullable(nullable == SQL_NULLABLE);
  column.SetAutoIncrement(autoUnique == 1);
}

void TODBCCursor::BindColumns() {
  // Starts at 1 so the bookmark placeholder is never bound.
  for (int n = 1; n < columns_.Count(); ++n) {
    TODBCColumn& column = columns_[n];
    if (column.IsLong()) continue;
    BindColumn(SQLUSMALLINT(n), column);
    if (TerminatorSize(column.CType()) > 0) textColumns_.push_back(SQLUSMALLINT(n));
  }
}

void TODBCCursor::BindColumn(SQLUSMALLINT number, TODBCColumn& column) {
  // The driver writes each fetched row to the address and size given here; ReadCutTexts binds
  // again after it resizes a column's buffer.
  Check(odbcapi::SQLBindCol(statement_, number, column.CType(), column.Data(), column.DataSize(),
                            column.IndicatorPtr()));
}

void TODBCCursor::Open() {
  open_ = true;
  bof_ = true;
  eof_ = false;
  recordCount_ = 0;
  if (fetchOnOpen_) Fetch();
}

void TODBCCursor::Fetch() {
  CheckOpen();
  // The end, once reported, is kept: walking past it asks the driver nothing more.
  if (eof_) return;
  const SQLRETURN rc = odbcapi::SQLFetch(statement_);
  if (rc == SQL_NO_DATA) {
    eof_ = true;
    return;
  }
  Check(rc);
  // Cut texts are reread before localizing, so the separator rewrite sees whole values.
  ReadCutTexts();
  ReadLongColumns();
  LocalizeDecimalSeparators();
  ++recordCount_;
  bof_ = false;
  if (SQLMonitor().Count() > 0) SQLMonitor().Notify(this, 3, std::string(), std::string());
}

void TODBCCursor::ReadCutTexts() {
  for (SQLUSMALLINT number : textColumns_) {
    TODBCColumn& column = columns_[number];
    const SQLLEN indicator = column.Indicator();
    if (indicator == SQL_NULL_DATA) continue;
    // A SQL_C_CHAR buffer of 21 bytes has room for 20; an indicator of 25, or SQL_NO_TOTAL, means
    // the value was cut.
    const SQLLEN room = column.DataSize() - TerminatorSize(column.CType());
    if (indicator != SQL_NO_TOTAL && indicator <= room) continue;
    // The driver cut the value to the bound buffer (a value longer than its column's declared
    // size, a decimal wider than described): read it whole, and bind a buffer that holds it
    // for the rows to come.
    const SQLLEN boundSize = column.DataSize();
    try {
      ReadLongColumn(number, column);
    } catch (...) {
      // The bound buffer is gone: the next fetch must find one in its place.
      RebindAfterRead(number, column, boundSize);
      throw;
    }
    RebindAfterRead(number, column, boundSize);
  }
}

void TODBCCursor::RebindAfterRead(SQLUSMALLINT number, TODBCColumn& column, SQLLEN boundSize) {
  // ReadLongColumn leaves DataSize at the value's length: a 21-byte buffer that reread a 6-byte
  // value is set back to 21, while one grown to 100 keeps 100.
  if (column.DataSize() < boundSize) column.SetDataSize(boundSize);
  BindColumn(number, column);
}

void TODBCCursor::ReadLongColumns() {
  for (SQLUSMALLINT number : longColumns_) ReadLongColumn(number, columns_[number]);
}

void TODBCCursor::ReadLongColumn(SQLUSMALLINT number, TODBCColumn& column) {
  const SQLLEN terminator = TerminatorSize(column.CType());
  column.SetDataSize(0);
  SQLLEN offset = 0;
  for (;;) {
    // The buffer grows one chunk at a time, holding what has been read plus room for the next
    // chunk.
    column.SetDataSize(offset + kLongChunk);
    const SQLRETURN rc =
        odbcapi::SQLGetData(statement_, number, column.CType(), column.Data() + offset, kLongChunk,
                            column.IndicatorPtr());
    Check(rc);
    const SQLLEN indicator = column.Indicator();
    // Another chunk follows only when this one was cut; some drivers warn without cutting.
    const bool cut = indicator == SQL_NO_TOTAL || indicator > kLongChunk - terminator;
    if (rc != SQL_SUCCESS_WITH_INFO || !cut) break;
    // Each chunk ends in the driver's terminator, which the next chunk overwrites. A 1500-byte
    // text first reads 1023 bytes, and the next call reports an indicator of 477 remaining.
    offset += kLongChunk - terminator;
  }
  const SQLLEN indicator = column.Indicator();
  if (indicator == SQL_NULL_DATA) {
    column.SetDataSize(0);
    return;
  }
  // On the last call the indicator holds the bytes still left, so the total is the offset plus it:
  // 1023 + 477 = 1500.
  const SQLLEN length = offset + indicator;
  column.SetDataSize(length + terminator);
  column.SetIndicator(length);
  if (terminator > 0) std::memset(column.Data() + length, 0, size_t(terminator));
}

void TODBCCursor::LocalizeDecimalSeparators() {
  const char separator = db::FormatSettings().DecimalSeparator;
  if (separator == '.') return;
  for (int n = 1; n < columns_.Count(); ++n) {
    TODBCColumn& column = columns_[n];
    if (!column.IsNumericText() || column.IsNull()) continue;
    char* text = column.Data();
    // strnlen is bounded by the buffer size, so a value without a zero is not read past its
    // buffer.
    const size_t length = strnlen(text, size_t(column.DataSize()));
    for (size_t i = 0; i < length; ++i)
      if (text[i] == '.') text[i] = separator;
  }
}

void TODBCCursor::Reset() {
  open_ = false;
  bof_ = false;
  eof_ = false;
  recordCount_ = 0;
}

void TODBCCursor::ClearColumns() {
  longColumns_.clear();
  textColumns_.clear();
  // The index lists are cleared with the columns, so neither names a column number that no longer
  // exists.
  columns_.Clear();
}

void TODBCCursor::CheckOpen() const {
  if (!open_) throw db::EDatabaseError(LoadResString(&SCursorClosed));
}

}  // namespace dac
