// Applying the conversion on the real databases: codes, prices per region, the log, failures
// and the transaction as a second connection sees it.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/ConversionFixture.h"
#include "toolkit/db/DateUtils.h"
#include "toolkit/db/VariantConvert.h"

using convtest::ConversionTest;
using convtest::ConvertedPrice;

namespace {

// Percentages of the fixture's taxes 2 (13/12/9), 3 (23/22/16) and 5 (-/18/18) by region.
const double kIntermediate[] = {13, 12, 9};
const double kNormal[] = {23, 22, 16};

class Applying : public ConversionTest {
 protected:
  // Prices keep four decimals; the price with tax must not move by a cent.
  void ExpectConverted(double actual, double before, double oldPercent, double newPercent) {
    EXPECT_NEAR(actual, ConvertedPrice(before, oldPercent, newPercent), 0.00006);
    EXPECT_NEAR(actual * (1 + newPercent / 100), before * (1 + oldPercent / 100), 0.005);
  }
  void ExpectProductConverted(int product, const double* from, const double* to) {
    for (int region = 1; region <= 3; ++region)
      ExpectConverted(ProductPrice(product, region), 100, from[region - 1], to[region - 1]);
  }
  void ExpectProductUnchanged(int product) {
    for (int region = 1; region <= 3; ++region)
      EXPECT_DOUBLE_EQ(ProductPrice(product, region), 100);
  }
  int LogCount() { return engine->MDModified.RecordCount(); }
  std::string LogText(int id, const std::string& field) {
    return db::VarToStr(engine->MDModified.Lookup("ID", db::Variant(int32_t(id)), field));
  }
};

TEST_P(Applying, WritesCodesAndConvertsPricesPerRegionKeepingPricesWithTax) {
  engine->LoadProducts();
  Choose(1, 3, 0, 2);
  const double before = db::Now();
  engine->ApplyConversion();
  const double after = db::Now();
  // Nothing is seen from outside before the commit.
  EXPECT_EQ(ProductTaxes(1), "2/1/1");
  EXPECT_DOUBLE_EQ(ProductPrice(1, 1), 100);
  engine->CommitChanges();
  EXPECT_EQ(ProductTaxes(1), "3/1/2");
  ExpectProductConverted(1, kIntermediate, kNormal);
  for (int region = 1; region <= 3; ++region)
    ExpectConverted(FamilyPrice(10, 1, region), 50, kIntermediate[region - 1], kNormal[region - 1]);
  ExpectProductUnchanged(2);
  EXPECT_DOUBLE_EQ(FamilyPrice(20, 1, 1), 50);
  ASSERT_EQ(LogCount(), 1);
  EXPECT_EQ(LogText(1, "PRODUCT_USERCODE"), "A01");
  EXPECT_EQ(LogText(1, "ACT_TABLE_TAX"), "2");
  EXPECT_EQ(LogText(1, "NEW_TABLE_TAX"), "3");
  EXPECT_EQ(LogText(1, "NEW_DIRECT_TAX"), "0");
  const double time =
      db::VarToDateTime(engine->MDModified.Lookup("ID", db::Variant(int32_t(1)), "TIME_MODIFIED"));
  EXPECT_GE(time, before - 1e-8);
  EXPECT_LE(time, after + 1e-8);
  EXPECT_EQ(CellInt(1, "MODIFY"), 0);
  EXPECT_EQ(CellInt(1, "NEW_TABLE_TAX"), 3);
}

// When the shop passes a rise on, the price without tax stays: codes change, no price is
// written, and the preview and the summary say so.
TEST_P(Applying, KeepingPricesWithoutTaxChangesOnlyTheCodes) {
  engine->SetKeepPrices(conversion::TConversion::TKeepPrices::Net);
  engine->LoadProducts();
  Choose(1, 3);
  Choose(2, 3);
  const conversion::TPricePreview preview = engine->PreviewPrices();
  EXPECT_TRUE(preview.Notes.NetPricesKept);
  ASSERT_FALSE(preview.Changes.empty());
  for (const conversion::TPriceChange& change : preview.Changes) {
    EXPECT_FALSE(change.IsFamily);
    EXPECT_EQ(change.PriceAfter, change.PriceBefore);
    EXPECT_GT(change.WithTaxAfter(), change.WithTaxBefore());
  }
  engine->ApplyConversion();
  EXPECT_TRUE(engine->LastSummary().NetPricesKept);
  EXPECT_NE(conversion::ApplySummaryText(engine->LastSummary()).find("Preços sem IVA mantidos"),
            std::string::npos);
  engine->CommitChanges();
  EXPECT_EQ(ProductTaxes(1), "3/1/1");
  ExpectProductUnchanged(1);
  ExpectProductUnchanged(2);
  for (int region = 1; region <= 3; ++region) EXPECT_DOUBLE_EQ(FamilyPrice(10, 1, region), 50);
}

TEST_P(Applying, DirectOrPurchaseChangesTouchNoPrice) {
  engine->LoadProducts();
  Choose(2, 0, 3, 1);
  engine->ApplyConversion();
  engine->CommitChanges();
  EXPECT_EQ(ProductTaxes(2), "2/3/1");
  ExpectProductUnchanged(2);
  for (int region = 1; region <= 3; ++region) EXPECT_DOUBLE_EQ(FamilyPrice(10, 1, region), 50);
}

TEST_P(Applying, TwiceAppliesOnceAndLogsInWalkOrder) {
  engine->LoadProducts();
  Choose(8, 2);
  Choose(1, 3);
  Choose(3, 3);
  engine->ApplyConversion();
  engine->ApplyConversion();
  engine->CommitChanges();
  ASSERT_EQ(LogCount(), 3);
  EXPECT_EQ(LogText(1, "PRODUCT_USERCODE"), "A01");
  EXPECT_EQ(LogText(2, "PRODUCT_USERCODE"), "A03");
  EXPECT_EQ(LogText(3, "PRODUCT_USERCODE"), "A08");
  EXPECT_EQ(LogText(2, "PRODUCT_NAME"), "Pão de Ló de Ovar com Cobertura de Choco");
  ExpectProductConverted(1, kIntermediate, kNormal);
  ExpectProductConverted(8, kNormal, kIntermediate);
  // Before any load nothing happens; an empty list only opens the tax value lists.
  EXPECT_EQ(engine->MDProducts.FieldByName("PRODUCT_CODE").AsInteger(), 8);
}

TEST_P(Applying, BeforeAnyLoadDoesNothing) {
  engine->ApplyConversion();
  EXPECT_FALSE(engine->MDProducts.Active());
  EXPECT_FALSE(engine->QNewAuxIvas.Active());
}

// A statement that the database rejects in the middle of the walk: the rows before it stay
// applied and logged, the failing row keeps its mark, later rows are untouched, and the
// message names the product.
class ApplyingWithARejectedProduct : public Applying {
 protected:
  void PrepareHost() override {
    if (GetParam() == testdb::Kind::SQLite) {
      host->Exec(
          "CREATE TRIGGER refuse_a03 BEFORE UPDATE ON product WHEN NEW.code = 3 "
          "BEGIN SELECT RAISE(ABORT, 'artigo bloqueado'); END");
    } else {
      host->Exec(
          "CREATE FUNCTION refuse_a03() RETURNS trigger AS $$ BEGIN "
          "IF NEW.code = 3 THEN RAISE EXCEPTION 'artigo bloqueado'; END IF; RETURN NEW; "
          "END $$ LANGUAGE plpgsql");
      host->Exec(
          "CREATE TRIGGER refuse_a03 BEFORE UPDATE ON product FOR EACH ROW "
          "EXECUTE FUNCTION refuse_a03()");
    }
  }
};

TEST_P(ApplyingWithARejectedProduct, EndsTheApplyKeepingEarlierRows) {
  engine->LoadProducts();
  Choose(1, 3);
  Choose(3, 3);
  Choose(8, 2);
  try {
    engine->ApplyConversion();
    FAIL() << "the rejected product did not stop the apply";
  } catch (const conversion::EConversionError& error) {
    EXPECT_EQ(error.Product(), "A03 - Pão de Ló de Ovar com Cobertura de Choco");
    EXPECT_NE(std::string(error.what()).find("A03 - Pão de Ló"), std::string::npos);
    EXPECT_NE(std::string(error.what()).find("artigo bloqueado"), std::string::npos);
  }
  EXPECT_FALSE(engine->MDProducts.Updating());
  EXPECT_EQ(CellInt(1, "MODIFY"), 0);
  EXPECT_EQ(CellInt(3, "MODIFY"), 1);
  EXPECT_EQ(CellInt(8, "MODIFY"), 1);
  ASSERT_EQ(LogCount(), 1);
  EXPECT_EQ(LogText(1, "PRODUCT_USERCODE"), "A01");
  engine->CommitChanges();
  EXPECT_EQ(ProductTaxes(1), "3/1/1");
  ExpectProductConverted(1, kIntermediate, kNormal);
  EXPECT_EQ(ProductTaxes(3), "2/1/1");
  ExpectProductUnchanged(3);
  EXPECT_EQ(ProductTaxes(8), "3/3/3");
  ExpectProductUnchanged(8);
}

INSTANTIATE_ON_BOTH_DATABASES(ApplyingWithARejectedProduct);

TEST_P(Applying, ClosingWithoutCommitLeavesTheDatabaseAsBefore) {
  engine->LoadProducts();
  Choose(1, 3, 2, 2);
  Choose(2, 1);
  engine->ApplyConversion();
  ASSERT_EQ(LogCount(), 2);
  engine->CloseAll();
  EXPECT_FALSE(engine->Database.Connected());
  EXPECT_EQ(ProductTaxes(1), "2/1/1");
  EXPECT_EQ(ProductTaxes(2), "2/2/3");
  ExpectProductUnchanged(1);
  for (int region = 1; region <= 3; ++region) EXPECT_DOUBLE_EQ(FamilyPrice(10, 1, region), 50);
}

// ---- where the plain algorithm would write wrong prices

TEST_P(Applying, AFamilyIsConvertedOncePerRegionWithinATransaction) {
  engine->LoadProducts();
  Choose(1, 3);
  Choose(2, 3);
  engine->ApplyConversion();
  engine->CommitChanges();
  ExpectProductConverted(1, kIntermediate, kNormal);
  ExpectProductConverted(2, kIntermediate, kNormal);
  for (int region = 1; region <= 3; ++region)
    ExpectConverted(FamilyPrice(10, 1, region), 50, kIntermediate[region - 1], kNormal[region - 1]);
}

TEST_P(Applying, WhatWasConvertedIsForgottenWhenTheTransactionEnds) {
  engine->LoadProducts();
  Choose(1, 3);
  engine->ApplyConversion();
  engine->TheTransaction.Rollback();
  engine->LoadProducts();
  Choose(2, 3);
  engine->ApplyConversion();
  engine->CommitChanges();
  ExpectProductUnchanged(1);
  ExpectProductConverted(2, kIntermediate, kNormal);
  for (int region = 1; region <= 3; ++region)
    ExpectConverted(FamilyPrice(10, 1, region), 50, kIntermediate[region - 1], kNormal[region - 1]);
}

TEST_P(Applying, ARegionWithoutTheCurrentTaxKeepsItsPricesButTheCodesAreWritten) {
  engine->LoadProducts();
  Choose(5, 3);  // tax 5 has no value on the mainland
  Choose(6, 3);  // tax 9 has no value anywhere
  engine->ApplyConversion();
  engine->CommitChanges();
  EXPECT_EQ(ProductTaxes(5), "3/5/5");
  EXPECT_DOUBLE_EQ(ProductPrice(5, 1), 100);
  ExpectConverted(ProductPrice(5, 2), 100, 18, 22);
  ExpectConverted(ProductPrice(5, 3), 100, 18, 16);
  EXPECT_DOUBLE_EQ(FamilyPrice(10, 2, 1), 50);
  ExpectConverted(FamilyPrice(10, 2, 2), 50, 18, 22);
  EXPECT_EQ(ProductTaxes(6), "3/9/9");
  ExpectProductUnchanged(6);
  EXPECT_EQ(LogCount(), 2);
}

TEST_P(Applying, AnAppliedRowMarkedAgainStartsFromTheCodesTheDatabaseHolds) {
  engine->LoadProducts();
  Choose(1, 3);
  engine->ApplyConversion();
  EXPECT_EQ(CellInt(1, "ACT_TABLE_TAX"), 3);
  EXPECT_EQ(CellText(1, "ACT_TABLE_TAX_NAME"), "Normal");
  EXPECT_EQ(CellInt(1, "ACT_DIRECT_TAX"), 1);
  SetMark(1, db::Variant(int32_t(1)));
  engine->ApplyConversion();
  engine->CommitChanges();
  ExpectProductConverted(1, kIntermediate, kNormal);
  ASSERT_EQ(LogCount(), 2);
  EXPECT_EQ(LogText(1, "ACT_TABLE_TAX"), "2");
  EXPECT_EQ(LogText(2, "ACT_TABLE_TAX"), "3");
}

// A stop asked for after the second of four rows: row by row the walk ends there; in chunks
// (through arrays or statement by statement) it ends with the chunk that holds that row, whose
// rows are all written and logged.
struct TStopCase {
  int chunk;
  int applied;
  bool stopped;
};

TEST_P(Applying, StoppedBetweenTwoRowsKeepsWhatItAppliedAndTheOtherMarks) {
  using Writes = conversion::TConversion::TChunkWrites;
  const bool server = GetParam() == testdb::Kind::PostgreSQL;
  const int products[] = {1, 2, 3, 7};  // in walk order
  for (Writes writes : {Writes::Automatic, Writes::Arrays, Writes::Statements, Writes::Sets}) {
    // Automatic size: in chunks on the server and set-based (automatic writes are set-based on
    // both databases), row by row otherwise on the embedded database.
    const bool chunked = server || writes == Writes::Automatic || writes == Writes::Sets;
    const TStopCase cases[] = {
        {1, 2, true},
        {2, 2, true},
        {3, 3, true},
        {200, 4, false},
        {conversion::TConversion::kAutomaticChunks, chunked ? 4 : 2, !chunked}};
    for (const TStopCase& c : cases) {
      SCOPED_TRACE("rows per chunk: " + std::to_string(c.chunk) + ", writes " +
                   std::to_string(int(writes)));
      engine->CloseAll();
      engine->Database.SetConnected(true);
      engine->LoadProducts();
      for (int product : products) Choose(product, 3);
      engine->SetApplyChunkSize(c.chunk);
      engine->SetApplyChunkWrites(writes);
      std::vector<std::pair<int, int>> heard;
      engine->OnProgress = [&](int done, int total) {
        heard.emplace_back(done, total);
        return done < 2;  // the user stops after the second row
      };
      engine->ApplyConversion();
      EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}}));
      EXPECT_EQ(engine->LastApplied(), c.applied);
      EXPECT_EQ(engine->LastStopped(), c.stopped);
      EXPECT_EQ(LogCount(), c.applied);
      for (int i = 0; i < 4; ++i)
        EXPECT_EQ(CellInt(products[i], "MODIFY"), i < c.applied ? 0 : 1) << products[i];
      engine->OnProgress = nullptr;
      engine->ApplyConversion();
      EXPECT_EQ(engine->LastApplied(), 4 - c.applied);
      EXPECT_FALSE(engine->LastStopped());
      EXPECT_EQ(LogCount(), 4);
    }
  }
  engine->CommitChanges();
  for (int product : {1, 2, 3}) ExpectProductConverted(product, kIntermediate, kNormal);
}

