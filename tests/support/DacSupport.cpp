/*
 * Runs SQL on a connected ODBC connection outside the database component: each call allocates its
 * own statement handle on the connection, executes once and passes each return code to ODBCCheck.
 */
#include "tests/support/DacSupport.h"

#include "dac/odbc/ODBCApi.h"
#include "dac/odbc/ODBCError.h"
#include "dac/odbc/ODBCHandle.h"

namespace dactest {

void ExecDirect(dac::TODBCConnection& connection, const std::string& sql) {
  dac::TODBCHandle statement(SQL_HANDLE_STMT);
  statement.Allocate(connection.Handle());
  SQLRETURN rc = odbcapi::SQLExecDirect(
      statement.Get(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
  // SQL_NO_DATA is let through because ODBC returns it for a searched UPDATE or DELETE that
  // touches no row.
  if (rc != SQL_NO_DATA) dac::ODBCCheck(SQL_HANDLE_STMT, statement.Get(), rc);
}

std::string QueryScalar(dac::TODBCConnection& connection, const std::string& sql) {
  dac::TODBCHandle statement(SQL_HANDLE_STMT);
  statement.Allocate(connection.Handle());
  dac::ODBCCheck(
      SQL_HANDLE_STMT, statement.Get(),
      odbcapi::SQLExecDirect(statement.Get(),
                             reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS));
  SQLRETURN rc = odbcapi::SQLFetch(statement.Get());
  // A query with no row answers the marker "<no row>", kept apart from "" for a null.
  if (rc == SQL_NO_DATA) return "<no row>";
  dac::ODBCCheck(SQL_HANDLE_STMT, statement.Get(), rc);
  char buffer[1024] = {};
  SQLLEN indicator = 0;
  // Column 1 comes as character data into a 1024-byte buffer, so at most 1023 characters come
  // back.
  dac::ODBCCheck(
      SQL_HANDLE_STMT, statement.Get(),
      odbcapi::SQLGetData(statement.Get(), 1, SQL_C_CHAR, buffer, sizeof buffer, &indicator));
  return indicator == SQL_NULL_DATA ? std::string() : std::string(buffer);
}

std::string KindParamName(const testing::TestParamInfo<testdb::Kind>& info) {
  return testdb::KindName(info.param);
}

}  // namespace dactest
