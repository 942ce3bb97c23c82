#pragma once
// A SQL text prepared on an ODBC statement handle: named parameters bound at each execution,
// data at execution for long values, and the result cursor the execution opens.
#include <sql.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dac/connection/ODBCClient.h"
#include "dac/connection/ParamLines.h"
#include "dac/odbc/DriverKind.h"
#include "dac/odbc/ODBCHandle.h"
#include "dac/statements/ODBCCursor.h"
#include "dac/statements/ODBCParams.h"
#include "dac/statements/ParamRows.h"

namespace dac {

class TODBCConnection;

// Bytes sent per SQLPutData call.
inline constexpr SQLLEN kPutDataChunk = 32768;

class TODBCCustomStatement : public TODBCClient {
 public:
  TODBCCustomStatement();
  ~TODBCCustomStatement() override;
  TODBCCustomStatement(const TODBCCustomStatement&) = delete;
  TODBCCustomStatement& operator=(const TODBCCustomStatement&) = delete;

  const TStrings& SQL() const { return sql_; }
  // Replaces the lines; every change runs SQLChanged.
  void SetSQL(const TStrings& lines);
  // The same with the lines already parsed (a query hands its statement its own parse).
  void SetSQL(const TStrings& lines, const TParsedSQL& parsed);
  void SetSQLText(const std::string& text) { SetSQL(TextToLines(text)); }
  // The lines parsed for the driver kind of the database connected last: once per text.
  const TParsedSQL& ParsedSQL();
  // The lines, each followed by a line feed.
  std::string SQLText() const;
  // The text as the driver gets it.
  const std::string& ProcessedSQL() const { return processedSQL_; }

  bool ParamCheck() const { return paramCheck_; }
  void SetParamCheck(bool value) { paramCheck_ = value; }
  virtual TODBCParams& Params() { return params_; }
  TODBCCursor& Cursor() { return cursor_; }

  bool Prepared() const { return prepared_; }
  void SetPrepared(bool value);
  void Prepare();
  void Unprepare() { SetPrepared(false); }
  void Execute();
  // Parameter arrays, for a statement without a result: the parameters' values as they are
  // now join the rows held, to be executed many rows per driver call. A row of another layout
  // executes the rows held first; a row with a value sent at execution (long data) cannot be
  // part of an array and executes on its own after them.
  void AddParamRow();
  // Executes the rows held and forgets them, whatever happens. EODBCError when a row fails:
  // which of the others were done is then not known (take them back by a savepoint).
  void ExecuteParamRows();
  size_t ParamRowCount() const { return paramRows_.RowCount(); }
  void ClearParamRows() { paramRows_.Clear(); }
  // Closes the result cursor; the statement stays prepared.
  void Close();
  bool Active() const { return cursor_.IsOpen(); }
  // EDatabaseError "Cannot perform this operation on an open cursor".
  void CheckClosed() const;
  SQLLEN RowsAffected();

  SQLHSTMT StatementHandle() const { return handle_.Get(); }
  // The connection handle under which the statement handle was allocated.
  SQLHDBC ConnectionHandle() const { return connectionHandle_; }
  virtual SQLHDBC GetConnectionHandle() = 0;
  // As the connection learnt it when it connected (opening it when it is closed).
  virtual TODBCDriverKind ConnectionDriverKind() = 0;

  // While a stored form is being read, a change of SQL only parses the text.
  bool Loading() const { return loading_; }
  void SetLoading(bool value) { loading_ = value; }

  // TODBCClient: a statement of its own, unless a dataset owns it.
  bool IsDataSet() const override { return false; }
  bool OwnedByDataSet() const override { return ownedByDataSet_; }
  void SetOwnedByDataSet(bool value) { ownedByDataSet_ = value; }
  bool ClientActive() const override { return Active(); }
  void CloseClient() override { Close(); }
  void DropConnection() override {}

 protected:
  virtual void InternalPrepare();
  virtual void InternalUnprepare();
  virtual void SQLChanged();
  // Whether the connection can describe parameters; false when it is not known.
  virtual bool SupportsDescribeParam() { return false; }
  // Around each request that runs on the server: the connection's statement-level rollback.
  virtual void BeforeExecution() {}
  virtual void ExecutionFailed() noexcept {}
  // Runs a request between the two.
  template <typename TRequest>
  void RunGuarded(TRequest&& request) {
    BeforeExecution();
    try {
      request();
    } catch (...) {
      ExecutionFailed();
      throw;
    }
  }
  // The driver kind of the connection of the statement handle, taken once per allocation.
  TODBCDriverKind DriverKind();
  // Forgets the statement handle without driver calls (the connection is going away).
  void ReleaseHandle() noexcept;
  void Notify(int category) const;
  TODBCParams& OwnParams() { return params_; }

