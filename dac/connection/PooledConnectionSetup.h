#pragma once
// How the pool opens a connection for a transaction, by the kind of database server. Pure
// rules, so that the server kinds no test can reach are checked all the same.
#include <cstdint>
#include <string>

#include "dac/connection/ParamLines.h"
#include "dac/odbc/DriverKind.h"

namespace dac {

// The isolation level that transaction parameter lines ask for: the first isolation keyword
// decides, 2 (read committed) without one.
int32_t IsolationLevelFromParams(const TStrings& params);
// Whether a line of the transaction's parameters is "nowait" (whole line, any case).
bool HasNoWait(const TStrings& params);

// Lock waits. A statement that meets a row another transaction holds waits at most this long
// and then fails with the database's own message, so that a window never freezes on another
// user's lock: about a second for a "nowait" transaction (and without a transaction), five
// seconds otherwise. InterBase servers get the "NoWait" key instead (their wait mode is the
// server's); PostgreSQL gets lock_timeout on the connection's session, SQLite the driver's busy
// timeout ("Timeout" key, milliseconds). The database's message reports the failed wait.
constexpr int32_t kNoWaitLockMilliseconds = 1000;
constexpr int32_t kLockWaitBoundMilliseconds = 5000;
int32_t PooledLockWait(const TStrings* transactionParams);
// The SQLite driver's "Timeout" value (its busy timeout) that keeps a wait within
// lockWaitMilliseconds: the driver waits it out twice before it reports a held row (measured
// with sqliteodbc 0.9998).
std::string SQLiteBusyTimeout(int32_t lockWaitMilliseconds);
// What runs on a new pooled connection once it is connected; empty when nothing does.
std::string PooledSessionSQL(TDBMSKind kind, int32_t lockWaitMilliseconds);
// What else runs there, for a long transaction beside readers; empty when nothing does. SQLite
// writes dirty pages to the file when its page cache fills, and each write waits out the busy
// timeout while another connection reads (an apply then crawls at a row a second): its
// transaction keeps them in memory until the commit, the one wait left.
std::string PooledCacheSQL(TDBMSKind kind);
// What gives the connection a larger page cache, given the size it has (PRAGMA cache_size);
// empty when nothing does. SQLite keeps 2 MB of clean pages by default, so a transaction over a
// large file reads most pages back from the system: 64 MB, filled only as pages are read, took
// 1.1-1.5 s off an apply of 98,000 products of 1,000,000. A file that asks for a size of its
// own (PRAGMA default_cache_size) keeps it.
constexpr int64_t kSQLiteDefaultCacheSize = -2000;  // in KiB, as SQLite is built by default
std::string PooledPageCacheSQL(TDBMSKind kind, int64_t cacheSize);

// The level a pooled connection gets: 1 without a transaction (transactionParams null), else
// the one its parameters ask for; InterBase servers older than 2.0.150 get 1 whatever is asked.
int32_t PooledIsolationLevel(TDBMSKind kind, uint64_t serverVersion,
                             const TStrings* transactionParams);
// psqlODBC's "Protocol" value that turns its own statement-level rollback off.
inline constexpr const char* kLayerRollbackProtocol = "7.4-0";
// The database's completed parameters plus what the server kind adds for a pooled connection:
// SQL Server the program's name as "APP"; InterBase "NoWait" = "Y" for a "nowait" transaction
// (and without a transaction), then "SAFETHREAD" = "Y"; SQLite its busy timeout as "Timeout";
// PostgreSQL "Protocol" = kLayerRollbackProtocol.
TStrings PooledConnectionParams(TDBMSKind kind, const TStrings& databaseParams,
                                const TStrings* transactionParams, const std::string& programName);

}  // namespace dac
