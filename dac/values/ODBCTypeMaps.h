#pragma once
// Maps between SQL data types, C data types and the dataset layer's field and parameter types.
#include <sql.h>
#include <sqlext.h>

#include <cstdint>

#include "toolkit/db/DBTypes.h"

namespace dac {

// Bytes of the bound buffer for a column of the given SQL type; 0 for long and unknown types,
// which are not bound. Character columns hold up to 4 bytes per character (UTF-8); decimal
// columns hold their digits as text, at least 34 bytes.
int64_t SQLTypeBufferSize(SQLSMALLINT sqlType, SQLULEN columnSize);
// The C type a column of this SQL type is fetched as; 0 for unknown types.
SQLSMALLINT SQLTypeToCType(SQLSMALLINT sqlType);
db::TFieldType SQLTypeToFieldType(SQLSMALLINT sqlType);
// Long columns are not bound but read in chunks after each fetch.
bool IsLongDataType(SQLSMALLINT sqlType);
// An indicator that asks for the value to be sent at execution.
bool IsDataAtExecution(SQLLEN indicator);
// Character columns (SQL_CHAR, SQL_VARCHAR, SQL_WCHAR, SQL_WVARCHAR) whose declared size gives
// no buffer worth binding, because it is unknown (0) or larger than kMaxBoundCharacters
// (unconstrained texts are reported as 2^31 - 1, 2^32 - 1 and the like), become the long type
// of their kind and are read in chunks. Every other type is left as it is.
constexpr SQLULEN kMaxBoundCharacters = 8000;
void RemapHugeSQLType(SQLSMALLINT& sqlType, SQLULEN columnSize);

SQLSMALLINT FieldTypeToSQLType(db::TFieldType fieldType);
SQLSMALLINT FieldTypeToCType(db::TFieldType fieldType);
SQLSMALLINT ParamTypeToODBCDirection(db::TParamType paramType);

}  // namespace dac
