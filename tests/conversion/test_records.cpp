// Records of committed conversions and the exact revert from them, on the real databases, as a
// second connection sees the result.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "conversion/ConversionRecord.h"
#include "conversion/Revert.h"
#include "tests/support/ConversionFixture.h"

using convtest::ConversionTest;
using convtest::ConvertedPrice;

namespace {

// Runs each test on both databases, a second connection judging the result.
class Records : public ConversionTest {
 protected:
  // Prices whose digits a factor would not give back: an exact revert must.
  void PrepareHost() override {
    // Four-decimal prices that converting by a tax factor and back would not reproduce, so an
    // exact revert has to take them from the record.
    host->Exec("UPDATE productprice SET price_wo_tax = 12.3457 WHERE product_code = 3");
    host->Exec("UPDATE productprice SET price_wo_tax = 0.0001 WHERE product_code = 8");
    host->Exec("UPDATE familyprice SET price_wo_tax = 7.0003 WHERE family_code = 20");
  }

  // A conversion as the user would make it: choices, apply, OK.
  conversion::TConversionRecord Convert() {
    engine->LoadProducts();
    Choose(1, 3);
    Choose(2, 3, 1);
    Choose(3, 1, 0, 3);
    Choose(8, 2);
    engine->ApplyConversion();
    // Committing writes the record; an empty Error means it was written, and it is read back from
    // the file, so the tests check the file itself.
    engine->CommitChanges();
    EXPECT_EQ(engine->LastRecord().Error, "");
    return conversion::ReadRecordFile(engine->LastRecord().Path);
  }

  conversion::TRevertReport Revert(const conversion::TConversionRecord& record) {
    engine->LoadProducts();
    // PrepareRevert returns the problems it finds, none expected here; RevertPending false after
    // one apply means the whole revert went through.
    EXPECT_TRUE(engine->PrepareRevert(record).empty());
    engine->ApplyConversion();
    EXPECT_FALSE(engine->RevertPending());
    engine->CommitChanges();
    return engine->LastRevert();
  }

