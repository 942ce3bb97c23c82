// The price preview: what the apply then writes, to the value the database keeps, with
// nothing written by the preview itself.
#include <gtest/gtest.h>

#include <cmath>

#include "conversion/StoredDecimal.h"
#include "tests/support/ConversionFixture.h"

using convtest::ConversionTest;

namespace {

using PricePreview = ConversionTest;

TEST_P(PricePreview, ShowsWhatTheApplyThenWritesAndWritesNothing) {
  engine->LoadProducts();
  Choose(1, 3);     // 13 -> 23 and the like in three regions; family 10/1
  Choose(2, 3);     // same family: its prices appear once per region
  Choose(5, 3);     // no current value on the mainland: two regions only
  Choose(8, 0, 1);  // no table-service change: no price rows
  const std::vector<conversion::TPriceChange> changes = engine->PreviewPrices().Changes;
  // Nothing is written: no row lock on a price table (PostgreSQL tells), no value changed.
  if (GetParam() == testdb::Kind::PostgreSQL) {
    EXPECT_EQ(host->Scalar("SELECT count(*) FROM pg_locks WHERE mode = 'RowExclusiveLock' AND "
                           "relation IN ('productprice'::regclass, 'familyprice'::regclass)"),
              "0");
  }
  EXPECT_DOUBLE_EQ(ProductPrice(1, 1), 100);
  int productRows = 0, familyRows = 0;
  for (const conversion::TPriceChange& change : changes)
    (change.IsFamily ? familyRows : productRows)++;
  EXPECT_EQ(productRows, 3 + 3 + 2);
  EXPECT_EQ(familyRows, 3 + 2);
  engine->ApplyConversion();
  engine->CommitChanges();
  for (const conversion::TPriceChange& change : changes) {
    SCOPED_TRACE((change.IsFamily ? "family " : "product ") + std::to_string(change.ProductCode) +
                 " region " + std::to_string(change.Region));
    const double stored = change.IsFamily
                              ? FamilyPrice(change.FamilyCode, change.SubfamilyCode, change.Region)
                              : ProductPrice(change.ProductCode, change.Region);
    EXPECT_NEAR(change.PriceAfter, stored, std::fabs(stored) * 1e-12);
    EXPECT_NEAR(change.WithTaxAfter(), change.WithTaxBefore(), 0.005);
  }
  const conversion::TPriceChange& first = changes.front();
  EXPECT_EQ(first.UserCode, "A01");
  EXPECT_EQ(first.OldPercent, 13);
  EXPECT_EQ(first.NewPercent, 23);
  EXPECT_DOUBLE_EQ(first.PriceBefore, 100);
}

TEST_P(PricePreview, FamiliesAlreadyConvertedInTheTransactionDoNotShowAgain) {
  engine->LoadProducts();
  Choose(1, 3);
  engine->ApplyConversion();
  Choose(2, 3);
  for (const conversion::TPriceChange& change : engine->PreviewPrices().Changes)
    EXPECT_FALSE(change.IsFamily) << "family " << change.FamilyCode << " region " << change.Region;
}

INSTANTIATE_ON_BOTH_DATABASES(PricePreview);

TEST(PriceChangeFlag, HalfACentOrMoreOnThePriceWithTax) {
  conversion::TPriceChange change;
  change.OldPercent = 13;
  change.NewPercent = 23;
  change.PriceBefore = 1;    // 1.13 with tax
  change.PriceAfter = 0.92;  // 1.1316 -> 1.13
  EXPECT_FALSE(change.Flagged());
  change.PriceAfter = 0.93;  // 1.1439 -> 1.14
  EXPECT_TRUE(change.Flagged());
  change.PriceAfter = 0.9146;  // 1.124958 -> 1.12
  EXPECT_TRUE(change.Flagged());
}

struct StoredCase {
  double value;
  int scale;
  double stored;
};

class StoredDecimalTest : public testing::TestWithParam<StoredCase> {};

TEST_P(StoredDecimalTest, FifteenDigitsThenHalfAwayFromZero) {
  EXPECT_EQ(conversion::StoredDecimal(GetParam().value, GetParam().scale), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredDecimalTest,
    testing::Values(StoredCase{100 * 1.13 / 1.23, 4, 91.8699}, StoredCase{0.00005, 4, 0.0001},
                    StoredCase{-0.00005, 4, -0.0001}, StoredCase{0.00004999, 4, 0},
                    StoredCase{9.99995, 4, 10}, StoredCase{1.005, 2, 1.01},
                    StoredCase{123456.789, 0, 123457}, StoredCase{2.5, 0, 3},
                    StoredCase{1e-20, 4, 0}, StoredCase{0, 4, 0}, StoredCase{12.3, 4, 12.3}));

}  // namespace
