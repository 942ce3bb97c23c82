#pragma once
// The one exception of failed ODBC calls, and the one check every return code goes through.
#include <sql.h>

#include <string>
#include <vector>

#include "toolkit/db/DBTypes.h"

namespace dac {

struct TDiagRec {
  std::string SqlState;
  SQLINTEGER NativeError = 0;
  std::string Message;
};

class EODBCError : public db::EDatabaseError {
 public:
  // Reads every diagnostic record of the handle and builds the message from them.
  EODBCError(SQLSMALLINT handleType, SQLHANDLE handle, SQLRETURN retCode);

  // From records already read (the message is built the same way).
  EODBCError(std::vector<TDiagRec> diagRecs, SQLRETURN retCode);

  const std::vector<TDiagRec>& DiagRecs() const { return diagRecs_; }
  // A record of class 08: the connection to the server is gone.
  bool ConnectionLost() const;
  // Another program holds the database file (SQLite's busy error, once the driver's busy
  // timeout has passed); the message then says so before the driver's text.
  bool DatabaseInUse() const { return DatabaseInUse(diagRecs_); }
  static bool DatabaseInUse(const std::vector<TDiagRec>& diagRecs);
  // The driver's part of the message: each record's text, SQLSTATE and native code.
  std::string DriverText() const { return BuildMessage(diagRecs_, retCode_, false); }
  SQLRETURN RetCode() const { return retCode_; }

  static std::string BuildMessage(const std::vector<TDiagRec>& diagRecs, SQLRETURN retCode,
                                  bool explained = true);

 private:
  std::vector<TDiagRec> diagRecs_;
  SQLRETURN retCode_;
};

[[noreturn]] void RaiseODBCError(SQLSMALLINT handleType, SQLHANDLE handle, SQLRETURN retCode);

inline void ODBCCheck(SQLSMALLINT handleType, SQLHANDLE handle, SQLRETURN retCode) {
  if (!SQL_SUCCEEDED(retCode)) RaiseODBCError(handleType, handle, retCode);
}

// Whether the driver finds the connection dead (the server ended the session); false when it
// cannot tell.
bool IsConnectionDead(SQLHDBC connection);

// The diagnostic records of a handle, in the driver's order.
std::vector<TDiagRec> ReadDiagRecs(SQLSMALLINT handleType, SQLHANDLE handle);

}  // namespace dac
