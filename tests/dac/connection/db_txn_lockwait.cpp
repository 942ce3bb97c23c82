// Lock waits: a statement that meets a row another connection holds fails after a bounded
// wait with the database's own message, about a second with "nowait", and leaves the earlier
// work of its transaction in place.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dac/connection/DACConnectionPool.h"
#include "dac/connection/DACTransaction.h"
#include "dac/odbc/ODBCError.h"
#include "tests/dac/connection/txn_support.h"
#include "tests/support/DacSupport.h"

using namespace dac;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

// Longer than any wait the tests allow, so that a wait past their bound still shows as one.
constexpr seconds kHoldAtMost{300};

// Holds a row from a connection of its own, on a thread of its own, until told to let go or,
// so that a wait that never ends cannot hang the suite, for at most kHoldAtMost.
class RowHolder {
 public:
  RowHolder(const std::vector<std::string>& params, const std::string& sql)
      : thread_([this, params, sql] { Hold(params, sql); }) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return held_ || !failure_.empty(); });
    if (!failure_.empty()) ADD_FAILURE() << "holding the row: " << failure_;
  }
  ~RowHolder() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      release_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

 private:
  void Hold(const std::vector<std::string>& params, const std::string& sql) {
    try {
      TODBCConnection connection;
      connection.SetLoginPrompt(false);
      connection.SetParams(params);
      connection.Open();
      connection.StartTransaction();
      dactest::ExecDirect(connection, sql);
      std::unique_lock<std::mutex> lock(mutex_);
      held_ = true;
      changed_.notify_all();
      changed_.wait_for(lock, kHoldAtMost, [this] { return release_; });
      lock.unlock();
      connection.Rollback();
    } catch (const std::exception& error) {
      std::lock_guard<std::mutex> lock(mutex_);
      failure_ = error.what();
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  bool release_ = false;
  std::string failure_;
  std::thread thread_;
};

struct WaitCase {
  const char* name;
  std::vector<std::string> transactionParams;
  int32_t bound;         // the pooled connection's lock wait, milliseconds
  milliseconds atLeast;  // the bound is honoured
  milliseconds below;    // loose, for a slow, loaded machine: never forever
};

class LockWaitTest : public dactest::RealDatabaseTest {
 protected:
  void SetUp() override {
    params_ = Params();
    table_ = testdb::UniqueName("t_lock");
    dactest::OpenDatabase(database_, params_);
    dactest::ExecDirect(database_, "CREATE TABLE " + table_ + " (id INTEGER, n INTEGER)");
    dactest::ExecDirect(database_, "INSERT INTO " + table_ + " VALUES (1, 0)");
  }
  void TearDown() override {
    database_.Close();
    database_.Open();
    dactest::ExecDirect(database_, "DROP TABLE " + table_);
  }

  // The lock wait of the pool entry that the transaction's connection belongs to.
  int32_t EntryLockWait(TDACTransaction& transaction) {
    for (size_t i = 0; i < database_.Pool().Count(); ++i)
      if (database_.Pool().Entries(i).Connection.get() == transaction.GetConnection())
        return database_.Pool().Entries(i).LockWait;
    return -1;
  }
  std::string Scalar(TDACTransaction& transaction, const std::string& sql) {
    return dactest::QueryScalar(*transaction.GetConnection(), sql);
  }
  // The error that a lock timeout gives, as the database words it.
  void ExpectLockMessage(const EODBCError& error) {
    ASSERT_FALSE(error.DiagRecs().empty());
    const std::string& message = error.DiagRecs()[0].Message;
    if (IsPostgres()) {
      EXPECT_EQ(error.DiagRecs()[0].SqlState, "55P03") << error.what();
      EXPECT_NE(message.find("lock timeout"), std::string::npos) << error.what();
    } else {
      EXPECT_NE(message.find("database is locked"), std::string::npos) << error.what();
    }
  }

  std::vector<std::string> params_;
  std::string table_;
  TDACDatabase database_;
};

TEST_P(LockWaitTest, HeldRowFailsAfterTheBoundAndKeepsEarlierWork) {
  // Which bound a transaction got is read from the pool. The clock checks that the statement
  // does wait (SQLite's driver may wait out only its half of the bound, counted in whole
  // milliseconds of a clock of its own) and that the wait ends; a loaded machine only makes it
  // longer.
  const auto wait = [](const char* name, std::vector<std::string> params, int32_t bound) {
    return WaitCase{name, std::move(params), bound, milliseconds(bound) * 4 / 10,
                    milliseconds(bound) * 30};
  };
  const WaitCase cases[] = {
      wait("nowait", {"read_committed", "nowait"}, kNoWaitLockMilliseconds),
      wait("waits", {"read_committed"}, kLockWaitBoundMilliseconds),
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDACTransaction transaction;
    transaction.SetParams(c.transactionParams);
    transaction.SetDefaultDatabase(&database_);
    transaction.StartTransaction();
    // Earlier work of the transaction; a temporary table, because SQLite lets one connection
    // write to the database file at a time.
    dactest::ExecIn(transaction, "CREATE TEMPORARY TABLE early (n INTEGER)");
    dactest::ExecIn(transaction, "INSERT INTO early VALUES (7)");
    EXPECT_EQ(EntryLockWait(transaction), c.bound);
    {
      RowHolder holder(params_, "UPDATE " + table_ + " SET n = 1 WHERE id = 1");
      auto started = Clock::now();
      try {
        dactest::ExecIn(transaction, "UPDATE " + table_ + " SET n = 2 WHERE id = 1");
        ADD_FAILURE() << "the held row was written";
      } catch (const EODBCError& error) {
        ExpectLockMessage(error);
      }
      auto waited = Clock::now() - started;
      EXPECT_GE(waited, c.atLeast);
      EXPECT_LT(waited, c.below);
    }
    EXPECT_TRUE(transaction.Active());
    EXPECT_EQ(Scalar(transaction, "SELECT SUM(n) FROM early"), "7") << "earlier work kept";
    dactest::ExecIn(transaction, "UPDATE " + table_ + " SET n = 3 WHERE id = 1");  // free now
    transaction.Commit();
    EXPECT_EQ(dactest::QueryScalar(database_, "SELECT n FROM " + table_), "3");
    database_.Close();  // the temporary table goes with the pooled connection
    database_.Open();
  }
}

// An idle pooled connection serves only a transaction with the same lock wait.
TEST_P(LockWaitTest, IdleConnectionIsReusedOnlyForTheSameLockWait) {
  auto transactionWith = [this](std::vector<std::string> params) {
    auto transaction = std::make_unique<TDACTransaction>();
    transaction->SetParams(params);
    transaction->SetDefaultDatabase(&database_);
    transaction->StartTransaction();
    return transaction;
  };
  auto noWait = transactionWith({"read_committed", "nowait"});
  TODBCConnection* noWaitConnection = noWait->GetConnection();
  if (IsPostgres()) {
    EXPECT_EQ(Scalar(*noWait, "SHOW lock_timeout"), "1s");
  }
  noWait.reset();
  auto waits = transactionWith({"read_committed"});
  EXPECT_NE(waits->GetConnection(), noWaitConnection);
  EXPECT_EQ(database_.Pool().Count(), 2u);
  if (IsPostgres()) {
    EXPECT_EQ(Scalar(*waits, "SHOW lock_timeout"), "5s");
  }
  auto again = transactionWith({"NOWAIT"});
  EXPECT_EQ(again->GetConnection(), noWaitConnection);
}

INSTANTIATE_FOR_BOTH_DATABASES(LockWaitTest);

}  // namespace
