/*
 * Wraps one ODBC connection handle. SetConnected runs the events around DoConnect and
 * DoDisconnect, which derived classes adjust through AddConnectKeys and DriverConnected.
 * Connecting works on a copy of the parameters; on success the driver's completed connection
 * string replaces them. A transaction is autocommit turned off, and whenever autocommit is set or
 * a transaction ends the statement savepoints are forgotten. Registered clients get a callback on
 * each connect and disconnect, and their statement and dataset lists are walked when closing.
 */
#include "dac/connection/ODBCConnection.h"

#include <algorithm>

#include "dac/connection/ODBCEnvironment.h"
#include "dac/connection/ODBCLists.h"
#include "dac/odbc/DACConsts.h"
#include "dac/odbc/DriverInfo.h"
#include "dac/odbc/ODBCApi.h"
#include "dac/odbc/ODBCError.h"
#include "toolkit/db/TextUtils.h"

namespace dac {
namespace {

// Shared by all connections; while it is null, a login prompt without an OnLogin handler always
// fails as cancelled.
ILoginDialog* loginDialog = nullptr;

void setAttr(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
  ODBCCheck(SQL_HANDLE_DBC, handle, odbcapi::SQLSetConnectAttr(handle, attribute, value, length));
}

}  // namespace

void SetLoginDialog(ILoginDialog* dialog) { loginDialog = dialog; }

TODBCConnection::TODBCConnection(TODBCEnvironment* environment) {
  // A null environment means the default one; the connection stays attached to it for its
  // lifetime.
  environment_ = environment ? environment : &DefaultEnvironment();
  environment_->AttachConnection(this);
}

TODBCConnection::~TODBCConnection() {
  try {
    SetConnected(false);
  } catch (...) {
    // A connection that cannot be closed cleanly is still freed by its handle owner.
  }
  // Copies are walked because DropConnection unregisters the client from these lists.
  for (TODBCClient* statement : std::vector<TODBCClient*>(statements_)) statement->DropConnection();
  for (TODBCClient* dataSet : std::vector<TODBCClient*>(dataSets_)) dataSet->DropConnection();
  if (environment_) environment_->DetachConnection(this);
}

void TODBCConnection::SetConnected(bool value) {
  if (value == Connected()) return;
  if (value) {
    if (BeforeConnect) BeforeConnect(*this);
    DoConnect();
    // Clients hear of a connect only after DoConnect succeeded, and of a disconnect before
    // DoDisconnect, while the handle still works.
    NotifyClients(true);
    if (AfterConnect) AfterConnect(*this);
  } else {
    if (BeforeDisconnect) BeforeDisconnect(*this);
    NotifyClients(false);
    DoDisconnect();
    if (AfterDisconnect) AfterDisconnect(*this);
  }
}

void TODBCConnection::DoConnect() {
  if (!environment_) throw db::EDatabaseError(LoadResString(&SEnvironmentRequired));
  if (!environment_->Active()) environment_->Open();
  // The prompt and the added keys change only this copy, so params_ keeps what the program set
  // until the driver's completed string replaces it.
  TStrings working = params_;
  if (loginPrompt_) RunLoginStep(working);
  AddConnectKeys(working);

  TODBCHandle opening(SQL_HANDLE_DBC);
  opening.Allocate(environment_->Handle());
  char completed[1024] = {};
  try {
    std::string connectString = StringsToSemicolonText(working);
    ODBCCheck(SQL_HANDLE_DBC, opening.Get(),
              odbcapi::SQLDriverConnect(opening.Get(), nullptr,
                                        reinterpret_cast<SQLCHAR*>(connectString.data()), SQL_NTS,
                                        reinterpret_cast<SQLCHAR*>(completed), sizeof completed,
                                        nullptr, SQL_DRIVER_NOPROMPT));
  } catch (const EODBCError& error) {
    opening.Release();  // the driver's refusal is the error to report, whatever freeing says
    if (error.RetCode() == SQL_NO_DATA) throw EAbort();
    throw;
  }
  // handle_ takes the handle only once the driver accepted the connection, so a refused connect
  // leaves the object disconnected.
  handle_.TakeFrom(opening);
  try {
    DriverConnected();
  } catch (...) {
    // Still connected to the driver: disconnect first, or the handle cannot be freed and the
    // session lives on; the failure itself is what propagates.
    handle_.DisconnectAndRelease();
    throw;
  }
  // A driver that filled the whole buffer may leave no terminator, so the last byte is forced to
  // zero.
  completed[sizeof completed - 1] = 0;
  SemicolonTextToStrings(db::DropPartialCharacter(completed), params_);
  KeepDriverEntry(working);
}

void TODBCConnection::KeepDriverEntry(const TStrings& working) {
  // The SQLite driver completes the string without its Driver entry (and with an empty DSN);
  // without it the parameters could neither reconnect nor open the pool's connections.
  std::string driver = LookupParam(working, "Driver");
  // Nothing is added when working had no Driver, when the completed string kept its own, or when
  // it names a DSN; with working "Driver=X" and a completed string holding neither Driver nor a
  // DSN, "Driver=X" becomes the first line.
  if (driver.empty() || !LookupParam(params_, "Driver").empty() ||
      !TrimSpacesAndControls(LookupParam(params_, "DSN")).empty())
    return;
  params_.insert(params_.begin(), "Driver=" + driver);
}

void TODBCConnection::RunLoginStep(TStrings& working) {
  std::string dataSource = TrimSpacesAndControls(LookupParam(working, "DSN"));
  if (dataSource.empty()) {
    std::string fileDsn = TrimSpacesAndControls(LookupParam(working, "FILEDSN"));
    // From "C:\dsn\sales.dsn" this keeps "sales.dsn"; with no separator npos + 1 is 0 and the
    // whole text stays.
    dataSource = fileDsn.substr(fileDsn.find_last_of("/\\:") + 1);
  }
  std::string userName = LookupParam(working, "UID");
  std::string password = LookupParam(working, "PWD");
  if (OnLogin) {
    OnLogin(*this, userName, password);
    return;
  }
  // Without a dialog, or when the user cancels it, connecting stops with an error.
  if (!loginDialog || !loginDialog->Execute(dataSource, userName, password))
    throw db::EDatabaseError(LoadResString(&SLoginCancelled));
  SetParam(working, "UID", userName);
  SetParam(working, "PWD", password);
}

void TODBCConnection::DriverConnected() {
  driverKind_ = GetDriverKind(handle_.Get());
  // Runs with handle_ already set; a throw here makes DoConnect disconnect and free the handle.
  SetDriverAttributes();
}

void TODBCConnection::SetDriverAttributes() {
  // Driver-specific attributes are set to 1 only for the DB2 and Informix kinds; other kinds get
  // none.
  switch (driverKind_) {
    case dkDB2: setAttr(handle_.Get(), 1253, reinterpret_cast<SQLPOINTER>(1), 0); break;
    case dkInformix:
      setAttr(handle_.Get(), 2262, reinterpret_cast<SQLPOINTER>(1), 0);
      setAttr(handle_.Get(), 2253, reinterpret_cast<SQLPOINTER>(1), 0);
      break;
    default: break;
  }
}

void TODBCConnection::DoDisconnect() {
  // A driver that never leaves the transaction must not hang the disconnect.
  for (int attempt = 0; attempt < 3 && InTransaction(); ++attempt) Rollback();
  for (TODBCClient* dataSet : std::vector<TODBCClient*>(dataSets_))
    if (dataSet->ClientActive()) dataSet->CloseClient();
  savepoints_.FreeHandle();
  inTransaction_ = false;
  ODBCCheck(SQL_HANDLE_DBC, handle_.Get(), odbcapi::SQLDisconnect(handle_.Get()));
  handle_.Free();
}

void TODBCConnection::NotifyClients(bool connecting) {
  // Callbacks run over a copy, so one that registers or unregisters a client does not disturb the
  // walk.
  for (const Client& entry : std::vector<Client>(clients_))
    if (entry.callback) entry.callback(connecting);
}

void TODBCConnection::SetKeepConnection(bool value) {
  if (value == keepConnection_) return;
  keepConnection_ = value;
  CloseWhenIdle();
}

void TODBCConnection::CloseWhenIdle() {
  // Idle means connected, not kept, outside a transaction and with no active dataset; any active
  // dataset keeps it open.
  if (!Connected() || keepConnection_ || InTransaction()) return;
  for (TODBCClient* dataSet : dataSets_)
    if (dataSet->ClientActive()) return;
  Close();
}

void TODBCConnection::SetParams(const TStrings& lines) {
  CheckInactive();
  params_ = lines;
}

bool TODBCConnection::InTransaction() {
  // Asks the driver's autocommit attribute rather than inTransaction_, and throws when the
  // connection is closed.
  CheckActive();
  SQLUINTEGER autocommit = SQL_AUTOCOMMIT_ON;
  ODBCCheck(SQL_HANDLE_DBC, handle_.Get(),
            odbcapi::SQLGetConnectAttr(handle_.Get(), SQL_ATTR_AUTOCOMMIT, &autocommit,
                                       SQL_IS_UINTEGER, nullptr));
  return autocommit == SQL_AUTOCOMMIT_OFF;
}

void TODBCConnection::StartTransaction() {
  SetConnectAttr(SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF),
                 SQL_IS_UINTEGER);
}

