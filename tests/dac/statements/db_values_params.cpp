// Parameters against the real drivers through the statement's own description and binding
// (TDACSQL): described types, and values that reach the database as the numbers, texts and
// dates they were set as.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dac/odbc/ODBCApi.h"
#include "dac/odbc/ODBCError.h"
#include "dac/odbc/ODBCHandle.h"
#include "dac/statements/DescribeParams.h"
#include "tests/dac/statements/db_stmt_fixture.h"
#include "toolkit/db/TextUtils.h"

using namespace dac;

namespace {

class ParamTest : public stmttest::StmtDatabaseTest {
 protected:
  // The first column of the first row of an executed query.
  static TODBCColumn& First(TDACSQL& query) { return query.Cursor().Columns()[1]; }
  void CreatePrices() {
    Exec("CREATE TABLE prices (code integer, price numeric(12,4))");
    Exec("INSERT INTO prices VALUES (1, 100)");
    Exec("INSERT INTO prices VALUES (2, 100)");
  }
  double Price(int code) {
    return ScalarFloat("SELECT price FROM prices WHERE code = " + std::to_string(code));
  }
};

// psqlODBC answers "N" to SQL_DESCRIBE_PARAMETER; the SQLite driver describes every marker as
// long text of 65536 characters. Parameters are created null and described, then written, then
// described again before every execution: numbers keep their own type throughout.
TEST_P(ParamTest, DescribedParametersTakeNumbersAsNumbers) {
  CreatePrices();
  TDACSQL raise;
  Attach(raise, {"UPDATE prices SET price = price * (1 + (:rate/100)) WHERE code = :code"});
  TODBCParam& rate = raise.ParamByName("RATE");
  TODBCParam& code = raise.ParamByName("CODE");
  EXPECT_TRUE(rate.IsNull());
  EXPECT_EQ(rate.SQLType(), IsPostgres() ? 0 : SQL_LONGVARCHAR);
  EXPECT_EQ(rate.CType(), IsPostgres() ? 0 : SQL_C_CHAR);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    rate.SetAsFloat(13);
    code.SetAsInteger(1);
    raise.ExecQuery();
    EXPECT_EQ(raise.RowsAffected(), 1);
    EXPECT_EQ(rate.CType(), SQL_C_DOUBLE);
    EXPECT_EQ(rate.SQLType(), SQL_DOUBLE);
    EXPECT_EQ(code.CType(), SQL_C_SLONG);
    EXPECT_EQ(code.SQLType(), SQL_INTEGER);
    EXPECT_EQ(code.ColumnSize(), IsPostgres() ? 0u : 65536u);
  }
  rate.SetAsFloat(23);
  code.SetAsInteger(2);
  raise.ExecQuery();
  transaction_.Commit();
  EXPECT_NEAR(Price(1), 127.69, 1e-9);
  EXPECT_NEAR(Price(2), 123, 1e-9);
}

struct DivisionCase {
  const char* label;
  std::function<void(TODBCParam&)> write;
  double quotient;  // of the value divided by 100
};

// The division follows the type the value was set with, on both drivers: a real division
// for floating-point and decimal values, an integer division for integers.
TEST_P(ParamTest, DivisionFollowsTheTypeTheValueWasSetWith) {
  const DivisionCase cases[] = {
      {"Double", [](TODBCParam& p) { p.SetAsFloat(23); }, 0.23},
      {"Fraction", [](TODBCParam& p) { p.SetAsFloat(23.5); }, 0.235},
      {"Currency", [](TODBCParam& p) { p.SetAsCurrency(db::TCurrency{65000}); }, 0.065},
      {"Decimal",
       [](TODBCParam& p) {
         p.SetSQLType(SQL_DECIMAL);
         p.SetAsFloat(12.5);
       },
       0.125},
      {"Integer", [](TODBCParam& p) { p.SetAsInteger(23); }, 0},
      {"LargeInt", [](TODBCParam& p) { p.SetAsLargeInt(250); }, 2},
  };
  TDACSQL query;
  for (const DivisionCase& c : cases) {
    SCOPED_TRACE(c.label);
    Attach(query, {"SELECT :v/100 AS q"});  // a new text: parameters created afresh
    c.write(query.ParamByName("V"));
    query.ExecQuery();
    EXPECT_DOUBLE_EQ(First(query).AsFloat(), c.quotient);
    query.Close();
  }
}

