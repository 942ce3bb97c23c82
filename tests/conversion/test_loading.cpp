// Loading products into MDProducts, the before-post rule and "Aplicar a todos".
#include <gtest/gtest.h>

#include <algorithm>

#include "conversion/BlockRead.h"
#include "conversion/WorkingTables.h"
#include "dac/datasets/DACQuery.h"
#include "tests/support/ConversionFixture.h"
#include "toolkit/db/VariantConvert.h"

using convtest::ConversionTest;

namespace {

// Walks the table from first to last record, gathering the field's text, and leaves the table past
// its last row.
std::vector<std::string> Column(db::TMemTable& table, const std::string& field) {
  std::vector<std::string> values;
  for (table.First(); !table.Eof(); table.Next())
    values.push_back(table.FieldByName(field).AsString());
  return values;
}

using Loading = ConversionTest;

// A04 is absent from the expected codes, and the rest come sorted by user code, not by product
// code.
TEST_P(Loading, EveryProductNotDeletedInUserCodeOrderWithItsNamesAndCodes) {
  engine->LoadProducts();
  db::TMemTable& products = engine->MDProducts;
  // After a load the table rests on its first record.
  EXPECT_EQ(products.RecNo(), 1);
  EXPECT_EQ(Column(products, "PRODUCT_USERCODE"),
            (std::vector<std::string>{"A01", "A02", "A03", "A05", "A06", "A07", "A08"}));
  EXPECT_EQ(CellText(3, "PRODUCT_NAME"), "Pão de Ló de Ovar com Cobertura de Choco");
  EXPECT_EQ(CellText(3, "SUBCATEGORY_NAME"), "Bolos Tradicionais de Todas as Regiões");
  EXPECT_EQ(CellText(1, "CATEGORY_NAME"), "Bebidas");
  EXPECT_EQ(CellText(1, "SUBFAMILY_NAME"), "Águas e Sumos");
  EXPECT_EQ(CellText(2, "ACT_PURCHASE_TAX_NAME"), "Normal");
  EXPECT_EQ(CellInt(5, "FAMILY_CODE"), 10);
  EXPECT_EQ(CellInt(5, "SUBFAMILY_CODE"), 2);
  // A tax code with no row in tax keeps its code and has no name; no family, no names.
  EXPECT_EQ(CellInt(6, "ACT_TABLE_TAX"), 9);
  EXPECT_TRUE(CellNull(6, "ACT_TABLE_TAX_NAME"));
  EXPECT_TRUE(CellNull(7, "CATEGORY_NAME"));
  // After a load every new-code field and the mark are empty.
  for (products.First(); !products.Eof(); products.Next()) {
    for (const char* field : {"NEW_TABLE_TAX", "NEW_DIRECT_TAX", "NEW_PURCHASE_TAX", "MODIFY"})
      EXPECT_TRUE(products.FieldByName(field).IsNull()) << field;
    // An empty integer field reads as 0, so only IsNull tells "no choice" from a chosen code 0.
    EXPECT_EQ(products.FieldByName("NEW_TABLE_TAX").AsInteger(), 0);
  }
}

TEST_P(Loading, ReloadDiscardsChoicesAndShowsWhatTheTransactionApplied) {
  engine->LoadProducts();
  // Product 1 gets a new table tax 3 and product 2 a new table tax 1.
  Choose(1, 3);
  Choose(2, 1);
  engine->MDProducts.Locate("PRODUCT_CODE", db::Variant(2));
  engine->MDProducts.Edit();
  engine->MDProducts.FieldByName("MODIFY").SetAsInteger(1);
  // Marks product 2 without running the before-post rule.
  engine->MDProducts.PostWithoutBeforePost();
  SetMark(2, db::Variant(int32_t(0)));  // a row with a new code stays marked
  ASSERT_EQ(CellInt(2, "MODIFY"), 1);
  engine->MDProducts.Locate("PRODUCT_CODE", db::Variant(2));
  engine->MDProducts.Edit();
  // Clearing product 2's new code and mark, then posting normally, leaves it unmarked, so the
  // apply below converts product 1 alone.
  engine->MDProducts.FieldByName("NEW_TABLE_TAX").SetAsVariant(db::Variant());
  engine->MDProducts.FieldByName("MODIFY").SetAsInteger(0);
  engine->MDProducts.Post();
  engine->ApplyConversion();
  // The reload reads inside the same transaction: product 1 shows the applied code 3 and its name
  // with no new code, and product 2 keeps 2.
  engine->LoadProducts();
  EXPECT_EQ(engine->MDProducts.RecordCount(), 7);
  EXPECT_EQ(CellInt(1, "ACT_TABLE_TAX"), 3);
  EXPECT_EQ(CellText(1, "ACT_TABLE_TAX_NAME"), "Normal");
  EXPECT_TRUE(CellNull(1, "NEW_TABLE_TAX"));
  EXPECT_EQ(CellInt(2, "ACT_TABLE_TAX"), 2);
  // The record of applied products survives the reload, with product 1 as its one row.
  EXPECT_EQ(engine->MDModified.RecordCount(), 1);
}

TEST_P(Loading, FailedLoadKeepsThePreviousList) {
  engine->LoadProducts();
  Choose(1, 3);
  // The engine's transaction is committed before the second connection renames family, after which
  // the next load fails.
  engine->TheTransaction.Commit();
  host->Exec("ALTER TABLE family RENAME TO family_gone");
  EXPECT_THROW(engine->LoadProducts(), std::exception);
  // The failed load leaves the old list open with its 7 rows and product 1's choice, and no edit
  // pending.
  EXPECT_TRUE(engine->MDProducts.Active());
  EXPECT_EQ(engine->MDProducts.RecordCount(), 7);
  EXPECT_EQ(CellInt(1, "NEW_TABLE_TAX"), 3);
  EXPECT_FALSE(engine->MDProducts.Updating());
}

TEST_P(Loading, AStoppedLoadKeepsThePreviousListAndAFullOneCountsEveryRow) {
  engine->LoadProducts();
  Choose(1, 3);
  int last = 0, total = 0;
  // The callback gets rows done and rows in all; returning false stops the load, here after 3 of 7
  // rows.
  engine->OnProgress = [&](int done, int all) {
    last = done;
    total = all;
    return done < 3;
  };
  engine->LoadProducts();
  // After returning false the callback is not called again, so 3 is the last count seen.
  EXPECT_EQ(last, 3);
  EXPECT_EQ(total, 7);
  EXPECT_EQ(engine->MDProducts.RecordCount(), 7);
  EXPECT_EQ(CellInt(1, "NEW_TABLE_TAX"), 3) << "the previous list is kept";
  // The comma operator stores the count and returns true, so this load runs to the end.
  engine->OnProgress = [&](int done, int) { return last = done, true; };
  engine->LoadProducts();
  EXPECT_EQ(last, 7);
  // A completed load replaces the list, dropping product 1's choice.
  EXPECT_TRUE(CellNull(1, "NEW_TABLE_TAX"));
}

INSTANTIATE_ON_BOTH_DATABASES(Loading);

// A list longer than a block of the server's cursor, ending on a block's last row.
class LongLoading : public ConversionTest {
 protected:
  // Two whole blocks, so the last row ends the second block exactly.
  static constexpr int kListed = 2 * conversion::kRowsPerBlock;
  void PrepareHost() override {
    // Inserts codes 10000 through 10000 + kListed - 8, that is kListed - 7 rows, which with the 7
    // listed products already present makes exactly kListed. Their user codes all start with B and
    // have five digits, so they sort after the A codes in numeric order.
    host->Exec(
        "INSERT INTO product (code, user_code, name, family_code, subfamily_code, fo_family_code, "
        "fo_subfamily_code, table_tax, direct_tax, purchase_tax, deleted) "
        "WITH RECURSIVE n(i) AS (SELECT 10000 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(10000 + kListed - 7 - 1) +
        ") SELECT i, 'B' || i, 'Produto ' || i, 10, 1, 10, 1, 1, 1, 1, 0 FROM n");
  }
  // Cursors the engine's own session holds open (none on a database without them).
  int OpenCursors() {
    // pg_cursors shows only the current session's cursors, so the query runs on the engine's own
    // database and transaction.
    if (GetParam() != testdb::Kind::PostgreSQL) return 0;
    dac::TDACQuery query;
    query.SetDatabase(&engine->Database);
    query.SetTransaction(&engine->TheTransaction);
    query.SetSQLText("SELECT COUNT(*) FROM pg_cursors WHERE name LIKE 'morvel_rows%'");
    query.Open();
    return query.Fields()[0].AsInteger();
  }
};

TEST_P(LongLoading, EveryRowArrivesInOrderAndAStopMidwayLeavesNoCursorOpen) {
  int last = 0;
  engine->OnProgress = [&](int done, int) { return last = done, true; };
  engine->LoadProducts();
  EXPECT_EQ(last, kListed);
  const std::vector<std::string> codes = Column(engine->MDProducts, "PRODUCT_USERCODE");
  ASSERT_EQ(codes.size(), size_t(kListed));
  EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
  // The highest inserted code must come last, proving the final row of the second block arrived.
  EXPECT_EQ(codes.back(), "B" + std::to_string(10000 + kListed - 7 - 1));
  EXPECT_EQ(OpenCursors(), 0);
  Choose(1, 3);
  // Stopping at one and a half blocks leaves the cursor partway through its second block, and it
  // must still be closed.
  const int stopAt = conversion::kRowsPerBlock + conversion::kRowsPerBlock / 2;
  engine->OnProgress = [&](int done, int) { return last = done, done < stopAt; };
  engine->LoadProducts();
  EXPECT_EQ(last, stopAt);
  EXPECT_EQ(CellInt(1, "NEW_TABLE_TAX"), 3) << "the previous list is kept";
  EXPECT_EQ(OpenCursors(), 0);
  // The transaction goes on: the next load reads every row again.
  engine->OnProgress = nullptr;
  engine->LoadProducts();
  EXPECT_EQ(engine->MDProducts.RecordCount(), kListed);
}

INSTANTIATE_ON_BOTH_DATABASES(LongLoading);

// User codes whose order is the database's own (case, accents, digits, empty, missing, twice),
// on products whose codes run the other way.
class OrderedLoading : public ConversionTest {
 protected:
  void PrepareHost() override {
    // The codes include upper and lower case, accents, digits, an empty code, a NULL and a
    // repeated "b".
    const char* userCodes[] = {"b", "B", "a10",      "a9", "\xC3\x81gua", "",  nullptr,
                               "b", "Z", "\xC3\xA7", "c",  "10",          "9", "A01"};
    // Codes are given downward, from kFirstCode + 13 to kFirstCode, so product code order runs
    // opposite to any order of the user codes.
    int code = kFirstCode + int(std::size(userCodes));
    for (const char* userCode : userCodes) {
      --code;
      host->Exec(
          "INSERT INTO product (code, user_code, name, family_code, subfamily_code, "
          "fo_family_code, fo_subfamily_code, table_tax, direct_tax, purchase_tax, "
          "deleted) VALUES (" +
          std::to_string(code) + ", " +
          (userCode ? "'" + std::string(userCode) + "'" : std::string("NULL")) + ", 'Produto " +
          std::to_string(code) + "', 10, 1, 10, 1, 1, 1, 1, 0)");
    }
  }
  static constexpr int kFirstCode = 30000;
  // The list's user codes in its order, "-" for none.
  static std::string ListedOrder(db::TMemTable& products) {
    std::string listed;
    for (products.First(); !products.Eof(); products.Next()) {
      const db::TField& userCode = products.FieldByName("PRODUCT_USERCODE");
      // Each code is joined with "|" before every row but the first; NULL shows as "-" while an
      // empty code shows as nothing between bars.
      listed +=
          (products.RecNo() == 1 ? "" : "|") + (userCode.IsNull() ? "-" : userCode.AsString());
    }
    return listed;
  }
  // The user codes as the database orders them itself.
  std::string DatabaseOrder() {
    // PostgreSQL sorts inside string_agg; SQLite's group_concat has no ordering clause, so it
    // takes its order from a sorted subquery. Each database places NULL where its own ORDER BY
    // puts it, and the list must match.
    const std::string listed = "FROM product WHERE coalesce(deleted, 0) = 0";
    if (GetParam() == testdb::Kind::PostgreSQL)
      return host->Scalar("SELECT string_agg(coalesce(user_code, '-'), '|' ORDER BY user_code) " +
                          listed);
    return host->Scalar(
        "SELECT group_concat(coalesce(user_code, '-'), '|') FROM (SELECT "
        "user_code " +
        listed + " ORDER BY user_code)");
  }
};

TEST_P(OrderedLoading, RowsComeInTheDatabasesOrderOfUserCodesEachWholeWithItsOwnValues) {
  engine->LoadProducts();
  db::TMemTable& products = engine->MDProducts;
  EXPECT_EQ(ListedOrder(products), DatabaseOrder());
  for (products.First(); !products.Eof(); products.Next()) {
    const int32_t code = products.FieldByName("PRODUCT_CODE").AsInteger();
    // Only the inserted products are checked, each name against its own code, so a row cannot
    // carry another row's values.
    if (code >= kFirstCode) {
      EXPECT_EQ(products.FieldByName("PRODUCT_NAME").AsString(), "Produto " + std::to_string(code));
    }
  }
  // 7 listed products plus the 14 inserted.
  EXPECT_EQ(products.RecordCount(), 21);
}

INSTANTIATE_ON_BOTH_DATABASES(OrderedLoading);

// ---- the before-post rule, on the working table alone

struct BeforePostCase {
  const char* name;
  int table, direct, purchase;
  db::Variant markBefore, markAfter;
};

class BeforePost : public testing::TestWithParam<BeforePostCase> {};

// Runs on a bare engine's working table with no database, so only the before-post rule acts.
TEST_P(BeforePost, AnyNewCodeMarksTheRowOtherwiseTheMarkStays) {
  conversion::TConversion engine;
  db::TMemTable& products = engine.MDProducts;
  products.Open();
  products.Append();
  products.FieldByName("PRODUCT_CODE").SetAsInteger(1);
  // The row is posted once without codes, so the edit below starts from an empty row.
  products.Post();
  const BeforePostCase& c = GetParam();
  products.Edit();
  const std::pair<const char*, int> codes[] = {
      {"NEW_TABLE_TAX", c.table}, {"NEW_DIRECT_TAX", c.direct}, {"NEW_PURCHASE_TAX", c.purchase}};
  // -1 leaves a field unset; 0 is written, and the ZeroCodes cases show it counts as no new code.
  for (const auto& [field, code] : codes)
    if (code >= 0) products.FieldByName(field).SetAsInteger(code);
  products.FieldByName("MODIFY").SetAsVariant(c.markBefore);
  products.Post();
  const db::Variant mark = products.FieldByName("MODIFY").AsVariant();
  // Nullness is compared first, because an empty mark and 0 read alike as integers.
  EXPECT_EQ(mark.IsNull(), c.markAfter.IsNull());
  if (!c.markAfter.IsNull()) {
    EXPECT_EQ(products.FieldByName("MODIFY").AsInteger(), db::VarToInt(c.markAfter));
  }
}

const db::Variant kEmpty = db::Variant::Null();
const db::Variant kZero = db::Variant(int32_t(0));
const db::Variant kOne = db::Variant(int32_t(1));

// Any non-zero new code turns the mark to 1, even from an unchecked 0; with none, the mark stays
// exactly as given, empty, 0 or 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, BeforePost,
    testing::Values(BeforePostCase{"NothingChosenStaysEmpty", -1, -1, -1, kEmpty, kEmpty},
                    BeforePostCase{"TableTaxMarks", 2, -1, -1, kEmpty, kOne},
                    BeforePostCase{"DirectTaxMarksAnUncheckedRow", -1, 3, -1, kZero, kOne},
                    BeforePostCase{"PurchaseTaxMarks", -1, -1, 1, kEmpty, kOne},
                    BeforePostCase{"UncheckingWithANewCodeIsUndone", -1, 3, -1, kZero, kOne},
                    BeforePostCase{"ZeroCodesLeaveACheckedRow", 0, 0, 0, kOne, kOne},
                    BeforePostCase{"ZeroCodesLeaveAnUncheckedRow", 0, 0, 0, kZero, kZero}),
    [](const testing::TestParamInfo<BeforePostCase>& info) { return info.param.name; });

