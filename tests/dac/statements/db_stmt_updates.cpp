// The conversion's three update statements through TDACSQL on both real drivers: the prices
// they compute, and the transaction they run in when a statement fails.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "dac/odbc/ODBCError.h"
#include "tests/dac/statements/db_stmt_fixture.h"

using namespace dac;

namespace {

// Each tax takes its new value only when that value is neither null nor 0, and keeps the column
// otherwise; every tax name appears twice, so the text has 3 × 2 + 1 = 7 markers.
const std::vector<std::string> kUpdateProds = {
    "UPDATE product",
    "SET table_tax = case when coalesce(:NEW_TABLE_TAX, 0) <> 0 then :NEW_TABLE_TAX else "
    "table_tax end,",
    "       direct_tax = case when coalesce(:NEW_DIRECT_TAX, 0) <> 0 then :NEW_DIRECT_TAX else "
    "direct_tax end,",
    "       purchase_tax = case when coalesce(:NEW_PURCHASE_TAX, 0) <> 0 then :NEW_PURCHASE_TAX "
    "else purchase_tax end",
    "WHERE code = :PRODUCT_CODE",
    ""};

// Takes the old tax out of the price and puts the new one in: with old 13 and new 23, a price of
// 100 becomes 100 × 1.13 / 1.23.
const std::vector<std::string> kUpdatePrices = {
    "UPDATE productprice SET price_wo_tax = (price_wo_tax * (1 + (:old_taxvalue/100)) ) / (1 + "
    "(:new_taxvalue/100))",
    "WHERE fiscalregion_code = :fiscalregion", "AND productprice.product_code = :product_code"};

// The same conversion, narrowed to one family and subcode as well as the region.
const std::vector<std::string> kUpdateFamPrices = {
    "UPDATE familyprice SET price_wo_tax = (price_wo_tax * (1 + (:old_taxvalue/100)) ) / (1 + "
    "(:new_taxvalue/100))",
    "WHERE fiscalregion_code = :fiscalregion", "AND family_code = :family_code",
    "AND family_subcode = :family_subcode"};

// 113 / 1.23 ≈ 91.8699, the price 100 after converting from 13 to 23 percent.
const double kConverted = 100 * 1.13 / 1.23;

class UpdateStatementsTest : public stmttest::StmtDatabaseTest {
 protected:
  // The three taxes joined as "table,direct,purchase", for example "13,13,13" for a row left
  // alone.
  std::string Taxes(int code) {
    return Scalar(
        "SELECT table_tax || ',' || direct_tax || ',' || purchase_tax FROM product "
        "WHERE code = " +
        std::to_string(code));
  }
  // Each name is set once, and both markers of that name get the value.
  void SetProds(TDACSQL& statement, int table, int direct, int purchase, int code) {
    statement.ParamByName("NEW_TABLE_TAX").SetAsInteger(table);
    statement.ParamByName("NEW_DIRECT_TAX").SetAsInteger(direct);
    statement.ParamByName("NEW_PURCHASE_TAX").SetAsInteger(purchase);
    statement.ParamByName("PRODUCT_CODE").SetAsInteger(code);
  }
};

TEST_P(UpdateStatementsTest, UpdateProdsChangesOnlyTheChosenCodesOfTheProduct) {
  Exec(
      "CREATE TABLE product (code integer primary key, table_tax integer, direct_tax integer, "
      "purchase_tax integer)");
  Exec("INSERT INTO product VALUES (1, 13, 13, 13)");
  Exec("INSERT INTO product VALUES (2, 13, 13, 13)");
  TDACSQL statement;
  Attach(statement, kUpdateProds);
  // For product 1: table 23 replaces 13, direct 0 keeps 13, purchase 6 replaces 13, which gives
  // "23,13,6"; the second run with 0, 23, 0 on product 2 gives "13,23,13".
  SetProds(statement, 23, 0, 6, 1);
  ASSERT_EQ(statement.ParamCount(), 7u);
  statement.ExecQuery();
  EXPECT_EQ(statement.RowsAffected(), 1);
  // The value set once under a name reaches its second marker.
  EXPECT_EQ(statement.Params().Items(1).AsInteger(), 23);
  // The lookup ignores case and returns the first marker's parameter itself.
  EXPECT_EQ(&statement.ParamByName("new_table_tax"), &statement.Params().Items(0));

  // The second row reuses the preparation.
  SQLHSTMT handle = statement.StatementHandle();
  SetProds(statement, 0, 23, 0, 2);
  statement.ExecQuery();
  // The unchanged handle shows that the second row reused the preparation.
  EXPECT_EQ(statement.StatementHandle(), handle);
  EXPECT_TRUE(statement.Prepared());
  transaction_.Commit();

  EXPECT_EQ(Taxes(1), "23,13,6");
  EXPECT_EQ(Taxes(2), "13,23,13");
}

TEST_P(UpdateStatementsTest, UpdatePricesConvertsOneProductInOneRegion) {
  Exec(
      "CREATE TABLE productprice (product_code integer, fiscalregion_code integer, "
      "price_wo_tax numeric(15,4))");
  Exec("INSERT INTO productprice VALUES (1, 1, 100)");
  Exec("INSERT INTO productprice VALUES (1, 2, 100)");
  Exec("INSERT INTO productprice VALUES (2, 1, 100)");
  TDACSQL statement;
  Attach(statement, kUpdatePrices);
  statement.ParamByName("OLD_TAXVALUE").SetAsFloat(13);
  statement.ParamByName("NEW_TAXVALUE").SetAsFloat(23);
  statement.ParamByName("FISCALREGION").SetAsInteger(1);
  statement.ParamByName("PRODUCT_CODE").SetAsInteger(1);
  statement.ExecQuery();
  // Only the row for product 1 in region 1 matches; the row for region 2 and the row for product 2
  // keep 100.
  EXPECT_EQ(statement.RowsAffected(), 1);
  transaction_.Commit();

  const char* price =
      "SELECT price_wo_tax FROM productprice WHERE product_code = %d AND "
      "fiscalregion_code = %d";
  auto priceOf = [&](int product, int region) {
    char sql[200];
    std::snprintf(sql, sizeof sql, price, product, region);
    return ScalarFloat(sql);
  };
  EXPECT_NEAR(priceOf(1, 1), kConverted, 0.00005);  // 91.8699 at the column's scale
  EXPECT_EQ(priceOf(1, 2), 100);
  EXPECT_EQ(priceOf(2, 1), 100);
}

TEST_P(UpdateStatementsTest, UpdateFamPricesConvertsOneFamilyInOneRegion) {
  Exec(
      "CREATE TABLE familyprice (family_code integer, family_subcode integer, "
      "fiscalregion_code integer, price_wo_tax numeric(15,4))");
  Exec("INSERT INTO familyprice VALUES (10, 0, 1, 100)");
  Exec("INSERT INTO familyprice VALUES (10, 1, 1, 100)");
  Exec("INSERT INTO familyprice VALUES (10, 0, 2, 100)");
  Exec("INSERT INTO familyprice VALUES (11, 0, 1, 100)");
  TDACSQL statement;
  Attach(statement, kUpdateFamPrices);
  statement.ParamByName("OLD_TAXVALUE").SetAsFloat(13);
  statement.ParamByName("NEW_TAXVALUE").SetAsFloat(23);
  statement.ParamByName("FISCALREGION").SetAsInteger(1);
  statement.ParamByName("FAMILY_CODE").SetAsInteger(10);
  statement.ParamByName("FAMILY_SUBCODE").SetAsInteger(0);
  statement.ExecQuery();
  // Only family 10, subcode 0, region 1 matches all three filters; the other three rows keep 100,
  // hence a count of 3.
  EXPECT_EQ(statement.RowsAffected(), 1);
  transaction_.Commit();

  EXPECT_NEAR(ScalarFloat("SELECT price_wo_tax FROM familyprice WHERE family_code = 10 AND "
                          "family_subcode = 0 AND fiscalregion_code = 1"),
              kConverted, 0.00005);
  EXPECT_EQ(Scalar("SELECT count(*) FROM familyprice WHERE price_wo_tax = 100"), "3");
}

// Percentages set as doubles divide as reals, fractions included, on every execution of the
// one preparation.
TEST_P(UpdateStatementsTest, TaxPercentagesDivideAsReals) {
  Exec(
      "CREATE TABLE productprice (product_code integer, fiscalregion_code integer, "
      "price_wo_tax numeric(15,4))");
  // Besides 13 to 23: 6.5 to 13 gives 106.5 / 1.13 ≈ 94.2478, 0 to 23 gives 100 / 1.23 ≈ 81.3008,
  // and 23 to 6 gives 123 / 1.06 ≈ 116.0377.
  const struct { double oldTax, newTax; } rates[] = {{13, 23}, {6.5, 13}, {0, 23}, {23, 6}};
  for (size_t i = 0; i < std::size(rates); ++i)
    Exec("INSERT INTO productprice VALUES (" + std::to_string(i + 1) + ", 1, 100)");
  TDACSQL statement;
  Attach(statement, kUpdatePrices);
  for (size_t i = 0; i < std::size(rates); ++i) {
    statement.ParamByName("OLD_TAXVALUE").SetAsFloat(rates[i].oldTax);
    statement.ParamByName("NEW_TAXVALUE").SetAsFloat(rates[i].newTax);
    statement.ParamByName("FISCALREGION").SetAsInteger(1);
    statement.ParamByName("PRODUCT_CODE").SetAsInteger(int(i + 1));
    statement.ExecQuery();
  }
  transaction_.Commit();
  for (size_t i = 0; i < std::size(rates); ++i) {
    SCOPED_TRACE(i);
    // The same formula in doubles; the tolerance is half of the last digit that numeric(15,4)
    // keeps.
    const double expected = 100 * (1 + rates[i].oldTax / 100) / (1 + rates[i].newTax / 100);
    EXPECT_NEAR(ScalarFloat("SELECT price_wo_tax FROM productprice WHERE product_code = " +
                            std::to_string(i + 1)),
                expected, 0.00005);
  }
}

// A statement that fails inside the conversion's transaction takes nothing else with it: what
// the transaction did before stays, what it does after stays in the transaction (invisible
// outside until the commit), and the commit keeps both.
struct FailureCase {
  const char* label;
  // Every case uses 2, a product that the successful statements of Run never touch.
  std::vector<std::string> sql;  // :code is the product it touches
  int code;
};

class FailedStatementTest : public UpdateStatementsTest {
 protected:
  void SetUp() override {
    UpdateStatementsTest::SetUp();
    Exec(
        "CREATE TABLE product (code integer primary key, table_tax integer, direct_tax "
        "integer, purchase_tax integer)");
    Exec(
        "CREATE TABLE productprice (product_code integer, fiscalregion_code integer, "
        "price_wo_tax numeric(15,4))");
  }
  // Through Exec, and so committed at once, each case starts from products 1 and 2 with taxes of
  // 13 and prices of 100, whatever the previous case committed.
  void ResetRows() {
    Exec("DELETE FROM product");
    Exec("DELETE FROM productprice");
    for (const char* code : {"1", "2"}) {
      Exec(std::string("INSERT INTO product VALUES (") + code + ", 13, 13, 13)");
      Exec(std::string("INSERT INTO productprice VALUES (") + code + ", 1, 100)");
    }
  }
  double Price(int code) {
    return ScalarFloat("SELECT price_wo_tax FROM productprice WHERE product_code = " +
                       std::to_string(code));
  }
  void ConvertPrice(int code) {
    TDACSQL prices;
    Attach(prices, kUpdatePrices);
    prices.ParamByName("OLD_TAXVALUE").SetAsFloat(13);
    prices.ParamByName("NEW_TAXVALUE").SetAsFloat(23);
    prices.ParamByName("FISCALREGION").SetAsInteger(1);
    prices.ParamByName("PRODUCT_CODE").SetAsInteger(code);
    prices.ExecQuery();
  }
  // The order matters: work before the failure (the price of 1, then the optional hook), the
  // failing statement, then work after it (the taxes of 1), all in one transaction and checked
  // from outside before and after the commit.
  void Run(const FailureCase& c, const std::function<void()>& beforeFailure = {}) {
    SCOPED_TRACE(c.label);
    ResetRows();
    if (!transaction_.Active()) transaction_.StartTransaction();  // a commit ends it
    ConvertPrice(1);
    if (beforeFailure) beforeFailure();
    TDACSQL failing;
    Attach(failing, c.sql);
    failing.ParamByName("CODE").SetAsInteger(c.code);
    // The failing statement must throw EODBCError; the statements that follow still run in the
    // same transaction.
    EXPECT_THROW(failing.ExecQuery(), EODBCError);
    TDACSQL prods;
    Attach(prods, kUpdateProds);
    SetProds(prods, 23, 0, 0, 1);
    prods.ExecQuery();
    // Scalar runs outside transaction_, so it still sees the old price and taxes until the commit.
    EXPECT_EQ(Price(1), 100) << "work became visible before the commit";
    EXPECT_EQ(Taxes(1), "13,13,13") << "work became visible before the commit";
    transaction_.Commit();
    // After the commit both the converted price (≈ 91.8699) and the table tax of 23 are there,
    // while product 2, the failing statement's target, is unchanged.
    EXPECT_NEAR(Price(1), kConverted, 0.00005);
    EXPECT_EQ(Taxes(1), "23,13,13");
    EXPECT_EQ(Price(2), 100);
    EXPECT_EQ(Taxes(2), "13,13,13");
  }
};

TEST_P(FailedStatementTest, EarlierAndLaterWorkOfTheTransactionIsCommitted) {
  // Four kinds of failure on product 2: bad syntax, a duplicate of the primary key that ResetRows
  // inserted, a missing table and a missing column.
  const FailureCase cases[] = {
      {"SyntaxError", {"UPDATE product SET table_tax = WHERE code = :code"}, 2},
      {"DuplicateKey",
       {"INSERT INTO product (code, table_tax, direct_tax, purchase_tax)",
        "VALUES (:code, 0, 0, 0)"},
       2},
      {"MissingTable", {"UPDATE no_such_table SET table_tax = 0 WHERE code = :code"}, 2},
      {"MissingColumn", {"UPDATE product SET no_such_column = 0 WHERE code = :code"}, 2},
  };
  for (const FailureCase& c : cases) Run(c);
}

INSTANTIATE_FOR_BOTH_DATABASES(FailedStatementTest);

// A row another transaction holds. Only PostgreSQL has row locks to meet: a SQLite writer
// holds the whole database, so once this transaction has written, nothing else holds a lock
// its later statements could wait for.
class FailedStatementOnLockTest : public FailedStatementTest {};

TEST_P(FailedStatementOnLockTest, LockTimeoutKeepsTheWork) {
  // A second transaction on the same database holds product 2 through an update that sets the row
  // to the values it already has.
  TDACTransaction holder;
  holder.SetDefaultDatabase(&database_);
  holder.SetParams({"read_committed"});
  TDACSQL hold;
  hold.SetDatabase(&database_);
  hold.SetTransaction(&holder);
  hold.SetSQL({"UPDATE product SET direct_tax = direct_tax WHERE code = :code"});
  // The hook runs after the price conversion, so SET LOCAL bounds the wait inside the same
  // transaction that then meets the lock on product 2 and fails.
  Run({"LockTimeout", {"UPDATE product SET table_tax = 0 WHERE code = :code"}, 2}, [&] {
    hold.ParamByName("code").SetAsInteger(2);
    hold.ExecQuery();
    // The wait ends within the test, whatever bound the transaction sets by itself.
    TDACSQL bound;
    Attach(bound, {"SET LOCAL lock_timeout = '300ms'"});
    bound.ExecQuery();
  });
  // Rolling back releases the holder's lock; its update changed no value.
  holder.Rollback();
}

// Runs on PostgreSQL only, for the row-lock reason given above the class.
INSTANTIATE_TEST_SUITE_P(PostgreSQLOnly, FailedStatementOnLockTest,
                         testing::Values(testdb::Kind::PostgreSQL), dactest::KindParamName);

// A price statement that finds no row is no error.
TEST_P(UpdateStatementsTest, AnUpdateThatTouchesNoRowIsNoError) {
  Exec(
      "CREATE TABLE productprice (product_code integer, fiscalregion_code integer, "
      "price_wo_tax numeric(15,4))");
  TDACSQL statement;
  Attach(statement, kUpdatePrices);
  statement.ParamByName("OLD_TAXVALUE").SetAsFloat(13);
  statement.ParamByName("NEW_TAXVALUE").SetAsFloat(23);
  statement.ParamByName("FISCALREGION").SetAsInteger(1);
  statement.ParamByName("PRODUCT_CODE").SetAsInteger(99);
  // No row matches product 99: the execution does not throw, reports 0 rows and leaves no cursor
  // open.
  EXPECT_NO_THROW(statement.ExecQuery());
  EXPECT_EQ(statement.RowsAffected(), 0);
  EXPECT_FALSE(statement.Active());
}

// The suite runs on both databases, as FailedStatementTest does.
INSTANTIATE_FOR_BOTH_DATABASES(UpdateStatementsTest);

}  // namespace
