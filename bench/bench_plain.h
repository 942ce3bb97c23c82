#pragma once
// The plain side of the conversion benchmark: a connection opened through the layer's
// connection object and then driven by ODBC calls alone, with the driver's own settings (on
// PostgreSQL psqlODBC prepares on the server, as it does for the layer).
#include <sql.h>

#include <string>
#include <vector>

#include "dac/connection/ODBCConnection.h"

namespace benchconv {

class TPlainConnection {
 public:
  explicit TPlainConnection(const std::vector<std::string>& params);
  SQLHDBC Handle() const { return connection_.Handle(); }
  bool IsPostgreSQL() const { return postgres_; }
  dac::TODBCConnection& Connection() { return connection_; }

 private:
  dac::TODBCConnection connection_;
  bool postgres_ = false;
};

// The statement lines as one text, each line followed by a line feed.
std::string JoinLines(const std::vector<std::string>& lines);
// Checks a statement call; SQL_NO_DATA is no error.
void CheckStatement(SQLHSTMT statement, SQLRETURN rc);

}  // namespace benchconv
