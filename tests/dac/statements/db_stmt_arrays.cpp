// Parameter arrays on both real drivers: rows gathered with AddRow land as the same rows one
// execution each would give, in one driver call, and a failing row is taken back whole by a
// savepoint while the work before it stays in the transaction.
#include <gtest/gtest.h>

#include "dac/connection/Savepoint.h"
#include "dac/odbc/ODBCError.h"
#include "tests/dac/statements/db_stmt_fixture.h"
#include "tests/dac/statements/support_call_log.h"

using namespace dac;

namespace {

constexpr int kRows = 700;

class ParamArrayTest : public stmttest::StmtDatabaseTest {
 protected:
  void SetUp() override {
    StmtDatabaseTest::SetUp();
    for (const char* table : {"one_by_one", "by_arrays"})
      Exec(std::string("CREATE TABLE ") + table +
           " (id integer primary key, name varchar(80), price numeric(15,4), tens integer)");
  }
  // Row i of the data set: names of varying length, some nulls.
  static void SetRow(TDACSQL& statement, int i) {
    statement.ParamByName("id").SetAsInteger(i);
    if (i % 7 == 3)
      statement.ParamByName("name").Clear();
    else
      statement.ParamByName("name").SetAsString("Pão " + std::string(size_t(i % 40), 'x'));
    if (i % 5 == 1)
      statement.ParamByName("price").Clear();
    else
      statement.ParamByName("price").SetAsFloat(i / 8.0);
  }
  void AttachInsert(TDACSQL& statement, const std::string& table) {
    Attach(statement, {"INSERT INTO " + table + " VALUES (:id, :name, :price, :ID * 10)"});
  }
  std::string Contents(const std::string& table) {
    return Scalar(
        "SELECT count(*) || '/' || count(name) || '/' || count(price) || '/' || "
        "CAST(sum(tens) AS varchar(20)) || '/' || CAST(sum(price) AS varchar(30)) || "
        "'/' || sum(length(name)) FROM " +
        table);
  }
  std::string Differences() {
    return Scalar(
        "SELECT count(*) FROM one_by_one o LEFT JOIN by_arrays a ON a.id = o.id "
        "WHERE a.id IS NULL OR coalesce(a.name, '-') <> coalesce(o.name, '-') OR "
        "coalesce(a.price, -1) <> coalesce(o.price, -1) OR a.tens <> o.tens");
  }
};

TEST_P(ParamArrayTest, RowsLandAsOneExecutionEachWouldGiveThem) {
  TDACSQL single, arrays;
  AttachInsert(single, "one_by_one");
  AttachInsert(arrays, "by_arrays");
  for (int i = 1; i <= kRows; ++i) {
    SetRow(single, i);
    single.ExecQuery();
  }
  dactest::TODBCCallLog log;
  for (int i = 1; i <= kRows; ++i) {
    SetRow(arrays, i);
    arrays.AddRow();
  }
  EXPECT_EQ(log.Count("SQLExecute"), 0u);
  EXPECT_EQ(arrays.ParamRowCount(), size_t(kRows));
  arrays.ExecRows();
  EXPECT_EQ(log.Count("SQLExecute"), 1u);
  EXPECT_EQ(arrays.ParamRowCount(), 0u);
  // The statement still executes single rows afterwards.
  SetRow(arrays, kRows + 1);
  arrays.ExecQuery();
  SetRow(single, kRows + 1);
  single.ExecQuery();
  transaction_.Commit();

  EXPECT_EQ(Contents("by_arrays"), Contents("one_by_one"));
  EXPECT_EQ(Differences(), "0");
}

// A long text goes at execution and cannot join an array: the rows before it go first, then
// it, and the rows after it follow in order.
TEST_P(ParamArrayTest, ALongValueRunsOnItsOwnInOrder) {
  Exec("CREATE TABLE note (id integer, body text, seq integer)");
  TDACSQL insert;
  Attach(insert, {"INSERT INTO note (id, body, seq) VALUES (:id, :body, "
                  "(SELECT count(*) FROM note))"});
  for (int i = 0; i < 6; ++i) {
    insert.ParamByName("id").SetAsInteger(i);
    if (i == 3)
      insert.ParamByName("body").SetAsLongText(std::string(70000, 'L'));
    else
      insert.ParamByName("body").SetAsString("short");
    insert.AddRow();
  }
  insert.ExecRows();
  transaction_.Commit();
  EXPECT_EQ(Scalar("SELECT count(*) FROM note"), "6");
  EXPECT_EQ(Scalar("SELECT length(body) FROM note WHERE id = 3"), "70000");
  // Each row saw the rows before it: the ones of an array count as before too, since a
  // driver runs an array's rows one after another.
  EXPECT_EQ(Scalar("SELECT min(seq) FROM note WHERE id = 4"), "4");
}

TEST_P(ParamArrayTest, AFailingRowIsTakenBackWithItsArrayByTheSavepoint) {
  Exec("INSERT INTO by_arrays VALUES (500, 'there before', 1, 5000)");
  TDACSQL before, arrays;
  AttachInsert(before, "one_by_one");
  AttachInsert(arrays, "by_arrays");
  SetRow(before, 1);
  before.ExecQuery();  // work of the transaction before the savepoint
  {
    TSavepoint savepoint(transaction_);
    for (int i = 1; i <= kRows; ++i) {
      SetRow(arrays, i);
      arrays.AddRow();
    }
    EXPECT_THROW(arrays.ExecRows(), EODBCError);
    EXPECT_EQ(arrays.ParamRowCount(), 0u);
    savepoint.RollBack();
  }
  // The transaction goes on: more work, then commit.
  SetRow(before, 2);
  before.ExecQuery();
  transaction_.Commit();
  EXPECT_EQ(Scalar("SELECT count(*) FROM one_by_one"), "2");
  EXPECT_EQ(Scalar("SELECT count(*) || ':' || min(name) FROM by_arrays"), "1:there before");
}

TEST_P(ParamArrayTest, SavepointsKeepOrTakeBackTheirWork) {
  TDACSQL insert;
  AttachInsert(insert, "one_by_one");
  const auto insertRow = [&](int i) { SetRow(insert, i), insert.ExecQuery(); };
  insertRow(1);
  {
    TSavepoint outer(transaction_);
    insertRow(2);
    {
      TSavepoint inner(transaction_);
      insertRow(3);
      inner.RollBack();
    }
    insertRow(4);
    outer.Release();
  }
  {
    TSavepoint forgotten(transaction_);  // neither kept nor taken back: taken back
    insertRow(5);
  }
  transaction_.Commit();
  EXPECT_EQ(Scalar("SELECT CAST(sum(id) AS varchar(10)) FROM one_by_one"), "7");
}

// A savepoint may guard the statements after it alone (PostgreSQL: none takes a savepoint of
// its own, a round trip less each): a failed one is then taken back with the savepoint's
// whole work, and once the savepoint ends each statement is guarded on its own again.
TEST_P(ParamArrayTest, ASavepointCanGuardItsStatementsAlone) {
  TDACSQL insert;
  AttachInsert(insert, "one_by_one");
  const auto insertRow = [&](int i) { SetRow(insert, i), insert.ExecQuery(); };
  const size_t guardsPerStatement = GetParam() == testdb::Kind::PostgreSQL ? 1 : 0;
  insertRow(1);
  for (const TStatementGuard guard :
       {TStatementGuard::PerStatement, TStatementGuard::BySavepoint}) {
    SCOPED_TRACE(guard == TStatementGuard::BySavepoint ? "by savepoint" : "per statement");
    TSavepoint savepoint(transaction_, TSavepoint::kUsualLockWait, guard);
    dactest::TODBCCallLog log;
    insertRow(2);
    insertRow(3);
    const size_t guards = guard == TStatementGuard::BySavepoint ? 0 : guardsPerStatement;
    EXPECT_EQ(log.Count("SQLExecDirect"), 2 * guards);
    EXPECT_THROW(insertRow(2), EODBCError);
    savepoint.RollBack();
  }
  // Guarded on its own again: the failed statement takes back only itself.
  EXPECT_THROW(insertRow(1), EODBCError);
  insertRow(4);
  transaction_.Commit();
  EXPECT_EQ(Scalar("SELECT CAST(sum(id) AS varchar(10)) FROM one_by_one"), "5");
}

// Rows gathered for an array and not yet executed go before a single execution, in order.
TEST_P(ParamArrayTest, GatheredRowsGoBeforeASingleExecution) {
  TDACSQL insert;
  AttachInsert(insert, "by_arrays");
  for (int i = 1; i <= 3; ++i) {
    SetRow(insert, i);
    insert.AddRow();
  }
  SetRow(insert, 4);
  insert.ParamByName("price").SetAsInteger(7);  // another type: prepared again on PostgreSQL
  insert.ExecQuery();
  EXPECT_EQ(insert.ParamRowCount(), 0u);
  transaction_.Commit();
  EXPECT_EQ(Scalar("SELECT count(*) FROM by_arrays"), "4");
}

// Taken after the transaction ended, a savepoint starts the next one rather than running
// outside any (where the server refuses it or commits its work at once).
TEST_P(ParamArrayTest, ASavepointStartsTheTransaction) {
  transaction_.Commit();
  TDACSQL insert;
  AttachInsert(insert, "one_by_one");
  {
    TSavepoint savepoint(transaction_);
    EXPECT_TRUE(transaction_.Active());
    SetRow(insert, 1);
    insert.ExecQuery();
    savepoint.RollBack();
  }
  SetRow(insert, 2);
  insert.ExecQuery();
  transaction_.Commit();
  EXPECT_EQ(Scalar("SELECT CAST(sum(id) AS varchar(10)) FROM one_by_one"), "2");
}

TEST_P(ParamArrayTest, AStatementWithAResultIsRefused) {
  TDACSQL select;
  Attach(select, {"SELECT id FROM one_by_one WHERE id = :id"});
  select.ParamByName("id").SetAsInteger(1);
  try {
    select.AddRow();
    FAIL() << "no error";
  } catch (const db::EDatabaseError& error) {
    EXPECT_STREQ(error.what(), "A statement that returns rows cannot execute parameter arrays");
  }
}

INSTANTIATE_FOR_BOTH_DATABASES(ParamArrayTest);

class SavepointLockWaitTest : public ParamArrayTest {};

// A savepoint taken with a short lock wait (PostgreSQL only: elsewhere the wait is the
// driver's, per connection): the statements after it wait that long for another session's
// lock, and once it is released or rolled back to, the transaction's usual wait is back. The
// savepoint keeps and takes back its work as any other.
TEST_P(SavepointLockWaitTest, EndsWithTheSavepoint) {
  TDACSQL insert;
  AttachInsert(insert, "one_by_one");
  const auto insertRow = [&](int i) { SetRow(insert, i), insert.ExecQuery(); };
  insertRow(1);
  const auto wait = [&] {
    return dactest::QueryScalar(*transaction_.GetConnection(), "SHOW lock_timeout");
  };
  const std::string usual = wait();
  {
    TSavepoint kept(transaction_, 50);
    EXPECT_EQ(wait(), "50ms");
    insertRow(2);
    kept.Release();
  }
  EXPECT_EQ(wait(), usual);
  {
    TSavepoint takenBack(transaction_, 50);
    insertRow(3);
    takenBack.RollBack();
  }
  EXPECT_EQ(wait(), usual);
  transaction_.Commit();
  EXPECT_EQ(Scalar("SELECT CAST(sum(id) AS varchar(10)) FROM one_by_one"), "3");
  EXPECT_NE(usual, "0");  // the pool bounds every wait
}

INSTANTIATE_TEST_SUITE_P(PostgreSQLOnly, SavepointLockWaitTest,
                         testing::Values(testdb::Kind::PostgreSQL), dactest::KindParamName);

}  // namespace
