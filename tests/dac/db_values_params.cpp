// Parameters against the real drivers: described types, and values that reach the database
// as the numbers and texts they are. The statement here is bound the way the statement layer
// binds it: long types as data at execution, every other type from the parameter's buffer.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "dac/DescribeParams.h"
#include "dac/ODBCApi.h"
#include "dac/ODBCCursor.h"
#include "dac/ODBCError.h"
#include "dac/ODBCHandle.h"
#include "dac/ODBCParam.h"
#include "dac/ODBCTypeMaps.h"
#include "dac/Utf8.h"
#include "tests/dac/support_dac.h"

using namespace dac;
using dactest::RealDatabaseTest;

namespace {

std::vector<std::string> WithParam(std::vector<std::string> params, const std::string& line) {
  params.push_back(line);
  return params;
}

class ParamTest : public RealDatabaseTest {
 protected:
  void SetUp() override {
    Prepare(database);
    // psqlODBC's server-side prepare lets PostgreSQL type each marker from its context when the
    // text is prepared (? / 100 becomes an integer), whatever the bound C and SQL types say;
    // with the driver's own substitution the bound double arrives as a double.
    if (IsPostgres()) database.SetParams(WithParam(Params(), "UseServerSidePrepare=0"));
    database.Open();
    table = testdb::UniqueName("params");
  }
  void TearDown() override {
    statement.Release();
    try {
      dactest::ExecDirect(database, "DROP TABLE " + table);
    } catch (const std::exception&) {
    }
  }
  void Exec(const std::string& sql) { dactest::ExecDirect(database, sql); }
  std::string Scalar(const std::string& sql) { return dactest::QueryScalar(database, sql); }

  void Prepare(const std::string& sql, size_t count) {
    statement.Release();
    statement.Allocate(database.Handle());
    ODBCCheck(SQL_HANDLE_STMT, statement.Get(),
              odbcapi::SQLPrepare(statement.Get(),
                                  reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())),
                                  SQL_NTS));
    params.clear();
    for (size_t i = 0; i < count; ++i) {
      params.push_back(std::make_unique<TODBCParam>("P" + std::to_string(i)));
      params.back()->SetParamType(db::ptInput);
    }
  }
  using RealDatabaseTest::Prepare;
  void Describe() {
    std::vector<TODBCParam*> items;
    for (auto& p : params) items.push_back(p.get());
    DescribeParams(&database, statement.Get(), items);
  }
  TODBCParam& Param(size_t i) { return *params.at(i); }

  void Bind() {
    for (size_t i = 0; i < params.size(); ++i) {
      TODBCParam& p = *params[i];
      const bool isLong = IsLongDataType(p.SQLType());
      ODBCCheck(SQL_HANDLE_STMT, statement.Get(),
                odbcapi::SQLBindParameter(
                    statement.Get(), SQLUSMALLINT(i + 1), ParamTypeToODBCDirection(p.ParamType()),
                    p.CType(), p.SQLType(), isLong ? SQLULEN(p.DataSize()) : p.ColumnSize(),
                    p.DecimalDigits(), isLong ? reinterpret_cast<SQLPOINTER>(i) : p.Data(),
                    p.DataSize(), p.IndicatorPtr()));
    }
  }
  void SendLongData() {
    SQLPOINTER token = nullptr;
    SQLRETURN rc;
    while ((rc = odbcapi::SQLParamData(statement.Get(), &token)) == SQL_NEED_DATA) {
      TODBCParam& p = *params.at(reinterpret_cast<size_t>(token));
      SQLLEN sent = 0;
      do {
        const SQLLEN chunk = std::min<SQLLEN>(32768, p.DataSize() - sent);
        ODBCCheck(SQL_HANDLE_STMT, statement.Get(),
                  odbcapi::SQLPutData(statement.Get(), p.Data() + sent, chunk));
        sent += chunk;
      } while (sent < p.DataSize());
    }
    if (rc != SQL_NO_DATA) ODBCCheck(SQL_HANDLE_STMT, statement.Get(), rc);
  }
  void Execute() {
    odbcapi::SQLFreeStmt(statement.Get(), SQL_CLOSE);
    Bind();
    const SQLRETURN rc = odbcapi::SQLExecute(statement.Get());
    if (rc == SQL_NEED_DATA)
      SendLongData();
    else if (rc != SQL_NO_DATA)
      ODBCCheck(SQL_HANDLE_STMT, statement.Get(), rc);
  }
  // The first column of the first row of the executed statement, through the cursor.
  TODBCColumn& FirstColumn() {
    cursor.Reset();
    cursor.Initialize(statement.Get(), database.Handle());
    cursor.Open();
    cursor.Fetch();
    return cursor.Columns()[1];
  }

  TDACDatabase database;
  std::string table;
  TODBCHandle statement{SQL_HANDLE_STMT};
  std::vector<std::unique_ptr<TODBCParam>> params;
  TODBCCursor cursor;
};

