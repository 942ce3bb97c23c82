#pragma once
// A savepoint of a transaction: the work done after it can be taken back without ending the
// transaction or losing the work before it.
#include <cstdint>
#include <string>

#include "dac/odbc/DriverKind.h"

namespace dac {

class TDACTransaction;
class TODBCConnection;

// The texts that take, release and roll back to a savepoint on a server of that kind; empty
// Take when the kind has none we know of, empty Release when the server keeps savepoints
// until the transaction ends.
struct TSavepointTexts {
  std::string Take, Release, RollBack;
};
TSavepointTexts SavepointTextsFor(TDBMSKind kind, const std::string& name);
// Adds to texts a lock wait of waitMs for the statements after the savepoint, and gives the
// usual wait (usualMs) back when it is released; rolling back to it undoes the change by
// itself. Only where the layer sets the server's wait per session (PostgreSQL's
// lock_timeout); elsewhere texts stay as they are.
void AddLockWait(TSavepointTexts& texts, TDBMSKind kind, int32_t waitMs, int32_t usualMs);

// Who guards the statements run while a savepoint is open, where the layer guards each one
// (PostgreSQL, see TStatementSavepoints). PerStatement: each statement its own guard, so a
// failed one takes back only itself. BySavepoint: the savepoint alone, a round trip less per
// statement; after a failed statement only going back to the savepoint makes the transaction
// usable again: for work that is taken back whole when any of it fails.
enum class TStatementGuard { PerStatement, BySavepoint };

class TSavepoint {
 public:
  // Whether the transaction's server takes savepoints that its driver keeps: on PostgreSQL
  // only where the layer keeps statement-level rollback (see TStatementSavepoints).
  static bool Supported(TDACTransaction& transaction);
  static constexpr int32_t kUsualLockWait = -1;
  // Takes it now, starting the transaction when it is not active. With lockWaitMs, the
  // statements until it ends give up on another session's lock after that many milliseconds
  // (see AddLockWait), for work that has a slower way to go on when it meets a lock.
  explicit TSavepoint(TDACTransaction& transaction, int32_t lockWaitMs = kUsualLockWait,
                      TStatementGuard guard = TStatementGuard::PerStatement);
  // Neither kept nor taken back: taken back, quietly, so no half of the work stays.
  ~TSavepoint();
  TSavepoint(const TSavepoint&) = delete;
  TSavepoint& operator=(const TSavepoint&) = delete;

  // Keeps the work done since it.
  void Release();
  // Takes back the work done since it; the work before it stays in the transaction.
  void RollBack();

 private:
  void Run(const std::string& text, bool taking);
  void Close() noexcept;

  TODBCConnection* connection_;
  TSavepointTexts texts_;
  bool open_ = false;
  bool covering_ = false;
};

}  // namespace dac
