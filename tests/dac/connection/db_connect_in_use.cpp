// An SQLite file another program holds: connecting and the first statements on the database's
// own connection and on a pooled one give up within the bound (not the driver's 100 s) and
// say in plain words that the database is in use, with the driver's text after.
#include <gtest/gtest.h>

#include <chrono>

#include "dac/connection/DACTransaction.h"
#include "dac/odbc/ODBCError.h"
#include "tests/dac/connection/txn_support.h"
#include "tests/support/DacSupport.h"
#include "tests/support/SqliteLockHolder.h"

using namespace dac;
using Clock = std::chrono::steady_clock;

namespace {

// Far above the bound, far below the driver's own 100 s: only a hang goes past it.
constexpr auto kHang = std::chrono::seconds(30);
const char kInUse[] =
    "A base de dados está a ser usada por outro programa. Tente novamente dentro de momentos.";

void ExpectInUse(const EODBCError& error) {
  EXPECT_TRUE(error.DatabaseInUse()) << error.what();
  EXPECT_EQ(std::string(error.what()).rfind(kInUse, 0), 0u) << error.what();
  EXPECT_NE(std::string(error.what()).find("database is locked"), std::string::npos);
  EXPECT_NE(error.DriverText().find("database is locked"), std::string::npos);
}

class ConnectInUse : public testing::Test {
 protected:
  void SetUp() override {
    file_ = testdb::TempDir() + "/" + testdb::UniqueName("in_use") + ".db";
    TDACDatabase setup;
    dactest::OpenDatabase(setup, testdb::SqliteParams(file_));
    dactest::ExecDirect(setup, "CREATE TABLE t (n INTEGER)");
    dactest::ExecDirect(setup, "INSERT INTO t VALUES (1)");
  }
  std::string file_;
};

TEST_F(ConnectInUse, GivesUpWithinTheBoundSayingTheDatabaseIsInUse) {
  testdb::TSqliteLockHolder holder(file_, "BEGIN EXCLUSIVE;");
  const auto started = Clock::now();
  TDACDatabase database;
  database.SetLoginPrompt(false);
  database.SetParams(testdb::SqliteParams(file_));
  // The driver reads the file while it connects: with the bound it carries on when the wait
  // is over, and the first statement that needs the file reports it.
  try {
    database.Open();
    EXPECT_EQ(LookupParam(database.Params(), "Timeout"), "500");
    dactest::QueryScalar(database, "SELECT n FROM t");
    ADD_FAILURE() << "the held database was read";
  } catch (const EODBCError& error) {
    ExpectInUse(error);
  }
  EXPECT_LT(Clock::now() - started, kHang);

  ASSERT_TRUE(database.Connected());
  const auto starting = Clock::now();
  TDACTransaction transaction;
  transaction.SetDefaultDatabase(&database);
  try {
    transaction.StartTransaction();
    dactest::ExecIn(transaction, "UPDATE t SET n = 2");
    ADD_FAILURE() << "the held database was written";
  } catch (const EODBCError& error) {
    ExpectInUse(error);
  }
  EXPECT_LT(Clock::now() - starting, kHang);

  holder.Release();
  EXPECT_EQ(dactest::QueryScalar(database, "SELECT n FROM t"), "1");
}

}  // namespace