void TODBCConnection::RunSavepointCommand(const std::string& text, bool taking) {
  CheckActive();
  savepoints_.RunProgramCommand(handle_.Get(), text, taking);
}

void TODBCConnection::Commit() { EndTransaction(SQL_COMMIT); }

void TODBCConnection::Rollback() { EndTransaction(SQL_ROLLBACK); }

void TODBCConnection::EndTransaction(SQLSMALLINT completionType) {
  CheckActive();
  savepoints_.Forget();  // whatever the driver answers, the server ends the transaction
  ODBCCheck(SQL_HANDLE_DBC, handle_.Get(),
            odbcapi::SQLEndTran(SQL_HANDLE_DBC, handle_.Get(), completionType));
  // Autocommit returns only after SQLEndTran succeeded; when that throws, the connection stays in
  // the transaction.
  SetConnectAttr(SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                 SQL_IS_UINTEGER);
}

SQLRETURN TODBCConnection::GetInfo(SQLUSMALLINT infoType, SQLPOINTER buffer,
                                   SQLSMALLINT bufferLength, SQLSMALLINT* length) {
  CheckActive();
  SQLRETURN rc = odbcapi::SQLGetInfo(handle_.Get(), infoType, buffer, bufferLength, length);
  ODBCCheck(SQL_HANDLE_DBC, handle_.Get(), rc);
  return rc;
}

