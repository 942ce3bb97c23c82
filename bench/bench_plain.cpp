/*
 * Opens the plain side's ODBC connection through the layer's connection object, with no login
 * prompt, and provides two small helpers for its statements.
 */
#include "bench_plain.h"

#include "dac/odbc/ODBCApi.h"
#include "dac/odbc/ODBCError.h"

namespace benchconv {

TPlainConnection::TPlainConnection(const std::vector<std::string>& params) {
  connection_.SetLoginPrompt(false);
  connection_.SetParams(params);
  connection_.Open();
  // Any parameter line containing "PostgreSQL", such as the driver line, marks the connection as
  // PostgreSQL.
  for (const std::string& line : params)
    if (line.find("PostgreSQL") != std::string::npos) postgres_ = true;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

void CheckStatement(SQLHSTMT statement, SQLRETURN rc) {
  if (rc != SQL_NO_DATA) dac::ODBCCheck(SQL_HANDLE_STMT, statement, rc);
}

}  // namespace benchconv