void CreatePrices(ParamTest& test, const std::function<void(const std::string&)>& exec,
                  const std::string& table) {
  (void)test;
  exec("CREATE TABLE " + table + " (code integer, price numeric(12,4))");
  exec("INSERT INTO " + table + " VALUES (1, 100)");
  exec("INSERT INTO " + table + " VALUES (2, 100)");
}

const char* kRaise = "UPDATE %s SET price = price * (1 + (?/100)) WHERE code = ?";

std::string WithTable(const char* format, const std::string& table) {
  char sql[256];
  std::snprintf(sql, sizeof sql, format, table.c_str());
  return sql;
}

// psqlODBC answers "N" to SQL_DESCRIBE_PARAMETER; the SQLite driver describes every marker as
// long text of 65536 characters. Numbers set before the description keep their own type.
TEST_P(ParamTest, DescriptionKeepsNumbersAsNumbers) {
  CreatePrices(*this, [this](const std::string& s) { Exec(s); }, table);
  Prepare(WithTable(kRaise, table), 2);
  Param(0).SetAsFloat(23);
  Param(1).SetAsInteger(2);
  Param(1).SetColumnSize(4);
  Describe();
  EXPECT_EQ(Param(0).CType(), SQL_C_DOUBLE);
  EXPECT_EQ(Param(0).SQLType(), SQL_DOUBLE);
  EXPECT_EQ(Param(1).CType(), SQL_C_SLONG);
  EXPECT_EQ(Param(1).SQLType(), SQL_INTEGER);
  EXPECT_EQ(Param(1).ColumnSize(), IsPostgres() ? 4u : 65536u);
  Execute();
  EXPECT_DOUBLE_EQ(std::stod(Scalar("SELECT price FROM " + table + " WHERE code = 2")), 123.0);
  EXPECT_DOUBLE_EQ(std::stod(Scalar("SELECT price FROM " + table + " WHERE code = 1")), 100.0);
}

// The order the statement layer uses: parameters created null and described, values written,
// described again before each execution.
TEST_P(ParamTest, NullDescribedThenWrittenReachesTheDatabaseAsNumbers) {
  CreatePrices(*this, [this](const std::string& s) { Exec(s); }, table);
  Prepare(WithTable(kRaise, table), 2);
  Describe();
  if (!IsPostgres()) {
    EXPECT_EQ(Param(0).SQLType(), SQL_LONGVARCHAR);
    EXPECT_EQ(Param(0).CType(), SQL_C_CHAR);
    EXPECT_TRUE(Param(0).IsNull());
  }
  for (int round = 0; round < 2; ++round) {
    Param(0).SetAsFloat(13);
    Param(1).SetAsInteger(1);
    Describe();
    EXPECT_EQ(Param(0).SQLType(), SQL_DOUBLE);
    EXPECT_EQ(Param(1).SQLType(), SQL_INTEGER);
    Execute();
  }
  EXPECT_NEAR(std::stod(Scalar("SELECT price FROM " + table + " WHERE code = 1")), 127.69, 1e-9);
}

struct CompareCase {
  const char* label;
  std::function<void(TODBCParam&)> write;
  int codeMatches;   // rows 2 and 10 of an integer column
  int priceMatches;  // rows 2.5 and 10 of a floating-point column
};

TEST_P(ParamTest, ComparisonsSeeTheNumberThatWasSet) {
  Exec("CREATE TABLE " + table + " (code integer, price double precision)");
  Exec("INSERT INTO " + table + " VALUES (2, 2.5)");
  Exec("INSERT INTO " + table + " VALUES (10, 10)");
  const CompareCase cases[] = {
      {"Integer", [](TODBCParam& p) { p.SetAsInteger(2); }, 1, 0},
      {"IntegerNoRow", [](TODBCParam& p) { p.SetAsInteger(1); }, 0, 0},
      {"WholeFloat", [](TODBCParam& p) { p.SetAsFloat(10.0); }, 1, 1},
      {"LargeInt", [](TODBCParam& p) { p.SetAsLargeInt(10); }, 1, 1},
      {"Fraction", [](TODBCParam& p) { p.SetAsFloat(2.5); }, 0, 1},
  };
  for (const char* column : {"code", "price"}) {
    const bool onCode = std::string(column) == "code";
    Prepare("SELECT count(*) FROM " + table + " WHERE " + column + " = ?", 1);
    for (const CompareCase& c : cases) {
      SCOPED_TRACE(std::string(column) + " " + c.label);
      // A fresh parameter, as the statement creates them: the SQL type of an earlier writer
      // would otherwise choose the layout.
      params[0] = std::make_unique<TODBCParam>("P0");
      Param(0).SetParamType(db::ptInput);
      c.write(Param(0));
      Describe();
      Execute();
      EXPECT_EQ(FirstColumn().AsInteger(), onCode ? c.codeMatches : c.priceMatches);
    }
  }
}

