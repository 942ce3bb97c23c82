/*
 * Keeps one reused savepoint before each statement when enabled, so a failed statement can be
 * rolled back alone without ending the transaction; pending_ records that it is taken, and the
 * program's own savepoint commands pass through here so the two never tangle.
 */
#include "dac/StatementSavepoints.h"

#include "dac/ODBCApi.h"
#include "dac/ODBCError.h"

namespace dac {

void TStatementSavepoints::Run(SQLHDBC connection, const std::string& text) {
  // The statement handle is allocated on first use and kept until FreeHandle, which is why later
  // calls may pass no connection.
  if (!handle_) handle_.Allocate(connection);
  ODBCCheck(SQL_HANDLE_STMT, handle_.Get(),
            odbcapi::SQLExecDirect(handle_.Get(),
                                   reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())),
                                   SQL_NTS));
}

void TStatementSavepoints::BeforeStatement(SQLHDBC connection) {
  if (!enabled_) return;
  const std::string name = kStatementSavepoint;
  // Releasing the previous one before taking it again keeps a single savepoint of that name rather
  // than one per statement.
  Run(connection, pending_ ? "RELEASE SAVEPOINT " + name + ";SAVEPOINT " + name
                           : "SAVEPOINT " + name);
  pending_ = true;
}

void TStatementSavepoints::StatementFailed() noexcept {
  if (!enabled_ || !pending_ || !handle_) return;
  try {
    Run(SQL_NULL_HDBC, std::string("ROLLBACK TO SAVEPOINT ") + kStatementSavepoint);
  } catch (...) {
    // A lost connection or an ended transaction: nothing is left to take back.
  }
}

void TStatementSavepoints::RunProgramCommand(SQLHDBC connection, const std::string& text,
                                             bool taking) {
  if (enabled_ && taking && pending_) {
    Run(connection, std::string("RELEASE SAVEPOINT ") + kStatementSavepoint);
    pending_ = false;
  }
  Run(connection, text);
  if (!taking) pending_ = false;
}

void TStatementSavepoints::FreeHandle() noexcept {
  pending_ = false;
  handle_.Release();
}

}  // namespace dac
