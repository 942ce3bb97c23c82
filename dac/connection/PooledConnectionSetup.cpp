/*
 * Derives what the pool sets on a new connection from the server kind and the transaction's
 * parameter lines: extra connect keys, session SQL, lock waits and isolation level. The functions
 * keep no state; a null transactionParams stands for no transaction and selects the short lock
 * wait and read uncommitted.
 */
#include "dac/connection/PooledConnectionSetup.h"

#include <sqlext.h>
#include <strings.h>

#include <algorithm>

namespace dac {
namespace {

// The bound 2.0.150 as one number: 2 shifted into the upper 32 bits plus 150.
constexpr int64_t kInterBaseVersionWithIsolation = (int64_t{2} << 32) + 150;

bool isKeyword(const std::string& line, const char* keyword) {
  // strcasecmp compares the whole line, so " nowait" or "nowait=1" does not match.
  return strcasecmp(line.c_str(), keyword) == 0;
}

}  // namespace

int32_t IsolationLevelFromParams(const TStrings& params) {
  for (const std::string& line : params) {
    if (isKeyword(line, "read_committed")) return SQL_TXN_READ_COMMITTED;
    if (isKeyword(line, "read_uncommitted")) return SQL_TXN_READ_UNCOMMITTED;
  }
  return SQL_TXN_READ_COMMITTED;
}

bool HasNoWait(const TStrings& params) {
  return std::any_of(params.begin(), params.end(),
                     [](const std::string& line) { return isKeyword(line, "nowait"); });
}

int32_t PooledLockWait(const TStrings* transactionParams) {
  return !transactionParams || HasNoWait(*transactionParams) ? kNoWaitLockMilliseconds
                                                             : kLockWaitBoundMilliseconds;
}

std::string SQLiteBusyTimeout(int32_t lockWaitMilliseconds) {
  // Halved because the driver waits the timeout out twice: 5000 ms gives "2500", 1000 ms gives
  // "500".
  return std::to_string(lockWaitMilliseconds / 2);
}

std::string PooledSessionSQL(TDBMSKind kind, int32_t lockWaitMilliseconds) {
  if (kind == dbmsPostgreSQL) return "SET lock_timeout = " + std::to_string(lockWaitMilliseconds);
  return std::string();
}

std::string PooledCacheSQL(TDBMSKind kind) {
  return kind == dbmsSQLite ? "PRAGMA cache_spill = OFF" : std::string();
}

std::string PooledPageCacheSQL(TDBMSKind kind, int64_t cacheSize) {
  // Only an untouched default size is raised, so a file's own default_cache_size stays; the
  // negative value counts KiB, here 64 MB.
  if (kind != dbmsSQLite || cacheSize != kSQLiteDefaultCacheSize) return std::string();
  return "PRAGMA cache_size = -65536";
}

int32_t PooledIsolationLevel(TDBMSKind kind, uint64_t serverVersion,
                             const TStrings* transactionParams) {
  // The InterBase check comes before the parameters, so old servers ignore whatever the
  // transaction asks.
  if (kind == dbmsInterBase && static_cast<int64_t>(serverVersion) < kInterBaseVersionWithIsolation)
    return SQL_TXN_READ_UNCOMMITTED;
  return transactionParams ? IsolationLevelFromParams(*transactionParams)
                           : SQL_TXN_READ_UNCOMMITTED;
}

TStrings PooledConnectionParams(TDBMSKind kind, const TStrings& databaseParams,
                                const TStrings* transactionParams, const std::string& programName) {
  TStrings params = databaseParams;
  switch (kind) {
    case dbmsMSSQLServer: SetParam(params, "APP", programName); break;
    case dbmsInterBase:
      // SetParam replaces an existing line with the same key, so these values override the
      // database's own.
      if (!transactionParams || HasNoWait(*transactionParams)) SetParam(params, "NoWait", "Y");
      SetParam(params, "SAFETHREAD", "Y");
      break;
    case dbmsPostgreSQL:
      // The layer keeps statement-level rollback itself (see TStatementSavepoints): the
      // driver's own would destroy the savepoints of a transaction.
      SetParam(params, "Protocol", kLayerRollbackProtocol);
      break;
    case dbmsSQLite:
      SetParam(params, "Timeout", SQLiteBusyTimeout(PooledLockWait(transactionParams)));
      break;
    default: break;
  }
  return params;
}

}  // namespace dac
