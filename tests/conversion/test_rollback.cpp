// After a rollback of applied work the list and the log show what the database holds: the
// applied rows come back with the database's codes and without choices, the log loses them,
// unapplied choices stay where the product did not change, and a new apply converts from
// the database's codes. Judged by the prices with tax per product and region as a second
// connection sees them.
#include <gtest/gtest.h>

#include <map>

#include "tests/support/ConversionFixture.h"
#include "toolkit/db/VariantConvert.h"

using convtest::ConversionTest;

namespace {

using TPrices = std::map<std::pair<int, int>, double>;

class RollbackTest : public ConversionTest {
 protected:
  // Prices with tax of every product with prices, by product and region, from the second
  // connection.
  TPrices PricesWithTax() {
    TPrices prices;
    for (int product = 1; product <= 8; ++product)
      for (int region = 1; region <= 3; ++region) {
        const std::string value = host->Scalar(
            "SELECT PP.price_wo_tax * (1 + FT.taxvalue / 100.0) FROM product P "
            "JOIN productprice PP ON PP.product_code = P.code "
            "JOIN fiscalregion_tax FT ON FT.tax_code = P.table_tax AND "
            "FT.fiscalregion_code = PP.fiscalregion_code WHERE P.code = " +
            std::to_string(product) + " AND PP.fiscalregion_code = " + std::to_string(region));
        if (!value.empty() && value != "<no row>") prices[{product, region}] = std::stod(value);
      }
    return prices;
  }
  void ExpectSamePrices(const TPrices& before) {
    const TPrices now = PricesWithTax();
    ASSERT_EQ(now.size(), before.size());
    for (const auto& [key, price] : before)
      EXPECT_NEAR(now.at(key), price, 0.005) << "product " << key.first << " region " << key.second;
  }
  void ExpectFamiliesUnchanged() {
    for (const auto& [family, subfamily] : {std::pair{10, 1}, {10, 2}, {20, 1}})
      for (int region = 1; region <= 3; ++region)
        EXPECT_DOUBLE_EQ(FamilyPrice(family, subfamily, region), 50);
  }
  // The row as the database holds it, with no choice left.
  void ExpectFreshRow(int product, const std::string& taxes) {
    SCOPED_TRACE("product " + std::to_string(product));
    EXPECT_EQ(std::to_string(CellInt(product, "ACT_TABLE_TAX")) + "/" +
                  std::to_string(CellInt(product, "ACT_DIRECT_TAX")) + "/" +
                  std::to_string(CellInt(product, "ACT_PURCHASE_TAX")),
              taxes);
    for (const char* field : {"NEW_TABLE_TAX", "NEW_DIRECT_TAX", "NEW_PURCHASE_TAX"})
      EXPECT_TRUE(CellNull(product, field)) << field;
    EXPECT_EQ(CellInt(product, "MODIFY"), 0);
  }
  void ClearChoice(int product) {
    db::TMemTable& products = engine->MDProducts;
    ASSERT_TRUE(products.Locate("PRODUCT_CODE", db::Variant(product)));
    products.Edit();
    for (const char* field : {"NEW_TABLE_TAX", "NEW_DIRECT_TAX", "NEW_PURCHASE_TAX"})
      products.FieldByName(field).SetAsVariant(db::Variant());
    products.FieldByName("MODIFY").SetAsInteger(0);
    products.Post();
  }
};

// A commit the database refuses: a deferred check of a product whose table tax becomes 4
// (on SQLite a deferred foreign key that such an update breaks).
class RefusedCommit : public RollbackTest {
 protected:
  void SetUp() override {
    RollbackTest::SetUp();
    if (GetParam() == testdb::Kind::PostgreSQL) return;
    // SQLite checks foreign keys only when its driver is asked to.
    std::vector<std::string> params = host->Params();
    params.push_back("FKSupport=1");
    engine->Database.SetConnected(false);
    engine->Database.SetParams(params);
    engine->Database.SetConnected(true);
  }
  void PrepareHost() override {
    if (GetParam() == testdb::Kind::PostgreSQL) {
      host->Exec(
          "CREATE FUNCTION refuse_exempt() RETURNS trigger AS $$ BEGIN "
          "IF NEW.table_tax = 4 THEN RAISE EXCEPTION 'isenção recusada'; END IF; "
          "RETURN NULL; END $$ LANGUAGE plpgsql");
      host->Exec(
          "CREATE CONSTRAINT TRIGGER refuse_exempt AFTER UPDATE ON product "
          "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION refuse_exempt()");
    } else {
      host->Exec("CREATE TABLE exempt_allowed (code INTEGER PRIMARY KEY)");
      host->Exec(
          "CREATE TABLE exempt_request (product_code INTEGER REFERENCES "
          "exempt_allowed (code) DEFERRABLE INITIALLY DEFERRED)");
      host->Exec(
          "CREATE TRIGGER refuse_exempt AFTER UPDATE OF table_tax ON product "
          "WHEN new.table_tax = 4 BEGIN INSERT INTO exempt_request VALUES (new.code); END");
    }
  }
};

TEST_P(RefusedCommit, TheListAndTheLogShowTheDatabaseAndTheNextApplyConvertsFromIt) {
  const bool otherSessions = GetParam() == testdb::Kind::PostgreSQL;
  engine->LoadProducts();
  const TPrices before = PricesWithTax();
  Choose(1, 4);
  Choose(2, 3);
  engine->ApplyConversion();
  ASSERT_EQ(engine->MDModified.RecordCount(), 2);
  // Choices made after the apply and not applied.
  Choose(5, 0, 0, 1);
  SetMark(7, 1);
  Choose(8, 1);
  // Another session changes product 8 meanwhile (SQLite's file lock keeps others out).
  if (otherSessions) host->Exec("UPDATE product SET direct_tax = 1 WHERE code = 8");

  EXPECT_THROW(engine->CommitChanges(), std::exception);
  const conversion::TUndoneWork undone = engine->TakeUndone();
  EXPECT_TRUE(undone.Happened);
  EXPECT_EQ(undone.Products, 2);
  EXPECT_TRUE(undone.ListReloaded);
  EXPECT_FALSE(undone.ConnectionLost);
  EXPECT_EQ(undone.DroppedChoices, otherSessions ? 1 : 0);
  EXPECT_FALSE(engine->TakeUndone().Happened) << "taken once";

  EXPECT_EQ(engine->MDModified.RecordCount(), 0);
  EXPECT_EQ(engine->MDProducts.RecordCount(), 7);
  ExpectFreshRow(1, "2/1/1");
  ExpectFreshRow(2, "2/2/3");
  EXPECT_EQ(CellText(2, "ACT_TABLE_TAX_NAME"), "Intermédia");
  EXPECT_EQ(CellInt(5, "NEW_PURCHASE_TAX"), 1);
  EXPECT_EQ(CellInt(5, "MODIFY"), 1);
  EXPECT_EQ(CellInt(7, "MODIFY"), 1);
  if (otherSessions)
    ExpectFreshRow(8, "3/1/3");
  else
    EXPECT_EQ(CellInt(8, "NEW_TABLE_TAX"), 1);
  EXPECT_EQ(ProductTaxes(1), "2/1/1");
  EXPECT_EQ(ProductTaxes(2), "2/2/3");
  ExpectSamePrices(before);
  ExpectFamiliesUnchanged();

  // Marked again, product 2 converts from the tax the database holds (13 % to 23 % on the
  // mainland), not from the one the undone apply wrote.
  ClearChoice(8);
  Choose(2, 3);
  engine->ApplyConversion();
  engine->CommitChanges();
  EXPECT_FALSE(engine->TakeUndone().Happened);
  EXPECT_EQ(ProductTaxes(2), "3/2/3");
  EXPECT_EQ(ProductTaxes(5), "5/5/1");
  EXPECT_NEAR(ProductPrice(2, 1), convtest::ConvertedPrice(100, 13, 23), 0.00006);
  ExpectSamePrices(before);
}

INSTANTIATE_ON_BOTH_DATABASES(RefusedCommit);

// SQLite ends the whole transaction by itself (RAISE(ROLLBACK) from a trigger, as a full disk
// or an I/O error does) while the apply writes product 3's prices.
struct TEndedCase;

class EndedBySQLite : public RollbackTest {
 protected:
  void ExpectEndedAndUndone(const TEndedCase& c);
  void PrepareHost() override {
    host->Exec(
        "CREATE TRIGGER end_transaction BEFORE UPDATE ON productprice "
        "WHEN new.product_code = 3 BEGIN SELECT RAISE(ROLLBACK, 'disco cheio'); END");
  }
};

// Row by row the apply stops at product 3 after product 1 was applied; in a chunk (set-based,
// the automatic way) the chunk cannot be taken back and the error names its first product.
// Either way the error carries SQLite's own reason, and nothing stays.
struct TEndedCase {
  int chunk;
  const char* product;
  int undone;
};

TEST_P(EndedBySQLite, TheApplyUndoesEverythingAndNothingIsCommittedWithoutOK) {
  ExpectEndedAndUndone({1, "A03 - Pão de Ló de Ovar com Cobertura de Choco", 1});
}

TEST_P(EndedBySQLite, InAChunkTheErrorNamesTheChunkAndNothingIsCommittedWithoutOK) {
  ExpectEndedAndUndone({conversion::TConversion::kAutomaticChunks, "A01 - Água Mineral", 0});
}

void EndedBySQLite::ExpectEndedAndUndone(const TEndedCase& c) {
  engine->SetApplyChunkSize(c.chunk);
  engine->LoadProducts();
  const TPrices before = PricesWithTax();
  Choose(1, 3);
  Choose(3, 3);
  Choose(8, 2);
  try {
    engine->ApplyConversion();
    FAIL() << "the trigger did not stop the apply";
  } catch (const conversion::EConversionError& error) {
    EXPECT_EQ(error.Product(), c.product);
    EXPECT_NE(error.Cause().find("disco cheio"), std::string::npos) << error.Cause();
  }
  const conversion::TUndoneWork undone = engine->TakeUndone();
  EXPECT_TRUE(undone.Happened);
  EXPECT_EQ(undone.Products, c.undone);
  EXPECT_TRUE(undone.ListReloaded);
  EXPECT_EQ(undone.DroppedChoices, 0);
  EXPECT_EQ(engine->MDModified.RecordCount(), 0);
  if (c.undone > 0) {
    ExpectFreshRow(1, "2/1/1");
  } else {
    EXPECT_EQ(CellInt(1, "ACT_TABLE_TAX"), 2);
    EXPECT_EQ(CellInt(1, "MODIFY"), 1);
  }
  // Product 3 was not applied: its choice stays, as does product 8's.
  EXPECT_EQ(CellInt(3, "NEW_TABLE_TAX"), 3);
  EXPECT_EQ(CellInt(3, "MODIFY"), 1);
  EXPECT_EQ(CellInt(8, "NEW_TABLE_TAX"), 2);
  EXPECT_EQ(CellInt(8, "MODIFY"), 1);
  ExpectSamePrices(before);

  // Without product 3 the apply goes through, and holds its writes until OK.
  ClearChoice(3);
  Choose(1, 3);
  engine->ApplyConversion();
  EXPECT_EQ(engine->LastApplied(), 2);
  EXPECT_EQ(ProductTaxes(1), "2/1/1") << "committed without OK";
  EXPECT_EQ(ProductTaxes(8), "3/3/3") << "committed without OK";
  ExpectSamePrices(before);
  ExpectFamiliesUnchanged();
  engine->CommitChanges();
  EXPECT_EQ(ProductTaxes(1), "3/1/1");
  EXPECT_EQ(ProductTaxes(8), "2/3/3");
  EXPECT_EQ(ProductTaxes(3), "2/1/1");
  ExpectSamePrices(before);
}

INSTANTIATE_TEST_SUITE_P(SQLiteOnly, EndedBySQLite, testing::Values(testdb::Kind::SQLite),
                         convtest::DatabaseName);

}  // namespace
