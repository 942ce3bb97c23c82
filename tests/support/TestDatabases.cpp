/*
 * Decides where each test database lives and how to connect to it: SQLite gets a new file name
 * under the test temporary folder, PostgreSQL the test server whose port its folder records.
 * Naming helpers and a lookup of a registered ODBC driver's library file go with them.
 */
#include "tests/support/TestDatabases.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace testdb {

std::vector<std::string> SqliteParams(const std::string& file) {
  return {"Driver=SQLite3", "Database=" + file};
}

std::vector<std::string> PostgresParams() {
  const char* dir = std::getenv("MORVEL_PG_DIR");
  // Throws when the variable or the port file is missing instead of connecting anywhere else.
  if (!dir) throw std::runtime_error("MORVEL_PG_DIR is not set: run the suite through ctest");
  std::ifstream portFile(std::string(dir) + "/port");
  std::string port;
  if (!(portFile >> port))
    throw std::runtime_error(std::string("PostgreSQL test server is not running (no ") + dir +
                             "/port)");
  return {"Driver={PostgreSQL Unicode}", "Server=127.0.0.1", "Port=" + port,
          "Database=morvel_test",        "UID=morvel",       "PWD=morvel"};
}

std::vector<std::string> ParamsFor(Kind kind) {
  if (kind == Kind::PostgreSQL) return PostgresParams();
  std::string file = TempDir() + "/" + UniqueName("db") + ".sqlite";
  // Removes a leftover file of that name so the database starts empty.
  std::filesystem::remove(file);
  return SqliteParams(file);
}

const char* KindName(Kind kind) { return kind == Kind::SQLite ? "SQLite" : "PostgreSQL"; }

std::string TempDir() {
  const char* base = std::getenv("MORVEL_TEST_TMP");
  // MORVEL_TEST_TMP wins; else the system temporary folder plus "/morvel-tests", created if
  // needed.
  std::string dir = base ? base : std::filesystem::temp_directory_path().string() + "/morvel-tests";
  std::filesystem::create_directories(dir);
  return dir;
}

std::string UniqueName(const std::string& prefix) {
  static std::atomic<int> counter{0};
  // Process id plus a counter, such as "db_4242_1", so names differ between calls and between
  // concurrent processes.
  return prefix + "_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) {
    // No trailing newline; no lines give "".
    if (!text.empty()) text += "\n";
    text += line;
  }
  return text;
}

std::string RegisteredDriverFile(const std::string& driver) {
  const std::string command = "odbcinst -q -d -n '" + driver + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "";
  std::string entry;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // The last Driver= line wins; its value follows the 7 characters of "Driver=".
    if (text.rfind("Driver=", 0) == 0) entry = text.substr(7);
  }
  pclose(pipe);
  // An absolute path, or no entry at all, is returned as it stands; "" also when odbcinst cannot
  // start.
  if (entry.empty() || entry.front() == '/') return entry;
  namespace fs = std::filesystem;
  std::error_code error;
  // A bare file name is looked for in each folder under /usr/lib and its odbc subfolder; the error
  // code keeps a missing folder from throwing, and with no match the name comes back unchanged.
  for (const fs::directory_entry& folder : fs::directory_iterator("/usr/lib", error)) {
    for (const fs::path& candidate : {folder.path() / "odbc" / entry, folder.path() / entry})
      if (fs::exists(candidate, error)) return candidate.string();
  }
  return entry;
}

}  // namespace testdb