TEST_P(ParamTest, LongTextGoesAtExecutionAndReadsBackWhole) {
  Exec("CREATE TABLE " + table + " (id integer, memo text)");
  const size_t sizes[] = {0, 3000, 32768, 70000};
  std::string pattern;
  while (pattern.size() < 70000) pattern += "P\xc3\xa3o de L\xc3\xb3 " + std::to_string(pattern.size());
  Prepare("INSERT INTO " + table + " VALUES (?, ?)", 2);
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    Param(0).SetAsInteger(int32_t(size));
    Param(1).SetSQLType(SQL_LONGVARCHAR);
    Param(1).SetAsString(CutToBytes(pattern, size));
    EXPECT_EQ(Param(1).Indicator(), SQL_DATA_AT_EXEC);
    Describe();
    Execute();
  }
  Prepare("SELECT memo FROM " + table + " WHERE id = ?", 1);
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    Param(0).SetAsInteger(int32_t(size));
    Describe();
    Execute();
    EXPECT_EQ(FirstColumn().AsString(), CutToBytes(pattern, size));
    // Nothing beyond the text is stored, not even its terminating zero.
    const std::string bytes = IsPostgres() ? "octet_length(memo)" : "length(CAST(memo AS BLOB))";
    // An empty long text is an empty text, not a null.
    const std::string expected = std::to_string(CutToBytes(pattern, size).size());
    EXPECT_EQ(Scalar("SELECT " + bytes + " FROM " + table + " WHERE id = " + std::to_string(size)),
              expected);
  }
}

TEST_P(ParamTest, MoreParametersThanMarkersIsAnErrorWhereTheDriverDescribes) {
  Prepare("SELECT 1 WHERE 1 = ?", 2);
  if (IsPostgres()) {
    EXPECT_NO_THROW(Describe());  // nothing is asked of a driver that cannot describe
    return;
  }
  try {
    Describe();
    FAIL() << "no error";
  } catch (const db::EDatabaseError&) {
    FAIL() << "a general error is expected";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Error ...");
  }
}

TEST_P(ParamTest, NothingToDescribeWithoutStatementOrConnection) {
  Prepare("SELECT 1 WHERE 1 = ?", 1);
  Param(0).SetAsInteger(1);
  std::vector<TODBCParam*> items{&Param(0)};
  DescribeParams(nullptr, statement.Get(), items);
  DescribeParams(&database, SQL_NULL_HSTMT, items);
  EXPECT_EQ(Param(0).SQLType(), SQL_INTEGER);
  EXPECT_EQ(Param(0).ColumnSize(), 0u);
}

TEST_P(ParamTest, DatesAndDecimalsReachTheirColumns) {
  Exec("CREATE TABLE " + table + " (day date, price numeric(10,2))");
  Prepare("INSERT INTO " + table + " VALUES (?, ?)", 2);
  Param(0).SetAsDate(45356.75);  // 5 March 2024, the time of day dropped
  Param(1).SetSQLType(SQL_DECIMAL);
  Param(1).SetAsFloat(12.5);
  Describe();
  Execute();
  Prepare("SELECT day, price FROM " + table, 0);
  Execute();
  cursor.Reset();
  cursor.Initialize(statement.Get(), database.Handle());
  cursor.Open();
  cursor.Fetch();
  EXPECT_EQ(cursor.Columns()[1].AsDateTime(), 45356.0);
  EXPECT_EQ(cursor.Columns()[2].AsFloat(), 12.5);
}

INSTANTIATE_FOR_BOTH_DATABASES(ParamTest);

// The driver fact behind the fixture's setting, kept visible: with psqlODBC's default
// server-side prepare a double bound to "? / 100" is read as an integer.
class PostgresServerPrepareTest : public ParamTest {};

TEST_P(PostgresServerPrepareTest, TypesMarkersFromTheirContext) {
  database.Close();
  database.SetParams(Params());
  database.Open();
  Prepare("SELECT CAST(?/100 AS varchar(40))", 1);
  Param(0).SetAsFloat(23);
  Execute();
  EXPECT_EQ(FirstColumn().AsString(), "0");
  Param(0).SetAsFloat(23.5);
  EXPECT_THROW(Execute(), EODBCError);  // 22P02: not an integer
}

INSTANTIATE_TEST_SUITE_P(PostgreSQLOnly, PostgresServerPrepareTest,
                         testing::Values(testdb::Kind::PostgreSQL), dactest::KindParamName);

}  // namespace
