// Column buffers against the real drivers: decimals wider than the usual buffer, values longer
// than their column's declared size, and columns whose declared size is no size at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dac/datasets/ODBCQuery.h"
#include "dac/statements/ODBCStmt.h"
#include "dac/values/Bcd.h"
#include "tests/support/DacSupport.h"

using namespace dac;
using dactest::RealDatabaseTest;

namespace {

const std::string kWideNegative = "-99999999999999999999999999999999.99";   // 32 + 2 digits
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
    ReleaseStatements();
    try {
      Exec("DROP TABLE " + table);
    } catch (const std::exception&) {
    }
  }
  void Exec(const std::string& sql) { dactest::ExecDirect(database, sql); }
  // Statements go before their table: psqlODBC loses memory when a table is dropped under a
  // statement that still holds its description.
  void ReleaseStatements() {
    statement.Close();
    statement.Unprepare();
    query.Close();
    query.Unprepare();
  }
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
  Exec("CREATE TABLE " + table + " (id integer, name " + (IsPostgres() ? "varchar" : "varchar(5)") +
       ")");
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

// Columns whose declared size gives no buffer worth binding: an unknown size (0), or the
// 2^31 and 2^32 figures that unconstrained texts get. They are read as long columns, in
// chunks, whatever the figure says.
struct THugeSizeCase {
  std::vector<std::string> options;       // connection parameters added for the case
  std::vector<std::string> declarations;  // the text columns' types
};

std::vector<THugeSizeCase> HugeSizeCases(bool postgres) {
  if (postgres)  // psqlODBC reports texts and varchars with the sizes it is told to
    return {{{"MaxVarcharSize=2147483647", "TextAsLongVarchar=0"}, {"text", "varchar"}},
            {{"MaxVarcharSize=0", "TextAsLongVarchar=0"}, {"text", "varchar"}}};
  // The SQLite driver reports these as varchars of 2^64 - 1 and of -2^31 read unsigned.
  return {{{}, {"varchar(4294967295)", "varchar(2147483648)", "nchar(2147483648)"}}};
}

TEST_P(ColumnSizesTest, HugeDeclaredSizesAreReadAsLongColumns) {
  const std::vector<std::string> texts = {"", std::string(3000, 'a') + "\xc3\xa7",
                                          std::string(70000, 'b')};
  for (const THugeSizeCase& c : HugeSizeCases(IsPostgres())) {
    SCOPED_TRACE(testdb::JoinLines(c.options));
    std::vector<std::string> params = Params();
    params.insert(params.end(), c.options.begin(), c.options.end());
    ReleaseStatements();
    database.Close();
    database.SetParams(params);
    database.Open();
    Exec("CREATE TABLE " + table + " (id integer, c0 " + c.declarations[0] + ")");
    for (size_t i = 1; i < c.declarations.size(); ++i)
      Exec("ALTER TABLE " + table + " ADD c" + std::to_string(i) + " " + c.declarations[i]);
    for (size_t row = 0; row <= texts.size(); ++row) {
      std::string values = std::to_string(row);
      for (size_t i = 0; i < c.declarations.size(); ++i)
        values += row < texts.size() ? ", '" + texts[row] + "'" : ", null";
      Exec("INSERT INTO " + table + " VALUES (" + values + ")");
    }
    TODBCCursor& cursor = Select("SELECT * FROM " + table + " ORDER BY id");
    ASSERT_EQ(cursor.LongColumnCount(), int(c.declarations.size()));
    for (size_t row = 0; row <= texts.size(); ++row) {
      SCOPED_TRACE(row);
      for (size_t i = 0; i < c.declarations.size(); ++i) {
        TODBCColumn& column = Column(int(i) + 2);
        EXPECT_TRUE(column.IsLong()) << c.declarations[i];
        if (row < texts.size()) {
          EXPECT_EQ(column.AsString(), texts[row]) << c.declarations[i];
          EXPECT_EQ(column.DataSize(), SQLLEN(texts[row].size() + 1));
        } else {
          EXPECT_TRUE(column.IsNull());
        }
      }
      cursor.Fetch();
    }
    statement.Close();
    query.SetConnection(&database);
    query.SetSQLText("SELECT * FROM " + table + " ORDER BY id");
    query.Open();
    EXPECT_EQ(query.FieldByName("C0").DataType(), db::ftMemo);
    query.Last();
    query.Prior();
    EXPECT_EQ(query.FieldByName("C0").AsString(), texts.back());
    ReleaseStatements();
    Exec("DROP TABLE " + table);
  }
}

INSTANTIATE_FOR_BOTH_DATABASES(ColumnSizesTest);

}  // namespace
