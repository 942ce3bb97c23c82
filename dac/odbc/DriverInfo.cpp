/*
 * Asks the driver of a connection for its file and product names and hands them to the name
 * matchers in DriverKind.cpp; the product name is fetched only when the driver name needs it.
 */
#include "dac/odbc/DriverInfo.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "dac/odbc/ODBCApi.h"
#include "dac/odbc/ODBCError.h"

namespace dac {
namespace {
std::string infoText(SQLHDBC connectionHandle, SQLUSMALLINT infoType) {
  char buffer[129] = {};
  SQLSMALLINT length = 0;
  ODBCCheck(SQL_HANDLE_DBC, connectionHandle,
            odbcapi::SQLGetInfo(connectionHandle, infoType, buffer, sizeof buffer, &length));
  // Forces termination even when a driver fills all 129 bytes, so a name longer than 128 bytes is
  // cut.
  buffer[sizeof buffer - 1] = 0;
  return buffer;
}
}  // namespace

TODBCDriverKind GetDriverKind(SQLHDBC connectionHandle) {
  std::string name = infoText(connectionHandle, SQL_DRIVER_NAME);
  std::string upper = name;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return std::toupper(c); });
  // Only the SAP DB rule needs the product name; ask for it only then.
  TDBMSKind dbmsKind = upper.rfind("SQLOD", 0) == 0 ? GetDBMSKind(connectionHandle) : dbmsUnknown;
  return DriverKindFromName(name, dbmsKind);
}

TDBMSKind GetDBMSKind(SQLHDBC connectionHandle) {
  return DBMSKindFromName(infoText(connectionHandle, SQL_DBMS_NAME));
}

}  // namespace dac
