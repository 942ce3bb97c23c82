/*
 * Records ODBC calls by swapping each driver-manager entry point listed by
 * MORVEL_ODBC_ENTRY_POINTS for a recorder that appends the entry's name to a shared list and then
 * forwards to the saved pointer. The constructor clears the list and installs the recorders, and
 * the destructor puts every saved pointer back. gCalls is non-null only while a log exists, so
 * Calls, Clear and Count must only be used during that time.
 */
#include "tests/dac/statements/support_call_log.h"

#include <algorithm>
#include <stdexcept>

namespace dactest {
namespace {

// Points at the constructor's static list while a log lives, and is null otherwise; Call skips
// recording when it is null.
std::vector<std::string>* gCalls = nullptr;

template <auto& Entry, typename F>
struct TRecorder;

// One instantiation per entry-point variable, so each keeps its own saved pointer and name;
// Install must run before Remove, or Remove writes back null.
template <auto& Entry, typename R, typename... A>
struct TRecorder<Entry, R (*)(A...)> {
  static inline R (*original)(A...) = nullptr;
  static inline const char* name = nullptr;
  static R Call(A... args) {
    if (gCalls) gCalls->push_back(name);
    return original(args...);
  }
  static void Install(const char* entryName) {
    original = Entry;
    name = entryName;
    Entry = &Call;
  }
  static void Remove() { Entry = original; }
};

#define MORVEL_INSTALL_RECORDER(entry) \
  TRecorder<odbcapi::entry, decltype(odbcapi::entry)>::Install(#entry);
#define MORVEL_REMOVE_RECORDER(entry) TRecorder<odbcapi::entry, decltype(odbcapi::entry)>::Remove();

}  // namespace

TODBCCallLog::TODBCCallLog() {
  // A second log would take the first one's recorders for the driver manager's entry points.
  if (gCalls) throw std::logic_error("one ODBC call log at a time");
  static std::vector<std::string> calls;
  calls.clear();
  gCalls = &calls;
  MORVEL_ODBC_ENTRY_POINTS(MORVEL_INSTALL_RECORDER)
}

TODBCCallLog::~TODBCCallLog() {
  MORVEL_ODBC_ENTRY_POINTS(MORVEL_REMOVE_RECORDER)
  gCalls = nullptr;
}

// Dereferences gCalls, so the reference is only meaningful before the log is destroyed.
const std::vector<std::string>& TODBCCallLog::Calls() const { return *gCalls; }

void TODBCCallLog::Clear() { gCalls->clear(); }

size_t TODBCCallLog::Count(const std::string& name) const {
  return size_t(std::count(gCalls->begin(), gCalls->end(), name));
}

}  // namespace dactest
