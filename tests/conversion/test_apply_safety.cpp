// Applying safely on the real databases: a refused product leaves nothing of itself and the
// next apply converts every price once; another user's change since the load is recognised;
// rates out of range are refused; the family and skipped-region rules. Judged by the prices
// with tax that a second connection reads, product by product and region by region.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "tests/support/ConversionFixture.h"
#include "tests/support/DacSupport.h"

using convtest::ConversionTest;
using convtest::ConvertedPrice;

namespace {

using TKey = std::pair<int, int>;  // product, region

class ApplySafety : public ConversionTest {
 protected:
  // Every product's price with tax per region, at the rate of its table tax ("" without one).
  std::map<TKey, std::string> PricesWithTax() {
    std::map<TKey, std::string> prices;
    for (int product = 1; product <= 8; ++product)
      for (int region = 1; region <= 3; ++region)
        prices[{product, region}] = host->Scalar(
            "SELECT pp.price_wo_tax * (1 + t.taxvalue / 100.0) FROM productprice pp "
            "JOIN product p ON p.code = pp.product_code LEFT JOIN fiscalregion_tax t ON "
            "t.tax_code = p.table_tax AND t.fiscalregion_code = pp.fiscalregion_code "
            "WHERE pp.product_code = " +
            std::to_string(product) + " AND pp.fiscalregion_code = " + std::to_string(region));
    return prices;
  }
  // Where both have a rate, the price with tax has not moved by half a cent.
  void ExpectPricesWithTaxKept(const std::map<TKey, std::string>& before) {
    const std::map<TKey, std::string> now = PricesWithTax();
    for (const auto& [key, price] : before) {
      if (price.empty() || price == "<no row>" || now.at(key).empty()) continue;
      EXPECT_NEAR(std::stod(now.at(key)), std::stod(price), 0.005)
          << "product " << key.first << " region " << key.second;
    }
  }
  void ExpectFamilyConverted(int family, int subfamily, int region, double from, double to) {
    EXPECT_NEAR(FamilyPrice(family, subfamily, region), ConvertedPrice(50, from, to), 0.00006)
        << "family " << family << "/" << subfamily << " region " << region;
  }
  std::string ApplyStoppedAt() {
    try {
      engine->ApplyConversion();
    } catch (const conversion::EConversionError& error) {
      cause = error.Cause();
      return error.Product();
    }
    return "";
  }
  std::string cause;
};

// Percentages of the fixture's taxes by region.
const double kIntermediate[] = {13, 12, 9};
const double kNormal[] = {23, 22, 16};

// ---- a refused product: nothing of it stays, and once the cause is gone it converts once

class RefusedProduct : public ApplySafety {
 protected:
  void PrepareHost() override {
    const std::string condition = "NEW.product_code = 3 AND NEW.fiscalregion_code = 2";
    if (GetParam() == testdb::Kind::SQLite) {
      host->Exec("CREATE TRIGGER refuse BEFORE UPDATE ON productprice WHEN " + condition +
                 " BEGIN SELECT RAISE(ABORT, 'preço bloqueado'); END");
      return;
    }
    host->Exec("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN IF " + condition +
               " THEN RAISE EXCEPTION 'preço bloqueado'; END IF; RETURN NEW; END $$ "
               "LANGUAGE plpgsql");
    host->Exec(
        "CREATE TRIGGER refuse BEFORE UPDATE ON productprice FOR EACH ROW "
        "EXECUTE FUNCTION refuse()");
  }
  void DropTrigger() {
    host->Exec(GetParam() == testdb::Kind::SQLite ? "DROP TRIGGER refuse"
                                                  : "DROP TRIGGER refuse ON productprice");
  }
};

TEST_P(RefusedProduct, LeavesNothingOfItselfAndTheNextApplyConvertsEveryPriceOnce) {
  // Row by row, and in chunks that hold the refused product among others, written through
  // arrays, statement by statement and set-based.
  using Writes = conversion::TConversion::TChunkWrites;
  const std::pair<int, Writes> ways[] = {
      {1, Writes::Automatic}, {3, Writes::Arrays}, {3, Writes::Statements}, {3, Writes::Sets}};
  for (const auto& [chunk, writes] : ways) {
    SCOPED_TRACE("rows per chunk: " + std::to_string(chunk) + ", writes " +
                 std::to_string(int(writes)));
    if (chunk != 1 || writes != Writes::Automatic) {
      engine.reset();
      host = std::make_unique<convtest::THostDatabase>(GetParam(),
                                                       "tests/conversion/host_fixture.sql");
      PrepareHost();
      engine = std::make_unique<conversion::TConversion>();
      engine->Database.SetParams(host->Params());
      engine->Database.SetConnected(true);
    }
    const std::map<TKey, std::string> before = PricesWithTax();
    engine->SetApplyChunkSize(chunk);
    engine->SetApplyChunkWrites(writes);
    engine->LoadProducts();
    Choose(1, 3);
    Choose(3, 3);
    Choose(8, 2);
    EXPECT_EQ(ApplyStoppedAt(), "A03 - Pão de Ló de Ovar com Cobertura de Choco");
    EXPECT_NE(cause.find("preço bloqueado"), std::string::npos) << cause;
    const conversion::TApplySummary& summary = engine->LastSummary();
    EXPECT_EQ(summary.Applied, 1);
    ASSERT_EQ(summary.StoppedAt.size(), 1u);
    EXPECT_NE(conversion::ApplySummaryText(summary).find("A03 - Pão de Ló"), std::string::npos);
    EXPECT_EQ(CellInt(3, "MODIFY"), 1);
    // OK now commits whole products only.
    engine->CommitChanges();
    EXPECT_EQ(ProductTaxes(1), "3/1/1");
    EXPECT_EQ(ProductTaxes(3), "2/1/1");
    for (int region = 1; region <= 3; ++region) {
      EXPECT_DOUBLE_EQ(ProductPrice(3, region), 100);
      EXPECT_DOUBLE_EQ(FamilyPrice(20, 1, region), 50);
    }
    ExpectPricesWithTaxKept(before);
    DropTrigger();
    engine->ApplyConversion();
    engine->CommitChanges();
    EXPECT_EQ(ProductTaxes(3), "3/1/1");
    ExpectPricesWithTaxKept(before);
    for (int region = 1; region <= 3; ++region) {
      EXPECT_NEAR(ProductPrice(3, region),
                  ConvertedPrice(100, kIntermediate[region - 1], kNormal[region - 1]), 0.00006);
      ExpectFamilyConverted(20, 1, region, kIntermediate[region - 1], kNormal[region - 1]);
      ExpectFamilyConverted(10, 1, region, kIntermediate[region - 1], kNormal[region - 1]);
      ExpectFamilyConverted(10, 2, region, kNormal[region - 1], kIntermediate[region - 1]);
    }
  }
}

INSTANTIATE_ON_BOTH_DATABASES(RefusedProduct);

// A price row held by another session: PostgreSQL stops at that product after its earlier
// statements ran; SQLite locks the whole file and stops at the first product.
TEST_P(ApplySafety, APriceRowHeldByAnotherSessionLeavesTheProductWholeOrUntouched) {
  const std::map<TKey, std::string> before = PricesWithTax();
  engine->SetApplyChunkSize(1);
  engine->LoadProducts();
  Choose(1, 3);
  Choose(3, 3);
  dac::TDACDatabase blocker;
  blocker.SetLoginPrompt(false);
  blocker.SetParams(host->Params());
  blocker.Open();
  blocker.StartTransaction();
  dactest::ExecDirect(blocker,
                      "UPDATE productprice SET price_wo_tax = price_wo_tax "
                      "WHERE product_code = 3 AND fiscalregion_code = 2");
  const std::string stopped = ApplyStoppedAt();
  blocker.Rollback();
  EXPECT_EQ(stopped.substr(0, 3), GetParam() == testdb::Kind::PostgreSQL ? "A03" : "A01");
  engine->ApplyConversion();
  engine->CommitChanges();
  ExpectPricesWithTaxKept(before);
  for (int product : {1, 3})
    for (int region = 1; region <= 3; ++region)
      EXPECT_NEAR(ProductPrice(product, region),
                  ConvertedPrice(100, kIntermediate[region - 1], kNormal[region - 1]), 0.00006);
}

// ---- rates out of range: refused before anything of the product is written

class RatesOutOfRange : public ApplySafety {
 protected:
  void PrepareHost() override {
    // A column that can hold what a broken host table may hold.
    if (GetParam() == testdb::Kind::PostgreSQL)
      host->Exec("ALTER TABLE fiscalregion_tax ALTER COLUMN taxvalue TYPE double precision");
    host->Exec(
        "INSERT INTO tax (code, description) VALUES (6, 'Negativa'), (7, 'Enorme'), "
        "(10, 'Antiga Enorme'), (11, 'Acima de Cem')");
    host->Exec(
        "INSERT INTO fiscalregion_tax (tax_code, fiscalregion_code, taxvalue) VALUES "
        "(6, 1, 13), (6, 2, -100), (6, 3, 9), (7, 1, 1e30), (7, 2, 12), (7, 3, 9), "
        "(10, 1, 13), (10, 2, 12), (10, 3, 1e30), (11, 1, 100.5)");
    host->Exec("UPDATE product SET table_tax = 10 WHERE code = 2");
  }
};

struct TRateCase {
  int product, newTax;
  const char* words;  // what the user reads
};

TEST_P(RatesOutOfRange, AreRefusedBeforeTheProductIsWrittenNamingTaxAndRegion) {
  const TRateCase cases[] = {{1, 6, "o IVA 6 (Negativa) tem na região 2 a taxa -100 %"},
                             {2, 3, "o IVA 10 (Antiga Enorme) tem na região 3 a taxa 1e+30 %"},
                             {3, 7, "o IVA 7 (Enorme) tem na região 1 a taxa 1e+30 %"},
                             {8, 11, "o IVA 11 (Acima de Cem) tem na região 1 a taxa 100.5 %"}};
  const std::map<TKey, std::string> before = PricesWithTax();
  engine->LoadProducts();
  for (const TRateCase& c : cases) Choose(c.product, c.newTax);
  const conversion::TPricePreview preview = engine->PreviewPrices();
  ASSERT_EQ(preview.Notes.Refused.size(), std::size(cases));
  for (const TRateCase& c : cases) {
    SCOPED_TRACE(c.words);
    const std::string product =
        CellText(c.product, "PRODUCT_USERCODE") + " - " + CellText(c.product, "PRODUCT_NAME");
    EXPECT_EQ(ApplyStoppedAt(), product);
    EXPECT_NE(cause.find(c.words), std::string::npos) << cause;
    const auto& refused = preview.Notes.Refused[size_t(&c - cases)];
    EXPECT_EQ(refused.Product, product);
    EXPECT_EQ(refused.Cause, cause);
    // The product is left out: new codes cleared, mark off.
    db::TMemTable& products = engine->MDProducts;
    ASSERT_TRUE(products.Locate("PRODUCT_CODE", db::Variant(int32_t(c.product))));
    products.Edit();
    products.FieldByName("NEW_TABLE_TAX").Clear();
    products.FieldByName("MODIFY").SetAsInteger(0);
    products.Post();
  }
  engine->ApplyConversion();
  engine->CommitChanges();
  EXPECT_EQ(ProductTaxes(1), "2/1/1");
  EXPECT_EQ(ProductTaxes(2), "10/2/3");
  EXPECT_EQ(host->Scalar("SELECT count(*) FROM productprice WHERE price_wo_tax IS NULL OR "
                         "price_wo_tax <> 100"),
            "0");
  EXPECT_EQ(host->Scalar("SELECT count(*) FROM familyprice WHERE price_wo_tax IS NULL OR "
                         "price_wo_tax <> 50"),
            "0");
  ExpectPricesWithTaxKept(before);
}

INSTANTIATE_ON_BOTH_DATABASES(RatesOutOfRange);

// ---- families and regions without a current rate

class FamilyRules : public ApplySafety {
 protected:
  void PrepareHost() override { host->Exec("UPDATE product SET table_tax = 1 WHERE code = 2"); }
};

TEST_P(FamilyRules, FollowTheFirstProductWhoseRateChangesAndAreListedWithTheRatesTheyMet) {
  const std::map<TKey, std::string> before = PricesWithTax();
  engine->LoadProducts();
  Choose(1, 2);  // 10/1: no change, converts no family price
  Choose(2, 2);  // 10/1: 6 -> 13, 5 -> 12, 4 -> 9
  Choose(5, 2);  // 10/2: no current rate on the mainland; 18 -> 12, 18 -> 9
  Choose(6, 3);  // 20/1: its current tax has no rate anywhere
  Choose(8, 2);  // 10/2: 23 -> 13, 22 -> 12, 16 -> 9
  const conversion::TPricePreview preview = engine->PreviewPrices();
  engine->ApplyConversion();
  const conversion::TApplySummary summary = engine->LastSummary();
  engine->CommitChanges();
  ExpectPricesWithTaxKept(before);
  const double reduced[] = {6, 5, 4};
  for (int region = 1; region <= 3; ++region) {
    ExpectFamilyConverted(10, 1, region, reduced[region - 1], kIntermediate[region - 1]);
    EXPECT_DOUBLE_EQ(FamilyPrice(20, 1, region), 50);
  }
  ExpectFamilyConverted(10, 2, 1, 23, 13);
  ExpectFamilyConverted(10, 2, 2, 18, 12);
  ExpectFamilyConverted(10, 2, 3, 18, 9);
  EXPECT_EQ(summary.FamilyPricesConverted, 6);

  using conversion::TRatePair;
  const std::vector<conversion::TMixedFamily> mixed = {
      {10, 2, 2, {TRatePair{18, 12}, TRatePair{22, 12}}},
      {10, 2, 3, {TRatePair{18, 9}, TRatePair{16, 9}}}};
  const std::vector<conversion::TSkippedProduct> skipped = {{"A05 - Licor Especial", {1}},
                                                            {"A06 - Taxa Desconhecida", {1, 2, 3}}};
  for (const auto* notes : {&preview.Notes.MixedFamilies, &summary.MixedFamilies}) {
    ASSERT_EQ(notes->size(), mixed.size());
    for (size_t i = 0; i < mixed.size(); ++i) {
      EXPECT_EQ((*notes)[i].Region, mixed[i].Region);
      EXPECT_EQ((*notes)[i].Rates, mixed[i].Rates);
    }
  }
  for (const auto* notes : {&preview.Notes.Skipped, &summary.Skipped}) {
    ASSERT_EQ(notes->size(), skipped.size());
    for (size_t i = 0; i < skipped.size(); ++i) {
      EXPECT_EQ((*notes)[i].Product, skipped[i].Product);
      EXPECT_EQ((*notes)[i].Regions, skipped[i].Regions);
    }
  }
  const std::string text = conversion::ApplySummaryText(summary);
  for (const char* words : {"Foram aplicados 5 artigos.", "A06 - Taxa Desconhecida: região 1, 2, 3",
                            "família 10/2, região 2: 18 % -> 12 %, 22 % -> 12 %",
                            "Preços de família convertidos (família e região): 6."})
    EXPECT_NE(text.find(words), std::string::npos) << words << "\n" << text;
  // The preview's family rows are the ones the apply converted.
  int familyRows = 0;
  for (const conversion::TPriceChange& change : preview.Changes)
    if (change.IsFamily) {
      ++familyRows;
      EXPECT_NEAR(change.PriceAfter,
                  FamilyPrice(change.FamilyCode, change.SubfamilyCode, change.Region), 1e-9);
    }
  EXPECT_EQ(familyRows, 6);
}

INSTANTIATE_ON_BOTH_DATABASES(FamilyRules);
INSTANTIATE_ON_BOTH_DATABASES(ApplySafety);

}  // namespace
