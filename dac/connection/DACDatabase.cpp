#include "dac/connection/DACDatabase.h"

#include <algorithm>
#include <stdexcept>

#include "dac/connection/DACConnectionPool.h"
#include "dac/connection/DACTransaction.h"
#include "dac/connection/ODBCEnvironment.h"
#include "dac/connection/PooledConnectionSetup.h"
#include "dac/odbc/DACConsts.h"
#include "dac/odbc/DriverInfo.h"

namespace dac {
namespace {

// Fills key from value when the key is empty and the value is not.
void fillMissing(TStrings& params, const char* key, const std::string& value) {
  if (LookupParam(params, key).empty() && !value.empty()) SetParam(params, key, value);
}

}  // namespace

TDACDatabase::TDACDatabase(TODBCEnvironment* environment)
    : TODBCConnection(environment), pool_(std::make_unique<TDACConnectionPool>(*this)) {}

TDACDatabase::~TDACDatabase() {
  try {
    SetConnected(false);
  } catch (...) {
  }
  pool_->Clear();  // while the transactions still hold their connections
  for (TDACTransaction* transaction : std::vector<TDACTransaction*>(referencing_))
    transaction->DatabaseDestroyed();
  transactions_.clear();
  referencing_.clear();
  pool_.reset();
}

TDBMSKind TDACDatabase::DBMSKind() {
  if (Connected()) return GetDBMSKind(Handle());
  return DBMSKindFromDriverParam(DriverDescription());
}

// Hosts on Linux often name a data source of odbc.ini instead of a driver: its registered
// driver then tells the kind, read exactly as a "Driver" line would be.
std::string TDACDatabase::DriverDescription() {
  std::string driver = LookupParam(Params(), "Driver");
  std::string dataSource = TrimSpacesAndControls(LookupParam(Params(), "DSN"));
  if (!TrimSpacesAndControls(driver).empty() || dataSource.empty() || !Environment()) return driver;
  return Environment()->DataSourceDriver(dataSource);
}

void TDACDatabase::CompleteParams() {
  TStrings& params = MutableParams();
  switch (DBMSKind()) {
    case dbmsUnknown: throw std::runtime_error(LoadResString(&SUnspecifiedDriver));
    case dbmsInterBase:
      if (LookupParam(params, "DbName").empty()) {
        std::string name = serverName_.empty() ? databaseName_ : serverName_ + ":" + databaseName_;
        if (!name.empty()) SetParam(params, "DbName", name);
      }
      break;
    case dbmsMSSQLServer:
      fillMissing(params, "SERVER", serverName_);
      fillMissing(params, "DATABASE", databaseName_);
      SetParam(params, "APP", "Tabrel Store");
      break;
    case dbmsDB2:
      fillMissing(params, "HOSTNAME", serverName_);
      fillMissing(params, "DATABASE", databaseName_);
      break;
    case dbmsOracle:
      fillMissing(params, "SERVER", serverName_);
      fillMissing(params, "DATABASE", databaseName_);
      break;
    default: break;
  }
}

void TDACDatabase::AddConnectKeys(TStrings& working) {
  // The SQLite driver reads the file while it connects and would wait out its own default
  // (100 s) on a file another program holds: the database's connection keeps the bound of a
  // connection without a transaction, as the pooled ones keep theirs.
  if (DBMSKind() == dbmsSQLite)
    SetParam(working, "Timeout", SQLiteBusyTimeout(PooledLockWait(nullptr)));
}

void TDACDatabase::DoConnect() {
  CompleteParams();
  TODBCConnection::DoConnect();
  SetCurrentDriverKind(DriverKind());
}

// Read while a failure still disconnects the driver again.
void TDACDatabase::DriverConnected() {
  TODBCConnection::DriverConnected();
  char version[129] = {};
  GetInfo(SQL_DBMS_VER, version, sizeof version, nullptr);
  version[sizeof version - 1] = 0;
  serverVersion_ = ServerVersionFromText(version);
}

void TDACDatabase::DoDisconnect() {
  std::vector<TDACTransaction*> registered = transactions_;
  for (auto it = registered.rbegin(); it != registered.rend(); ++it) (*it)->ReleaseConnection();
  pool_->Clear();
  TODBCConnection::DoDisconnect();
  SetCurrentDriverKind(dkUnknown);
}

namespace {
void addOnce(std::vector<TDACTransaction*>& list, TDACTransaction* transaction) {
  if (std::find(list.begin(), list.end(), transaction) == list.end()) list.push_back(transaction);
}
}  // namespace

void TDACDatabase::AddTransaction(TDACTransaction* transaction) {
  addOnce(transactions_, transaction);
  addOnce(referencing_, transaction);
}

void TDACDatabase::ForgetTransaction(TDACTransaction* transaction) {
  transactions_.erase(std::remove(transactions_.begin(), transactions_.end(), transaction),
                      transactions_.end());
  referencing_.erase(std::remove(referencing_.begin(), referencing_.end(), transaction),
                     referencing_.end());
}

bool TDACDatabase::RemoveTransaction(TDACTransaction* transaction) {
  if (transaction->Active()) transaction->SetActive(false);
  auto found = std::find(transactions_.begin(), transactions_.end(), transaction);
  if (found == transactions_.end()) return false;
  transactions_.erase(found);
  return true;
}

}  // namespace dac
