/*
 * Binds the ODBC driver manager at run time, with one function pointer per listed entry point,
 * filled from a dlopen'd library and cleared on unload. ODBCLibraryLoaded retries the load while
 * no library is held, and a missing symbol releases the library again.
 */
#include "dac/odbc/ODBCApi.h"

#include <dlfcn.h>

#include <stdexcept>

#include "dac/odbc/DACConsts.h"
#include "toolkit/db/DBTypes.h"

namespace odbcapi {
#define MORVEL_DEFINE_ENTRY(name) decltype(&::name) name = nullptr;
MORVEL_ODBC_ENTRY_POINTS(MORVEL_DEFINE_ENTRY)
#undef MORVEL_DEFINE_ENTRY

}  // namespace odbcapi

namespace dac {
namespace {

// Null means no library is held; ODBCLibraryLoaded and UnloadODBCLibrary key off it.
void* libraryHandle = nullptr;

std::string& libraryName() {
  static std::string name = "libodbc.so.2";
  return name;
}

void clearEntryPoints() {
#define MORVEL_CLEAR_ENTRY(name) odbcapi::name = nullptr;
  MORVEL_ODBC_ENTRY_POINTS(MORVEL_CLEAR_ENTRY)
#undef MORVEL_CLEAR_ENTRY
}

template <typename Fn>
void resolve(Fn& slot, const char* name) {
  void* address = dlsym(libraryHandle, name);
  if (!address) throw std::runtime_error(std::string("Procedure not found: ") + name);
  slot = reinterpret_cast<Fn>(address);
}

}  // namespace

const std::string& ODBCLibraryName() { return libraryName(); }
void SetODBCLibraryName(const std::string& name) { libraryName() = name; }

void LoadODBCLibrary() {
  // Kept mapped after release: the manager and its drivers leave exit-time handlers and
  // caches whose code must outlive the handle.
  void* handle = dlopen(libraryName().c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  // An absent library only leaves libraryHandle null; RequireODBCLibrary turns that into an error.
  if (!handle) return;
  // Stored before resolving because resolve reads it and the error path unloads through it.
  libraryHandle = handle;
  try {
#define MORVEL_RESOLVE_ENTRY(name) resolve(odbcapi::name, #name);
    MORVEL_ODBC_ENTRY_POINTS(MORVEL_RESOLVE_ENTRY)
#undef MORVEL_RESOLVE_ENTRY
  } catch (...) {
    // A half-bound library must never be used.
    UnloadODBCLibrary();
    throw;
  }
}

bool ODBCLibraryLoaded() {
  if (!libraryHandle) LoadODBCLibrary();
  return libraryHandle != nullptr;
}

void RequireODBCLibrary() {
  if (!ODBCLibraryLoaded())
    throw db::EDatabaseError(FormatRes(SODBCLibraryNotFound, libraryName().c_str()));
}

void UnloadODBCLibrary() {
  if (!libraryHandle) return;
  // The pointers are cleared first so that no call reaches the released library.
  clearEntryPoints();
  dlclose(libraryHandle);
  libraryHandle = nullptr;
}

}  // namespace dac
