#pragma once
// One database transaction on a connection borrowed from its database's pool, kept across
// commits and rollbacks until the transaction is destroyed or the database disconnects.
#include <cstdint>
#include <functional>

#include "dac/connection/ParamLines.h"

namespace dac {

class TDACDatabase;
class TODBCConnection;

enum TDACTransactionAction { TACommit = 0, TARollback = 1 };

class TDACTransaction {
 public:
  using TTransactionEvent = std::function<void(TDACTransaction& sender)>;

  TDACTransaction();
  ~TDACTransaction();
  TDACTransaction(const TDACTransaction&) = delete;
  TDACTransaction& operator=(const TDACTransaction&) = delete;

  TDACDatabase* DefaultDatabase() const { return database_; }
  void SetDefaultDatabase(TDACDatabase* database);
  // A borrowed, connected connection with autocommit off; any error reads as false.
  bool Active() const;
  // Changes whenever a transaction starts or ends through this component: work done under one
  // generation while Active was done in one database transaction.
  uint64_t Generation() const { return generation_; }
  void SetActive(bool value);
  TDACTransactionAction DefaultAction() const { return defaultAction_; }
  void SetDefaultAction(TDACTransactionAction value) { defaultAction_ = value; }
  const TStrings& Params() const { return params_; }
  void SetParams(const TStrings& lines) { params_ = lines; }

  TTransactionEvent AfterTransactionEnd, OnBeforeCommit, OnAfterCommit, OnBeforeRollback,
      OnAfterRollback, OnBeforeStartTransaction, OnAfterStartTransaction;

  void StartTransaction();
  void Commit();
  void Rollback();
  // Whether the database still holds this transaction. Asked after a failed statement: the
  // connection may be lost, or SQLite may have ended the transaction by itself while its
  // driver still reports one (see TransactionMarker.h). A transaction that is not held must
  // be rolled back before anything else runs on it.
  bool StillHeld();
  // The borrowed connection, starting the transaction first when there is none.
  TODBCConnection* GetConnection();
  // The database disconnects: end by the default action and give the connection back.
  void ReleaseConnection();
  // The database is being destroyed: forget it and its pool's connection.
  void DatabaseDestroyed();
  // The pool frees the borrowed connection: end by the default action, errors swallowed, and
  // forget it.
  void ConnectionWithdrawn() noexcept;

 private:
  TDACDatabase& RequireDatabase() const;
  void EndTransaction(bool commit);
  void CommitConnection();
  void RollbackConnection();
  bool KeepsMarker() const;
  void GiveBackConnection();

  TDACDatabase* database_ = nullptr;
  TODBCConnection* connection_ = nullptr;
  TDACTransactionAction defaultAction_ = TACommit;
  TStrings params_{"read_committed", "nowait"};
  uint64_t generation_ = 0;
};

}  // namespace dac
