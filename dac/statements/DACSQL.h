#pragma once
// The statement component of the application's forms: it runs on the connection of its
// transaction, creates its parameters from its text on first use and executes with them.
#include <string>
#include <vector>

#include "dac/statements/ODBCStmt.h"

namespace dac {

class TDACDatabase;
class TDACTransaction;

class TDACSQL : public TODBCStatement {
 public:
  TDACSQL() = default;

  TDACTransaction* Transaction() const { return transaction_; }
  void SetTransaction(TDACTransaction* transaction) { transaction_ = transaction; }
  // Stored only; another database than the transaction's clears Transaction.
  TDACDatabase* Database() const { return database_; }
  void SetDatabase(TDACDatabase* database);
  // Stored only; execution does not consult it.
  bool GoToFirstRecord() const { return goToFirstRecord_; }
  void SetGoToFirstRecord(bool value) { goToFirstRecord_ = value; }
  // The connection always comes from Transaction: setting it is ignored.
  void SetConnection(TODBCConnection*) override {}

  // Creates the parameters from SQL first when that is due.
  TODBCParams& Params() override;
  TODBCParam& ParamByName(const std::string& name) { return Params().ParamByName(name); }
  // Without creating the parameters.
  size_t ParamCount() { return OwnParams().Count(); }
  bool ParamsCreated() const { return paramsCreated_; }
  // Prepares when needed, describes the parameters once per prepare, hands each name's value
  // to its later occurrences and executes.
  void ExecQuery();
  // Parameter arrays: ExecQuery's preparation, then the values join the rows that ExecRows
  // executes many per driver call (see AddParamRow).
  void AddRow();
  void ExecRows() { ExecuteParamRows(); }

 protected:
  void InternalPrepare() override;
  void InternalUnprepare() override;
  void SQLChanged() override;

 private:
  void AttachTransactionConnection();
  void CreateParams();
  void PrepareAndDescribe();
  void PropagateDuplicateNames();
  // What ExecQuery does before executing.
  void ReadyParams();
  // For each parameter, the position of the first one of its name (its own when it is first).
  void FindFirstOfNames();

  bool paramsCreated_ = false;
  // Parameters described at the last prepare; kNotDescribed until they are.
  static constexpr size_t kNotDescribed = ~size_t(0);
  size_t describedCount_ = kNotDescribed;
  std::vector<size_t> firstOfName_;
  TDACTransaction* transaction_ = nullptr;
  TDACDatabase* database_ = nullptr;
  bool goToFirstRecord_ = true;
};

}  // namespace dac
