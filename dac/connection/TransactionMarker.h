#pragma once
// SQLite ends the whole transaction by itself after some errors (disk or database full, I/O
// errors), and its ODBC driver does not notice: it goes on answering as in a transaction
// while every later statement is committed on its own, and its rollback fails ("no
// transaction is active") without ending its own idea of the transaction. A savepoint taken
// right after the transaction begins tells whether SQLite still holds the transaction: the
// savepoint goes with it.
#include "dac/odbc/DriverKind.h"

namespace dac {

class TODBCConnection;

// Whether transactions of this kind of database carry the marker.
bool KeepsTransactionMarker(TDBMSKind kind);
// Right after the transaction began (autocommit off).
void TakeTransactionMarker(TODBCConnection& connection);
// Whether the marker, and so the transaction, is still there; it stays taken when it is.
bool TransactionMarkerHeld(TODBCConnection& connection);
// The driver still believes in a transaction that SQLite has ended, and refuses to roll it
// back: it gets a transaction to end, so that its rollback succeeds and the next statement
// begins a new transaction instead of running in autocommit.
void GiveDriverATransactionToEnd(TODBCConnection& connection) noexcept;

}  // namespace dac
