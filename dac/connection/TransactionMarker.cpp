#include "dac/connection/TransactionMarker.h"

#include "dac/connection/ODBCConnection.h"

namespace dac {
namespace {
constexpr const char* kTake = "SAVEPOINT morvel_txn";
constexpr const char* kRelease = "RELEASE SAVEPOINT morvel_txn";
}  // namespace

bool KeepsTransactionMarker(TDBMSKind kind) { return kind == dbmsSQLite; }

// The driver begins its transaction before this first statement: the marker is inside it and
// takes no lock of its own.
void TakeTransactionMarker(TODBCConnection& connection) {
  connection.RunSavepointCommand(kTake, true);
}

// Releasing a savepoint nested in the transaction changes nothing; once SQLite has ended the
// transaction it fails ("no such savepoint") and, run in autocommit, does nothing either.
// Any failure counts as the transaction gone: rolling back one that is still there loses the
// work, but nothing is then written outside a transaction.
bool TransactionMarkerHeld(TODBCConnection& connection) {
  try {
    connection.RunSavepointCommand(kRelease, false);
    connection.RunSavepointCommand(kTake, true);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void GiveDriverATransactionToEnd(TODBCConnection& connection) noexcept {
  try {
    connection.RunSavepointCommand("BEGIN", false);
  } catch (const std::exception&) {
    // Already in one (the driver began it first): there is one to end all the same.
  }
}

}  // namespace dac
