/*
 * Retypes parameters from the driver's SQLDescribeParam answers for a prepared statement. The
 * counted overload does the work, and the span overload only adapts a list of pointers to it.
 */
#include "dac/statements/DescribeParams.h"

#include <stdexcept>

#include "dac/connection/ODBCConnection.h"
#include "dac/odbc/ODBCApi.h"
#include "dac/odbc/ODBCError.h"
#include "dac/values/ODBCParam.h"
#include "dac/values/ODBCTypeMaps.h"
#include "dac/values/ODBCValueConsts.h"

namespace dac {

void DescribeParams(TODBCConnection* connection, SQLHSTMT statement, size_t count,
                    const std::function<TODBCParam&(size_t)>& item) {
  if (statement == SQL_NULL_HSTMT || connection == nullptr || !connection->SupportsDescribeParam())
    return;
  SQLSMALLINT markers = 0;
  ODBCCheck(SQL_HANDLE_STMT, statement, odbcapi::SQLNumParams(statement, &markers));
  // A negative marker count counts as 0. Fewer items than markers is allowed and describes only
  // the first count items, so 2 items over 3 markers pass, but 3 items over 2 markers throw.
  if (count > size_t(std::max<SQLSMALLINT>(markers, 0)))
    throw std::runtime_error(LoadResString(&SParamCountError));
  for (size_t i = 0; i < count; ++i) {
    TODBCParam& param = item(i);
    if (param.IsNull()) param.SetValue(db::Variant::Null());
    SQLSMALLINT dataType = 0, decimalDigits = 0, nullable = 0;
    SQLULEN parameterSize = 0;
    // Only a plain success counts; a warning leaves the parameter as it is.
    if (odbcapi::SQLDescribeParam(statement, SQLUSMALLINT(i + 1), &dataType, &parameterSize,
                                  &decimalDigits, &nullable) != SQL_SUCCESS)
      continue;
    param.SetDataType(SQLTypeToFieldType(dataType));
    param.SetColumnSize(parameterSize);
    param.SetDecimalDigits(decimalDigits);
    // Every described parameter becomes an input, whatever direction it had.
    param.SetParamType(db::ptInput);
  }
}

void DescribeParams(TODBCConnection* connection, SQLHSTMT statement,
                    std::span<TODBCParam* const> params) {
  // Each pointer in params must be non-null, since it is dereferenced.
  DescribeParams(connection, statement, params.size(),
                 [&params](size_t i) -> TODBCParam& { return *params[i]; });
}

}  // namespace dac
