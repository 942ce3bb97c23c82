// A pooled SQLite connection's page cache: 64 MB where the file leaves SQLite's default, the
// file's own size where it asks for one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dac/connection/DACTransaction.h"
#include "tests/dac/connection/txn_support.h"
#include "tests/support/DacSupport.h"
#include "tests/support/TestDatabases.h"

using namespace dac;

namespace {

struct TCacheCase {
  const char* name;
  const char* fileSetting;  // run on the file before the pool connects; "" for none
  const char* cacheSize;    // what the transaction's connection then has
};

class PooledPageCache : public testing::TestWithParam<TCacheCase> {};

TEST_P(PooledPageCache, IsLargeUnlessTheFileAsksForItsOwn) {
  const TCacheCase& c = GetParam();
  const std::string file = testdb::TempDir() + "/" + testdb::UniqueName("cache") + ".db";
  const std::vector<std::string> params = testdb::SqliteParams(file);
  {
    TODBCConnection setup;
    setup.SetLoginPrompt(false);
    setup.SetParams(params);
    setup.Open();
    dactest::ExecDirect(setup, "CREATE TABLE t (a INTEGER)");
    if (*c.fileSetting) dactest::ExecDirect(setup, c.fileSetting);
  }
  {
    TDACDatabase database;
    dactest::OpenDatabase(database, params);
    TDACTransaction transaction;
    transaction.SetDefaultDatabase(&database);
    transaction.StartTransaction();
    EXPECT_EQ(dactest::QueryScalar(*transaction.GetConnection(), "PRAGMA cache_size"), c.cacheSize);
    EXPECT_EQ(dactest::QueryScalar(*transaction.GetConnection(), "PRAGMA cache_spill"), "0");
    transaction.Rollback();
  }
  std::filesystem::remove(file);
}

INSTANTIATE_TEST_SUITE_P(SQLite, PooledPageCache,
                         testing::Values(TCacheCase{"SQLitesDefault", "", "-65536"},
                                         TCacheCase{"TheFilesOwn", "PRAGMA default_cache_size = 10",
                                                    "10"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
