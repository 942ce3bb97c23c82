// A commit that the database refuses (a deferred constraint checked only at commit): the
// error, the events that fire and those that do not, the data unchanged, and the transaction
// usable again after the rollback the window answers with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dac/connection/DACConnectionPool.h"
#include "dac/connection/DACTransaction.h"
#include "dac/odbc/ODBCError.h"
#include "tests/dac/connection/txn_support.h"
#include "tests/support/DacSupport.h"

using namespace dac;

namespace {

class CommitFailureTest : public dactest::RealDatabaseTest {
 protected:
  void SetUp() override {
    // SQLite checks foreign keys only when the driver is asked to.
    params_ = Params();
    if (!IsPostgres()) params_.push_back("FKSupport=1");
    parent_ = testdb::UniqueName("t_parent");
    child_ = testdb::UniqueName("t_child");
    dactest::OpenDatabase(database_, params_);
    dactest::ExecDirect(database_, "CREATE TABLE " + parent_ + " (id INTEGER PRIMARY KEY)");
    dactest::ExecDirect(database_, "CREATE TABLE " + child_ + " (id INTEGER, parent_id INTEGER " +
                                       "REFERENCES " + parent_ +
                                       " (id) DEFERRABLE INITIALLY DEFERRED)");
    dactest::ExecDirect(database_, "INSERT INTO " + parent_ + " VALUES (1)");
    dactest::ExecDirect(database_, "INSERT INTO " + child_ + " VALUES (1, 1)");
  }
  void TearDown() override {
    database_.Close();
    database_.Open();
    dactest::ExecDirect(database_, "DROP TABLE " + child_);
    dactest::ExecDirect(database_, "DROP TABLE " + parent_);
  }

  std::string Children() {
    return dactest::QueryScalar(database_, "SELECT COUNT(*) FROM " + child_);
  }
  void Record(TDACTransaction& transaction) {
    auto record = [this](const char* name) {
      return [this, name](TDACTransaction&) { events_.push_back(name); };
    };
    transaction.OnBeforeCommit = record("before commit");
    transaction.OnAfterCommit = record("after commit");
    transaction.OnBeforeRollback = record("before rollback");
    transaction.OnAfterRollback = record("after rollback");
    transaction.AfterTransactionEnd = record("end");
  }

  // Starts, writes a child without its parent, and commits: the database refuses.
  void RefusedCommit(TDACTransaction& transaction) {
    transaction.StartTransaction();
    dactest::ExecIn(transaction, "INSERT INTO " + child_ + " VALUES (2, 99)");  // no parent 99
    dactest::ExecIn(transaction, "INSERT INTO " + parent_ + " VALUES (2)");
    try {
      transaction.Commit();
      FAIL() << "the deferred constraint was not checked";
    } catch (const EODBCError& error) {
      ASSERT_FALSE(error.DiagRecs().empty());
      const TDiagRec& record = error.DiagRecs()[0];
      if (IsPostgres())
        EXPECT_EQ(record.SqlState, "23503") << error.what();
      else
        EXPECT_NE(record.Message.find("FOREIGN KEY constraint failed"), std::string::npos)
            << error.what();
    }
    EXPECT_TRUE(transaction.Active()) << "still in the transaction until it is ended";
    EXPECT_EQ(Children(), "1");
    EXPECT_EQ(dactest::QueryScalar(database_, "SELECT COUNT(*) FROM " + parent_), "1");
  }
  // The transaction works again: a valid row commits.
  void CommitsAgain(TDACTransaction& transaction) {
    events_.clear();
    transaction.StartTransaction();
    dactest::ExecIn(transaction, "INSERT INTO " + child_ + " VALUES (3, 1)");
    transaction.Commit();
    EXPECT_EQ(events_, (std::vector<std::string>{"before commit", "after commit", "end"}));
    EXPECT_EQ(Children(), "2");
    EXPECT_EQ(dactest::QueryScalar(database_, "SELECT MAX(id) FROM " + child_), "3");
  }

  std::vector<std::string> params_;
  std::string parent_, child_;
  TDACDatabase database_;
  std::vector<std::string> events_;
};

TEST_P(CommitFailureTest, RefusedCommitReportsKeepsDataAndRollbackMakesItUsable) {
  TDACTransaction transaction;
  transaction.SetDefaultDatabase(&database_);
  Record(transaction);
  RefusedCommit(transaction);
  EXPECT_EQ(events_, std::vector<std::string>{"before commit"})
      << "neither the after-event nor the end event of a commit that did not happen";
  // The window answers a failed commit with a rollback.
  events_.clear();
  transaction.Rollback();
  EXPECT_EQ(events_, (std::vector<std::string>{"before rollback", "after rollback", "end"}));
  EXPECT_FALSE(transaction.Active());
  CommitsAgain(transaction);
}

// Closing the database instead ends the refused transaction by its default action.
TEST_P(CommitFailureTest, DisconnectAfterARefusedCommitRollsBackByDefaultAction) {
  TDACTransaction transaction;
  transaction.SetDefaultAction(TARollback);
  transaction.SetDefaultDatabase(&database_);
  Record(transaction);
  RefusedCommit(transaction);
  database_.Close();
  EXPECT_FALSE(transaction.Active());
  database_.Open();
  EXPECT_EQ(Children(), "1");
  CommitsAgain(transaction);
}

// Destroyed while its default action, a commit, is refused: the work is rolled back, the
// database forgets the transaction and its connection goes back to the pool clean.
TEST_P(CommitFailureTest, DestroyedWhileItsDefaultCommitIsRefused) {
  {
    TDACTransaction transaction;
    transaction.SetDefaultDatabase(&database_);
    RefusedCommit(transaction);
  }
  EXPECT_EQ(database_.TransactionCount(), 0u);
  EXPECT_EQ(database_.Pool().FreeCount(), 1);
  TDACTransaction next;
  next.SetDefaultDatabase(&database_);
  Record(next);
  CommitsAgain(next);
  EXPECT_EQ(dactest::QueryScalar(database_, "SELECT COUNT(*) FROM " + parent_), "1")
      << "nothing of the refused work came along with the reused connection";
  database_.Close();
  database_.Open();
  EXPECT_EQ(Children(), "2");
}

INSTANTIATE_FOR_BOTH_DATABASES(CommitFailureTest);

}  // namespace
