/*
 * Builds a generated host database through ODBC in steps that must run in order: check the shape,
 * read the schema script, clear the target file or schema, connect, then run the script and the
 * generated rows in one transaction. SQLite files get an application id stamp, which
 * IsBuiltHostFile reads back so that later runs replace only such files.
 */
#include "tools/hostgen/HostBuilder.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "dac/connection/ODBCConnection.h"
#include "dac/odbc/ODBCApi.h"
#include "dac/odbc/ODBCError.h"
#include "dac/odbc/ODBCHandle.h"

namespace hostgen {

namespace {

// A schema name goes into SQL text as it is: letters, digits and underscores only.
void CheckSchemaName(const std::string& name) {
  // The first character may not be a digit, and any character outside letters, digits and _ keeps
  // valid false: sales_2 passes, 2sales throws.
  bool valid = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0]));
  for (char c : name) valid = valid && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
  if (!valid) throw std::invalid_argument("schema name must be letters, digits and _: " + name);
}

std::string SearchPath(const std::string& schema) { return "SET search_path TO " + schema; }

// Stamped into the files BuildHost makes ("MrvH"), so that it replaces only its own.
constexpr unsigned kHostApplicationId = 0x4D727648;

// An existing file is replaced only when it is ours or the caller says so; its folder must exist.
void PrepareFreshFile(const THostTarget& target) {
  namespace fs = std::filesystem;
  const fs::path file(target.FreshFile);
  // A bare file name has no parent path, so the current directory is checked.
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  std::error_code error;
  if (!fs::is_directory(folder, error))
    throw std::runtime_error("the folder " + folder.string() + " does not exist");
  if (!fs::exists(file, error)) return;
  if (!target.ReplaceAnyFile && !IsBuiltHostFile(target.FreshFile))
    throw std::runtime_error(target.FreshFile +
                             " exists and is not a host database made by hostgen; it was left "
                             "as it is (give --replace to replace it)");
  fs::remove(file);
}

}  // namespace

THostTarget THostTarget::SqliteFile(const std::string& file) {
  THostTarget target;
  target.Params = {"Driver=SQLite3", "Database=" + file};
  target.FreshFile = file;
  return target;
}

THostTarget THostTarget::Connection(const std::string& text, const std::string& schema) {
  THostTarget target;
  size_t start = 0;
  // Running while start <= size keeps a last piece that has no ';' after it; empty or all-space
  // pieces are dropped, so A=1;;B=2; gives two lines.
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (line.find_first_not_of(' ') != std::string::npos) target.Params.push_back(line);
    start = end + 1;
  }
  if (!schema.empty()) CheckSchemaName(schema);
  target.Schema = schema;
  return target;
}

std::vector<std::string> THostTarget::ConnectParams() const {
  std::vector<std::string> params = Params;
  // The schema goes in as a ConnSettings line that sets search_path on connecting, so later
  // connections find the tables unqualified.
  if (!Schema.empty()) params.push_back("ConnSettings=" + SearchPath(Schema));
  return params;
}

bool IsBuiltHostFile(const std::string& file) {
  // The database header: its magic text, and the application id at offset 68, big-endian.
  std::ifstream stream(file, std::ios::binary);
  unsigned char header[72] = {};
  // A file shorter than 72 bytes fails the read and is not ours.
  if (!stream.read(reinterpret_cast<char*>(header), sizeof header)) return false;
  if (std::string(reinterpret_cast<const char*>(header), 16) !=
      std::string("SQLite format 3\0", 16))
    return false;
  const unsigned id = unsigned(header[68]) << 24 | unsigned(header[69]) << 16 |
                      unsigned(header[70]) << 8 | unsigned(header[71]);
  return id == kHostApplicationId;
}

void ExecDirect(SQLHDBC connection, const std::string& sql) {
  dac::TODBCHandle statement(SQL_HANDLE_STMT);
  statement.Allocate(connection);
  const SQLRETURN rc = odbcapi::SQLExecDirect(
      statement.Get(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
  // SQL_NO_DATA, which a statement touching no row can return, counts as success; any other code
  // goes to ODBCCheck.
  if (rc != SQL_NO_DATA) dac::ODBCCheck(SQL_HANDLE_STMT, statement.Get(), rc);
}

void BuildHost(const THostTarget& target, const THostShape& shape, const std::string& schemaFile) {
  const std::string problem = shape.Problem();
  if (!problem.empty()) throw std::invalid_argument(problem);
  const std::vector<std::string> tables = ScriptFileStatements(schemaFile);
  // Cleared only after the shape and the script were read without error, so a bad argument leaves
  // an existing file as it was.
  if (!target.FreshFile.empty()) PrepareFreshFile(target);
  dac::TODBCConnection connection;
  connection.SetLoginPrompt(false);
  connection.SetParams(target.Params);
  connection.Open();
  SQLHDBC handle = connection.Handle();
  if (!target.Schema.empty()) {
    // Checked again because Schema is a public field that may be set without Connection, and the
    // name is pasted into SQL.
    CheckSchemaName(target.Schema);
    // Dropped with CASCADE and made again before the transaction, then set as the search path so
    // that the script's unqualified tables go into it.
    ExecDirect(handle, "DROP SCHEMA IF EXISTS " + target.Schema + " CASCADE");
    ExecDirect(handle, "CREATE SCHEMA " + target.Schema);
    ExecDirect(handle, SearchPath(target.Schema));
  }
  if (!target.FreshFile.empty())
    ExecDirect(handle, "PRAGMA application_id = " + std::to_string(kHostApplicationId));
  connection.StartTransaction();
  try {
    for (const std::string& statement : tables) ExecDirect(handle, statement);
    GenerateHostData(shape,
                     [handle](const std::string& statement) { ExecDirect(handle, statement); });
    connection.Commit();
  } catch (...) {
    // A failing rollback is swallowed so that the original error is the one rethrown.
    try {
      connection.Rollback();
    } catch (...) {
    }
    throw;
  }
  // Fresh statistics, so that the first queries on the new tables are planned as later ones.
  ExecDirect(handle, "ANALYZE");
}

}  // namespace hostgen
