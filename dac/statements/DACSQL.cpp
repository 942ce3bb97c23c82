/*
 * Runs its statement on its transaction's connection and builds the parameters lazily from the
 * names parsed out of its SQL. Params, ExecQuery and AddRow create the items once, when ParamCheck
 * allows, and PrepareAndDescribe then prepares and asks the driver for their types.
 * describedCount_ makes that describe happen once per prepare and parameter count, and prepare,
 * unprepare and SQL changes reset it. Before each execution, every later occurrence of a name
 * takes over the first occurrence's value through firstOfName_.
 */
#include "dac/statements/DACSQL.h"

#include "dac/connection/DACDatabase.h"
#include "dac/connection/DACTransaction.h"
#include "dac/statements/DescribeParams.h"
#include "dac/statements/ParamParser.h"

namespace dac {

void TDACSQL::SetDatabase(TDACDatabase* database) {
  database_ = database;
  // Outside loading, a database that is not the transaction's default detaches the transaction;
  // while loading, both are kept as set.
  if (!Loading() && transaction_ && transaction_->DefaultDatabase() != database)
    transaction_ = nullptr;
}

TODBCParams& TDACSQL::Params() {
  if (!paramsCreated_ && ParamCheck()) CreateParams();
  return OwnParams();
}

void TDACSQL::CreateParams() {
  paramsCreated_ = true;
  TODBCParams& params = OwnParams();
  // The statement keeps sending the text processed at the last change of SQL.
  params.CreateFrom(ParsedSQL().Names);
  FindFirstOfNames();
  describedCount_ = kNotDescribed;  // new items: the description is theirs to get
  for (size_t i = 0; i < params.Count(); ++i) {
    TODBCParam& param = params.Items(i);
    param.SetParamType(db::ptInput);
    param.SetSQLType(0);
    param.SetValue(db::Variant::Null());
  }
  PrepareAndDescribe();
}

void TDACSQL::PrepareAndDescribe() {
  if (!Connection()) AttachTransactionConnection();
  if (!Prepared()) Prepare();
  // The writers keep the described types, so describing the same list again would tell
  // nothing new; a list that grew is counted against the markers again.
  TODBCParams& params = OwnParams();
  // kNotDescribed never equals a real count, so the list is always described after a reset; with 3
  // items described and still 3 items, this returns.
  if (describedCount_ == params.Count()) return;
  describedCount_ = params.Count();
  // The count is recorded even when the driver cannot describe, so the support check is not
  // repeated until the count changes.
  if (!SupportsDescribeParam()) return;  // the driver's answer, kept per connection
  DescribeParams(Connection(), StatementHandle(), params.Count(),
                 [&params](size_t i) -> TODBCParam& { return params.Items(i); });
}

void TDACSQL::FindFirstOfNames() {
  const TODBCParams& params = OwnParams();
  firstOfName_.assign(params.Count(), 0);
  for (size_t j = 0; j < params.Count(); ++j) {
    firstOfName_[j] = j;
    for (size_t i = 0; i < j; ++i)
      if (firstOfName_[i] == i && SameParamName(params.Items(i).Name(), params.Items(j).Name())) {
        firstOfName_[j] = i;
        break;
      }
  }
}

void TDACSQL::PropagateDuplicateNames() {
  TODBCParams& params = OwnParams();
  // The map is rebuilt when the list changed size since it was made, for instance after SQLChanged
  // cleared it.
  if (firstOfName_.size() != params.Count()) FindFirstOfNames();
  for (size_t j = 0; j < params.Count(); ++j)
    if (firstOfName_[j] != j) params.Items(j).Assign(params.Items(firstOfName_[j]));
}

void TDACSQL::ReadyParams() {
  CheckClosed();
  if (!Prepared()) Prepare();
  if (!paramsCreated_ && ParamCheck())
    CreateParams();
  else
    PrepareAndDescribe();
  PropagateDuplicateNames();
}

void TDACSQL::ExecQuery() {
  ReadyParams();
  Execute();
}

void TDACSQL::AddRow() {
  ReadyParams();
  AddParamRow();
}

void TDACSQL::AttachTransactionConnection() {
  if (!transaction_) return;
  TODBCConnection* connection = transaction_->GetConnection();
  if (Connection() != connection) AttachConnection(connection);
}

void TDACSQL::InternalPrepare() {
  AttachTransactionConnection();
  describedCount_ = kNotDescribed;
  TODBCStatement::InternalPrepare();
}

void TDACSQL::InternalUnprepare() {
  TODBCStatement::InternalUnprepare();
  // The base unprepare clears the parameter items, so the next use must create them again.
  paramsCreated_ = false;
  describedCount_ = kNotDescribed;
}

void TDACSQL::SQLChanged() {
  paramsCreated_ = false;
  describedCount_ = kNotDescribed;
  firstOfName_.clear();
  TODBCStatement::SQLChanged();
}

}  // namespace dac