 private:
  // What SQLBindParameter gets for one parameter. A default one was never bound.
  struct TBinding {
    SQLSMALLINT direction = 0, cType = 0, sqlType = 0;
    SQLULEN columnSize = 0;
    SQLSMALLINT decimalDigits = 0;
    SQLPOINTER value = nullptr;
    SQLLEN bufferLength = 0;
    SQLLEN* indicator = nullptr;
    bool operator==(const TBinding&) const = default;
  };

  void CheckStatementText() const;
  void AllocateHandle();
  void PrepareText(const std::string& text);
  // The handle holds no prepared text any more.
  void ForgetPrepared();
  // Binds what changed since the last execution: the driver keeps bindings, and reads the
  // values from the same buffers at every execution.
  void BindParams();
  // What every parameter is bound with now; an error names the parameter.
  std::vector<TBinding> CurrentBindings();
  TBinding BindingFor(TODBCParam& param, SQLUSMALLINT position);
  void BindParameter(size_t index, const TBinding& binding);
  // Asks the driver once per prepare; EDatabaseError when the text returns rows.
  void RequireNoResult();
  void BindParamArrays(TParamRows& rows);
  // EODBCError when the driver's answer or any row's status tells of a failure.
  void CheckArrayExecution(SQLRETURN rc, const std::vector<SQLUSMALLINT>& statuses,
                           SQLULEN processed);
  // PostgreSQL: prepares the text again when the bound types ask for other casts.
  void PrepareForBoundTypes(const std::vector<TBinding>& bindings);
  void SendDataAtExecution();
  void PutParamData(const TODBCParam& param);
  void Check(SQLRETURN rc) const;

  TODBCHandle handle_{SQL_HANDLE_STMT};
  SQLHDBC connectionHandle_ = SQL_NULL_HDBC;
  TODBCCursor cursor_;
  TODBCParams params_;
  TStrings sql_;
  std::optional<TParsedSQL> parsed_;
  std::string processedSQL_;
  // Offsets of the "?" markers of the processed text, one per parameter it created.
  std::vector<size_t> markers_;
  // The text prepared on the handle: the processed text, or on PostgreSQL the processed text
  // with its markers cast to their bound types (those types kept beside it).
  std::string preparedText_;
  std::vector<SQLSMALLINT> preparedTypes_;
  // What the handle holds bound, by position; emptied by every prepare.
  std::vector<TBinding> boundParams_;
  // Result columns of the prepared text, known after its first execution (-1 before).
  int resultColumns_ = -1;
  TParamRows paramRows_;
  bool paramCheck_ = true;
  bool prepared_ = false;
  bool loading_ = false;
  bool ownedByDataSet_ = false;
  bool driverKindKnown_ = false;
  TODBCDriverKind driverKind_ = dkUnknown;
};

class TODBCStatement : public TODBCCustomStatement {
 public:
  TODBCStatement() = default;
  ~TODBCStatement() override;

  TODBCConnection* Connection() const { return connection_; }
  // Refused while the cursor is open; leaving a connection unprepares the statement.
  virtual void SetConnection(TODBCConnection* connection);
  // EDatabaseError "Connection property not assigned".
  void CheckConnection() const;
  // Opens the connection when it is closed.
  SQLHDBC GetConnectionHandle() override;
  TODBCDriverKind ConnectionDriverKind() override;

  void DropConnection() override;

 protected:
  bool SupportsDescribeParam() override;
  void BeforeExecution() override;
  void ExecutionFailed() noexcept override;
  // Sets the connection as SetConnection does, also where a subclass ignores SetConnection.
  void AttachConnection(TODBCConnection* connection);

 private:
  void ConnectionChanged(bool connecting);

  TODBCConnection* connection_ = nullptr;
  int describeParam_ = -1;  // unknown until asked, then 0 or 1
};

// The driver-specific changes a non-long parameter gets before it is bound. Its fields stay
// changed.
void AdjustParamForDriver(TODBCParam& param, TODBCDriverKind driverKind);

}  // namespace dac
