// Two users on one host database, each with an engine of its own: a product another user
// changed since the load is not written, and a family price is not converted a second time.
#include <gtest/gtest.h>

#include "dac/statements/SQLMonitor.h"
#include "tests/support/ConversionFixture.h"

using convtest::ConversionTest;
using convtest::ConvertedPrice;

namespace {

const double kIntermediate[] = {13, 12, 9};
const double kNormal[] = {23, 22, 16};

class TwoUsers : public ConversionTest {
 protected:
  std::unique_ptr<conversion::TConversion> Connect() {
    auto other = std::make_unique<conversion::TConversion>();
    other->Database.SetParams(host->Params());
    other->Database.SetConnected(true);
    return other;
  }
  static void Choose(conversion::TConversion& user, int productCode, int table) {
    db::TMemTable& products = user.MDProducts;
    ASSERT_TRUE(products.Locate("PRODUCT_CODE", db::Variant(int32_t(productCode))));
    products.Edit();
    products.FieldByName("NEW_TABLE_TAX").SetAsInteger(table);
    products.Post();
  }
  // SQLite lets one writer commit while others read only in write-ahead mode.
  void UseWriteAheadLog() {
    if (GetParam() != testdb::Kind::SQLite) return;
    engine.reset();
    host->Exec("PRAGMA journal_mode=WAL");
    engine = Connect();
  }
  // User A loads, converts A01 (family 10/1) to the normal rate and commits.
  void AnotherUserConvertsA01() {
    std::unique_ptr<conversion::TConversion> userA = Connect();
    userA->LoadProducts();
    Choose(*userA, 1, 3);
    userA->ApplyConversion();
    userA->CommitChanges();
  }
  void ExpectConvertedOnce(int product) {
    for (int region = 1; region <= 3; ++region)
      EXPECT_NEAR(ProductPrice(product, region),
                  ConvertedPrice(100, kIntermediate[region - 1], kNormal[region - 1]), 0.00006)
          << "product " << product << " region " << region;
  }
  // SQLite refuses a write on a snapshot older than another user's commit ("database is
  // locked"), writing nothing; the next transaction of that user sees the commit, and then
  // the engine's own check tells. PostgreSQL's statements see it at once.
  void ApplyOnAFreshSnapshot(conversion::TConversion& user) {
    if (GetParam() != testdb::Kind::SQLite) return user.ApplyConversion();
    try {
      user.ApplyConversion();
      ADD_FAILURE() << "SQLite wrote on a stale snapshot";
    } catch (const conversion::EConversionError& error) {
      EXPECT_NE(error.Cause().find("locked"), std::string::npos) << error.Cause();
    }
    user.CommitChanges();
    user.ApplyConversion();
  }
  void ExpectFamilyConvertedOnce() {
    for (int region = 1; region <= 3; ++region)
      EXPECT_NEAR(FamilyPrice(10, 1, region),
                  ConvertedPrice(50, kIntermediate[region - 1], kNormal[region - 1]), 0.00006)
          << "region " << region;
  }
};

// B and C load; A converts A01 (family 10/1) and commits; B then converts A01 and A02, C only
// A02 of the same family.
TEST_P(TwoUsers, AProductChangedSinceTheLoadIsNotWrittenAndItsFamilyIsNotConvertedTwice) {
  UseWriteAheadLog();
  engine->LoadProducts();  // user B
  std::unique_ptr<conversion::TConversion> userC = Connect();
  userC->LoadProducts();
  AnotherUserConvertsA01();
  ExpectConvertedOnce(1);
  ExpectFamilyConvertedOnce();

  Choose(*engine, 1, 3);
  Choose(*engine, 2, 3);
  try {
    ApplyOnAFreshSnapshot(*engine);
    ADD_FAILURE() << "the product changed by another user was written";
  } catch (const conversion::EConversionError& error) {
    EXPECT_EQ(error.Product(), "A01 - Água Mineral");
    EXPECT_NE(error.Cause().find("outro utilizador"), std::string::npos) << error.Cause();
    EXPECT_NE(error.Cause().find("3 / 1 / 1"), std::string::npos) << error.Cause();
    EXPECT_NE(error.Cause().find("carregue a lista de novo"), std::string::npos) << error.Cause();
  } catch (const std::exception& error) {
    ADD_FAILURE() << error.what();
  }
  EXPECT_EQ(CellInt(1, "MODIFY"), 1);
  engine->CommitChanges();
  ExpectConvertedOnce(1);
  ExpectFamilyConvertedOnce();

  Choose(*userC, 2, 3);
  ApplyOnAFreshSnapshot(*userC);
  const conversion::TApplySummary& summary = userC->LastSummary();
  EXPECT_EQ(summary.Applied, 1);
  ASSERT_EQ(summary.FamiliesLeft.size(), 1u);
  EXPECT_EQ(summary.FamiliesLeft[0], std::make_pair(10, 1));
  userC->CommitChanges();
  ExpectConvertedOnce(1);
  ExpectConvertedOnce(2);
  ExpectFamilyConvertedOnce();
}

// A chunk checks all its families before it writes, in one query on the server: the family
// another user converted part of is left, the other is converted.
TEST_P(TwoUsers, AChunkLeavesOnlyTheFamilyAnotherUserChanged) {
  UseWriteAheadLog();
  engine->LoadProducts();  // user B
  AnotherUserConvertsA01();
  engine->SetApplyChunkSize(conversion::TConversion::kServerApplyChunkSize);
  engine->SetApplyChunkWrites(conversion::TConversion::TChunkWrites::Sets);
  Choose(*engine, 2, 3);  // family 10/1, whose A01 user A converted
  Choose(*engine, 3, 3);  // family 20/1
  int familyChecks = 0;
  const int hook = dac::SQLMonitor().AddHook(
      [&](const void*, int, const std::string& text, const std::string&) {
        familyChecks += text.rfind("SELECT code, table_tax FROM product WHERE code IN", 0) == 0;
      },
      uint8_t(1u << 1));
  ApplyOnAFreshSnapshot(*engine);
  dac::SQLMonitor().RemoveHook(hook);
  if (GetParam() == testdb::Kind::PostgreSQL) {
    EXPECT_EQ(familyChecks, 1);
  }
  const conversion::TApplySummary& summary = engine->LastSummary();
  EXPECT_EQ(summary.Applied, 2);
  ASSERT_EQ(summary.FamiliesLeft.size(), 1u);
  EXPECT_EQ(summary.FamiliesLeft[0], std::make_pair(10, 1));
  engine->CommitChanges();
  for (int product : {1, 2, 3}) ExpectConvertedOnce(product);
  ExpectFamilyConvertedOnce();
  for (int region = 1; region <= 3; ++region)
    EXPECT_NEAR(FamilyPrice(20, 1, region),
                ConvertedPrice(50, kIntermediate[region - 1], kNormal[region - 1]), 0.00006)
        << "region " << region;
}

// The family check reads the listed products back only where another user could have changed
// them since the load: always on PostgreSQL, where it also locks them; on SQLite, which lets no
// one else commit within a transaction that has read, only once the list is from an earlier
// transaction.
TEST_P(TwoUsers, TheFamilyCheckReadsBackOnlyWhereAnotherUserCouldHaveChangedTheList) {
  engine->LoadProducts();
  int familyChecks = 0;
  const int hook = dac::SQLMonitor().AddHook(
      [&](const void*, int, const std::string& text, const std::string&) {
        familyChecks += text.rfind("SELECT code, table_tax FROM product WHERE code IN", 0) == 0;
      },
      uint8_t(1u << 1));
  Choose(*engine, 2, 3);  // family 10/1
  engine->ApplyConversion();
  const int inTheLoadsTransaction = familyChecks;
  engine->CommitChanges();
  Choose(*engine, 3, 3);  // family 20/1, the list now from the committed transaction
  engine->ApplyConversion();
  dac::SQLMonitor().RemoveHook(hook);
  EXPECT_EQ(inTheLoadsTransaction, GetParam() == testdb::Kind::SQLite ? 0 : 1);
  EXPECT_EQ(familyChecks - inTheLoadsTransaction, 1);
  engine->CommitChanges();
  for (int product : {2, 3}) ExpectConvertedOnce(product);
  ExpectFamilyConvertedOnce();
}

INSTANTIATE_ON_BOTH_DATABASES(TwoUsers);

}  // namespace
