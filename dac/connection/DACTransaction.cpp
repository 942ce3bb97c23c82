#include "dac/connection/DACTransaction.h"

#include "dac/connection/DACConnectionPool.h"
#include "dac/connection/DACDatabase.h"
#include "dac/connection/TransactionMarker.h"
#include "dac/odbc/DACConsts.h"
#include "dac/odbc/ODBCError.h"
#include "toolkit/db/DBTypes.h"

namespace dac {

TDACTransaction::TDACTransaction() = default;

TDACTransaction::~TDACTransaction() {
  try {
    if (Active()) SetActive(false);
  } catch (...) {
  }
  if (!database_) return;
  // Whatever ending did, the connection goes back without open work (a refused commit is
  // rolled back, never retried) and the database keeps no pointer to this transaction.
  try {
    if (Active()) connection_->Rollback();
  } catch (...) {
  }
  try {
    database_->Pool().ReleaseConnection(connection_);
  } catch (...) {
  }
  database_->ForgetTransaction(this);
}

TDACDatabase& TDACTransaction::RequireDatabase() const {
  if (!database_) throw db::EDatabaseError(LoadResString(&SDatabaseRequired));
  return *database_;
}

void TDACTransaction::SetDefaultDatabase(TDACDatabase* database) {
  if (database == database_) return;
  if (database_) {
    database_->RemoveTransaction(this);
    GiveBackConnection();
    database_->ForgetTransaction(this);
  }
  database_ = database;
  if (database_) database_->AddTransaction(this);
}

// Leaving a database: its connection goes back to its pool, and the statements bound to this
// transaction leave it too, so that they run in the new database's transaction.
void TDACTransaction::GiveBackConnection() {
  TODBCConnection* left = connection_;
  connection_ = nullptr;
  if (!left) return;
  DropConnectionClients(*left);
  database_->Pool().ReleaseConnection(left);
}

bool TDACTransaction::Active() const {
  try {
    return connection_ && connection_->Handle() && connection_->Connected() &&
           connection_->InTransaction();
  } catch (...) {
    return false;
  }
}

void TDACTransaction::SetActive(bool value) {
  bool active = Active();
  if (value && !active)
    StartTransaction();
  else if (!value && active)
    EndTransaction(defaultAction_ == TACommit);
}

void TDACTransaction::StartTransaction() {
  ++generation_;
  TDACDatabase& database = RequireDatabase();
  // Cut off by a disconnect, it belongs to the database again, so that the next disconnect
  // ends it by its default action.
  database.AddTransaction(this);
  if (!database.Pool().Contains(connection_)) connection_ = database.Pool().AcquireConnection(this);
  if (!connection_->Connected()) return;
  if (OnBeforeStartTransaction) OnBeforeStartTransaction(*this);
  connection_->StartTransaction();
  if (KeepsMarker()) TakeTransactionMarker(*connection_);
  if (OnAfterStartTransaction) OnAfterStartTransaction(*this);
}

void TDACTransaction::EndTransaction(bool commit) {
  ++generation_;
  if (connection_ && connection_->Connected()) {
    CloseConnectionClients(*connection_);
    const TTransactionEvent& before = commit ? OnBeforeCommit : OnBeforeRollback;
    const TTransactionEvent& after = commit ? OnAfterCommit : OnAfterRollback;
    if (before) before(*this);
    if (commit)
      CommitConnection();
    else
      RollbackConnection();
    if (after) after(*this);
  }
  if (AfterTransactionEnd) AfterTransactionEnd(*this);
}

// A session the server has ended took its transaction's work with it: the rollback that
// cannot reach the server is done all the same, so that closing never stops on it.
// SQLite may have ended the transaction by itself; its driver then refuses the rollback and
// would run every later statement in autocommit, so it is given a transaction to end.
void TDACTransaction::RollbackConnection() {
  try {
    connection_->Rollback();
  } catch (const EODBCError& error) {
    if (error.ConnectionLost()) return;
    if (!KeepsMarker()) throw;
    GiveDriverATransactionToEnd(*connection_);
    connection_->Rollback();
  }
}

bool TDACTransaction::KeepsMarker() const {
  return database_ && KeepsTransactionMarker(database_->DBMSKind());
}

bool TDACTransaction::StillHeld() {
  if (!Active() || IsConnectionDead(connection_->Handle())) return false;
  return !KeepsMarker() || TransactionMarkerHeld(*connection_);
}

// A driver may answer a commit on a session the server has ended as if it had committed:
// nothing was, and saying so is the only honest answer.
void TDACTransaction::CommitConnection() {
  connection_->Commit();
  if (IsConnectionDead(connection_->Handle()))
    throw EODBCError({{"08S01", 0, "The connection to the server was lost: nothing was committed"}},
                     SQL_ERROR);
}

void TDACTransaction::Commit() { EndTransaction(true); }
void TDACTransaction::Rollback() { EndTransaction(false); }

TODBCConnection* TDACTransaction::GetConnection() {
  if (!connection_) StartTransaction();
  return connection_;
}

void TDACTransaction::ReleaseConnection() {
  if (connection_) {
    TODBCConnection* borrowed = connection_;
    if (database_) {
      database_->RemoveTransaction(this);
      database_->Pool().ReleaseConnection(borrowed);
    }
  }
  connection_ = nullptr;
  SetActive(false);
}

void TDACTransaction::ConnectionWithdrawn() noexcept {
  try {
    if (Active()) SetActive(false);
  } catch (...) {
  }
  connection_ = nullptr;
}

void TDACTransaction::DatabaseDestroyed() {
  database_ = nullptr;
  connection_ = nullptr;
}

}  // namespace dac
