/*
 * Allocates and frees one ODBC handle per owner, with raising paths (Allocate, Free) and
 * non-raising ones for destructors and error handling.
 */
#include "dac/odbc/ODBCHandle.h"

#include "dac/odbc/ODBCApi.h"
#include "dac/odbc/ODBCError.h"

namespace dac {
namespace {
// Gives the handle type whose diagnostics describe an allocation failure.
SQLSMALLINT parentType(SQLSMALLINT type) {
  switch (type) {
    case SQL_HANDLE_DBC: return SQL_HANDLE_ENV;
    case SQL_HANDLE_STMT:
    case SQL_HANDLE_DESC: return SQL_HANDLE_DBC;
    default: return SQL_HANDLE_ENV;
  }
}
}  // namespace

void TODBCHandle::Allocate(SQLHANDLE parent) {
  // Releases any held handle first so that a second Allocate does not leak the first.
  Release();
  SQLHANDLE allocated = SQL_NULL_HANDLE;
  SQLRETURN rc = odbcapi::SQLAllocHandle(type_, parent, &allocated);
  if (!SQL_SUCCEEDED(rc)) {
    if (allocated != SQL_NULL_HANDLE) odbcapi::SQLFreeHandle(type_, allocated);
    RaiseODBCError(parentType(type_), type_ == SQL_HANDLE_ENV ? SQL_NULL_HANDLE : parent, rc);
  }
  handle_ = allocated;
}

void TODBCHandle::Free() {
  if (!handle_) return;
  // ODBCCheck raises before the handle is cleared, so a failed free keeps it.
  ODBCCheck(type_, handle_, odbcapi::SQLFreeHandle(type_, handle_));
  handle_ = SQL_NULL_HANDLE;
}

void TODBCHandle::Release() noexcept {
  if (!handle_) return;
  // The entry point may already have been cleared by UnloadODBCLibrary; then the handle is only
  // forgotten.
  if (odbcapi::SQLFreeHandle) odbcapi::SQLFreeHandle(type_, handle_);
  handle_ = SQL_NULL_HANDLE;
}

void TODBCHandle::DisconnectAndRelease() noexcept {
  if (handle_ && type_ == SQL_HANDLE_DBC && odbcapi::SQLDisconnect) odbcapi::SQLDisconnect(handle_);
  Release();
}

void TODBCHandle::TakeFrom(TODBCHandle& other) noexcept {
  if (&other == this) return;
  Release();
  handle_ = other.handle_;
  other.handle_ = SQL_NULL_HANDLE;
}

}  // namespace dac
