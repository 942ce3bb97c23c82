#pragma once
// The load's floors below ODBC: the product query read with the database's own C library,
// every value copied into rows kept in memory (as the engine keeps its table). PostgreSQL:
// libpq through a cursor, FETCH 1000 at a time. SQLite: the sqlite3 C API.
#include <string>
#include <vector>

#include "bench_conversion_load.h"

namespace benchconv {

// Whether the benchmark was built with libpq and sqlite3 (their -dev packages).
bool NativeFloorsBuilt();
// params: the engine's connection lines (Driver, Server, Port, Database, UID, PWD,
// ConnSettings; Database is the file for SQLite).
TLoadResult LibpqCursorLoad(const std::vector<std::string>& params);
TLoadResult SqliteLoad(const std::vector<std::string>& params);

}  // namespace benchconv
