// Column buffers against the real drivers: decimals wider than the usual buffer, values longer
// than their column's declared size, and columns whose declared size is no size at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dac/Bcd.h"
#include "dac/ODBCQuery.h"
#include "dac/ODBCStmt.h"
#include "tests/dac/support_dac.h"

using namespace dac;
using dactest::RealDatabaseTest;

namespace {

const std::string kWideNegative = "-99999999999999999999999999999999.99";  // 32 + 2 digits
const std::string kWholeDigits = "12345678901234567890123456789012345678";  // 38 digits
// 40 whole digits and 10 decimals: more than psqlODBC reports for an unconstrained numeric.
const std::string kFreeDecimal = "1234567890123456789012345678901234567890.0123456789";

class ColumnSizesTest : public RealDatabaseTest {
 protected:
  void SetUp() override {
    Prepare(database);
    database.Open();
    table = testdb::UniqueName("colsize");
    statement.SetConnection(&database);
  }
  void TearDown() override {
    statement.Close();
    query.Close();
    try {
      Exec("DROP TABLE " + table);
    } catch (const std::exception&) {
    }
  }
  void Exec(const std::string& sql) { dactest::ExecDirect(database, sql); }
  // Runs sql through the layer's own statement; its cursor stands on the first row.
  TODBCCursor& Select(const std::string& sql) {
    statement.Close();
    statement.SetSQLText(sql);
    statement.Execute();
    return statement.Cursor();
  }
  TODBCColumn& Column(int number) { return statement.Cursor().Columns()[number]; }

  TDACDatabase database;
  std::string table;
  TODBCStatement statement;
  TODBCQuery query;
};

// Each value must read back exactly as stored, as text and as a packed decimal.
struct TDecimalCase {
  std::string declaration;  // column type on PostgreSQL; SQLite keeps the text in a text column
  std::string text;
};

TEST_P(ColumnSizesTest, WideDecimalsReadWhole) {
  // SQLite has no decimal storage: numeric columns hold doubles, so a wide decimal lives as
  // text there, in a column declared narrower than the value (SQLite does not enforce it).
  const std::vector<TDecimalCase> cases = {
      {IsPostgres() ? "numeric(40,2)" : "varchar(5)", kWideNegative},
      {IsPostgres() ? "numeric(38,0)" : "varchar(5)", kWholeDigits},
      {IsPostgres() ? "numeric" : "varchar(5)", kFreeDecimal},
  };
  std::string columns, values;
  for (size_t i = 0; i < cases.size(); ++i) {
    columns += (i ? ", c" : "c") + std::to_string(i) + " " + cases[i].declaration;
    values += (i ? ", '" : "'") + cases[i].text + "'";
  }
  Exec("CREATE TABLE " + table + " (" + columns + ")");
  Exec("INSERT INTO " + table + " VALUES (" + values + ")");
  Exec("INSERT INTO " + table + " VALUES (" + values + ")");
  Select("SELECT * FROM " + table);
  for (int row = 1; row <= 2; ++row) {
    SCOPED_TRACE(row);
    for (size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(cases[i].declaration);
      TODBCColumn& column = Column(int(i) + 1);
      EXPECT_EQ(column.AsString(), cases[i].text);
      db::TBcdRecord bcd;
      TextToBcd(cases[i].text, bcd);
      EXPECT_EQ(BcdToText(column.AsBCD()), BcdToText(bcd));
    }
    statement.Cursor().Fetch();
  }
}

TEST_P(ColumnSizesTest, DatasetFieldsKeepEveryDigit) {
  // On SQLite the digits live as text, so the fields are text fields there.
  const std::string type = IsPostgres() ? "numeric" : "varchar";
  Exec("CREATE TABLE " + table + " (id integer, narrow " + type + "(10,2), wide " + type +
       "(40,2), whole " + type + "(38,0))");
  Exec("INSERT INTO " + table + " VALUES (1, '-12345678.91', '" + kWideNegative + "', '" +
       kWholeDigits + "')");
  query.SetConnection(&database);
  query.SetSQLText("SELECT id, narrow, wide, whole FROM " + table);
  query.Open();
  EXPECT_EQ(query.FieldByName("WIDE").DataType(), IsPostgres() ? db::ftBCD : db::ftString);
  EXPECT_EQ(query.FieldByName("NARROW").AsString(), "-12345678.91");
  EXPECT_EQ(query.FieldByName("WIDE").AsString(), kWideNegative);
  EXPECT_EQ(query.FieldByName("WHOLE").AsString(), kWholeDigits);
}

// A value longer than the buffer its column's size gave must never be cut: the driver's
// truncation warning is acted on, for this row and the rows after it.
TEST_P(ColumnSizesTest, TextLongerThanItsDeclaredSizeReadsWhole) {
  // psqlODBC describes an unconstrained varchar as 255 characters; SQLite keeps any length
  // in a varchar(5).
  Exec("CREATE TABLE " + table + " (id integer, name " +
       (IsPostgres() ? "varchar" : "varchar(5)") + ")");
  std::vector<std::string> names;
  const std::string word = "P\xc3\xa3o de L\xc3\xb3 ";
  for (size_t length : {3, 2000, 4, 700, 5000}) {
    std::string name;
    while (name.size() < length) name += word;
    names.push_back(name);
  }
  for (size_t i = 0; i < names.size(); ++i)
    Exec("INSERT INTO " + table + " VALUES (" + std::to_string(i) + ", '" + names[i] + "')");
  TODBCCursor& cursor = Select("SELECT id, name FROM " + table + " ORDER BY id");
  for (const std::string& name : names) {
    SCOPED_TRACE(name.size());
    ASSERT_FALSE(cursor.Eof());
    EXPECT_EQ(Column(2).AsString(), name);
    cursor.Fetch();
  }
  EXPECT_TRUE(cursor.Eof());
}

INSTANTIATE_FOR_BOTH_DATABASES(ColumnSizesTest);

}  // namespace
