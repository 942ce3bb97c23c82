// What the pool gives a new connection for each server kind, the kinds no test can reach
// included: the isolation level, and the keys added to the database's parameters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dac/connection/DACDatabase.h"
#include "dac/connection/PooledConnectionSetup.h"

namespace {

using namespace dac;
using Lines = std::vector<std::string>;

// One isolation case: the server kind, the version text as the server reports it, whether a
// transaction with parameters is passed, and the level number expected.
struct IsolationCase {
  const char* name;
  TDBMSKind kind;
  const char* versionText;
  bool withTransaction;
  Lines transactionParams;
  int32_t expected;
};

class PooledIsolation : public testing::TestWithParam<IsolationCase> {};

// A null pointer stands for no transaction at all, which the table shows to differ from a
// transaction with an empty parameter list.
TEST_P(PooledIsolation, LevelByKindVersionAndParams) {
  const IsolationCase& c = GetParam();
  EXPECT_EQ(PooledIsolationLevel(c.kind, ServerVersionFromText(c.versionText),
                                 c.withTransaction ? &c.transactionParams : nullptr),
            c.expected);
}

// For InterBase, any version below 2.0.150 gives 1 whatever is asked. A two-part version or an
// empty text also counts as below. At or above the threshold, a read_uncommitted parameter in any
// case gives 1, and anything else, even no parameters, gives 2. Without a transaction InterBase
// gets 1 even at 3.0. For Oracle, a blank before the keyword stops it matching, so the result is
// 2. For DB2, Read_Uncommitted matches.
INSTANTIATE_TEST_SUITE_P(
    Table, PooledIsolation,
    testing::Values(
        IsolationCase{"InterBaseBelow2_0_150Forced",
                      dbmsInterBase,
                      "02.00.0149",
                      true,
                      {"read_committed"},
                      1},
        IsolationCase{
            "InterBaseAt2_0_150Asked", dbmsInterBase, "02.00.0150", true, {"read_committed"}, 2},
        IsolationCase{"InterBase2_1Asked", dbmsInterBase, "02.01.0150", true, {}, 2},
        IsolationCase{"InterBase2_1Uncommitted",
                      dbmsInterBase,
                      "2.1.0.0",
                      true,
                      {"READ_UNCOMMITTED", "read_committed"},
                      1},
        IsolationCase{
            "InterBaseTwoPartVersionForced", dbmsInterBase, "2.5", true, {"read_committed"}, 1},
        IsolationCase{"InterBaseNoVersionForced", dbmsInterBase, "", true, {"read_committed"}, 1},
        // The top bit makes the number negative as a signed one: lower, so forced.
        IsolationCase{
            "InterBaseSignedComparison", dbmsInterBase, "65535.0.0.0", true, {"read_committed"}, 1},
        IsolationCase{"InterBaseNoTransaction", dbmsInterBase, "03.00.0000", false, {}, 1},
        IsolationCase{"SQLServerOldVersionNotForced", dbmsMSSQLServer, "01.00", true, {}, 2},
        IsolationCase{"OracleBlankBeforeKeyword", dbmsOracle, "", true, {" read_uncommitted"}, 2},
        IsolationCase{"DB2Uncommitted", dbmsDB2, "08.02", true, {"nowait", "Read_Uncommitted"}, 1},
        IsolationCase{"DB2NoTransaction", dbmsDB2, "08.02", false, {}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// One parameter case: the kind, the database's own lines, the transaction's parameters (or none),
// and the full list of lines expected back.
struct ParamsCase {
  const char* name;
  TDBMSKind kind;
  Lines database;
  bool withTransaction;
  Lines transactionParams;
  Lines expected;
};

class PooledParams : public testing::TestWithParam<ParamsCase> {};

TEST_P(PooledParams, KeysAddedByKind) {
  const ParamsCase& c = GetParam();
  // The result is compared whole, so both the order of the lines and the spelling of the keys
  // written must agree.
  EXPECT_EQ(PooledConnectionParams(c.kind, c.database,
                                   c.withTransaction ? &c.transactionParams : nullptr, "host"),
            c.expected);
}

const Lines kFirebird{"DRIVER=Firebird/InterBase(r) driver", "DBNAME=srv:/data/db.fdb"};
const Lines kMSSQL{"DRIVER={SQL Server}", "SERVER=srv", "APP=Tabrel Store"};

// Returns a copy of lines with more appended. The parameter is taken by value, so the shared
// constants passed in stay unchanged.
Lines with(Lines lines, const Lines& more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

// InterBase always gets SAFETHREAD=Y, plus NoWait=Y when nowait is asked in any case or when there
// is no transaction. A doubled nowait still adds one line, and " nowait" with a leading blank is
// not recognised. Existing keys written in any case are rewritten in place in canonical spelling.
// SQL Server's APP takes the program name passed in. DB2 and Oracle pass through unchanged.
// PostgreSQL always ends with Protocol=7.4-0. SQLite's Timeout is half the lock wait that
// PooledLockWait gives: 1000 becomes 500 and 5000 becomes 2500, replacing any Timeout line where
// it stands.
INSTANTIATE_TEST_SUITE_P(
    Table, PooledParams,
    testing::Values(
        ParamsCase{"InterBaseNoWait",
                   dbmsInterBase,
                   kFirebird,
                   true,
                   {"read_committed", "nowait"},
                   with(kFirebird, {"NoWait=Y", "SAFETHREAD=Y"})},
        ParamsCase{"InterBaseNoWaitTwiceGivesOneLine",
                   dbmsInterBase,
                   kFirebird,
                   true,
                   {"NOWAIT", "nowait"},
                   with(kFirebird, {"NoWait=Y", "SAFETHREAD=Y"})},
        ParamsCase{"InterBaseBlankBeforeNoWait",
                   dbmsInterBase,
                   kFirebird,
                   true,
                   {" nowait"},
                   with(kFirebird, {"SAFETHREAD=Y"})},
        ParamsCase{"InterBaseEmptyParams",
                   dbmsInterBase,
                   kFirebird,
                   true,
                   {},
                   with(kFirebird, {"SAFETHREAD=Y"})},
        ParamsCase{"InterBaseNoTransaction",
                   dbmsInterBase,
                   kFirebird,
                   false,
                   {},
                   with(kFirebird, {"NoWait=Y", "SAFETHREAD=Y"})},
        ParamsCase{"InterBaseKeysReplacedInPlace",
                   dbmsInterBase,
                   {"nowait=N", "DBNAME=x", "SafeThread=N"},
                   true,
                   {"nowait"},
                   {"NoWait=Y", "DBNAME=x", "SAFETHREAD=Y"}},
        ParamsCase{"SQLServerProgramName",
                   dbmsMSSQLServer,
                   kMSSQL,
                   true,
                   {"nowait"},
                   {"DRIVER={SQL Server}", "SERVER=srv", "APP=host"}},
        ParamsCase{"DB2Unchanged",
                   dbmsDB2,
                   {"DRIVER={IBM DB2 ODBC DRIVER}"},
                   true,
                   {"nowait"},
                   {"DRIVER={IBM DB2 ODBC DRIVER}"}},
        ParamsCase{
            "OracleUnchanged", dbmsOracle, {"DRIVER={Oracle}"}, false, {}, {"DRIVER={Oracle}"}},
        // The layer keeps statement-level rollback: the driver's own would destroy savepoints.
        ParamsCase{"PostgreSQLLayerRollback",
                   dbmsPostgreSQL,
                   {"Driver={PostgreSQL Unicode}"},
                   true,
                   {"nowait"},
                   {"Driver={PostgreSQL Unicode}", "Protocol=7.4-0"}},
        ParamsCase{"PostgreSQLProtocolReplaced",
                   dbmsPostgreSQL,
                   {"Driver={PostgreSQL Unicode}", "Protocol=7.4-2"},
                   false,
                   {},
                   {"Driver={PostgreSQL Unicode}", "Protocol=7.4-0"}},
        // The driver waits out its busy timeout twice: half the lock wait.
        ParamsCase{"SQLiteNoWaitTimeoutInPlace",
                   dbmsSQLite,
                   {"Driver=SQLite3", "Timeout=100000", "Database=x"},
                   true,
                   {"nowait"},
                   {"Driver=SQLite3", "Timeout=500", "Database=x"}},
        ParamsCase{"SQLiteWaitBound",
                   dbmsSQLite,
                   {"Driver=SQLite3"},
                   true,
                   {"read_committed"},
                   {"Driver=SQLite3", "Timeout=2500"}},
        ParamsCase{"SQLiteNoTransaction",
                   dbmsSQLite,
                   {"Driver=SQLite3"},
                   false,
                   {},
                   {"Driver=SQLite3", "Timeout=500"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PooledPageCacheSQL, OnlySQLiteAtItsDefaultSizeGrows) {
  EXPECT_EQ(PooledPageCacheSQL(dbmsSQLite, kSQLiteDefaultCacheSize), "PRAGMA cache_size = -65536");
  EXPECT_EQ(PooledPageCacheSQL(dbmsSQLite, 10), "");
  EXPECT_EQ(PooledPageCacheSQL(dbmsSQLite, -65536), "");
  EXPECT_EQ(PooledPageCacheSQL(dbmsPostgreSQL, kSQLiteDefaultCacheSize), "");
}

// One lock-wait case: the wait expected from the transaction parameters, and the session statement
// for the kind, which is empty where none is run.
struct LockWaitCase {
  const char* name;
  TDBMSKind kind;
  bool withTransaction;
  Lines transactionParams;
  int32_t wait;
  const char* sessionSQL;
};

class PooledLockWaits : public testing::TestWithParam<LockWaitCase> {};

TEST_P(PooledLockWaits, WaitAndSessionStatement) {
  const LockWaitCase& c = GetParam();
  // The wait is derived from the parameters alone. The kind only decides, in the next call,
  // whether a statement carries that wait to the server.
  int32_t wait = PooledLockWait(c.withTransaction ? &c.transactionParams : nullptr);
  EXPECT_EQ(wait, c.wait);
  EXPECT_EQ(PooledSessionSQL(c.kind, wait), c.sessionSQL);
}

// A nowait parameter in any case, or no transaction, gives 1000. Anything else gives 5000,
// including " nowait" with its blank. Only PostgreSQL gets a SET lock_timeout statement, and since
// that setting is read as milliseconds the wait is 1 or 5 seconds. The other kinds get an empty
// statement.
INSTANTIATE_TEST_SUITE_P(
    Table, PooledLockWaits,
    testing::Values(
        LockWaitCase{"PostgreSQLNoWait",
                     dbmsPostgreSQL,
                     true,
                     {"read_committed", "NoWait"},
                     1000,
                     "SET lock_timeout = 1000"},
        LockWaitCase{"PostgreSQLWaitIsBounded",
                     dbmsPostgreSQL,
                     true,
                     {"read_committed"},
                     5000,
                     "SET lock_timeout = 5000"},
        LockWaitCase{"PostgreSQLBlankBeforeNoWait",
                     dbmsPostgreSQL,
                     true,
                     {" nowait"},
                     5000,
                     "SET lock_timeout = 5000"},
        LockWaitCase{
            "PostgreSQLNoTransaction", dbmsPostgreSQL, false, {}, 1000, "SET lock_timeout = 1000"},
        LockWaitCase{"SQLiteByParameterOnly", dbmsSQLite, true, {"nowait"}, 1000, ""},
        LockWaitCase{"InterBaseByParameterOnly", dbmsInterBase, true, {}, 5000, ""},
        LockWaitCase{"SQLServerNothing", dbmsMSSQLServer, true, {"nowait"}, 1000, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
