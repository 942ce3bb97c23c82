// Transactions on pooled connections, seen from a second, independent connection.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "dac/connection/DACConnectionPool.h"
#include "dac/connection/DACDatabase.h"
#include "dac/connection/DACTransaction.h"
#include "dac/odbc/ODBCError.h"
#include "dac/statements/DACSQL.h"
#include "tests/dac/connection/txn_support.h"
#include "tests/support/DacSupport.h"

using namespace dac;

namespace {

// Runs each transaction test on a real database through two separate paths. database_ is the
// pooled database that lends connections to TDACTransaction objects. observer_ is a plain
// connection of its own and sees only what those transactions have committed. SetUp opens
// database_, creates a uniquely named one-column table through it, then opens observer_. Tests
// write through a transaction's connection with Insert and check the result with Visible. TearDown
// first closes database_, which ends any transaction still registered with it, then drops the
// table through observer_, which is still open.
class TransactionTest : public dactest::RealDatabaseTest {
 protected:
  void SetUp() override {
    params_ = Params();
    table_ = testdb::UniqueName("t_tx");
    database_.SetLoginPrompt(false);
    database_.SetParams(params_);
    database_.Open();
    dactest::ExecDirect(database_, "CREATE TABLE " + table_ + " (n INTEGER)");
    observer_.SetLoginPrompt(false);
    observer_.SetParams(params_);
    observer_.Open();
  }
  void TearDown() override {
    database_.Close();
    dactest::ExecDirect(observer_, "DROP TABLE " + table_);
  }

  // Runs on the transaction's pooled connection, never on database_ or observer_, so the row
  // belongs to that transaction until it ends.
  void Insert(TDACTransaction& transaction, int n) {
    dactest::ExecDirect(*transaction.GetConnection(),
                        "INSERT INTO " + table_ + " VALUES (" + std::to_string(n) + ")");
  }
  // What an independent connection sees.
  std::string Visible() {
    // Returns the count as text, so tests compare it with strings such as "0".
    return dactest::QueryScalar(observer_, "SELECT COUNT(*) FROM " + table_);
  }