  // Returns nullptr when the code is absent, which the callers assert against.
  const conversion::TRecordedProduct* Find(const conversion::TConversionRecord& record, int code) {
    for (const conversion::TRecordedProduct& product : record.Products)
      if (product.Code == code) return &product;
    return nullptr;
  }
};

TEST_P(Records, ACommitWritesWhatChangedBeforeAndAfter) {
  const conversion::TConversionRecord record = Convert();
  const std::string path = engine->LastRecord().Path;
  // rfind at 0 tests that the path begins with the data folder under XDG_DATA_HOME.
  EXPECT_EQ(path.rfind(std::string(std::getenv("XDG_DATA_HOME")) + "/morvel/conversions/", 0), 0u)
      << path;
  EXPECT_FALSE(record.User.empty());
  // The record names the database without its password.
  EXPECT_EQ(record.Database.find("PWD"), std::string::npos) << record.Database;
  EXPECT_FALSE(record.NetPricesKept);
  // Products 1, 2, 3 and 8: the four that Convert chooses.
  ASSERT_EQ(record.Products.size(), 4u);
  const conversion::TRecordedProduct* water = Find(record, 1);
  ASSERT_NE(water, nullptr);
  EXPECT_EQ(water->UserCode, "A01");
  // Taxes in table, direct, purchase order: only the table tax moved, from 2 to 3.
  EXPECT_EQ(water->TaxesBefore, (std::array<std::optional<int32_t>, 3>{2, 1, 1}));
  EXPECT_EQ(water->TaxesAfter, (std::array<std::optional<int32_t>, 3>{3, 1, 1}));
  ASSERT_EQ(water->Prices.size(), 3u);
  for (const conversion::TRecordedPrice& price : water->Prices) {
    EXPECT_EQ(price.Before, 100);
    EXPECT_EQ(price.After, ProductPrice(1, price.Region));
  }
  // Families 10/1 (products 1 and 2, once), 20/1 (product 3) and 10/2 (product 8), each in
  // three regions.
  EXPECT_EQ(record.Families.size(), 9u);
  // Each family's recorded After is what the database now holds.
  for (const conversion::TRecordedFamily& family : record.Families)
    EXPECT_EQ(family.Price.After,
              FamilyPrice(family.Family, family.Subfamily, family.Price.Region));
}

TEST_P(Records, ARevertRightAfterGivesTheDatabaseBackExactly) {
  // A text of the tables, compared whole, so any change left behind shows.
  const std::string original = host->TablesText();
  const conversion::TConversionRecord record = Convert();
  ASSERT_NE(host->TablesText(), original);
  const std::string first = engine->LastRecord().Path;
  const conversion::TRevertReport report = Revert(record);
  EXPECT_EQ(host->TablesText(), original);
  EXPECT_TRUE(report.ChangedSince.empty());
  EXPECT_TRUE(report.Missing.empty());
  // Some prices were restored from the record's values, not computed back.
  EXPECT_GT(report.ExactPrices, 0);
  // The revert is a conversion of its own, with a record of its own.
  EXPECT_NE(engine->LastRecord().Path, first);
  EXPECT_EQ(conversion::ReadRecordFile(engine->LastRecord().Path).Products.size(), 4u);
}

// A revert stopped half-way restores what it applied and keeps the rest pending; the next
// apply finishes it, families included, exactly.
TEST_P(Records, ARevertAppliedInTwoGoesIsStillExact) {
  // With chunks of one product and a progress callback that returns false once two are done, the
  // first apply stops part-way; clearing the callback lets the second apply finish the rest.
  const std::string original = host->TablesText();
  const conversion::TConversionRecord record = Convert();
  engine->LoadProducts();
  engine->PrepareRevert(record);
  engine->SetApplyChunkSize(1);
  engine->OnProgress = [](int done, int) { return done < 2; };
  engine->ApplyConversion();
  EXPECT_TRUE(engine->LastStopped());
  EXPECT_TRUE(engine->RevertPending());
  engine->OnProgress = nullptr;
  engine->ApplyConversion();
  EXPECT_FALSE(engine->RevertPending());
  engine->CommitChanges();
  EXPECT_EQ(host->TablesText(), original);
}

TEST_P(Records, ARevertKeepsAPriceEditedSinceAtItsPriceWithTaxAndListsIt) {
  const conversion::TConversionRecord record = Convert();
  // Another connection edits one region's price after the conversion, so the revert must keep that
  // price with tax, carried from 23 % back to 13 %.
  host->Exec("UPDATE productprice SET price_wo_tax = 80 WHERE product_code = 1 AND "
             "fiscalregion_code = 1");
  const conversion::TRevertReport report = Revert(record);
  EXPECT_EQ(ProductTaxes(1), "2/1/1");
  EXPECT_NEAR(ProductPrice(1, 1), ConvertedPrice(80, 23, 13), 0.00006);
  // The regions nobody edited go back exactly to 100.
  EXPECT_EQ(ProductPrice(1, 2), 100);
  EXPECT_EQ(ProductPrice(1, 3), 100);
  ASSERT_EQ(report.ChangedSince.size(), 1u);
  // Both the report and the apply summary name the product by its user code.
  EXPECT_NE(report.ChangedSince[0].find("A01"), std::string::npos);
  EXPECT_NE(conversion::ApplySummaryText(engine->LastSummary()).find("A01"), std::string::npos);
}

TEST_P(Records, ARecordThatCannotBeWrittenIsReportedAndTheCommitStands) {
  // A file stands where a folder is needed, so creating the record folder below it fails.
  const std::string blocker = std::string(std::getenv("XDG_DATA_HOME")) + "/not-a-folder";
  std::filesystem::create_directories(std::getenv("XDG_DATA_HOME"));
  std::ofstream(blocker) << "x";
  engine->SetRecordFolder(blocker + "/conversions");
  engine->LoadProducts();
  Choose(1, 3);
  engine->ApplyConversion();
  engine->CommitChanges();
  // Only the record fails: no path, an error, and the commit stands, with the product at 3/1/1.
  EXPECT_EQ(engine->LastRecord().Path, "");
  EXPECT_NE(engine->LastRecord().Error, "");
  EXPECT_EQ(ProductTaxes(1), "3/1/1");
  // Removed so the file does not stay in XDG_DATA_HOME.
  std::filesystem::remove(blocker);
}

INSTANTIATE_ON_BOTH_DATABASES(Records);

}  // namespace
