/*
 * Takes, releases and rolls back named savepoints on the transaction's connection, with command
 * texts chosen by the server kind of the transaction's default database. The constructor takes the
 * savepoint and may make it cover the connection's statements. Release and RollBack mark it closed
 * before running their commands, and the destructor rolls back one still open.
 */
#include "dac/connection/Savepoint.h"

#include <atomic>

#include "dac/connection/DACDatabase.h"
#include "dac/connection/DACTransaction.h"
#include "dac/connection/ODBCConnection.h"
#include "dac/odbc/DACConsts.h"
#include "toolkit/db/DBTypes.h"

namespace dac {
namespace {

TDBMSKind KindOf(TDACTransaction& transaction) {
  TDACDatabase* database = transaction.DefaultDatabase();
  // Without a default database the kind is dbmsUnknown, which has no savepoint texts, so Supported
  // is false and the constructor throws.
  return database ? database->DBMSKind() : dbmsUnknown;
}

// Nested savepoints of one connection need names of their own.
std::string NextName() {
  // One counter for every connection in the process, so each call gets a new number: morvel_sp_1,
  // then morvel_sp_2.
  static std::atomic<unsigned long> counter{0};
  return "morvel_sp_" + std::to_string(++counter);
}

}  // namespace

TSavepointTexts SavepointTextsFor(TDBMSKind kind, const std::string& name) {
  switch (kind) {
    case dbmsPostgreSQL:
    case dbmsSQLite:
    case dbmsInterBase:
    case dbmsDB2:
    case dbmsMySQL:
      return {"SAVEPOINT " + name, "RELEASE SAVEPOINT " + name, "ROLLBACK TO SAVEPOINT " + name};
    case dbmsOracle: return {"SAVEPOINT " + name, "", "ROLLBACK TO SAVEPOINT " + name};
    case dbmsMSSQLServer:
    case dbmsSybase: return {"SAVE TRANSACTION " + name, "", "ROLLBACK TRANSACTION " + name};
    default: return {};
  }
}

void AddLockWait(TSavepointTexts& texts, TDBMSKind kind, int32_t waitMs, int32_t usualMs) {
  // Example: waitMs 500, usualMs 2000 and name morvel_sp_3 give Take "SAVEPOINT morvel_sp_3;SET
  // LOCAL lock_timeout = 500" and Release "SET LOCAL lock_timeout = 2000;RELEASE SAVEPOINT
  // morvel_sp_3"; kUsualLockWait (-1) in either leaves both as they were.
  if (kind != dbmsPostgreSQL || waitMs < 0 || usualMs < 0 || texts.Take.empty()) return;
  texts.Take += ";SET LOCAL lock_timeout = " + std::to_string(waitMs);
  texts.Release = "SET LOCAL lock_timeout = " + std::to_string(usualMs) + ";" + texts.Release;
}

bool TSavepoint::Supported(TDACTransaction& transaction) {
  const TDBMSKind kind = KindOf(transaction);
  // The name only serves to test whether the kind has a take text at all.
  if (SavepointTextsFor(kind, "x").Take.empty()) return false;
  return kind != dbmsPostgreSQL || transaction.GetConnection()->StatementSavepoints();
}

TSavepoint::TSavepoint(TDACTransaction& transaction, int32_t lockWaitMs, TStatementGuard guard)
    : connection_(nullptr) {
  // Outside a transaction a savepoint would be committed with its own statement.
  if (!transaction.Active()) transaction.StartTransaction();
  connection_ = transaction.GetConnection();
  const TDBMSKind kind = KindOf(transaction);
  texts_ = SavepointTextsFor(kind, NextName());
  if (texts_.Take.empty()) throw db::EDatabaseError(LoadResString(&SNoSavepoints));
  AddLockWait(texts_, kind, lockWaitMs, connection_->LockWait());
  // taking is true so the connection can handle its pending statement savepoint together with this
  // command; open_ is set only once the command has succeeded.
  Run(texts_.Take, true);
  open_ = true;
  if (guard == TStatementGuard::BySavepoint) {
    connection_->CoverStatements();
    covering_ = true;
  }
}

void TSavepoint::Close() noexcept {
  // Marks the savepoint ended before any command runs, so a failing Release or RollBack does not
  // make the destructor try again.
  open_ = false;
  if (covering_) connection_->UncoverStatements();
  covering_ = false;
}

TSavepoint::~TSavepoint() {
  if (!open_) return;
  try {
    RollBack();
  } catch (...) {
    // The transaction's own end takes the work back.
  }
}

void TSavepoint::Run(const std::string& text, bool taking) {
  connection_->RunSavepointCommand(text, taking);
}

void TSavepoint::Release() {
  Close();
  if (!texts_.Release.empty()) Run(texts_.Release, false);
}

void TSavepoint::RollBack() {
  Close();
  Run(texts_.RollBack, false);
  // Rolling back to a savepoint keeps it, so it is released afterwards wherever the kind has a
  // release text.
  if (!texts_.Release.empty()) Run(texts_.Release, false);
}

}  // namespace dac
