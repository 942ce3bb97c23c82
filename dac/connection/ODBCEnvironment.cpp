#include "dac/connection/ODBCEnvironment.h"

#include <dlfcn.h>

#include <algorithm>
#include <memory>

#include "dac/connection/ODBCConnection.h"
#include "dac/odbc/ODBCApi.h"
#include "dac/odbc/ODBCError.h"
#include "toolkit/db/TextUtils.h"

namespace dac {
namespace {

// The SQLite driver loads the installer library at each connect by data source to read the
// source's odbc.ini entries, and unloads it again: the library's cache of those entries is
// lost with it every time. Kept loaded, the cache stays and is reused.
void keepInstallerLibraryLoaded() {
  static const bool kept [[maybe_unused]] =
      dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE) != nullptr;
}

}  // namespace

std::mutex& LayerLock() {
  static std::mutex lock;
  return lock;
}

TODBCEnvironment::TODBCEnvironment(std::string name) : name_(std::move(name)) {
  RequireODBCLibrary();
  keepInstallerLibraryLoaded();
  libraryReady_ = true;
}

TODBCEnvironment::~TODBCEnvironment() {
  if (!libraryReady_) return;
  try {
    DoClose();
    std::vector<TODBCConnection*> attached;
    {
      std::lock_guard<std::mutex> guard(LayerLock());
      attached.swap(connections_);
    }
    for (TODBCConnection* connection : attached) connection->DropEnvironment();
  } catch (...) {
  }
}

void TODBCEnvironment::SetActive(bool value) {
  if (value == Active()) return;
  if (value)
    DoOpen();
  else
    DoClose();
}

void TODBCEnvironment::DoOpen() {
  std::lock_guard<std::mutex> guard(LayerLock());
  TODBCHandle opened(SQL_HANDLE_ENV);
  opened.Allocate(SQL_NULL_HANDLE);
  ODBCCheck(SQL_HANDLE_ENV, opened.Get(),
            odbcapi::SQLSetEnvAttr(opened.Get(), SQL_ATTR_ODBC_VERSION,
                                   reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0));
  handle_.TakeFrom(opened);
}

void TODBCEnvironment::DoClose() {
  std::lock_guard<std::mutex> guard(LayerLock());
  handle_.Release();
}

std::string TODBCEnvironment::DataSourceDriver(const std::string& dataSource) {
  if (!Active()) Open();
  // The position of the enumeration lives in the environment handle.
  std::lock_guard<std::mutex> guard(LayerLock());
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  for (;;) {
    char name[256] = {};
    char driver[1024] = {};
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT driverLength = 0;
    SQLRETURN rc = odbcapi::SQLDataSources(
        handle_.Get(), direction, reinterpret_cast<SQLCHAR*>(name), sizeof name, &nameLength,
        reinterpret_cast<SQLCHAR*>(driver), sizeof driver, &driverLength);
    if (rc == SQL_NO_DATA) return std::string();
    ODBCCheck(SQL_HANDLE_ENV, handle_.Get(), rc);
    // A name or driver cut at its buffer's end cannot be the one asked for or be trusted.
    bool whole = nameLength < SQLSMALLINT(sizeof name) && driverLength < SQLSMALLINT(sizeof driver);
    // The driver manager matches data-source names without regard to case.
    if (whole && db::SameName(name, dataSource)) return driver;
    direction = SQL_FETCH_NEXT;
  }
}

void TODBCEnvironment::AttachConnection(TODBCConnection* connection) {
  std::lock_guard<std::mutex> guard(LayerLock());
  if (std::find(connections_.begin(), connections_.end(), connection) == connections_.end())
    connections_.push_back(connection);
}

void TODBCEnvironment::DetachConnection(TODBCConnection* connection) {
  std::lock_guard<std::mutex> guard(LayerLock());
  connections_.erase(std::remove(connections_.begin(), connections_.end(), connection),
                     connections_.end());
}

size_t TODBCEnvironment::ConnectionCount() const {
  std::lock_guard<std::mutex> guard(LayerLock());
  return connections_.size();
}

namespace {
// Frees the default environment, then releases the driver manager, when the module unloads.
struct LayerLifetime {
  // Built first so that the lock outlives the environment it guards.
  LayerLifetime() { LayerLock(); }
  std::unique_ptr<TODBCEnvironment> defaultEnvironment;
  ~LayerLifetime() {
    defaultEnvironment.reset();
    UnloadODBCLibrary();
  }
};
LayerLifetime& layerLifetime() {
  static LayerLifetime lifetime;
  return lifetime;
}
}  // namespace

TODBCEnvironment& DefaultEnvironment() {
  LayerLifetime& lifetime = layerLifetime();
  if (!lifetime.defaultEnvironment) {
    auto environment = std::make_unique<TODBCEnvironment>("Default");
    environment->Open();
    lifetime.defaultEnvironment = std::move(environment);
  }
  return *lifetime.defaultEnvironment;
}

}  // namespace dac
