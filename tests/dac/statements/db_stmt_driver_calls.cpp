// What a prepared statement asks of the driver per execution: after its first execution,
// nothing but SQLExecute (and SQLRowCount where asked), unless a value's type or size changed.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/dac/statements/db_stmt_fixture.h"
#include "tests/dac/statements/support_call_log.h"

using namespace dac;
using Calls = std::vector<std::string>;

namespace {

class StatementDriverCallsTest : public stmttest::StmtDatabaseTest {
 protected:
  void SetUp() override {
    StmtDatabaseTest::SetUp();
    Exec("CREATE TABLE item (id integer, name varchar(60), price numeric(15,4), tens integer)");
    Attach(insert_, {"INSERT INTO item VALUES (:id, :name, :price, :ID * 10)"});
  }
  void Insert(int id, const std::string& name, double price) {
    insert_.ParamByName("id").SetAsInteger(id);
    insert_.ParamByName("name").SetAsString(name);
    insert_.ParamByName("price").SetAsFloat(price);
    insert_.ExecQuery();
  }
  // The calls of the statement: a text the driver describes as long (the SQLite driver
  // describes every marker so) is sent at execution, and those calls carry the value itself.
  // On PostgreSQL the connection guards each statement of a transaction with its savepoint
  // (one command on a handle of its own, the round trip psqlODBC's own guard costs too).
  Calls LayerCalls(const dactest::TODBCCallLog& log) {
    Calls calls;
    size_t guards = 0;
    for (const std::string& call : log.Calls()) {
      if (call == "SQLParamData" || call == "SQLPutData") continue;
      if (IsPostgres() && call == "SQLExecDirect") {
        ++guards;
        continue;
      }
      calls.push_back(call);
    }
    const size_t executions = std::count(calls.begin(), calls.end(), "SQLExecute");
    EXPECT_EQ(guards, IsPostgres() ? executions : 0u);
    return calls;
  }
  std::string Row(int id) {
    return Scalar(
        "SELECT name || '|' || CAST(price AS varchar(20)) || '|' || "
        "CAST(tens AS varchar(20)) FROM item WHERE id = " +
        std::to_string(id));
  }

  TDACSQL insert_;
};

TEST_P(StatementDriverCallsTest, LaterExecutionsOnlyExecute) {
  Insert(1, "first", 1.5);
  dactest::TODBCCallLog log;
  for (int id = 2; id <= 5; ++id) Insert(id, "name" + std::to_string(id), id + 0.25);
  EXPECT_EQ(LayerCalls(log), Calls(4, "SQLExecute"));

  log.Clear();
  EXPECT_EQ(insert_.RowsAffected(), 1);
  EXPECT_EQ(log.Calls(), Calls{"SQLRowCount"});
  transaction_.Commit();

  EXPECT_EQ(Row(1), IsPostgres() ? "first|1.5000|10" : "first|1.5|10");
  EXPECT_EQ(Row(4), IsPostgres() ? "name4|4.2500|40" : "name4|4.25|40");
}

// A longer text needs a bigger buffer: only that parameter is bound again, and the values of
// every execution reach the database, nulls included.
TEST_P(StatementDriverCallsTest, OnlyAChangedParameterIsBoundAgain) {
  Insert(1, "ab", 1);
  dactest::TODBCCallLog log;
  Insert(2, "a longer name than before", 2);
  EXPECT_EQ(log.Count("SQLBindParameter"), 1u);
  EXPECT_EQ(log.Count("SQLExecute"), 1u);

  log.Clear();
  insert_.ParamByName("id").SetAsInteger(3);
  insert_.ParamByName("name").SetAsString("a longer name than before");
  insert_.ParamByName("price").Clear();
  insert_.ExecQuery();
  Insert(4, "a longer name than befor!", 4);
  EXPECT_EQ(LayerCalls(log), Calls(2, "SQLExecute"));
  transaction_.Commit();

  EXPECT_EQ(Scalar("SELECT count(*) FROM item WHERE price IS NULL"), "1");
  EXPECT_EQ(Scalar("SELECT name FROM item WHERE id = 3"), "a longer name than before");
  EXPECT_EQ(Scalar("SELECT name FROM item WHERE id = 4"), "a longer name than befor!");
  EXPECT_EQ(Scalar("SELECT sum(tens) FROM item"), "100");
}

// Preparing again (another text) describes and binds afresh.
TEST_P(StatementDriverCallsTest, AnotherTextIsPreparedAndBoundAfresh) {
  Insert(1, "one", 1);
  insert_.SetSQL({"INSERT INTO item (id, name) VALUES (:id, :name)"});
  insert_.ParamByName("id").SetAsInteger(2);
  insert_.ParamByName("name").SetAsString("two");
  insert_.ExecQuery();
  transaction_.Commit();
  EXPECT_EQ(Scalar("SELECT count(*) FROM item WHERE id = 2 AND name = 'two' AND price IS NULL"),
            "1");
}

INSTANTIATE_FOR_BOTH_DATABASES(StatementDriverCallsTest);

}  // namespace
