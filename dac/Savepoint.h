#pragma once
// A savepoint of a transaction: the work done after it can be taken back without ending the
// transaction or losing the work before it.
#include <string>

#include "dac/DriverKind.h"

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

class TSavepoint {
 public:
  // Whether the transaction's server takes savepoints that its driver keeps: on PostgreSQL
  // only where the layer keeps statement-level rollback (see TStatementSavepoints).
  static bool Supported(TDACTransaction& transaction);
  // Takes it now, starting the transaction when it is not active.
  explicit TSavepoint(TDACTransaction& transaction);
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

  TODBCConnection* connection_;
  TSavepointTexts texts_;
  bool open_ = false;
};

}  // namespace dac
