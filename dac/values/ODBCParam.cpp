/*
 * Writes values into a parameter's buffer and keeps its C type, SQL type and indicator consistent.
 * Each writer first consults the SQL type already described to choose a layout, and may hand the
 * value to another writer. It then calls Clear, stores the bytes and ends with Finish, which fills
 * in the SQL type only where none is set. Retype moves a held value to a field type's layout
 * through ConvertHeldValue; where no conversion exists, it leaves the bytes for the driver to
 * convert. Assigning from a field runs a writer, Retype and SetSizesBySQLType in that order.
 */
#include "dac/values/ODBCParam.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "dac/values/Bcd.h"
#include "dac/values/ODBCDateTime.h"
#include "dac/values/ODBCTypeMaps.h"
#include "toolkit/db/DateUtils.h"
#include "toolkit/db/Field.h"
#include "toolkit/db/NumberText.h"
#include "toolkit/db/TextUtils.h"
#include "toolkit/db/VariantConvert.h"

namespace dac {

namespace {

// Keeps the low 16 bits, read as signed: 70000 becomes 4464 and 40000 becomes -25536.
int16_t Low16(int32_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

// SQL_C_BIT counts as an integer, so ConvertHeldValue converts bits numerically as well.
bool IsIntegerCType(SQLSMALLINT cType) {
  switch (cType) {
    case SQL_C_BIT:
    case SQL_C_SSHORT:
    case SQL_C_USHORT:
    case SQL_C_SLONG:
    case SQL_C_ULONG:
    case SQL_C_SBIGINT: return true;
    default: return false;
  }
}

bool IsNumericCType(SQLSMALLINT cType) {
  return IsIntegerCType(cType) || cType == SQL_C_FLOAT || cType == SQL_C_DOUBLE;
}

bool IsTextSQLType(SQLSMALLINT sqlType) {
  return sqlType == SQL_CHAR || sqlType == SQL_VARCHAR || sqlType == SQL_WCHAR ||
         sqlType == SQL_WVARCHAR;
}

// These types get a column size of 26 and 6 decimal digits in SetSizesBySQLType.
bool IsTimeSQLType(SQLSMALLINT sqlType) {
  return sqlType == SQL_TYPE_TIME || sqlType == SQL_TYPE_TIMESTAMP || sqlType == 106 ||
         sqlType == 110 || sqlType == 112 || sqlType == 113;
}

// The milliseconds are dropped, because SQL_TIME_STRUCT has no fraction field.
SQL_TIME_STRUCT TimeOfDay(db::TDateTime value) {
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  db::DecodeTime(value, hour, minute, second, millisecond);
  return SQL_TIME_STRUCT{SQLUSMALLINT(hour), SQLUSMALLINT(minute), SQLUSMALLINT(second)};
}

}  // namespace

// --- writers ---------------------------------------------------------------------------------

void TODBCParam::StoreBytes(const void* bytes, SQLLEN size) {
  SetDataSize(size);
  // A size of 0 or less copies nothing but is still recorded as the data size.
  if (size > 0) std::memcpy(Data(), bytes, size_t(size));
}

void TODBCParam::StoreText(const std::string& text) {
  // The size counts the terminating zero, so an empty text stores 1 byte, not 0.
  StoreBytes(text.c_str(), SQLLEN(text.size() + 1));
}

void TODBCParam::Finish(SQLSMALLINT cType, SQLSMALLINT sqlType, bool setsSQLType,
                        SQLLEN indicator) {
  SetCType(cType);
  // A described SQL type (nonzero) wins over the writer's own. A writer that passes false leaves
  // an unset type at 0.
  if (setsSQLType && SQLType() == 0) SetSQLType(sqlType);
  SetIndicator(indicator);
  // A value in a bound buffer must not carry a long type: the statement would send it as data
  // at execution, which it is not (drivers that describe every marker as long text do this).
  if (indicator != SQL_DATA_AT_EXEC && IsLongDataType(SQLType())) SetSQLType(sqlType);
}

void TODBCParam::Clear() {
  // The SQL type is kept, so the writer called after Clear still sees the described type.
  SetCType(SQLTypeToCType(SQLType()));
  SetIndicator(SQL_NULL_DATA);
}

void TODBCParam::SetAsInteger(int32_t value) {
  // A described decimal or double column takes the integer through SetAsFloat, which packs a BCD
  // for SQL_DECIMAL. A smallint column keeps only the low 16 bits.
  if (SQLType() == SQL_DECIMAL || SQLType() == SQL_DOUBLE) return SetAsFloat(value);
  if (SQLType() == SQL_SMALLINT) return SetAsSmallInt(Low16(value));
  Clear();
  Store(value);
  Finish(SQL_C_SLONG, SQL_INTEGER, true, 0);
}

void TODBCParam::SetAsSmallInt(int16_t value) {
  Clear();
  Store(value);
  Finish(SQL_C_SSHORT, SQL_SMALLINT, true, 0);
}

void TODBCParam::SetAsLargeInt(int64_t value) {
  Clear();
  Store(value);
  Finish(SQL_C_SBIGINT, SQL_BIGINT, true, 0);
}

void TODBCParam::SetAsFloat(double value) {
  switch (SQLType()) {
    case SQL_NUMERIC:
    case SQL_DECIMAL: {
      db::TBcdRecord bcd;
      FloatToBcd(value, bcd);
      return SetAsBCD(bcd);
    }
    // An integer column takes the whole part of the value; a smallint column takes the low 16 bits
    // of that.
    case SQL_INTEGER: return SetAsInteger(TruncToInt32(value));
    case SQL_SMALLINT: return SetAsSmallInt(Low16(TruncToInt32(value)));
    case SQL_DATETIME:
    // A date keeps only the day, so 45000.75 becomes day 45000. A timestamp keeps the fraction as
    // the time of day.
    case SQL_TYPE_DATE: return SetAsDate(std::trunc(value));
    case SQL_TYPE_TIMESTAMP: return SetAsDateTime(value);  // keeps the time of day
    default: break;
  }
  Clear();
  Store(value);
  Finish(SQL_C_DOUBLE, SQL_DOUBLE, true, 0);
}

void TODBCParam::SetAsSingle(float value) {
  Clear();
  Store(value);
  // A single never sets the SQL type: an unset type stays 0 and a described one stays as it is.
  Finish(SQL_C_FLOAT, SQL_REAL, false, 0);
}

void TODBCParam::SetAsCurrency(db::TCurrency value) {
  // Currency holds the value times 10000, so Scaled 12345 gives 1.2345, which then takes
  // SetAsFloat's choice by described type.
  SetAsFloat(static_cast<double>(value.Scaled) / 10000.0);
}

void TODBCParam::SetAsBCD(const db::TBcdRecord& value) {
  // The text is built before Clear, so a record that overflows raises before the parameter
  // changes.
  const std::string text = BcdToText(value);
  Clear();
  StoreText(text);
  // Decimals go as zero-terminated char text, which keeps every digit exact.
  Finish(SQL_C_CHAR, SQL_DECIMAL, false, SQL_NTS);
}

void TODBCParam::SetAsDateTime(db::TDateTime value) {
  const SQL_TIMESTAMP_STRUCT timestamp = DateTimeToTimestampStruct(value);
  Clear();
  Store(timestamp);
  Finish(SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, true, 0);
}

void TODBCParam::SetAsDate(db::TDateTime value) {
  // A timestamp column keeps the time of day instead of dropping it.
  if (SQLType() == SQL_TYPE_TIMESTAMP) return SetAsDateTime(value);
  const SQL_DATE_STRUCT date = DateTimeToDateStruct(std::trunc(value));
  Clear();
  Store(date);
  Finish(SQL_C_TYPE_DATE, SQL_TYPE_DATE, true, 0);
}

void TODBCParam::SetAsLongText(const std::string& value) {
  Clear();
  // An empty text keeps its buffer, the terminating zero alone: without one it would read,
  // and be sent, as null (and a piece of length 0 leaves the SQLite driver reading whatever
  // its fresh buffer held).
  StoreText(value);
  // With the indicator SQL_DATA_AT_EXEC, Finish keeps the long type instead of replacing it as it
  // does for buffered values.
  Finish(SQL_C_CHAR, SQL_LONGVARCHAR, false, SQL_DATA_AT_EXEC);
}

void TODBCParam::SetDateTimeString(const std::string& value) {
  const db::TDateTime moment = db::StrToDateTime(value);
  // Only date, time and timestamp types reach here; a time column stores just the time of day.
  if (SQLType() == SQL_TYPE_DATE) return SetAsDate(moment);
  if (SQLType() == SQL_TYPE_TIMESTAMP) return SetAsDateTime(moment);
  const SQL_TIME_STRUCT time = TimeOfDay(moment);
  Clear();
  Store(time);
  Finish(SQL_C_TYPE_TIME, SQL_TYPE_TIME, true, 0);
}

void TODBCParam::SetAsString(const std::string& value) {
  switch (SQLType()) {
    // The text is parsed as the described type wants; a smallint keeps the low 16 bits of the
    // parsed integer.
    case SQL_SMALLINT: return SetAsSmallInt(Low16(db::StrToInt(value)));
    case SQL_INTEGER: return SetAsInteger(db::StrToInt(value));
    case SQL_BIGINT: return SetAsLargeInt(db::StrToInt64(value));
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR: return SetAsLongText(value);
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TYPE_TIMESTAMP: return SetDateTimeString(value);
    default: break;
  }
  Clear();
  StoreText(value);
  // Every other type, an unset one included, takes the text as varchar.
  Finish(SQL_C_CHAR, SQL_VARCHAR, true, SQL_NTS);
}

void TODBCParam::SetValue(const db::Variant& value) {
  using db::TVarType;
  switch (value.VarType()) {
    case TVarType::Null:
    case TVarType::Empty: return Clear();
    case TVarType::SmallInt: return SetAsSmallInt(value.Get<int16_t>());
    case TVarType::Byte: return SetAsSmallInt(value.Get<uint8_t>());
    // True goes as -1, not 1.
    case TVarType::Boolean: return SetAsSmallInt(value.Get<bool>() ? -1 : 0);
    case TVarType::Integer: return SetAsInteger(value.Get<int32_t>());
    case TVarType::Single: return SetAsSingle(value.Get<float>());
    case TVarType::Double: return SetAsFloat(value.Get<double>());
    case TVarType::Currency: return SetAsCurrency(value.Get<db::TCurrency>());
    case TVarType::Date: return SetAsDateTime(value.Get<db::TVarDate>().Value);
    case TVarType::String: return SetAsString(value.Get<std::string>());
    // Wide text is converted to UTF-8 and goes as narrow char text.
    case TVarType::WideString: return SetAsString(db::Utf16ToUtf8(value.Get<std::u16string>()));
    case TVarType::Int64: return SetAsLargeInt(value.Get<int64_t>());
    case TVarType::Bcd: return SetAsBCD(value.Get<db::TBcdRecord>());
    default: RaiseConversionError();
  }
}

// --- described types -------------------------------------------------------------------------

SQLSMALLINT TODBCParam::NaturalSQLType() const {
  switch (CType()) {
    // Char text keeps its described type when IsNumericText holds; any other char text goes as
    // varchar.
    case SQL_C_CHAR: return IsNumericText() ? SQLType() : SQLSMALLINT(SQL_VARCHAR);
    case SQL_C_BIT: return SQL_BIT;
    case SQL_C_SSHORT:
    case SQL_C_USHORT: return SQL_SMALLINT;
    case SQL_C_SLONG:
    case SQL_C_ULONG: return SQL_INTEGER;
    case SQL_C_SBIGINT: return SQL_BIGINT;
    case SQL_C_FLOAT: return SQL_REAL;
    case SQL_C_DOUBLE: return SQL_DOUBLE;
    case SQL_C_TYPE_DATE: return SQL_TYPE_DATE;
    case SQL_C_TYPE_TIME: return SQL_TYPE_TIME;
    case SQL_C_TYPE_TIMESTAMP: return SQL_TYPE_TIMESTAMP;
    // Binary and wide text map to long types, which Retype then sends at execution.
    case SQL_C_BINARY: return SQL_LONGVARBINARY;
    case SQL_C_WCHAR: return SQL_WLONGVARCHAR;
    case SQL_C_GUID: return SQL_GUID;
    default: return SQLType();
  }
}

bool TODBCParam::ConvertHeldValue(SQLSMALLINT newCType, db::TFieldType fieldType) {
  const SQLSMALLINT held = CType();
  const SQLLEN indicator = Indicator();
  if (IsNumericCType(held) && IsNumericCType(newCType)) {
    const bool fromInteger = IsIntegerCType(held);
    // The value is read once as a double and, for integer sources, also kept as an exact int64.
    const double real = fromInteger ? double(HeldWhole()) : AsFloat();
    // Doubles whose whole part is 9.2e18 or more in magnitude give a whole of 0 instead of an
    // out-of-range int64: 1e19 stored as SQL_C_SLONG gives 0.
    const bool fits = std::fabs(std::trunc(real)) < 9.2e18;
    const int64_t whole = fromInteger ? HeldWhole() : fits ? int64_t(std::trunc(real)) : 0;
    switch (newCType) {
      // The bit takes the truncated value, so 0.5 from a double gives 0.
      case SQL_C_BIT: Store(uint8_t(whole != 0)); break;
      case SQL_C_SSHORT: Store(int16_t(whole)); break;
      case SQL_C_USHORT: Store(uint16_t(whole)); break;
      case SQL_C_SLONG: Store(int32_t(whole)); break;
      case SQL_C_ULONG: Store(uint32_t(whole)); break;
      case SQL_C_SBIGINT: Store(whole); break;
      case SQL_C_FLOAT: Store(float(real)); break;
      default: Store(real); break;
    }
    return true;
  }
  // A number retyped to a BCD field becomes decimal text with 14 significant digits; Retype then
  // sets the C type.
  if (IsNumericCType(held) && (fieldType == db::ftBCD || fieldType == db::ftFMTBcd)) {
    db::TBcdRecord bcd;
    FloatToBcd(IsIntegerCType(held) ? double(HeldWhole()) : AsFloat(), bcd);
    StoreText(BcdToText(bcd));
    SetIndicator(SQL_NTS);
    return true;
  }
  // A floating value is read as a day count, and only its whole part becomes the date.
  if ((held == SQL_C_DOUBLE || held == SQL_C_FLOAT) && newCType == SQL_C_TYPE_DATE) {
    Store(DateTimeToDateStruct(std::trunc(AsFloat())));
    return true;
  }
  if ((held == SQL_C_DOUBLE || held == SQL_C_FLOAT) && newCType == SQL_C_TYPE_TIMESTAMP) {
    Store(DateTimeToTimestampStruct(AsFloat()));
    return true;
  }
  // The date structure is the head of the timestamp structure: the bytes stay.
  if (held == SQL_C_TYPE_TIMESTAMP && newCType == SQL_C_TYPE_DATE) return true;
  if (held == SQL_C_TYPE_TIMESTAMP && newCType == SQL_C_TYPE_TIME) {
    Store(TimeOfDay(AsDateTime()));
    return true;
  }
  if (held == SQL_C_TYPE_DATE && newCType == SQL_C_TYPE_TIMESTAMP) {
    Store(DateTimeToTimestampStruct(AsDateTime()));
    return true;
  }
  // Text to binary drops the terminating zero, and an SQL_NTS length becomes the byte count: "ab"
  // gives 2 bytes and an indicator of 2.
  if (held == SQL_C_CHAR && newCType == SQL_C_BINARY) {
    const std::string text = CharText();
    StoreBytes(text.data(), SQLLEN(text.size()));
    SetIndicator(indicator == SQL_NTS ? SQLLEN(text.size()) : indicator);
    return true;
  }
  // Every other pair leaves the buffer untouched, for Retype's fallback.
  return false;
}

int64_t TODBCParam::HeldWhole() const {
  switch (CType()) {
    case SQL_C_SBIGINT: return Load<int64_t>();
    // SQL_C_ULONG is read unsigned, so 4294967295 stays positive; every other type goes through
    // AsInteger.
    case SQL_C_ULONG: return Load<uint32_t>();
    default: return AsInteger();
  }
}

void TODBCParam::Retype(db::TFieldType fieldType, bool keepBoundValuesOutOfLongTypes) {
  const SQLSMALLINT newSQLType = FieldTypeToSQLType(fieldType);
  const SQLSMALLINT newCType = FieldTypeToCType(fieldType);
  // Null, the same layout, or a successful conversion: only the types change from here on.
  if (IsNull() || CType() == newCType || ConvertHeldValue(newCType, fieldType)) {
    const bool boundValue = !IsNull() && Indicator() != SQL_DATA_AT_EXEC;
    SetCType(newCType);
    // A buffered value retyped to a long type goes as its natural type instead. If that type is
    // itself long (binary, wide text), the value is switched to data at execution.
    if (keepBoundValuesOutOfLongTypes && boundValue && IsLongDataType(newSQLType)) {
      // A value held in the buffer goes as the type it is; it is not data at execution.
      SetSQLType(NaturalSQLType());
      if (IsLongDataType(SQLType())) SetIndicator(SQL_DATA_AT_EXEC);
      return;
    }
    SetSQLType(newSQLType);
    return;
  }
  // The held layout cannot be turned into the new one by value: it stays, and the driver
  // converts it to the described SQL type, as ODBC defines for every pair it supports. Its bytes
  // are never relabelled as another C type.
  const bool boundValue = Indicator() != SQL_DATA_AT_EXEC;
  SetSQLType(keepBoundValuesOutOfLongTypes && boundValue && IsLongDataType(newSQLType)
                 ? NaturalSQLType()
                 : newSQLType);
  // Here a long SQL type with a buffered value is always sent at execution; a null never reaches
  // this point, so its indicator stays as it is.
  if (IsLongDataType(SQLType()) && boundValue) SetIndicator(SQL_DATA_AT_EXEC);
}

// A retyping program keeps buffered values out of long types; Assign from a field passes false
// instead.
void TODBCParam::SetDataType(db::TFieldType fieldType) { Retype(fieldType, true); }

// --- copying ---------------------------------------------------------------------------------

void TODBCParam::Assign(const TODBCParam& source) {
  if (&source == this) return;
  // The bytes are copied as they are: passing them through Value would lose numeric text and
  // write them in this parameter's layout before the source's C type is copied over them.
  SetName(source.Name());
  SetParamType(source.ParamType());
  // The size is set before the copy, then the source's bytes are copied as they are.
  SetDataSize(source.DataSize());
  if (source.DataSize() > 0) std::memcpy(Data(), source.Data(), size_t(source.DataSize()));
  SetCType(source.CType());
  SetSQLType(source.SQLType());
  SetColumnSize(source.ColumnSize());
  SetDecimalDigits(source.DecimalDigits());
  SetIndicator(source.Indicator());
  SetAutoIncrement(source.AutoIncrement());
  SetBound(source.Bound());
}

void TODBCParam::SetSizesBySQLType(int size, int precision) {
  const SQLSMALLINT sqlType = SQLType();
  // Both sizes are reset first, so any type outside these cases is described with 0 and 0.
  SetColumnSize(0);
  SetDecimalDigits(0);
  if (IsTextSQLType(sqlType)) {
    SetColumnSize(SQLULEN(std::max(size, 0)));
  } else if (sqlType == SQL_NUMERIC || sqlType == SQL_DECIMAL) {
    SetColumnSize(SQLULEN(std::max(precision, 0)));
    // For decimals the field's Size is the scale and its Precision the column size: size 2 with
    // precision 10 gives 10 and 2.
    SetDecimalDigits(SQLSMALLINT(size));
  } else if (IsTimeSQLType(sqlType)) {
    SetColumnSize(26);
    SetDecimalDigits(6);
  } else if (IsLongDataType(sqlType) && !IsNull()) {
    // A non-null long value is switched to data at execution.
    SetIndicator(SQL_DATA_AT_EXEC);
  }
}

void TODBCParam::Assign(const db::TField& source) {
  std::string prefix = Name().substr(0, 4);
  // Only the first 4 characters are compared, uppercased, so "old_price" also reads the old value.
  for (char& c : prefix) c = char(std::toupper(static_cast<unsigned char>(c)));
  const db::Variant value = prefix == "OLD_" ? source.OldValue() : source.Value();
  const db::TFieldType fieldType = source.DataType();
  if (value.IsNullOrEmpty())
    Clear();
  else if (fieldType == db::ftBCD || fieldType == db::ftFMTBcd)
    SetAsBCD(db::VarToBcd(db::Variant(db::VarToCurrency(value))));
  else if (value.VarType() == db::TVarType::Word)
    SetAsInteger(value.Get<uint16_t>());
  else
    SetValue(value);
  // Retype then moves the written value into the field's layout; long types here may take the
  // value at execution.
  Retype(fieldType, false);
  SetSizesBySQLType(source.Size(), source.Precision());
}

void TODBCParam::AssignTo(db::TField& destination) const { destination.SetValue(Value()); }

bool TODBCParam::IsSameAs(const TODBCParam& other) const {
  if (CType() != other.CType() || Name() != other.Name() || SQLType() != other.SQLType() ||
      ParamType() != other.ParamType() || IsNull() != other.IsNull() || Bound() != other.Bound())
    return false;
  // Two nulls with the same types are equal, whatever their buffers hold.
  if (IsNull()) return true;
  try {
    return Value() == other.Value();
  } catch (const db::EDatabaseError&) {
    // Wide text and GUIDs have no Value: their bytes decide.
    return DataSize() == other.DataSize() &&
           std::memcmp(Data(), other.Data(), size_t(DataSize())) == 0;
  }
}

std::string TODBCParam::DisplayName() const { return Name().empty() ? "TODBCParam" : Name(); }

}  // namespace dac