// ---- "Aplicar a todos", over the keys the grid shows

struct TGridRows : conversion::TShownRows {
  // Holds what a grid reports: the shown keys in its filtered, sorted order, the focused row's key
  // and the focused column.
  std::vector<db::Variant> keys;
  db::Variant focused;
  std::string field;
  std::vector<db::Variant> ShownKeys() const override { return keys; }
  db::Variant FocusedKey() const override { return focused; }
  std::string FocusedFieldName() const override { return field; }
};

std::vector<db::Variant> Keys(std::initializer_list<int32_t> codes) {
  std::vector<db::Variant> keys;
  for (int32_t code : codes) keys.emplace_back(code);
  return keys;
}

using ApplyToAll = ConversionTest;

TEST_P(ApplyToAll, GivesTheFocusedValueToTheShownRowsOnlyAndFocusReturns) {
  engine->LoadProducts();
  // Only product 8 gets a new purchase tax, 3.
  Choose(8, 0, 0, 3);
  // Filtered to family 10/2 and sorted by a column that the command changes.
  TGridRows grid;
  grid.keys = Keys({8, 5});
  grid.focused = db::Variant(int32_t(8));
  grid.field = "NEW_PURCHASE_TAX";
  // The cursor is moved away so the check below shows the command returns to the focused row
  // itself.
  engine->MDProducts.First();
  // The command returns the key to focus again, and leaves the table on it with no edit open.
  const db::Variant focus = engine->ActionOpApplyAllExecute(grid);
  EXPECT_EQ(db::VarToInt(focus), 8);
  EXPECT_EQ(engine->MDProducts.FieldByName("PRODUCT_CODE").AsInteger(), 8);
  EXPECT_FALSE(engine->MDProducts.Updating());
  for (int code : {5, 8}) {
    EXPECT_EQ(CellInt(code, "NEW_PURCHASE_TAX"), 3) << code;
    EXPECT_EQ(CellInt(code, "MODIFY"), 1) << code;
  }
  // Rows the grid does not show keep an empty code and mark, though the table holds them.
  for (int code : {1, 2, 3, 6, 7}) {
    EXPECT_TRUE(CellNull(code, "NEW_PURCHASE_TAX")) << code;
    EXPECT_TRUE(CellNull(code, "MODIFY")) << code;
  }
}

