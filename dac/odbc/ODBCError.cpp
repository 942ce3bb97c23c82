#include "dac/odbc/ODBCError.h"

#include <sqlext.h>

#include <algorithm>
#include <cstring>

#include "dac/odbc/DACConsts.h"
#include "dac/odbc/ODBCApi.h"
#include "toolkit/db/TextUtils.h"

namespace dac {

namespace {

constexpr size_t kFirstMessageBuffer = 1024;
constexpr size_t kMaxMessageBuffer = 32767;  // the largest buffer length SQLSMALLINT gives
constexpr SQLINTEGER kSQLiteBusy = 5;        // SQLITE_BUSY, the SQLite driver's native code

// Record number of the handle, its message read whole; false when there is no such record
// (or the driver answers with an error or an invalid handle).
bool ReadDiagRec(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT number, TDiagRec& record) {
  std::string message(kFirstMessageBuffer, '\0');
  for (;;) {
    SQLCHAR state[6] = {};
    SQLINTEGER nativeError = 0;
    SQLSMALLINT length = 0;
    const SQLRETURN rc = odbcapi::SQLGetDiagRec(handleType, handle, number, state, &nativeError,
                                                reinterpret_cast<SQLCHAR*>(message.data()),
                                                SQLSMALLINT(message.size()), &length);
    if (!SQL_SUCCEEDED(rc)) return false;
    // A text that fills the buffer is read again in a larger one: drivers report its whole
    // length, except psqlODBC, which reports at most the buffer's and hands out the rest as
    // further records of the same diagnostic.
    if (length >= SQLSMALLINT(message.size() - 1) && message.size() < kMaxMessageBuffer) {
      message.assign(std::min(kMaxMessageBuffer, std::max(message.size() * 2, size_t(length) + 1)),
                     '\0');
      continue;
    }
    message.resize(strnlen(message.data(), message.size()));
    record = {reinterpret_cast<char*>(state), nativeError, db::ValidUtf8(message)};
    return true;
  }
}

}  // namespace

std::vector<TDiagRec> ReadDiagRecs(SQLSMALLINT handleType, SQLHANDLE handle) {
  std::vector<TDiagRec> records;
  if (!odbcapi::SQLGetDiagRec) return records;
  TDiagRec record;
  // Anything but a record (no more data, an error, an invalid handle) ends the collection.
  for (SQLSMALLINT number = 1; ReadDiagRec(handleType, handle, number, record); ++number)
    records.push_back(std::move(record));
  return records;
}

EODBCError::EODBCError(SQLSMALLINT handleType, SQLHANDLE handle, SQLRETURN retCode)
    : EODBCError(retCode == SQL_ERROR || retCode == SQL_SUCCESS_WITH_INFO
                     ? ReadDiagRecs(handleType, handle)
                     : std::vector<TDiagRec>{},
                 retCode) {}

EODBCError::EODBCError(std::vector<TDiagRec> diagRecs, SQLRETURN retCode)
    : db::EDatabaseError(BuildMessage(diagRecs, retCode)),
      diagRecs_(std::move(diagRecs)),
      retCode_(retCode) {}

bool EODBCError::DatabaseInUse(const std::vector<TDiagRec>& diagRecs) {
  return std::any_of(diagRecs.begin(), diagRecs.end(), [](const TDiagRec& record) {
    return record.NativeError == kSQLiteBusy &&
           record.Message.find("database is locked") != std::string::npos;
  });
}

std::string EODBCError::BuildMessage(const std::vector<TDiagRec>& diagRecs, SQLRETURN retCode,
                                     bool explained) {
  std::string message;
  switch (retCode) {
    case SQL_ERROR:
    case SQL_SUCCESS_WITH_INFO:
      // The driver's words alone do not tell a user what to do about a file another program
      // holds.
      if (explained && DatabaseInUse(diagRecs)) message = LoadResString(&SDatabaseInUse) + "\r\n";
      for (const TDiagRec& record : diagRecs) {
        message += record.Message + "\r\n" + LoadResString(&SSQLStateCaption) + record.SqlState +
                   "\r\n" + LoadResString(&SNativeErrorCaption) +
                   std::to_string(record.NativeError) + "\r\n";
      }
      break;
    case SQL_STILL_EXECUTING: message = LoadResString(&SStillExecuting); break;
    case SQL_NEED_DATA: message = LoadResString(&SNeedData); break;
    case SQL_NO_DATA: message = LoadResString(&SNoDataFound); break;
    case SQL_INVALID_HANDLE: message = LoadResString(&SInvalidHandle); break;
    default: message = FormatRes(SUnknownReturnCode, static_cast<int>(retCode)); break;
  }
  if (message.empty()) message = FormatRes(SNoDiagInfo, static_cast<int>(retCode));
  return message;
}

void RaiseODBCError(SQLSMALLINT handleType, SQLHANDLE handle, SQLRETURN retCode) {
  throw EODBCError(handleType, handle, retCode);
}

bool IsConnectionDead(SQLHDBC connection) {
  SQLUINTEGER dead = SQL_CD_FALSE;
  // A driver that cannot answer is taken at its word that the connection lives.
  if (!connection || !SQL_SUCCEEDED(odbcapi::SQLGetConnectAttr(connection, SQL_ATTR_CONNECTION_DEAD,
                                                               &dead, SQL_IS_UINTEGER, nullptr)))
    return false;
  return dead == SQL_CD_TRUE;
}

bool EODBCError::ConnectionLost() const {
  for (const TDiagRec& record : diagRecs_)
    if (record.SqlState.rfind("08", 0) == 0) return true;
  return false;
}

}  // namespace dac