  std::vector<std::string> params_;
  std::string table_;
  TDACDatabase database_;
  TODBCConnection observer_;
};

TEST_P(TransactionTest, WorkIsInvisibleBeforeCommitAndGoneAfterRollback) {
  TDACTransaction transaction;
  transaction.SetDefaultDatabase(&database_);
  transaction.StartTransaction();
  ASSERT_TRUE(transaction.Active());
  EXPECT_NE(transaction.GetConnection(), &database_) << "never the database's own connection";
  Insert(transaction, 1);
  // Still "0": the insert is uncommitted and observer_ is a different connection.
  EXPECT_EQ(Visible(), "0");
  transaction.Commit();
  EXPECT_FALSE(transaction.Active());
  EXPECT_EQ(Visible(), "1");
  // The same transaction object can start again after its commit.
  transaction.StartTransaction();
  Insert(transaction, 2);
  transaction.Rollback();
  EXPECT_EQ(Visible(), "1");
  // A count of one shows that the commit gave the connection back and the second start took that
  // same entry instead of adding one.
  EXPECT_EQ(database_.Pool().Count(), 1u) << "the connection is kept across commits";
}

struct EndingCase {
  const char* name;
  TDACTransactionAction action;
  // The expected count after ending is "1" for a commit and "0" for a rollback.
  int how;  // 0 deactivate, 1 destroy, 2 disconnect the database
  const char* visible;
};

TEST_P(TransactionTest, DeactivateDestroyAndDisconnectEndByDefaultAction) {
  const EndingCase cases[] = {
      {"deactivate commit", TACommit, 0, "1"}, {"deactivate rollback", TARollback, 0, "0"},
      {"destroy commit", TACommit, 1, "1"},    {"destroy rollback", TARollback, 1, "0"},
      {"disconnect commit", TACommit, 2, "1"}, {"disconnect rollback", TARollback, 2, "0"},
  };
  for (const EndingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A disconnect case leaves database_ closed, so the next case reopens it; the DELETE through
    // observer_ then resets the table to zero rows.
    if (!database_.Connected()) database_.Open();
    dactest::ExecDirect(observer_, "DELETE FROM " + table_);
    auto transaction = std::make_unique<TDACTransaction>();
    transaction->SetDefaultAction(c.action);
    transaction->SetDefaultDatabase(&database_);
    transaction->SetActive(true);
    Insert(*transaction, 1);
    if (c.how == 0) transaction->SetActive(false);
    if (c.how == 1) transaction.reset();
    // Closing ends the transaction by its default action and unregisters it, while the object
    // itself survives and reports inactive; the unique_ptr destroys it at the end of the
    // iteration.
    if (c.how == 2) {
      database_.Close();
      EXPECT_FALSE(transaction->Active());
      EXPECT_EQ(database_.TransactionCount(), 0u) << "cut off from its database";
      EXPECT_EQ(database_.Pool().Count(), 0u);
    }
    EXPECT_EQ(Visible(), c.visible);
  }
}

TEST_P(TransactionTest, EventsFireInOrder) {
  std::vector<std::string> events;
  TDACTransaction transaction;
  // Builds one handler per event name; name points to a string literal, so capturing the pointer
  // stays valid for the whole test.
  auto record = [&events](const char* name) {
    return [&events, name](TDACTransaction&) { events.push_back(name); };
  };
  transaction.OnBeforeStartTransaction = record("before start");
  transaction.OnAfterStartTransaction = record("after start");
  transaction.OnBeforeCommit = record("before commit");
  transaction.OnAfterCommit = record("after commit");
  transaction.OnBeforeRollback = record("before rollback");
  transaction.OnAfterRollback = record("after rollback");
  transaction.AfterTransactionEnd = record("end");
  transaction.SetDefaultDatabase(&database_);
  transaction.Commit();  // never started: only the end event
  EXPECT_EQ(events, std::vector<std::string>{"end"});
  events.clear();
  // Starts exactly one transaction: the expected list has a single "before start" ahead of the
  // first commit.
  transaction.SetActive(true);
  transaction.SetActive(true);  // already active: nothing
  transaction.Commit();
  transaction.StartTransaction();
  transaction.Rollback();
  // Each ending of a started transaction fires its before and after events, then one "end".
  EXPECT_EQ(events, (std::vector<std::string>{"before start", "after start", "before commit",
                                              "after commit", "end", "before start", "after start",
                                              "before rollback", "after rollback", "end"}));
}

TEST_P(TransactionTest, SecondTransactionGetsSecondEntryAndIdleEntriesAreReused) {
  auto first = std::make_unique<TDACTransaction>();
  TDACTransaction second;
  first->SetDefaultDatabase(&database_);
  second.SetDefaultDatabase(&database_);
  first->StartTransaction();
  second.StartTransaction();
  // Both transactions are active at once, so the pool needs one entry for each and has no idle
  // entry left.
  EXPECT_EQ(database_.Pool().Count(), 2u);
  EXPECT_NE(first->GetConnection(), second.GetConnection());
  EXPECT_EQ(database_.Pool().FreeCount(), 0);
  TODBCConnection* firstConnection = first->GetConnection();
  // Destroying an active transaction gives its entry back to the pool as idle rather than removing
  // it.
  first.reset();
  EXPECT_EQ(database_.Pool().FreeCount(), 1);
  TDACTransaction third;
  third.SetDefaultDatabase(&database_);
  third.StartTransaction();
  EXPECT_EQ(third.GetConnection(), firstConnection) << "same isolation level: reused";
  // The third transaction found the idle entry before creating a new one, so the count stays two.
  EXPECT_EQ(database_.Pool().Count(), 2u);
}

TEST_P(TransactionTest, TrimFreesTheOlderIdleEntryOfFive) {
  std::vector<std::unique_ptr<TDACTransaction>> transactions;
  for (int i = 0; i < 5; ++i) {
    transactions.push_back(std::make_unique<TDACTransaction>());
    transactions.back()->SetDefaultDatabase(&database_);
    transactions.back()->StartTransaction();
    // Without distinct creation times the pool could not tell which idle entry is older.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));  // distinct creation ticks
  }
  ASSERT_EQ(database_.Pool().Count(), 5u);
  TODBCConnection* newerIdle = transactions[1]->GetConnection();
  // Integer division makes 5 div 3 equal 1, and one idle entry is not more than 1, so nothing is
  // freed.
  transactions[0].reset();  // 1 idle of 5: 1 > 5 div 3 does not hold
  EXPECT_EQ(database_.Pool().Count(), 5u);
  // Two idle entries are more than 1, so the entry of transactions[0], created first, is freed and
  // newerIdle stays.
  transactions[1].reset();  // 2 idle of 5: the older one goes
  EXPECT_EQ(database_.Pool().Count(), 4u);
  EXPECT_EQ(database_.Pool().FreeCount(), 1);
  EXPECT_TRUE(database_.Pool().Contains(newerIdle));
  // Four entries, all idle: never trimmed.
  for (auto& transaction : transactions) transaction.reset();
  EXPECT_EQ(database_.Pool().Count(), 4u);
  EXPECT_EQ(database_.Pool().FreeCount(), 4);
}

TEST_P(TransactionTest, ChangingTheDatabaseEndsTheTransactionOnTheOldOne) {
  TDACDatabase other;
  other.SetLoginPrompt(false);
  other.SetParams(params_);
  other.Open();
  TDACTransaction transaction;
  transaction.SetDefaultDatabase(&database_);
  transaction.SetActive(true);
  Insert(transaction, 1);
  transaction.SetDefaultDatabase(&other);  // ends by the default action: commit
  EXPECT_EQ(Visible(), "1");
  // The transaction moves its registration to other even before it starts again there.
  EXPECT_EQ(database_.TransactionCount(), 0u);
  EXPECT_EQ(other.TransactionCount(), 1u);
  transaction.StartTransaction();
  // The next start takes a connection from other's pool, not from database_'s.
  EXPECT_TRUE(other.Pool().Contains(transaction.GetConnection()));
}

// Cut off by a disconnect and started again after the reconnect, a transaction belongs to its
// database again: the next disconnect ends it by its default action and takes its connection.
TEST_P(TransactionTest, RestartedAfterReconnectIsEndedByTheNextDisconnect) {
  for (TDACTransactionAction action : {TARollback, TACommit}) {
    SCOPED_TRACE(action == TACommit ? "commit" : "rollback");
    dactest::ExecDirect(observer_, "DELETE FROM " + table_);
    TDACTransaction transaction;
    transaction.SetDefaultAction(action);
    transaction.SetDefaultDatabase(&database_);
    transaction.StartTransaction();
    // The close cuts the transaction off; the start after the reopen registers it with database_
    // again, as TransactionCount shows.
    database_.Close();
    database_.Open();
    transaction.StartTransaction();
    EXPECT_EQ(database_.TransactionCount(), 1u);
    Insert(transaction, 1);
    database_.Close();
    EXPECT_FALSE(transaction.Active());
    EXPECT_EQ(database_.TransactionCount(), 0u);
    EXPECT_EQ(Visible(), action == TACommit ? "1" : "0");
    // Reopens so that the next iteration and TearDown find database_ open.
    database_.Open();
  }
}

// Freeing a pooled connection that is still in a transaction never commits by itself: a
// connection lent to no transaction is rolled back, a transaction's ends by its default action,
// and the transaction is told that its connection is gone.
TEST_P(TransactionTest, ClearingThePoolEndsEachConnectionByItsOwnersDefaultAction) {
  // Passing nullptr asks for a connection lent to no transaction.
  TODBCConnection* loose = database_.Pool().AcquireConnection(nullptr);
  loose->StartTransaction();
  dactest::ExecDirect(*loose, "INSERT INTO " + table_ + " VALUES (1)");
  // Clear frees the connection while its insert is uncommitted; Visible then shows "0", so the
  // insert was rolled back.
  database_.Pool().Clear();
  EXPECT_EQ(Visible(), "0");
  for (TDACTransactionAction action : {TARollback, TACommit}) {
    SCOPED_TRACE(action == TACommit ? "commit" : "rollback");
    TDACTransaction transaction;
    transaction.SetDefaultAction(action);
    transaction.SetDefaultDatabase(&database_);
    transaction.StartTransaction();
    Insert(transaction, 2);
    database_.Pool().Clear();
    EXPECT_FALSE(transaction.Active());
    EXPECT_EQ(Visible(), action == TACommit ? "1" : "0");
    EXPECT_TRUE(database_.Pool().Contains(transaction.GetConnection())) << "a fresh one";
  }
}

// After the change the transaction's statements, prepared ones included, run in the new
// database's transaction, never on the connection it left in the old pool.
TEST_P(TransactionTest, StatementsFollowTheTransactionToItsNewDatabase) {
  TDACDatabase other;
  other.SetLoginPrompt(false);
  // On Postgres both databases share the parameters and therefore the table; on the other backend
  // the second database gets parameters of its own and is given its own copy of the table.
  other.SetParams(IsPostgres() ? params_ : testdb::ParamsFor(GetParam()));
  other.Open();
  if (!IsPostgres()) dactest::ExecDirect(other, "CREATE TABLE " + table_ + " (n INTEGER)");
  TDACTransaction transaction;
  transaction.SetDefaultDatabase(&database_);
  TDACSQL insert;
  insert.SetTransaction(&transaction);
  insert.SetSQLText("INSERT INTO " + table_ + " VALUES (1)");
  insert.ExecQuery();
  // Kept so the test can later show that the statement moved off this connection.
  TODBCConnection* left = transaction.GetConnection();
  transaction.SetDefaultDatabase(&other);  // commits the first row
  EXPECT_EQ(Visible(), "1");
  EXPECT_TRUE(other.Pool().Contains(transaction.GetConnection()));
  EXPECT_TRUE(transaction.Active()) << "started on the new database";
  EXPECT_EQ(database_.Pool().FreeCount(), 1) << "the old connection is given back";
  // The same TDACSQL runs again, now on a connection from the transaction's new database.
  insert.ExecQuery();
  EXPECT_NE(insert.Connection(), left);
  EXPECT_TRUE(other.Pool().Contains(insert.Connection()));
  transaction.Rollback();
  EXPECT_EQ(Visible(), "1") << "the second row was the new transaction's, rolled back";
}

// Runs every TEST_P of this fixture once for each database backend.
INSTANTIATE_FOR_BOTH_DATABASES(TransactionTest);

// --- PostgreSQL only: isolation levels and connection failures of the pool --------------

struct IsolationCase {
  // The keywords given to the transaction; expected is what Postgres prints for SHOW
  // transaction_isolation.
  std::vector<std::string> params;
  const char* expected;
};

class PostgresIsolation : public testing::TestWithParam<IsolationCase> {};

TEST_P(PostgresIsolation, LevelReadBackMatchesParams) {
  TDACDatabase database;
  database.SetLoginPrompt(false);
  database.SetParams(testdb::PostgresParams());
  database.Open();
  TDACTransaction transaction;
  transaction.SetParams(GetParam().params);
  transaction.SetDefaultDatabase(&database);
  transaction.StartTransaction();
  EXPECT_EQ(dactest::QueryScalar(*transaction.GetConnection(), "SHOW transaction_isolation"),
            GetParam().expected);
}

// Case is ignored, a leading space makes a keyword unknown so the default applies, of two levels
// the first wins, and nowait leaves the level unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, PostgresIsolation,
    testing::Values(IsolationCase{{"read_committed", "nowait"}, "read committed"},
                    IsolationCase{{}, "read committed"},
                    IsolationCase{{"READ_UNCOMMITTED"}, "read uncommitted"},
                    IsolationCase{{" read_uncommitted"}, "read committed"},
                    IsolationCase{{"read_uncommitted", "read_committed"}, "read uncommitted"}));

