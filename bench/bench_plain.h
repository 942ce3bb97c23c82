#pragma once
// The plain side of the conversion benchmark: a connection opened through the layer's
// connection object and then driven by ODBC calls alone. On PostgreSQL it asks psqlODBC for
// the client-side parameter substitution that the layer asks for, so that both sides send
// the driver the same statements and the server computes the same values.
#include <sql.h>

#include <string>
#include <vector>

#include "dac/ODBCConnection.h"

namespace benchconv {

class TPlainConnection {
 public:
  explicit TPlainConnection(const std::vector<std::string>& params);
  SQLHDBC Handle() const { return connection_.Handle(); }
  dac::TODBCConnection& Connection() { return connection_; }

 private:
  dac::TODBCConnection connection_;
};

// The statement lines as one text, each line followed by a line feed.
std::string JoinLines(const std::vector<std::string>& lines);
// Checks a statement call; SQL_NO_DATA is no error.
void CheckStatement(SQLHSTMT statement, SQLRETURN rc);

}  // namespace benchconv
