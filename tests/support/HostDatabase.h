#pragma once
// A host database of a test's own on one of the real databases: the host's tables
// (demo/schema.sql) filled by a script, on a fresh SQLite file or in a fresh PostgreSQL schema
// (dropped at the end). A second connection of its own sees what a user would see.
#include <string>
#include <vector>

#include "dac/connection/DACDatabase.h"
#include "tests/support/TestDatabases.h"

namespace convtest {

class THostDatabase {
 public:
  // script: a file under the source tree (demo/demo.sql, tests/conversion/host_fixture.sql).
  THostDatabase(testdb::Kind kind, const std::string& script);
  ~THostDatabase();
  THostDatabase(const THostDatabase&) = delete;
  THostDatabase& operator=(const THostDatabase&) = delete;

  testdb::Kind Kind() const { return kind_; }
  // The connection lines for the engine, as the host hands them over.
  const std::vector<std::string>& Params() const { return params_; }
  // Runs a statement on the second connection, committed at once.
  void Exec(const std::string& sql);
  // The first column of the first row, as text ("" for null), read on the second connection.
  std::string Scalar(const std::string& sql);
  double Number(const std::string& sql);
  // Every row of the tables a conversion writes (product codes, product and family prices),
  // exactly as the database keeps them: equal texts, equal databases.
  std::string TablesText();

 private:
  testdb::Kind kind_;
  std::string schema_;
  std::vector<std::string> params_;
  dac::TDACDatabase checker_;
};

// The statements of an SQL file of the source tree (path relative to the root), comment
// lines dropped, split at semicolons.
std::vector<std::string> ScriptStatements(const std::string& relativePath);

}  // namespace convtest