// A null whose type is known needs no context to be typed by.
TEST_P(ParamTest, TypedNullNeedsNoContext) {
  TDACSQL query;
  Attach(query, {"SELECT CASE WHEN :v IS NULL THEN 1 ELSE 0 END AS missing"});
  TODBCParam& value = query.ParamByName("V");
  value.SetAsInteger(5);
  query.ExecQuery();
  EXPECT_EQ(First(query).AsInteger(), 0);
  query.Close();
  value.Clear();
  query.ExecQuery();
  EXPECT_EQ(First(query).AsInteger(), 1);
}

struct CompareCase {
  const char* label;
  std::function<void(TODBCParam&)> write;
  int codeMatches;   // rows 2 and 10 of an integer column
  int priceMatches;  // rows 2.5 and 10 of a floating-point column
};

TEST_P(ParamTest, ComparisonsSeeTheNumberThatWasSet) {
  Exec("CREATE TABLE amounts (code integer, price double precision)");
  Exec("INSERT INTO amounts VALUES (2, 2.5)");
  Exec("INSERT INTO amounts VALUES (10, 10)");
  const CompareCase cases[] = {
      {"Integer", [](TODBCParam& p) { p.SetAsInteger(2); }, 1, 0},
      {"IntegerNoRow", [](TODBCParam& p) { p.SetAsInteger(1); }, 0, 0},
      {"WholeFloat", [](TODBCParam& p) { p.SetAsFloat(10.0); }, 1, 1},
      {"LargeInt", [](TODBCParam& p) { p.SetAsLargeInt(10); }, 1, 1},
      {"SmallInt", [](TODBCParam& p) { p.SetAsSmallInt(10); }, 1, 1},
      {"Fraction", [](TODBCParam& p) { p.SetAsFloat(2.5); }, 0, 1},
      {"Text", [](TODBCParam& p) { p.SetAsString("10"); }, 1, 1},
  };
  TDACSQL query;
  for (const char* column : {"code", "price"}) {
    const bool onCode = std::string(column) == "code";
    for (const CompareCase& c : cases) {
      SCOPED_TRACE(std::string(column) + " " + c.label);
      // A new text each time, so the SQL type of an earlier writer never chooses the layout.
      Attach(query, {std::string("SELECT count(*) AS n FROM amounts WHERE ") + column + " = :v"});
      c.write(query.ParamByName("V"));
      query.ExecQuery();
      EXPECT_EQ(First(query).AsInteger(), onCode ? c.codeMatches : c.priceMatches);
      query.Close();
    }
  }
}

TEST_P(ParamTest, LongTextGoesAtExecutionAndReadsBackWhole) {
  Exec("CREATE TABLE memos (id integer, memo text)");
  const size_t sizes[] = {0, 3000, 32768, 70000};
  std::string pattern;
  while (pattern.size() < 70000)
    pattern += "P\xc3\xa3o de L\xc3\xb3 " + std::to_string(pattern.size());
  TDACSQL insert;
  Attach(insert, {"INSERT INTO memos VALUES (:id, :memo)"});
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    insert.ParamByName("ID").SetAsInteger(int32_t(size));
    TODBCParam& memo = insert.ParamByName("MEMO");
    memo.SetSQLType(SQL_LONGVARCHAR);
    memo.SetAsString(db::Utf8CutToBytes(pattern, size));
    EXPECT_EQ(memo.Indicator(), SQL_DATA_AT_EXEC);
    insert.ExecQuery();
  }
  transaction_.Commit();
  TDACSQL select;
  Attach(select, {"SELECT memo FROM memos WHERE id = :id"});
  const std::string bytes = IsPostgres() ? "octet_length(memo)" : "length(CAST(memo AS BLOB))";
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    select.ParamByName("ID").SetAsInteger(int32_t(size));
    select.ExecQuery();
    EXPECT_EQ(First(select).AsString(), db::Utf8CutToBytes(pattern, size));
    select.Close();
    // Nothing beyond the text is stored, not even its terminating zero; an empty text is an
    // empty text, not a null.
    EXPECT_EQ(Scalar("SELECT " + bytes + " FROM memos WHERE id = " + std::to_string(size)),
              std::to_string(db::Utf8CutToBytes(pattern, size).size()));
  }
}

