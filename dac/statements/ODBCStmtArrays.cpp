// Parameter arrays: many rows of values per execution (SQL_ATTR_PARAMSET_SIZE, bound column
// by column), so that a statement run for thousands of rows pays one driver call, and on a
// server one round trip, per array instead of per row.
#include <sqlext.h>

#include <algorithm>

#include "dac/odbc/ODBCApi.h"
#include "dac/odbc/ODBCError.h"
#include "dac/statements/ODBCStmt.h"
#include "dac/statements/ODBCStmtConsts.h"
#include "dac/values/ODBCTypeMaps.h"

namespace dac {
namespace {

// Marks no driver writes: one that fills neither tells only by its return code.
constexpr SQLUSMALLINT kUntouched = 0xFFFF;
constexpr SQLULEN kNotCounted = ~SQLULEN(0);

// Bytes of the largest value copied into an array element; a bigger one executes on its own.
constexpr SQLLEN kArrayElementLimit = 8192;

// The array attributes of a statement handle for one execution; back to single rows after it.
class TArrayAttributes {
 public:
  TArrayAttributes(SQLHSTMT handle, SQLULEN rows, SQLUSMALLINT* statuses, SQLULEN* processed)
      : handle_(handle) {
    try {
      Set(SQL_ATTR_PARAM_BIND_TYPE, SQLPOINTER(SQL_PARAM_BIND_BY_COLUMN));
      Set(SQL_ATTR_PARAM_STATUS_PTR, statuses);
      Set(SQL_ATTR_PARAMS_PROCESSED_PTR, processed);
      Set(SQL_ATTR_PARAMSET_SIZE, SQLPOINTER(rows));
    } catch (...) {
      Reset();  // no later execution may write through these pointers or read arrays
      throw;
    }
  }
  ~TArrayAttributes() { Reset(); }
  TArrayAttributes(const TArrayAttributes&) = delete;
  TArrayAttributes& operator=(const TArrayAttributes&) = delete;

 private:
  // Back to single rows. A destructor cannot report a failure here: the execution's own
  // result is what the caller sees.
  void Reset() noexcept {
    odbcapi::SQLSetStmtAttr(handle_, SQL_ATTR_PARAMSET_SIZE, SQLPOINTER(1), 0);
    odbcapi::SQLSetStmtAttr(handle_, SQL_ATTR_PARAM_STATUS_PTR, nullptr, 0);
    odbcapi::SQLSetStmtAttr(handle_, SQL_ATTR_PARAMS_PROCESSED_PTR, nullptr, 0);
  }
  void Set(SQLINTEGER attribute, SQLPOINTER value) {
    ODBCCheck(SQL_HANDLE_STMT, handle_, odbcapi::SQLSetStmtAttr(handle_, attribute, value, 0));
  }
  SQLHSTMT handle_;
};

}  // namespace

void TODBCCustomStatement::RequireNoResult() {
  if (resultColumns_ < 0) {
    // The driver may have the server parse the text to answer.
    SQLSMALLINT count = 0;
    RunGuarded([&] { Check(odbcapi::SQLNumResultCols(handle_.Get(), &count)); });
    resultColumns_ = count;
  }
  if (resultColumns_ > 0) throw db::EDatabaseError(LoadResString(&SArrayWithResult));
}

void TODBCCustomStatement::AddParamRow() {
  CheckClosed();
  if (!prepared_) Prepare();
  RequireNoResult();
  const std::vector<TBinding> bindings = CurrentBindings();
  std::vector<TParamColumnLayout> layouts;
  std::vector<TParamCell> cells;
  for (size_t i = 0; i < bindings.size(); ++i) {
    const TBinding& b = bindings[i];
    layouts.push_back({b.direction, b.cType, b.sqlType, b.decimalDigits});
    if (!IsDataAtExecution(*b.indicator)) {
      cells.push_back({b.value, b.bufferLength, *b.indicator, b.columnSize});
      continue;
    }
    // A value held for sending at execution joins the array from its buffer, unless it is
    // too big to be copied into every row's element.
    const TODBCParam& param = params_.Items(i);
    if (param.DataSize() > kArrayElementLimit) {
      Execute();  // after the rows gathered so far
      return;
    }
    const SQLLEN indicator = b.cType == SQL_C_CHAR ? SQL_NTS : param.DataSize();
    cells.push_back({param.Data(), param.DataSize(), indicator, b.columnSize});
  }
  if (!paramRows_.Accepts(layouts, cells)) ExecuteParamRows();
  paramRows_.Add(layouts, cells);
}

void TODBCCustomStatement::BindParamArrays(TParamRows& rows) {
  const std::vector<TParamColumnLayout>& layouts = rows.Layouts();
  std::vector<TBinding> bindings;
  for (size_t p = 0; p < layouts.size(); ++p)
    bindings.push_back(TBinding{layouts[p].direction, layouts[p].cType, layouts[p].sqlType,
                                rows.ColumnSize(p), layouts[p].decimalDigits, rows.Values(p),
                                rows.ElementWidth(p), rows.Indicators(p)});
  PrepareForBoundTypes(bindings);
  // The handle is left bound to these arrays: the next single execution binds afresh.
  boundParams_.clear();
  for (size_t p = 0; p < bindings.size(); ++p) BindParameter(p, bindings[p]);
}

void TODBCCustomStatement::ExecuteParamRows() {
  if (paramRows_.Empty()) return;
  TParamRows rows = std::move(paramRows_);
  paramRows_.Clear();
  const SQLULEN count = rows.RowCount();
  BindParamArrays(rows);
  std::vector<SQLUSMALLINT> statuses(count, kUntouched);
  SQLULEN processed = kNotCounted;
  TArrayAttributes attributes(handle_.Get(), count, statuses.data(), &processed);
  Notify(1);
  RunGuarded([&] { CheckArrayExecution(odbcapi::SQLExecute(handle_.Get()), statuses, processed); });
  Notify(2);
}

void TODBCCustomStatement::CheckArrayExecution(SQLRETURN rc,
                                               const std::vector<SQLUSMALLINT>& statuses,
                                               SQLULEN processed) {
  const SQLULEN count = statuses.size();
  if (rc != SQL_NO_DATA) Check(rc);
  // Drivers answer a success with information when only some rows failed.
  const auto failedRow = [](SQLUSMALLINT status) {
    return status == SQL_PARAM_ERROR || status == SQL_PARAM_UNUSED ||
           status == SQL_PARAM_DIAG_UNAVAILABLE;
  };
  const size_t failed = size_t(std::count_if(statuses.begin(), statuses.end(), failedRow));
  const size_t missing = processed == kNotCounted ? 0 : size_t(count - std::min(processed, count));
  if (failed > 0 || missing > 0) {
    std::vector<TDiagRec> records = ReadDiagRecs(SQL_HANDLE_STMT, handle_.Get());
    if (records.empty())
      records.push_back(
          {"HY000", 0, FormatRes(SArrayRowsFailed, int(std::max(failed, missing)), int(count))});
    throw EODBCError(std::move(records), SQL_ERROR);
  }
}

}  // namespace dac