TEST(TransactionParams, IsolationKeywords) {
  // Empty params and a lone nowait give the same level as read_committed does below.
  EXPECT_EQ(IsolationLevelFromParams({}), 2);
  EXPECT_EQ(IsolationLevelFromParams({"nowait"}), 2);
  EXPECT_EQ(IsolationLevelFromParams({"Read_Uncommitted"}), 1);
  // The trailing space makes the first keyword unknown, so read_committed decides.
  EXPECT_EQ(IsolationLevelFromParams({"read_uncommitted ", "read_committed"}), 2);
  EXPECT_EQ(IsolationLevelFromParams({"read_uncommitted", "read_committed"}), 1);
}

TEST(PoolFailure, ConnectionThatCannotOpenIsTriedFiveTimesThenDiscarded) {
  TDACDatabase admin;
  dactest::OpenDatabase(admin, testdb::PostgresParams());
  dactest::TemporaryRole role(admin, "r_pool", "first");
  {
    TDACDatabase database;
    // Opening with "first" succeeds; only connections the pool opens later meet the changed
    // password.
    dactest::OpenDatabase(database, role.Params("first"));
    // The pool copies the completed parameters, whose password is now wrong.
    dactest::ExecDirect(admin, "ALTER ROLE " + role.Name() + " PASSWORD 'second'");
    TDACTransaction transaction;
    transaction.SetDefaultDatabase(&database);
    auto started = std::chrono::steady_clock::now();
    try {
      // The pool must open a new connection here, and its failure propagates out of
      // StartTransaction.
      transaction.StartTransaction();
      FAIL() << "connected with a changed password";
    } catch (const EODBCError& error) {
      EXPECT_EQ(error.DiagRecs().at(0).SqlState, "08001");
    }
    // The repeated attempts take at least 40 ms in total, so they do not run back to back.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(40));
    // An entry that never opened is removed, not kept idle.
    EXPECT_EQ(database.Pool().Count(), 0u);
    EXPECT_FALSE(transaction.Active());
  }
}

}  // namespace
