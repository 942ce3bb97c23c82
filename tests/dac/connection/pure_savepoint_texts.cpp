// The savepoint commands of each server kind, and the lock wait a savepoint may carry.
#include <gtest/gtest.h>

#include "dac/connection/Savepoint.h"

using namespace dac;

namespace {

void ExpectTexts(const TSavepointTexts& texts, const TSavepointTexts& expected) {
  EXPECT_EQ(texts.Take, expected.Take);
  EXPECT_EQ(texts.Release, expected.Release);
  EXPECT_EQ(texts.RollBack, expected.RollBack);
}

struct TTextsCase {
  const char* name;
  TDBMSKind kind;
  TSavepointTexts expected;
};

class SavepointTexts : public testing::TestWithParam<TTextsCase> {};

TEST_P(SavepointTexts, TakeReleaseAndRollBackOfTheKind) {
  ExpectTexts(SavepointTextsFor(GetParam().kind, "sp"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SavepointTexts,
    testing::Values(
        TTextsCase{"PostgreSQL",
                   dbmsPostgreSQL,
                   {"SAVEPOINT sp", "RELEASE SAVEPOINT sp", "ROLLBACK TO SAVEPOINT sp"}},
        TTextsCase{"SQLite",
                   dbmsSQLite,
                   {"SAVEPOINT sp", "RELEASE SAVEPOINT sp", "ROLLBACK TO SAVEPOINT sp"}},
        // Oracle keeps a savepoint until the transaction ends: nothing to release.
        TTextsCase{"Oracle", dbmsOracle, {"SAVEPOINT sp", "", "ROLLBACK TO SAVEPOINT sp"}},
        TTextsCase{
            "SqlServer", dbmsMSSQLServer, {"SAVE TRANSACTION sp", "", "ROLLBACK TRANSACTION sp"}},
        TTextsCase{"Unknown", dbmsUnknown, {"", "", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

struct TLockWaitCase {
  const char* name;
  TDBMSKind kind;
  int32_t wait, usual;
  TSavepointTexts expected;
};

class SavepointLockWait : public testing::TestWithParam<TLockWaitCase> {};

TEST_P(SavepointLockWait, IsSetAfterTakingAndGivenBackBeforeReleasing) {
  TSavepointTexts texts = SavepointTextsFor(GetParam().kind, "sp");
  AddLockWait(texts, GetParam().kind, GetParam().wait, GetParam().usual);
  ExpectTexts(texts, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SavepointLockWait,
    testing::Values(
        // Rolling back to the savepoint undoes the SET LOCAL by itself.
        TLockWaitCase{
            "PostgreSQL",
            dbmsPostgreSQL,
            50,
            1000,
            {"SAVEPOINT sp;SET LOCAL lock_timeout = 50",
             "SET LOCAL lock_timeout = 1000;RELEASE SAVEPOINT sp", "ROLLBACK TO SAVEPOINT sp"}},
        // Without the usual wait known, or without a wait asked for, nothing changes.
        TLockWaitCase{"UsualUnknown",
                      dbmsPostgreSQL,
                      50,
                      -1,
                      {"SAVEPOINT sp", "RELEASE SAVEPOINT sp", "ROLLBACK TO SAVEPOINT sp"}},
        TLockWaitCase{"NoWaitAsked",
                      dbmsPostgreSQL,
                      -1,
                      1000,
                      {"SAVEPOINT sp", "RELEASE SAVEPOINT sp", "ROLLBACK TO SAVEPOINT sp"}},
        // SQLite's wait is the driver's, per connection: left alone.
        TLockWaitCase{"SQLite",
                      dbmsSQLite,
                      50,
                      1000,
                      {"SAVEPOINT sp", "RELEASE SAVEPOINT sp", "ROLLBACK TO SAVEPOINT sp"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
