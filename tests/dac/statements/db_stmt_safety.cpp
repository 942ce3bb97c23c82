// Values and results that must survive the statement path whole on both real drivers: empty
// texts that are not nulls, and results that come with a warning.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dac/odbc/ODBCApi.h"
#include "dac/odbc/ODBCHandle.h"
#include "tests/dac/statements/db_stmt_fixture.h"

using namespace dac;

namespace {

class StatementSafetyTest : public stmttest::StmtDatabaseTest {
 protected:
  // "null", or the text in brackets.
  std::string Stored(const std::string& column, int id) {
    return Scalar("SELECT CASE WHEN " + column + " IS NULL THEN 'null' ELSE '[' || " + column +
                  " || ']' END FROM notes WHERE id = " + std::to_string(id));
  }
};

struct EmptyRow {
  const char* label;
  std::function<void(TODBCParam&)> write;
  const char* stored;
};

// The SQLite driver describes every marker as long text, so a text goes there as long data;
// an empty one is still a text, never a null.
TEST_P(StatementSafetyTest, EmptyTextAndNullStayApart) {
  Exec("CREATE TABLE notes (id integer, short varchar(40), body text)");
  const EmptyRow rows[] = {
      {"EmptyString", [](TODBCParam& p) { p.SetAsString(""); }, "[]"},
      {"EmptyLongText", [](TODBCParam& p) { p.SetAsLongText(""); }, "[]"},
      {"EmptyValue", [](TODBCParam& p) { p.SetValue(db::Variant(std::string())); }, "[]"},
      {"Null", [](TODBCParam& p) { p.SetValue(db::Variant::Null()); }, "null"},
      {"Text", [](TODBCParam& p) { p.SetAsString("P\xc3\xa3o"); }, "[P\xc3\xa3o]"},
  };
  TDACSQL insert;
  Attach(insert, {"INSERT INTO notes (id, short, body) VALUES (:id, :short, :body)"});
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].label);
    insert.ParamByName("id").SetAsInteger(int(i));
    rows[i].write(insert.ParamByName("short"));
    rows[i].write(insert.ParamByName("body"));
    EXPECT_EQ(insert.ParamByName("short").IsNull(), std::string(rows[i].stored) == "null");
    insert.ExecQuery();
  }
  transaction_.Commit();
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].label);
    EXPECT_EQ(Stored("short", int(i)), rows[i].stored);
    EXPECT_EQ(Stored("body", int(i)), rows[i].stored);
  }
  // An empty text compares as one.
  TDACSQL count;
  Attach(count, {"SELECT count(*) AS n FROM notes WHERE short = :short AND body = :body"});
  count.ParamByName("short").SetAsString("");
  count.ParamByName("body").SetAsString("");
  count.ExecQuery();
  EXPECT_EQ(count.Cursor().Columns()[1].AsInteger(), 3);
}

// An execution that answers SQL_SUCCESS_WITH_INFO is a success with its result. PostgreSQL
// warns through a notice raised while the statement runs; the SQLite driver answers no
// warning at execution, so there the same statements run without one.
class WarningStatementTest : public StatementSafetyTest {
 protected:
  void SetUp() override {
    StatementSafetyTest::SetUp();
    Exec("CREATE TABLE items (id integer, n integer)");
    for (const char* row : {"(1, 10)", "(2, 20)", "(3, 30)"})
      Exec(std::string("INSERT INTO items VALUES ") + row);
    if (IsPostgres())
      Exec(
          "CREATE FUNCTION noisy(x integer) RETURNS integer AS $$ BEGIN RAISE NOTICE "
          "'noisy %', x; RETURN x; END $$ LANGUAGE plpgsql");
  }
  // The expression, through a function that warns where the database has one.
  std::string Noisy(const std::string& expression) const {
    return IsPostgres() ? "noisy(" + expression + ")" : "(" + expression + ")";
  }
  // The return code of executing sql on the database's own connection.
  SQLRETURN ExecuteCode(const std::string& sql) {
    TODBCHandle statement(SQL_HANDLE_STMT);
    statement.Allocate(database_.Handle());
    return odbcapi::SQLExecDirect(
        statement.Get(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
  }
};

TEST_P(WarningStatementTest, SelectKeepsItsRows) {
  const std::string sql =
      "SELECT id, " + Noisy("n") + " AS n FROM items WHERE id >= :id ORDER BY id";
  if (IsPostgres()) {
    ASSERT_EQ(ExecuteCode("SELECT noisy(1)"), SQL_SUCCESS_WITH_INFO);
  }
  TDACSQL query;
  Attach(query, {sql});
  query.ParamByName("ID").SetAsInteger(2);
  query.ExecQuery();
  ASSERT_TRUE(query.Active());
  EXPECT_EQ(query.Cursor().Columns()[1].AsInteger(), 2);
  EXPECT_EQ(query.Cursor().Columns()[2].AsInteger(), 20);
  query.Close();
  // Again on the same preparation.
  query.ParamByName("ID").SetAsInteger(3);
  query.ExecQuery();
  ASSERT_TRUE(query.Active());
  EXPECT_EQ(query.Cursor().Columns()[2].AsInteger(), 30);
}

TEST_P(WarningStatementTest, UpdateKeepsItsRowCount) {
  TDACSQL update;
  Attach(update, {"UPDATE items SET n = " + Noisy("n + 1") + " WHERE id <= :id"});
  update.ParamByName("ID").SetAsInteger(2);
  update.ExecQuery();
  EXPECT_FALSE(update.Active());
  EXPECT_EQ(update.RowsAffected(), 2);
  transaction_.Commit();
  EXPECT_EQ(Scalar("SELECT sum(n) FROM items"), "62");
}

INSTANTIATE_FOR_BOTH_DATABASES(StatementSafetyTest);
INSTANTIATE_FOR_BOTH_DATABASES(WarningStatementTest);

}  // namespace
