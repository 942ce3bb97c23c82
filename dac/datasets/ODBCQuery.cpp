/*
 * Implements the query dataset. A change of SQL text goes through SQLChanged, which parses the
 * text while a stored form is loading or when parameter checking is on, rebuilds the query's
 * parameter list, and hands the lines and the parse to the statement. Opening and ExecSQL both
 * prepare first, fill parameters that have no value of their own from the master when a data
 * source is set, and then copy the query's list into the statement's before the statement runs.
 * Preparing is allowed only while closed, and the destructor closes, unprepares and detaches from
 * the connection in that order.
 */
#include "dac/datasets/ODBCQuery.h"

#include <optional>

#include "dac/datasets/ODBCQueryConsts.h"
#include "dac/statements/ODBCStmt.h"
#include "toolkit/db/DataLink.h"

namespace dac {

TODBCQuery::~TODBCQuery() {
  // Errors during teardown are swallowed so that the destructor does not throw.
  try {
    Close();
    SetPrepared(false);
    TODBCCustomDataSetEx::SetConnection(nullptr);
  } catch (...) {
    // The statement frees its handle on its own.
  }
}

void TODBCQuery::SetSQL(const TStrings& lines) {
  if (lines == sql_) return;
  Close();
  sql_ = lines;
  SQLChanged();
}

void TODBCQuery::AddSQL(const std::string& line) {
  sql_.push_back(line);
  SQLChanged();
}

std::string TODBCQuery::SQLText() const { return LinesToText(sql_); }

// The text is parsed here once; the statement takes that parse with the lines.
void TODBCQuery::SQLChanged() {
  std::optional<TParsedSQL> parsed;
  // While loading the text is parsed whatever ParamCheck says, which is why parsed can be
  // dereferenced in the loading branch below.
  if (loading_ || ParamCheck()) parsed = ParseSQLText(SQLText(), CurrentDriverKind());
  if (loading_) {
    processedSQL_ = parsed->Processed;
  } else {
    Close();
    SetPrepared(false);
    if (parsed) {
      // Values of names found in both texts survive.
      TODBCParams fresh;
      // Example: old parameters A=1 and B=2 with a new text naming B and C give B=2 and C without
      // a value.
      fresh.CreateFrom(parsed->Names);
      processedSQL_ = parsed->Processed;
      fresh.AssignValues(params_);
      params_.Clear();
      for (size_t i = 0; i < fresh.Count(); ++i) params_.Add().Assign(fresh.Items(i));
    } else {
      // Without a parse the processed text is the plain text, and the parameter list stays as it
      // was.
      processedSQL_ = SQLText();
    }
    // The fields may have changed with the text, so linked controls are told the layout changed.
    DataEvent(db::deLayoutChange, 0);
  }
  TODBCStatement& statement = Statement();
  // The statement learns the loading flag before it receives the SQL.
  statement.SetLoading(loading_);
  if (parsed)
    statement.SetSQL(sql_, *parsed);
  else
    statement.SetSQL(sql_);
}

void TODBCQuery::SetPrepared(bool value) {
  CheckClosed();
  // Setting the current value again does nothing, so Prepare on a prepared query does not prepare
  // twice.
  if (prepared_ == value) return;
  if (value)
    InternalPrepare();
  else
    InternalUnprepare();
  prepared_ = value;
}

void TODBCQuery::InternalOpen() {
  SetPrepared(true);
  if (DataSource()) SetParamsFromMaster();
  PassParamsToStatement();
  TODBCCustomDataSetEx::InternalOpen();
}

void TODBCQuery::ExecSQL() {
  SetPrepared(true);
  if (DataSource()) SetParamsFromMaster();
  PassParamsToStatement();
  Statement().Execute();
}

void TODBCQuery::PassParamsToStatement() {
  TODBCParams& own = Params();
  TODBCParams& target = Statement().Params();
  target.Clear();
  for (size_t i = 0; i < own.Count(); ++i) target.Add().Assign(own.Items(i));
}

void TODBCQuery::SetParamsFromMaster() {
  db::TDataSet* master = DataSource()->DataSet();
  TODBCParams& params = Params();
  if (!master) {
    // Without a master dataset every parameter must already have a value; otherwise the result is
    // EDatabaseError "Required Param value not set".
    for (size_t i = 0; i < params.Count(); ++i)
      if (!params.Items(i).Bound()) throw db::EDatabaseError(LoadResString(&SRequiredParamNotSet));
    return;
  }
  master->UpdateFieldDefs();
  for (size_t i = 0; i < params.Count(); ++i) {
    TODBCParam& param = params.Items(i);
    // Parameters with a value of their own keep it; the others take the master field of the same
    // name and are marked unbound again, so the next master record fills them once more.
    if (param.Bound()) continue;
    param.Assign(master->FieldByName(param.Name()));
    param.SetBound(false);
  }
}

void TODBCQuery::SetDataSource(db::TDataSource* source) {
  if (source && IsLinkedTo(source)) throw db::EDatabaseError(LoadResString(&SCircularDataLink));
  DataLink().SetDataSource(source);
}

void TODBCQuery::GetDetailLinkFields(std::vector<db::TField*>& masterFields,
                                     std::vector<db::TField*>& detailFields) {
  masterFields.clear();
  detailFields.clear();
  db::TDataSource* source = DataSource();
  db::TDataSet* master = source ? source->DataSet() : nullptr;
  if (!master) return;
  TODBCParams& params = Params();
  for (size_t i = 0; i < params.Count(); ++i) {
    db::TField* masterField = master->FindField(params.Items(i).Name());
    if (!masterField) continue;
    masterFields.push_back(masterField);
    // The detail field may be nullptr, but both lists grow together and pair up by index.
    detailFields.push_back(FindField(params.Items(i).Name()));
  }
}

}  // namespace dac
