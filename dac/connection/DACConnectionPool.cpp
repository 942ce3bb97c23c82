/*
 * Lends connections keyed by isolation level and lock wait. AcquireConnection reuses the first
 * free entry with both values equal; otherwise CreateEntry makes one, and OpenEntry connects and
 * configures it, with up to five attempts. ReleaseConnection marks the entry free and closes its
 * clients, then Trim frees the oldest free entries once too many are idle. Every freed entry goes
 * through FreeConnectionInfo, which tells the owning transaction before its connection is rolled
 * back and destroyed.
 */
#include "dac/connection/DACConnectionPool.h"

#include <sqlext.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>

#include "dac/connection/DACDatabase.h"
#include "dac/connection/DACTransaction.h"
#include "dac/connection/PooledConnectionSetup.h"
#include "dac/odbc/ODBCApi.h"
#include "dac/odbc/ODBCError.h"

namespace dac {
namespace {

uint32_t tickCount() {
  using namespace std::chrono;
  return static_cast<uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::string executableFileName() {
  char path[PATH_MAX] = {};
  // readlink does not terminate the text, so the length it returns bounds the string; on failure
  // the name is empty.
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string file = length > 0 ? std::string(path, length) : std::string();
  // With no slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole text stays:
  // "/usr/bin/app" gives "app", "" gives "".
  return file.substr(file.find_last_of('/') + 1);
}

// A statement of the pool's own on a connection it sets up (autocommit on, so it lasts).
void executeOn(TODBCHandle& statement, TODBCConnection& connection, const std::string& sql) {
  statement.Allocate(connection.Handle());
  ODBCCheck(
      SQL_HANDLE_STMT, statement.Get(),
      odbcapi::SQLExecDirect(statement.Get(),
                             reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS));
}

void execDirect(TODBCConnection& connection, const std::string& sql) {
  TODBCHandle statement(SQL_HANDLE_STMT);
  executeOn(statement, connection, sql);
  statement.Free();
}

// The first column of a statement's first row, as an integer.
int64_t queryInteger(TODBCConnection& connection, const std::string& sql) {
  TODBCHandle statement(SQL_HANDLE_STMT);
  executeOn(statement, connection, sql);
  SQLHSTMT handle = statement.Get();
  ODBCCheck(SQL_HANDLE_STMT, handle, odbcapi::SQLFetch(handle));
  SQLBIGINT value = 0;
  SQLLEN indicator = 0;
  ODBCCheck(SQL_HANDLE_STMT, handle,
            odbcapi::SQLGetData(handle, 1, SQL_C_SBIGINT, &value, sizeof value, &indicator));
  statement.Free();
  // A NULL result reads as 0.
  return indicator == SQL_NULL_DATA ? 0 : int64_t(value);
}

}  // namespace

void CloseConnectionClients(TODBCConnection& connection) {
  // Statements and datasets are gathered into one list before any closes, so every close works on
  // a fixed list.
  std::vector<TODBCClient*> clients;
  for (size_t i = 0; i < connection.StatementCount(); ++i)
    clients.push_back(connection.Statements(i));
  for (size_t i = 0; i < connection.DataSetCount(); ++i) clients.push_back(connection.DataSets(i));
  // One client that fails to close must not leave the others open: the first error is told
  // once all were tried.
  std::exception_ptr first;
  for (TODBCClient* client : clients) {
    try {
      if (client->ClientActive()) client->CloseClient();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

void DropConnectionClients(TODBCConnection& connection) {
  // The list is built first because DropConnection unregisters each client from the connection's
  // own lists.
  std::vector<TODBCClient*> clients;
  for (size_t i = 0; i < connection.StatementCount(); ++i)
    clients.push_back(connection.Statements(i));
  for (size_t i = 0; i < connection.DataSetCount(); ++i) clients.push_back(connection.DataSets(i));
  for (TODBCClient* client : clients) client->DropConnection();
}

void FreeConnectionInfo(std::unique_ptr<TConnectionInfo> entry) noexcept {
  // The owner is told first, while the connection still exists, so it ends its transaction by its
  // default action and clears its pointer to this connection.
  if (entry->Owner) entry->Owner->ConnectionWithdrawn();
  try {
    TODBCConnection& connection = *entry->Connection;
    // Only work still open after that, or on an entry without an owner, is rolled back here.
    if (connection.Connected() && connection.InTransaction()) connection.Rollback();
  } catch (...) {
  }
  entry.reset();  // the connection's destructor disconnects, swallowing its errors
}

int32_t TDACConnectionPool::IsolationLevelFor(TDACTransaction* transaction) {
  return PooledIsolationLevel(database_.DBMSKind(), database_.ServerVersion(),
                              transaction ? &transaction->Params() : nullptr);
}

TODBCConnection* TDACConnectionPool::AcquireConnection(TDACTransaction* transaction) {
  int32_t level = IsolationLevelFor(transaction);
  int32_t lockWait = PooledLockWait(transaction ? &transaction->Params() : nullptr);
  for (auto& entry : entries_) {
    // Entries that differ in isolation level or lock wait are never shared, because both are
    // applied only when the entry connects.
    if (entry->InUse || entry->IsolationLevel != level || entry->LockWait != lockWait) continue;
    // A free entry left disconnected by a failed OpenEntry is reconnected before being lent; if
    // that throws, it stays free.
    if (!entry->Connection->Connected()) OpenEntry(*entry);
    entry->InUse = true;
    entry->Owner = transaction;
    return entry->Connection.get();
  }
  return CreateEntry(transaction, level, lockWait);
}

TODBCConnection* TDACConnectionPool::CreateEntry(TDACTransaction* transaction, int32_t level,
                                                 int32_t lockWait) {
  auto entry = std::make_unique<TConnectionInfo>();
  entry->Connection = std::make_unique<TODBCConnection>();
  entry->CreatedTick = tickCount();
  TODBCConnection& connection = *entry->Connection;
  connection.SetKeepConnection(false);
  const TDBMSKind kind = database_.DBMSKind();
  TStrings params =
      PooledConnectionParams(kind, database_.Params(),
                             transaction ? &transaction->Params() : nullptr, executableFileName());
  connection.SetParams(params);
  connection.SetLoginPrompt(false);
  // Only PostgreSQL connections take a savepoint before each statement (see TStatementSavepoints).
  connection.SetStatementSavepoints(kind == dbmsPostgreSQL);
  entry->IsolationLevel = level;
  entry->LockWait = lockWait;
  // Up to five attempts, 10 ms apart; the entry joins entries_ only after one succeeds, so the
  // pool never holds an entry that never connected.
  for (int attempt = 1;; ++attempt) {
    try {
      OpenEntry(*entry);
      break;
    } catch (...) {
      if (attempt == 5) throw;  // the entry and its connection are freed on the way out
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  entry->InUse = true;
  entry->Owner = transaction;
  entries_.push_back(std::move(entry));
  return &connection;
}

void TDACConnectionPool::OpenEntry(TConnectionInfo& entry) {
  TODBCConnection& connection = *entry.Connection;
  connection.SetConnected(true);
  try {
    auto level = reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(entry.IsolationLevel));
    connection.SetConnectAttr(SQL_ATTR_TXN_ISOLATION, level, SQL_IS_INTEGER);
    std::string sessionSQL = PooledSessionSQL(database_.DBMSKind(), entry.LockWait);
    if (!sessionSQL.empty()) execDirect(connection, sessionSQL);
    std::string cacheSQL = PooledCacheSQL(database_.DBMSKind());
    if (!cacheSQL.empty()) execDirect(connection, cacheSQL);
    if (database_.DBMSKind() == dbmsSQLite) {
      const std::string pageCacheSQL =
          PooledPageCacheSQL(dbmsSQLite, queryInteger(connection, "PRAGMA cache_size"));
      if (!pageCacheSQL.empty()) execDirect(connection, pageCacheSQL);
    }
    // When no session text set a lock wait, -1 is recorded instead of entry.LockWait.
    connection.SetLockWait(sessionSQL.empty() ? -1 : entry.LockWait);
  } catch (...) {
    // Never lent half set up: the next attempt or reuse connects afresh.
    try {
      // Disconnecting here ends the server session; its own errors are swallowed so the original
      // failure is what propagates.
      connection.SetConnected(false);
    } catch (...) {
    }
    throw;
  }
}

void TDACConnectionPool::ReleaseConnection(TODBCConnection* connection) {
  // A null connection does nothing; a connection the pool does not hold still leads to Trim.
  if (!connection) return;
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if ((*it)->Connection.get() != connection) continue;
    (*it)->InUse = false;
    (*it)->Owner = nullptr;
    try {
      CloseConnectionClients(*connection);
    } catch (...) {
      // An entry whose clients would not close is never lent again: it leaves the pool and is
      // freed before the error propagates, and Trim is skipped.
      std::unique_ptr<TConnectionInfo> dropped = std::move(*it);
      entries_.erase(it);
      FreeConnectionInfo(std::move(dropped));
      throw;
    }
    break;
  }
  Trim();
}

void TDACConnectionPool::Trim() {
  int total = static_cast<int>(entries_.size());
  int free = FreeCount();
  // Trimming starts only with at least five entries and more than a third free: with 6 entries, 3
  // free trims (3 > 2), 2 free does not.
  if (total < 5 || free <= total / 3) return;
  // Sorted newest first, so the loop from the end meets the oldest entries first; stable_sort
  // keeps the order of entries made in the same millisecond.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const auto& a, const auto& b) { return a->CreatedTick > b->CreatedTick; });
  int freed = 0;
  // All but one free entry are freed: with 3 free, 2 go and one stays ready for the next
  // transaction.
  for (size_t i = entries_.size(); i-- > 0 && freed < free - 1;) {
    if (entries_[i]->InUse) continue;
    std::unique_ptr<TConnectionInfo> entry = std::move(entries_[i]);
    entries_.erase(entries_.begin() + i);
    FreeConnectionInfo(std::move(entry));
    ++freed;
  }
}

bool TDACConnectionPool::Contains(const TODBCConnection* connection) const {
  return connection && std::any_of(entries_.begin(), entries_.end(), [connection](const auto& e) {
           return e->Connection.get() == connection;
         });
}

void TDACConnectionPool::Clear() {
  while (!entries_.empty()) {
    std::unique_ptr<TConnectionInfo> entry = std::move(entries_.back());
    entries_.pop_back();
    FreeConnectionInfo(std::move(entry));
  }
}

int TDACConnectionPool::FreeCount() const {
  return static_cast<int>(
      std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->InUse; }));
}

}  // namespace dac
