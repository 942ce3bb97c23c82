/*
 * Ties a query to its transaction's connection and keeps its parameters in step with its text.
 * Preparing, creating parameters and opening each attach the transaction's connection first.
 * Parameters are created lazily from the parsed SQL and are described by the driver once a
 * connection exists.
 */
#include "dac/datasets/DACQuery.h"

#include "dac/connection/DACTransaction.h"
#include "dac/connection/ODBCConnection.h"
#include "dac/statements/DescribeParams.h"
#include "dac/statements/ODBCStmt.h"

namespace dac {

TDACQuery::~TDACQuery() {
  try {
    Close();
  } catch (...) {
  }
}

void TDACQuery::SetDatabase(TDACDatabase* database) {
  database_ = database;
  // While Loading() is true the transaction is kept even when the databases differ.
  if (transaction_ && transaction_->DefaultDatabase() != database && !Loading())
    transaction_ = nullptr;
}

void TDACQuery::AttachTransactionConnection() {
  if (!transaction_) return;
  TODBCConnection* connection = transaction_->GetConnection();
  // Goes to the base class setter, since this class's own SetConnection ignores every call.
  if (Connection() != connection) TODBCCustomDataSetEx::SetConnection(connection);
}

void TDACQuery::EnsureConnection() {
  AttachTransactionConnection();
  TODBCQuery::EnsureConnection();
}

void TDACQuery::InternalPrepare() {
  AttachTransactionConnection();
  TODBCQuery::InternalPrepare();
  DescribeQueryParams(Params());
}

void TDACQuery::SQLChanged() {
  paramsCreated_ = false;
  TODBCQuery::SQLChanged();
}

TODBCParams& TDACQuery::Params() {
  // SQLChanged clears paramsCreated_, so the first Params() after a new text creates them again.
  if (!paramsCreated_) CreateParams();
  return OwnParams();
}

void TDACQuery::CreateParams() {
  AttachTransactionConnection();
  paramsCreated_ = true;
  TODBCParams& params = OwnParams();
  params.CreateFrom(Statement().ParsedSQL().Names);
  for (size_t i = 0; i < params.Count(); ++i) {
    params.Items(i).SetParamType(db::ptInput);
    params.Items(i).SetSQLType(0);
  }
  DescribeQueryParams(params);
}

void TDACQuery::DescribeQueryParams(TODBCParams& params) {
  if (!Connection()) AttachTransactionConnection();
  // Without any connection, parameters stay as created and undescribed.
  if (!Connection()) return;
  DescribeParams(Connection(), Statement().StatementHandle(), params.Count(),
                 [&params](size_t i) -> TODBCParam& { return params.Items(i); });
}

void TDACQuery::PropagateDuplicateNames() {
  TODBCParams& params = OwnParams();
  for (size_t i = 0; i < params.Count(); ++i)
    for (size_t j = i + 1; j < params.Count(); ++j)
      if (params.Items(i).Name() == params.Items(j).Name()) params.Items(j).Assign(params.Items(i));
}

void TDACQuery::Open() {
  EnsureConnection();
  if (!Prepared()) SetPrepared(true);
  DescribeQueryParams(Params());
  PropagateDuplicateNames();
  TODBCQuery::Open();
}

}  // namespace dac
