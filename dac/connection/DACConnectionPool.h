#pragma once
// The further connections of a database that its transactions borrow, one per transaction,
// each opened with the transaction's isolation level.
#include <cstdint>
#include <memory>
#include <vector>

#include "dac/connection/ODBCConnection.h"
#include "dac/connection/PooledConnectionSetup.h"

namespace dac {

class TDACDatabase;
class TDACTransaction;

struct TConnectionInfo {
  std::unique_ptr<TODBCConnection> Connection;
  bool InUse = false;
  // The transaction it is lent to: its default action, not the pool, ends open work.
  TDACTransaction* Owner = nullptr;
  int32_t IsolationLevel = 0;
  // The longest its statements wait for a row another transaction holds (milliseconds).
  int32_t LockWait = 0;
  uint32_t CreatedTick = 0;
};

class TDACConnectionPool {
 public:
  explicit TDACConnectionPool(TDACDatabase& database) : database_(database) {}
  ~TDACConnectionPool() { Clear(); }
  TDACConnectionPool(const TDACConnectionPool&) = delete;
  TDACConnectionPool& operator=(const TDACConnectionPool&) = delete;

  // A connection with the isolation level and lock wait of transaction (1 and no wait without
  // one), marked in use.
  TODBCConnection* AcquireConnection(TDACTransaction* transaction);
  // Marks the connection's entry free, closes its clients, then trims the pool.
  void ReleaseConnection(TODBCConnection* connection);
  bool Contains(const TODBCConnection* connection) const;
  void Clear();
  int FreeCount() const;

  size_t Count() const { return entries_.size(); }
  const TConnectionInfo& Entries(size_t index) const { return *entries_.at(index); }

 private:
  int32_t IsolationLevelFor(TDACTransaction* transaction);
  TODBCConnection* CreateEntry(TDACTransaction* transaction, int32_t level, int32_t lockWait);
  // Connects the entry's connection and gives it its isolation level and lock wait.
  void OpenEntry(TConnectionInfo& entry);
  void Trim();

  TDACDatabase& database_;
  std::vector<std::unique_ptr<TConnectionInfo>> entries_;
};

// Closes the open cursors of the connection's statements, then its active datasets.
void CloseConnectionClients(TODBCConnection& connection);
// Makes the connection's statements and datasets leave it: they take their transaction's
// connection again when next used.
void DropConnectionClients(TODBCConnection& connection);
// Frees a pool entry: its owner ends its own transaction first, work left open without an
// owner is rolled back; errors are swallowed.
void FreeConnectionInfo(std::unique_ptr<TConnectionInfo> entry) noexcept;

}  // namespace dac
