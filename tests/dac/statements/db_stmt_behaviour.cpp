// Statements on both real drivers: transactions seen from outside, long values, cursors,
// errors and the SQL monitor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dac/connection/DACConnectionPool.h"
#include "dac/odbc/ODBCError.h"
#include "dac/statements/SQLMonitor.h"
#include "tests/dac/statements/db_stmt_fixture.h"

using namespace dac;

namespace {

// Runs the action and returns the text of the std::exception it throws, or "<no error>" when it
// returns normally; an exception not derived from std::exception leaves this helper and reaches
// the test.
template <typename F>
std::string MessageOf(F action) {
  try {
    action();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "<no error>";
}

class StatementTest : public stmttest::StmtDatabaseTest {
 protected:
  // Runs through Exec on the database's own connection, which commits each statement, so the table
  // exists before the test's transaction does any work in it.
  void CreateItems() { Exec("CREATE TABLE items (id integer primary key, name varchar(40))"); }
  // An independent connection, as another user of the database would have.
  std::string SeenFromOutside(const std::string& sql) {
    // A second connection opened with this test's parameters, so on PostgreSQL it gets the same
    // search_path and sees the same schema, yet shares nothing with transaction_.
    TODBCConnection other;
    other.SetLoginPrompt(false);
    other.SetParams(TestParams());
    other.Open();
    // QueryScalar gives the single value as text, so a count compares as a string such as "0".
    return dactest::QueryScalar(other, sql);
  }
  // The SQL names its markers :id and :name while these lookups use "ID" and "NAME", so the lookup
  // matches names regardless of case.
  void Insert(TDACSQL& statement, int id, const std::string& name) {
    statement.ParamByName("ID").SetAsInteger(id);
    statement.ParamByName("NAME").SetAsString(name);
    statement.ExecQuery();
  }
};

TEST_P(StatementTest, WorkIsInvisibleOutsideUntilCommit) {
  CreateItems();
  TDACSQL statement;
  Attach(statement, {"INSERT INTO items (id, name) VALUES (:id, :name)"});
  Insert(statement, 1, "Pão de Ló");
  // The insert ran in transaction_, so the outside connection still counts no row; after the
  // commit it reads the non-ASCII name back unchanged.
  EXPECT_EQ(SeenFromOutside("SELECT count(*) FROM items"), "0");
  transaction_.Commit();
  EXPECT_EQ(SeenFromOutside("SELECT name FROM items WHERE id = 1"), "Pão de Ló");
}

TEST_P(StatementTest, RollbackTakesTheWorkAway) {
  CreateItems();
  TDACSQL statement;
  Attach(statement, {"INSERT INTO items (id, name) VALUES (:id, :name)"});
  Insert(statement, 1, "a");
  Insert(statement, 2, "b");
  // Both inserts go away together, and the outside count stays 0.
  transaction_.Rollback();
  EXPECT_EQ(SeenFromOutside("SELECT count(*) FROM items"), "0");
  // The statement stays prepared on the kept connection and works in the next transaction.
  EXPECT_TRUE(statement.Prepared());
  // The rollback ended the transaction, so a new one is started before the statement runs again;
  // only row 3 is committed, hence a count of 1.
  transaction_.StartTransaction();
  Insert(statement, 3, "c");
  transaction_.Commit();
  EXPECT_EQ(SeenFromOutside("SELECT count(*) FROM items"), "1");
}

TEST_P(StatementTest, LongValuesRoundTrip) {
  Exec("CREATE TABLE notes (id integer, body text)");
  TDACSQL insert;
  Attach(insert, {"INSERT INTO notes (id, body) VALUES (:id, :body)"});
  // Each row's id is its body's length, so later queries find a body by its size; 0 covers the
  // empty case.
  for (size_t size : {size_t(0), size_t(3000), size_t(32768), size_t(70000)}) {
    std::string body;
    // The body repeats the alphabet, so the character at 0-based index i is 'a' + i % 26, and any
    // position can be predicted.
    for (size_t i = 0; i < size; ++i) body += char('a' + i % 26);
    insert.ParamByName("id").SetAsInteger(int(size));
    insert.ParamByName("body").SetAsLongText(body);
    insert.ExecQuery();
  }
  transaction_.Commit();
  // Size 0 is left out here because size - 25 would wrap around as a size_t; the empty row is
  // checked on its own below.
  for (size_t size : {size_t(3000), size_t(32768), size_t(70000)}) {
    std::string id = std::to_string(size);
    EXPECT_EQ(Scalar("SELECT length(body) FROM notes WHERE id = " + id), id);
    // The last 26 characters, where a chunk boundary would show first.
    std::string tail = Scalar("SELECT substr(body, " + std::to_string(size - 25) +
                              ", 26) FROM notes WHERE id = " + id);
    // substr counts from 1: for size 3000 it starts at 2975 and takes 26 characters, which are
    // 0-based indices 2974 to 2999, the same range this loop rebuilds from size - 26.
    std::string expected;
    for (size_t i = size - 26; i < size; ++i) expected += char('a' + i % 26);
    EXPECT_EQ(tail, expected) << size;
  }
  // An empty long text arrives as an empty text, not as a null.
  EXPECT_EQ(Scalar("SELECT count(*) FROM notes WHERE id = 0 AND body = ''"), "1");
}

TEST_P(StatementTest, SelectOpensTheCursorOnItsFirstRow) {
  CreateItems();
  Exec("INSERT INTO items VALUES (5, 'five')");
  TDACSQL query;
  Attach(query, {"SELECT id, name FROM items WHERE id = :id"});
  query.ParamByName("ID").SetAsInteger(5);
  query.ExecQuery();
  ASSERT_TRUE(query.Active());
  // The columns are indexed from 1 here, so [1] is id and [2] is name, "five".
  EXPECT_EQ(query.Cursor().Columns()[2].AsString(), "five");
  // With the cursor open, both executing again and unpreparing throw; Close ends the cursor but
  // keeps the preparation, so the next ExecQuery opens it again.
  EXPECT_EQ(MessageOf([&] { query.ExecQuery(); }),
            "Cannot perform this operation on an open cursor");
  EXPECT_EQ(MessageOf([&] { query.Unprepare(); }),
            "Cannot perform this operation on an open cursor");
  query.Close();
  EXPECT_FALSE(query.Active());
  EXPECT_TRUE(query.Prepared());
  query.ExecQuery();
  EXPECT_TRUE(query.Active());
  // Ending the transaction closes the statements' cursors.
  transaction_.Commit();
  EXPECT_FALSE(query.Active());
}

TEST_P(StatementTest, FailingStatementReportsTheDriverStateAndStaysPrepared) {
  CreateItems();
  TDACSQL statement;
  Attach(statement, {"INSERT INTO items (id, name) VALUES (:id, :name)"});
  Insert(statement, 1, "first");
  // The handle is kept so the test can show that the failed execution neither freed nor replaced
  // the statement.
  SQLHSTMT handle = statement.StatementHandle();
  try {
    Insert(statement, 1, "again");
    FAIL() << "a duplicate key was accepted";
  } catch (const EODBCError& error) {
    ASSERT_FALSE(error.DiagRecs().empty());
    const std::string state = error.DiagRecs()[0].SqlState;
    // The SQLite driver reports constraint failures as general errors, native code 19.
    EXPECT_EQ(state, IsPostgres() ? "23505" : "HY000") << error.what();
    // The driver's SQLSTATE is also part of the exception's message text.
    EXPECT_NE(std::string(error.what()).find(state), std::string::npos);
  }
  EXPECT_TRUE(statement.Prepared());
  EXPECT_EQ(statement.StatementHandle(), handle);
  // The values stay as they were set, and the next row goes through the same preparation.
  EXPECT_EQ(statement.ParamByName("name").AsString(), "again");
  Insert(statement, 2, "second");
  transaction_.Commit();
  EXPECT_EQ(Scalar("SELECT count(*) FROM items"), "2");
}

// Both drivers check the text when it first executes: the statement stays prepared, and a new
// text replaces it.
TEST_P(StatementTest, SyntaxErrorIsTheDriversAndLeavesTheStatementPrepared) {
  TDACSQL statement;
  Attach(statement, {"SELEC 1 AS one WHERE 1 = :one"});
  try {
    statement.ExecQuery();
    FAIL() << "a syntax error went through";
  } catch (const EODBCError& error) {
    ASSERT_FALSE(error.DiagRecs().empty());
    EXPECT_EQ(error.DiagRecs()[0].SqlState, IsPostgres() ? "42601" : "HY000");
  }
  EXPECT_TRUE(statement.Prepared());
  EXPECT_FALSE(statement.Active());
  // A new text replaces the failed one; the value for :one is set afterwards, and Columns()[1]
  // reads the column two.
  statement.SetSQL({"SELECT 2 AS two WHERE 1 = :one"});
  statement.ParamByName("one").SetAsInteger(1);
  statement.ExecQuery();
  EXPECT_EQ(statement.Cursor().Columns()[1].AsInteger(), 2);
}

TEST_P(StatementTest, BindingFailureNamesTheParameter) {
  CreateItems();
  TDACSQL statement;
  Attach(statement, {"INSERT INTO items (id, name) VALUES (:id, :name)"});
  statement.ParamByName("id").SetAsInteger(1);
  statement.ParamByName("name").SetAsString("x");
  // Items(1) is the second parameter by marker order, :name; the expected tail is 16 characters
  // long: two for "\n\r" and fourteen for "on Param :name".
  statement.Params().Items(1).SetCType(12345);  // no C type ODBC knows
  try {
    statement.ExecQuery();
    FAIL() << "an unknown C type was bound";
  } catch (const EODBCError& error) {
    const std::string message = error.what();
    EXPECT_EQ(message.substr(message.size() - 16), "\n\ron Param :name");
  }
}

TEST_P(StatementTest, MissingParameterIsReported) {
  TDACSQL statement;
  Attach(statement, {"SELECT 1 AS one WHERE 1 = :one"});
  // No ExecQuery runs in this test, so the lookup itself is what prepares the statement.
  EXPECT_EQ(MessageOf([&] { statement.ParamByName("two"); }), "Parameter 'two' not found");
  EXPECT_TRUE(statement.Prepared());  // the first use prepared and described
}

TEST_P(StatementTest, UnprepareEmptiesTheParametersAndUseRecreatesThemNull) {
  TDACSQL statement;
  Attach(statement, {"SELECT 1 AS one WHERE 1 = :one"});
  statement.ParamByName("one").SetAsInteger(1);
  // Unprepare empties the parameter list; the next lookup prepares again and creates the parameter
  // with a null value, so the 1 set before is gone.
  statement.Unprepare();
  EXPECT_EQ(statement.ParamCount(), 0u);
  EXPECT_TRUE(statement.ParamByName("ONE").IsNull());
  EXPECT_EQ(statement.ParamCount(), 1u);
}

TEST_P(StatementTest, DatabaseDisconnectUnpreparesAndTheStatementComesBack) {
  CreateItems();
  TDACSQL statement;
  Attach(statement, {"INSERT INTO items (id, name) VALUES (:id, :name)"});
  Insert(statement, 1, "one");
  transaction_.Commit();
  // Closing the database unprepares the statement but keeps its database and transaction, so after
  // Open the next Insert prepares again without a new Attach.
  database_.Close();
  EXPECT_FALSE(statement.Prepared());
  EXPECT_EQ(statement.StatementHandle(), nullptr);
  EXPECT_EQ(statement.Connection(), nullptr);  // the pooled connection is gone
  database_.Open();
  // As with the first insert, no StartTransaction call comes before it; the following commit makes
  // both rows visible.
  Insert(statement, 2, "two");
  transaction_.Commit();
  EXPECT_EQ(Scalar("SELECT count(*) FROM items"), "2");
}

TEST_P(StatementTest, MonitorHearsPrepareAndBothEndsOfExecution) {
  struct Notice {
    int category;
    std::string sql, processed;
  };
  std::vector<Notice> notices;
  TDACSQL statement;
  // The hook keeps only notices whose sender is this statement, and it is removed before the
  // checks so nothing later adds to the list.
  int hook = SQLMonitor().AddHook(
      [&](const void* sender, int category, const std::string& text1, const std::string& text2) {
        if (sender == &statement) notices.push_back({category, text1, text2});
      },
      0xFF);
  Attach(statement, {"SELECT 1 AS one WHERE 1 = :one"});
  statement.ParamByName("one").SetAsInteger(1);
  statement.ExecQuery();
  SQLMonitor().RemoveHook(hook);
  // Three notices in order, categories 0, 1 and 2, the first coming from preparing the statement;
  // notice 1 carries the text as written and as sent, with the named marker replaced by ? and each
  // ending in a newline.
  ASSERT_EQ(notices.size(), 3u);
  EXPECT_EQ(notices[0].category, 0);
  EXPECT_EQ(notices[1].category, 1);
  EXPECT_EQ(notices[2].category, 2);
  EXPECT_EQ(notices[1].sql, "SELECT 1 AS one WHERE 1 = :one\n");
  EXPECT_EQ(notices[1].processed, "SELECT 1 AS one WHERE 1 = ?\n");
}

TEST_P(StatementTest, PlainStatementRunsOnItsConnection) {
  CreateItems();
  TODBCStatement statement;
  // The comma operator runs SetSQL and then Execute inside one lambda; the statement has no
  // connection yet, so Execute throws.
  EXPECT_EQ(MessageOf([&] { statement.SetSQL({"DELETE FROM items"}), statement.Execute(); }),
            "Connection property not assigned");
  statement.SetConnection(&database_);
  statement.SetSQL({"INSERT INTO items (id, name) VALUES (:id, 'x')"});
  // The literal 'x' is not a marker, so :id is the only parameter and Items(0) refers to it.
  statement.Params().Items(0).SetAsInteger(9);
  statement.Execute();
  EXPECT_EQ(statement.RowsAffected(), 1);
  EXPECT_EQ(Scalar("SELECT name FROM items WHERE id = 9"), "x");
  // The database counts the statements attached to it; after Close, detaching from the connection
  // unprepares the statement and takes the count back to 0.
  ASSERT_EQ(database_.StatementCount(), 1u);
  statement.SetSQL({"SELECT name FROM items"});
  statement.Execute();
  // With the SELECT's cursor open, neither detaching nor preparing is allowed.
  EXPECT_EQ(MessageOf([&] { statement.SetConnection(nullptr); }),
            "Cannot perform this operation on an open cursor");
  EXPECT_EQ(MessageOf([&] { statement.Prepare(); }),
            "Cannot perform this operation on an open cursor");
  statement.Close();
  statement.SetConnection(nullptr);
  EXPECT_FALSE(statement.Prepared());
  EXPECT_EQ(database_.StatementCount(), 0u);
}

TEST_P(StatementTest, AnotherDatabaseThanTheTransactionsClearsTransaction) {
  TDACSQL statement;
  Attach(statement, {"SELECT 1 AS one"});
  TDACDatabase other;
  // While loading, setting another database leaves the transaction as it is; afterwards only a
  // database other than the transaction's clears it, so database_ keeps transaction_ and other
  // drops it.
  statement.SetLoading(true);  // a stored form sets properties in any order
  statement.SetDatabase(&other);
  EXPECT_EQ(statement.Transaction(), &transaction_);
  statement.SetLoading(false);
  statement.SetDatabase(&database_);
  EXPECT_EQ(statement.Transaction(), &transaction_);
  statement.SetDatabase(&other);
  EXPECT_EQ(statement.Transaction(), nullptr);
  EXPECT_EQ(statement.Database(), &other);
}

TEST_P(StatementTest, MoreParametersThanMarkers) {
  TDACSQL statement;
  Attach(statement, {"SELECT 1 AS one WHERE 1 = :one"});
  statement.ParamByName("one").SetAsInteger(1);
  // Add appends a parameter that has no marker in the text.
  statement.Params().Add("extra").SetAsInteger(2);
  std::string message = MessageOf([&] { statement.ExecQuery(); });
  EXPECT_TRUE(statement.Prepared());
  // Only a driver that describes parameters has the markers counted first; psqlODBC does not
  // describe and ignores a value bound past the last marker.
  EXPECT_EQ(message, IsPostgres() ? "<no error>" : "Error ...");
}

// The suite runs on both databases; IsPostgres() selects the expectations that differ.
INSTANTIATE_FOR_BOTH_DATABASES(StatementTest);

}  // namespace