void TODBCConnection::SetConnectAttr(SQLINTEGER attribute, SQLPOINTER value,
                                     SQLINTEGER stringLength) {
  CheckActive();
  setAttr(handle_.Get(), attribute, value, stringLength);
  if (attribute == SQL_ATTR_AUTOCOMMIT) {
    // The flag follows the value just set, an integer passed as the pointer itself:
    // SQL_AUTOCOMMIT_OFF marks a transaction.
    inTransaction_ = reinterpret_cast<SQLULEN>(value) == SQL_AUTOCOMMIT_OFF;
    savepoints_.Forget();
  }
}

char TODBCConnection::IdentifierQuoteChar() {
  char buffer[2] = {};
  GetInfo(SQL_IDENTIFIER_QUOTE_CHAR, buffer, sizeof buffer, nullptr);
  // One character plus terminator; by ODBC a space means the driver does not quote identifiers.
  return buffer[0];
}

bool TODBCConnection::SupportsDescribeParam() {
  char buffer[2] = {};
  SQLSMALLINT length = 0;
  GetInfo(SQL_DESCRIBE_PARAMETER, buffer, sizeof buffer, &length);
  return buffer[0] == 'Y';
}

void TODBCConnection::RegisterClient(TODBCClient* client, TConnectChangeEvent callback) {
  // Unregistering first means registering a client twice keeps one entry with the newer callback.
  UnregisterClient(client);
  clients_.push_back({client, std::move(callback)});
  // A statement owned by a dataset gets callbacks but stays out of the statement list, so it is
  // not closed or dropped through it directly.
  if (client->IsDataSet())
    dataSets_.push_back(client);
  else if (!client->OwnedByDataSet())
    statements_.push_back(client);
}

void TODBCConnection::UnregisterClient(TODBCClient* client) {
  clients_.erase(std::remove_if(clients_.begin(), clients_.end(),
                                [client](const Client& entry) { return entry.client == client; }),
                 clients_.end());
  statements_.erase(std::remove(statements_.begin(), statements_.end(), client), statements_.end());
  dataSets_.erase(std::remove(dataSets_.begin(), dataSets_.end(), client), dataSets_.end());
}

void TODBCConnection::CheckActive() const {
  if (!handle_) throw db::EDatabaseError(LoadResString(&SConnectionClosed));
}

void TODBCConnection::CheckInactive() const {
  if (handle_) throw db::EDatabaseError(LoadResString(&SConnectionOpen));
}

}  // namespace dac
