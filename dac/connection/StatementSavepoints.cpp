/*
 * Runs the guard savepoint commands of TStatementSavepoints on a statement handle of its own,
 * allocated on first use on the connection handed in.
 */
#include "dac/connection/StatementSavepoints.h"

#include "dac/odbc/ODBCApi.h"
#include "dac/odbc/ODBCError.h"

namespace dac {

void TStatementSavepoints::Run(SQLHDBC connection, const std::string& text) {
  if (!handle_) handle_.Allocate(connection);
  ODBCCheck(
      SQL_HANDLE_STMT, handle_.Get(),
      odbcapi::SQLExecDirect(handle_.Get(),
                             reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())), SQL_NTS));
}

namespace {
const std::string kTake = std::string("SAVEPOINT ") + kStatementSavepoint;
const std::string kRelease = std::string("RELEASE SAVEPOINT ") + kStatementSavepoint;
const std::string kReleaseAndTake = kRelease + ";" + kTake;
const std::string kRollBack = std::string("ROLLBACK TO SAVEPOINT ") + kStatementSavepoint;
}  // namespace

void TStatementSavepoints::BeforeStatement(SQLHDBC connection) {
  if (!enabled_ || covers_ > 0) return;
  // The first statement only takes the guard; later ones release the previous guard and take a new
  // one in one command.
  Run(connection, pending_ ? kReleaseAndTake : kTake);
  pending_ = true;
}

void TStatementSavepoints::StatementFailed() noexcept {
  if (!enabled_ || !pending_ || !handle_) return;
  try {
    // The handle exists from an earlier call, so no connection is needed here.
    Run(SQL_NULL_HDBC, kRollBack);
  } catch (...) {
    // A lost connection or an ended transaction: nothing is left to take back.
  }
}

void TStatementSavepoints::RunProgramCommand(SQLHDBC connection, const std::string& text,
                                             bool taking) {
  // One round trip: the pending guard goes with the command that takes the savepoint.
  const bool releaseFirst = enabled_ && taking && pending_;
  Run(connection, releaseFirst ? kRelease + ";" + text : text);
  if (releaseFirst) pending_ = false;
  // Releasing or rolling back a program's savepoint also ends any guard taken after it, so none is
  // pending any more.
  if (!taking) pending_ = false;
}

void TStatementSavepoints::FreeHandle() noexcept {
  pending_ = false;
  handle_.Release();
}

}  // namespace dac
