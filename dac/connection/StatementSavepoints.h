#pragma once
// Statement-level rollback kept by the layer. On PostgreSQL a failed statement leaves the
// whole transaction aborted; psqlODBC can guard each statement with a savepoint of its own,
// but it releases that savepoint before the next statement, which destroys every savepoint a
// program took in between. So pooled PostgreSQL connections turn the driver's guard off and
// the layer keeps it instead: in a transaction, each statement runs after the savepoint
// "morvel_stmt" (released and taken again as one command), a failed one goes back to it, and
// a program's own savepoint is taken outside it and so survives. A program's savepoint may
// instead cover the statements after it (TSavepoint's TStatementGuard::BySavepoint): they then
// take none of their own, and a failed one leaves the transaction unusable until the program
// goes back to its savepoint, a round trip less per statement.
#include <string>

#include "dac/odbc/ODBCHandle.h"

namespace dac {

inline constexpr const char* kStatementSavepoint = "morvel_stmt";

class TStatementSavepoints {
 public:
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value) { enabled_ = value; }

  // Before a statement executes in a transaction on connection.
  void BeforeStatement(SQLHDBC connection);
  // The statement failed: its work goes, the transaction stays usable. Never raises: the
  // statement's own error is what the caller reports.
  void StatementFailed() noexcept;
  // A program's savepoint command runs on connection; taking one first releases the pending
  // statement savepoint, ending one destroys it.
  void RunProgramCommand(SQLHDBC connection, const std::string& text, bool taking);
  // A program's savepoint covering the statements after it was taken, or has ended.
  void Cover() { ++covers_; }
  void Uncover() noexcept {
    if (covers_ > 0) --covers_;
  }
  // The transaction ended, or the connection is going: no savepoint is pending any more.
  void Forget() noexcept {
    pending_ = false;
    covers_ = 0;
  }
  // Frees the statement handle of the commands (before the connection disconnects).
  void FreeHandle() noexcept;

 private:
  void Run(SQLHDBC connection, const std::string& text);

  TODBCHandle handle_{SQL_HANDLE_STMT};
  bool enabled_ = false;
  bool pending_ = false;
  int covers_ = 0;
};

}  // namespace dac
