#include "tools/hostgen/HostBuilder.h"

#include <cctype>
#include <filesystem>
#include <stdexcept>

#include "dac/ODBCApi.h"
#include "dac/ODBCConnection.h"
#include "dac/ODBCError.h"
#include "dac/ODBCHandle.h"

namespace hostgen {

namespace {

// A schema name goes into SQL text as it is: letters, digits and underscores only.
void CheckSchemaName(const std::string& name) {
  bool valid = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0]));
  for (char c : name)
    valid = valid && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
  if (!valid) throw std::invalid_argument("schema name must be letters, digits and _: " + name);
}

std::string SearchPath(const std::string& schema) { return "SET search_path TO " + schema; }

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
  if (!Schema.empty()) params.push_back("ConnSettings=" + SearchPath(Schema));
  return params;
}

void ExecDirect(SQLHDBC connection, const std::string& sql) {
  dac::TODBCHandle statement(SQL_HANDLE_STMT);
  statement.Allocate(connection);
  const SQLRETURN rc = odbcapi::SQLExecDirect(
      statement.Get(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
  if (rc != SQL_NO_DATA) dac::ODBCCheck(SQL_HANDLE_STMT, statement.Get(), rc);
}

void BuildHost(const THostTarget& target, const THostShape& shape, const std::string& schemaFile) {
  const std::string problem = shape.Problem();
  if (!problem.empty()) throw std::invalid_argument(problem);
  const std::vector<std::string> tables = ScriptFileStatements(schemaFile);
  if (!target.FreshFile.empty()) std::filesystem::remove(target.FreshFile);
  dac::TODBCConnection connection;
  connection.SetLoginPrompt(false);
  connection.SetParams(target.Params);
  connection.Open();
  SQLHDBC handle = connection.Handle();
  if (!target.Schema.empty()) {
    CheckSchemaName(target.Schema);
    ExecDirect(handle, "DROP SCHEMA IF EXISTS " + target.Schema + " CASCADE");
    ExecDirect(handle, "CREATE SCHEMA " + target.Schema);
    ExecDirect(handle, SearchPath(target.Schema));
  }
  connection.StartTransaction();
  try {
    for (const std::string& statement : tables) ExecDirect(handle, statement);
    GenerateHostData(shape, [handle](const std::string& statement) { ExecDirect(handle, statement); });
    connection.Commit();
  } catch (...) {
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
