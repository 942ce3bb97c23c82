/*
 * Prepares each statement test on a real database: on PostgreSQL it first creates a schema through
 * a separate admin connection and adds a search_path setting to the parameters, then opens
 * database_ with them and points transaction_ at it. Attach joins a statement to both objects
 * before giving it its text, and TearDown drops the schema.
 */
#include "tests/dac/statements/db_stmt_fixture.h"

#include "dac/connection/ODBCConnection.h"

namespace stmttest {

void StmtDatabaseTest::SetUp() {
  params_ = Params();
  if (IsPostgres()) {
    schema_ = testdb::UniqueName("stmt");
    dac::TODBCConnection admin;
    admin.SetLoginPrompt(false);
    admin.SetParams(params_);
    admin.Open();
    dactest::ExecDirect(admin, "CREATE SCHEMA " + schema_);
    // psqlODBC runs these settings on every connection it opens, pooled ones included.
    params_.push_back("ConnSettings=SET search_path TO " + schema_);
  }
  database_.SetLoginPrompt(false);
  database_.SetParams(params_);
  database_.Open();
  transaction_.SetDefaultDatabase(&database_);
  transaction_.SetParams({"read_committed", "nowait"});
}

void StmtDatabaseTest::TearDown() {
  // Only PostgreSQL sets schema_, so on SQLite there is nothing to tear down.
  if (schema_.empty()) return;
  // The transaction is ended before its tables are dropped on the database's own connection.
  transaction_.SetActive(false);
  dactest::ExecDirect(database_, "DROP SCHEMA " + schema_ + " CASCADE");
}

void StmtDatabaseTest::Attach(dac::TDACSQL& statement, const std::vector<std::string>& lines) {
  statement.SetDatabase(&database_);
  statement.SetTransaction(&transaction_);
  statement.SetSQL(lines);
}

}  // namespace stmttest
