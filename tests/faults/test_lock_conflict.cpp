// Another session holds a lock that the apply meets: the apply stops at once with the
// database's message naming the product; what it applied before stays in the transaction.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include "dac/connection/DACConnectionPool.h"
#include "tests/faults/ThreeProducts.h"
#include "tests/faults/TimedRun.h"
#include "tests/support/DacSupport.h"
#include "toolkit/db/TextUtils.h"

namespace {

using faults::kChosen;
using std::chrono::milliseconds;

// The apply gives up on a held lock after the "nowait" wait (about a second), well within
// this loose bound, which leaves room for a slow, loaded machine. Which wait it has is read
// from the pool, not from the clock.
constexpr milliseconds kNoWait{dac::kNoWaitLockMilliseconds};
constexpr milliseconds kPrompt = kNoWait * 30;
// Only bounds a hang: past it the other session lets go, so that a waiting apply goes on and
// the test can tell.
constexpr milliseconds kRelease = kPrompt * 2;

class LockConflict : public faults::ThreeProductsTest {
 protected:
  void SetUp() override {
    ThreeProductsTest::SetUp();
    blocker_.SetLoginPrompt(false);
    blocker_.SetParams(host->Params());
    blocker_.Open();
    blocker_.StartTransaction();
    // PostgreSQL locks the row of A3; SQLite the whole database, so the apply meets the lock
    // at its first product.
    dactest::ExecDirect(blocker_, "UPDATE product SET name = name WHERE code = 3");
  }
  void TearDown() override {
    Release();
    ThreeProductsTest::TearDown();
  }

  bool RowLocks() const { return GetParam() == testdb::Kind::PostgreSQL; }
  int BlockedProduct() const { return RowLocks() ? 3 : 1; }
  std::vector<int> Earlier() const { return RowLocks() ? std::vector<int>{1} : std::vector<int>{}; }
  void Release() {
    if (blocker_.Connected() && blocker_.InTransaction()) blocker_.Rollback();
  }

  // The apply, which must end by itself.
  milliseconds ApplyMeetingTheLock(std::string& failure, std::string& product) {
    return faults::TimedRun(
        [&] {
          try {
            engine->ApplyConversion();
          } catch (const conversion::EConversionError& error) {
            failure = error.Cause();
            product = error.Product();
          }
        },
        kRelease, [this] { Release(); });
  }

  // Read inside the engine's own transaction.
  std::string TaxInTransaction(int product) {
    return dactest::QueryScalar(
        *engine->TheTransaction.GetConnection(),
        "SELECT table_tax FROM product WHERE code = " + std::to_string(product));
  }

  // The lock wait of the pooled connection that the engine's transaction runs on.
  int32_t EngineLockWait() {
    const dac::TODBCConnection* connection = engine->TheTransaction.GetConnection();
    dac::TDACConnectionPool& pool = engine->Database.Pool();
    for (size_t i = 0; i < pool.Count(); ++i)
      if (pool.Entries(i).Connection.get() == connection) return pool.Entries(i).LockWait;
    return -1;
  }

  void ExpectStoppedAtTheLock(milliseconds took, const std::string& failure,
                              const std::string& product) {
    ASSERT_FALSE(failure.empty()) << "the apply did not fail on the held lock (took "
                                  << took.count() << " ms)";
    EXPECT_EQ(EngineLockWait(), dac::kNoWaitLockMilliseconds)
        << "the apply waits longer than nowait";
    EXPECT_LT(took, kPrompt) << "the apply waited for the other session's lock";
    EXPECT_EQ(product, CellText(BlockedProduct(), "PRODUCT_USERCODE") + " - " +
                           CellText(BlockedProduct(), "PRODUCT_NAME"));
    std::cout << "database's message: " << failure << std::endl;
    EXPECT_NE(db::Utf8UpperCase(failure).find("LOCK"), std::string::npos) << failure;
    const std::vector<int> earlier = Earlier();
    for (const auto& [code, tax] : kChosen) {
      const bool applied = std::count(earlier.begin(), earlier.end(), code) > 0;
      EXPECT_EQ(CellInt(code, "MODIFY"), applied ? 0 : 1) << "product " << code;
      if (applied) {
        EXPECT_EQ(TaxInTransaction(code), std::to_string(tax)) << "product " << code;
      }
    }
    EXPECT_EQ(engine->MDModified.RecordCount(), int(earlier.size()));
  }

  dac::TDACDatabase blocker_;
};

TEST_P(LockConflict, StopsPromptlyNamingTheProductAndLeavingWithoutOKUndoesAll) {
  std::string failure, product;
  const milliseconds took = ApplyMeetingTheLock(failure, product);
  ASSERT_NO_FATAL_FAILURE(ExpectStoppedAtTheLock(took, failure, product));
  Release();
  EXPECT_NO_THROW(engine->CloseAll());
  EXPECT_FALSE(engine->Database.Connected());
  ExpectNothingCommitted();
}

TEST_P(LockConflict, OnceTheLockIsGoneTheNextApplyGoesOnAndOKCommitsAll) {
  std::string failure, product;
  const milliseconds took = ApplyMeetingTheLock(failure, product);
  ASSERT_NO_FATAL_FAILURE(ExpectStoppedAtTheLock(took, failure, product));
  Release();
  engine->ApplyConversion();
  for (const auto& [code, tax] : kChosen)
    EXPECT_EQ(CellInt(code, "MODIFY"), 0) << "product " << code;
  EXPECT_EQ(engine->MDModified.RecordCount(), 3);
  engine->CommitChanges();
  EXPECT_EQ(ProductTaxes(1), "3/1/1");
  EXPECT_EQ(ProductTaxes(3), "3/1/1");
  EXPECT_EQ(ProductTaxes(8), "2/3/3");
  for (int region = 1; region <= 3; ++region)
    for (const auto& [code, tax] : kChosen)
      EXPECT_NE(ProductPrice(code, region), 100) << "product " << code;
}

INSTANTIATE_ON_BOTH_DATABASES(LockConflict);

}  // namespace