TEST_P(ParamTest, DatesAndDecimalsReachTheirColumns) {
  Exec("CREATE TABLE dated (day date, price numeric(10,2))");
  TDACSQL insert;
  Attach(insert, {"INSERT INTO dated VALUES (:day, :price)"});
  insert.ParamByName("DAY").SetAsDate(45356.75);  // 5 March 2024, the time of day dropped
  TODBCParam& price = insert.ParamByName("PRICE");
  price.SetSQLType(SQL_DECIMAL);
  price.SetAsFloat(12.5);
  insert.ExecQuery();
  TDACSQL select;
  Attach(select, {"SELECT day, price FROM dated"});
  select.ExecQuery();
  EXPECT_EQ(select.Cursor().Columns()[1].AsDateTime(), 45356.0);
  EXPECT_EQ(select.Cursor().Columns()[2].AsFloat(), 12.5);
}

// The description on the statement's own preparation: a list longer than the markers is an
// error where the driver describes, and nothing is asked without a statement or connection.
TEST_P(ParamTest, DescriptionOfMoreParametersThanMarkers) {
  TDACSQL query;
  Attach(query, {"SELECT 1 AS one WHERE 1 = :one"});
  TODBCParam& one = query.ParamByName("ONE");
  TODBCParam extra("EXTRA");
  std::vector<TODBCParam*> items{&one, &extra};
  if (IsPostgres()) {
    EXPECT_NO_THROW(DescribeParams(query.Connection(), query.StatementHandle(), items));
    return;
  }
  try {
    DescribeParams(query.Connection(), query.StatementHandle(), items);
    FAIL() << "no error";
  } catch (const db::EDatabaseError&) {
    FAIL() << "a general error is expected";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Error ...");
  }
}

TEST_P(ParamTest, NothingToDescribeWithoutStatementOrConnection) {
  TDACSQL query;
  Attach(query, {"SELECT 1 AS one WHERE 1 = :one"});
  TODBCParam& one = query.ParamByName("ONE");
  one.SetAsInteger(1);
  one.SetColumnSize(0);
  std::vector<TODBCParam*> items{&one};
  DescribeParams(nullptr, query.StatementHandle(), items);
  DescribeParams(query.Connection(), SQL_NULL_HSTMT, items);
  EXPECT_EQ(one.SQLType(), SQL_INTEGER);
  EXPECT_EQ(one.ColumnSize(), 0u);
}

INSTANTIATE_FOR_BOTH_DATABASES(ParamTest);

// The driver fact behind the statement's typed markers, kept visible: psqlODBC's default
// server-side prepare sends a bound double without its type, and PostgreSQL types "? / 100"
// as an integer from the text. Through the statement the double divides as one.
class PostgresServerPrepareTest : public ParamTest {};

TEST_P(PostgresServerPrepareTest, DriverSendsMarkersUntypedTheStatementTypesThem) {
  TODBCHandle raw(SQL_HANDLE_STMT);
  raw.Allocate(database_.Handle());
  const std::string sql = "SELECT CAST(?/100 AS varchar(40))";
  ODBCCheck(SQL_HANDLE_STMT, raw.Get(),
            odbcapi::SQLPrepare(
                raw.Get(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS));
  double value = 23.5;
  SQLLEN indicator = 0;
  ODBCCheck(SQL_HANDLE_STMT, raw.Get(),
            odbcapi::SQLBindParameter(raw.Get(), 1, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0,
                                      &value, sizeof value, &indicator));
  // 22P02: "23.5" is no integer.
  EXPECT_THROW(ODBCCheck(SQL_HANDLE_STMT, raw.Get(), odbcapi::SQLExecute(raw.Get())), EODBCError);

  TDACSQL query;
  Attach(query, {"SELECT CAST(:v/100 AS varchar(40)) AS q"});
  query.ParamByName("V").SetAsFloat(23.5);
  query.ExecQuery();
  EXPECT_EQ(First(query).AsString(), "0.235");
}

INSTANTIATE_TEST_SUITE_P(PostgreSQLOnly, PostgresServerPrepareTest,
                         testing::Values(testdb::Kind::PostgreSQL), dactest::KindParamName);

}  // namespace
