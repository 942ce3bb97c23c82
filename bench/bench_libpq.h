#pragma once
// The engine's connection lines read by the floors below ODBC, and a libpq connection made
// from them.
#include <string>
#include <vector>

#ifdef MORVEL_NATIVE_FLOORS
#include <libpq-fe.h>
#endif

namespace benchconv {

// The value after "KEY=" in the lines, case aside; empty when none.
std::string ParamValue(const std::vector<std::string>& params, const std::string& key);

#ifdef MORVEL_NATIVE_FLOORS
class TLibpqConnection {
 public:
  // Connects to the lines' server and database and runs their ConnSettings.
  explicit TLibpqConnection(const std::vector<std::string>& params);
  ~TLibpqConnection();
  TLibpqConnection(const TLibpqConnection&) = delete;
  TLibpqConnection& operator=(const TLibpqConnection&) = delete;

  PGconn* Get() const { return connection_; }
  // The result when its status is the one wanted; otherwise frees it and raises libpq's text.
  PGresult* Checked(PGresult* result, ExecStatusType wanted) const;
  void Run(const std::string& sql) const;

 private:
  PGconn* connection_;
};
#endif

}  // namespace benchconv