TEST_P(ApplyToAll, AnUncheckedMarkUnmarksOnlyRowsWithoutNewCodes) {
  engine->LoadProducts();
  // Product 2 has a new code; 3 and 5 are marked without one; the focused product 1 has an empty
  // mark.
  Choose(2, 1);
  SetMark(3, kOne);
  SetMark(5, kOne);
  TGridRows grid;
  grid.keys = Keys({1, 2, 3, 5, 6, 7, 8});
  grid.focused = db::Variant(int32_t(1));
  grid.field = "MODIFY";
  engine->ActionOpApplyAllExecute(grid);
  EXPECT_EQ(CellInt(2, "MODIFY"), 1);
  // The empty mark is copied to every row without a new code, while product 2 keeps 1 through the
  // before-post rule.
  for (int code : {1, 3, 5, 6, 7, 8}) EXPECT_TRUE(CellNull(code, "MODIFY")) << code;
}

// Product 3 has no new code, so copying its empty value marks nothing, leaving the mark empty
// rather than 0.
TEST_P(ApplyToAll, AnEmptyCodeOnAFreshListLeavesEveryRowEmptyAndUnmarked) {
  engine->LoadProducts();
  TGridRows grid;
  grid.keys = Keys({1, 2, 3, 5, 6, 7, 8});
  grid.focused = db::Variant(int32_t(3));
  grid.field = "NEW_TABLE_TAX";
  engine->ActionOpApplyAllExecute(grid);
  for (int code : {1, 2, 3, 5, 6, 7, 8}) {
    EXPECT_TRUE(CellNull(code, "NEW_TABLE_TAX")) << code;
    EXPECT_TRUE(CellNull(code, "MODIFY")) << code;
  }
}

TEST_P(ApplyToAll, NoFocusedRowOrAReadOnlyColumnChangesNothing) {
  engine->LoadProducts();
  Choose(1, 3);
  TGridRows grid;
  grid.keys = Keys({1, 2});
  grid.field = "NEW_TABLE_TAX";
  // With no focused key the command returns an empty value; with a read-only column it returns the
  // focus and writes nothing, so product 2 keeps no new code and its current 2.
  EXPECT_TRUE(engine->ActionOpApplyAllExecute(grid).IsNullOrEmpty());
  grid.focused = db::Variant(int32_t(1));
  grid.field = "PRODUCT_NAME";
  EXPECT_EQ(db::VarToInt(engine->ActionOpApplyAllExecute(grid)), 1);
  EXPECT_TRUE(CellNull(2, "NEW_TABLE_TAX"));
  EXPECT_EQ(CellInt(2, "ACT_TABLE_TAX"), 2);
}

INSTANTIATE_ON_BOTH_DATABASES(ApplyToAll);

}  // namespace