INSTANTIATE_ON_BOTH_DATABASES(Applying);

}  // namespace

namespace {

// A commit that the database refuses (a deferred check): the transaction is rolled back, the
// tax list is open again, and the next apply runs in a transaction of its own.
class FailedCommit : public Applying {
 protected:
  void PrepareHost() override {
    host->Exec(
        "CREATE FUNCTION refuse_exempt() RETURNS trigger AS $$ BEGIN "
        "IF NEW.table_tax = 4 THEN RAISE EXCEPTION 'isenção recusada'; END IF; "
        "RETURN NULL; END $$ LANGUAGE plpgsql");
    host->Exec(
        "CREATE CONSTRAINT TRIGGER refuse_exempt AFTER UPDATE ON product "
        "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION refuse_exempt()");
  }
};

TEST_P(FailedCommit, RollsBackReopensTheTaxListAndTheNextApplyStartsATransaction) {
  engine->LoadProducts();
  Choose(1, 4);
  engine->ApplyConversion();
  EXPECT_THROW(engine->CommitChanges(), std::exception);
  EXPECT_EQ(ProductTaxes(1), "2/1/1");
  ExpectProductUnchanged(1);
  ASSERT_TRUE(engine->QLkIvas.Active());
  EXPECT_EQ(db::VarToStr(engine->QLkIvas.Lookup("CODE", db::Variant(int32_t(3)), "NAME")),
            "Normal");
  Choose(2, 3);
  engine->ApplyConversion();
  EXPECT_TRUE(engine->TheTransaction.Active());
  engine->CommitChanges();
  EXPECT_EQ(ProductTaxes(2), "3/2/3");
  ExpectProductConverted(2, kIntermediate, kNormal);
  EXPECT_EQ(ProductTaxes(1), "2/1/1");
}

INSTANTIATE_TEST_SUITE_P(PostgreSQLDeferredCheck, FailedCommit,
                         testing::Values(testdb::Kind::PostgreSQL), convtest::DatabaseName);

}  // namespace
