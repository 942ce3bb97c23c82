// One value of each column kind the common types leave out, read through a query from the real
// drivers: the field type the description gives and the value that comes out.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dac/datasets/ODBCQuery.h"
#include "tests/support/DacSupport.h"
#include "toolkit/db/DateUtils.h"

using namespace dac;
using dactest::RealDatabaseTest;

namespace {

struct ColumnKind {
  const char* label;
  // Declaration and literal on SQLite, then on PostgreSQL.
  const char* sqliteDeclaration;
  const char* sqliteLiteral;
  db::TFieldType sqliteFieldType;
  const char* pgDeclaration;
  const char* pgLiteral;
  db::TFieldType pgFieldType;
  std::function<void(db::TField&)> check;
  bool checkValueOnSQLite = true;
};

const ColumnKind kColumnKinds[] = {
    {"SmallInt", "smallint", "-32768", db::ftSmallint, "smallint", "-32768", db::ftSmallint,
     [](db::TField& f) { EXPECT_EQ(f.AsInteger(), -32768); }},
    {"BigInt", "bigint", "-9223372036854775807", db::ftLargeint, "bigint", "-9223372036854775807",
     db::ftLargeint, [](db::TField& f) { EXPECT_EQ(f.AsString(), "-9223372036854775807"); }},
    // PostgreSQL fills a fixed-width text to its width with blanks; SQLite keeps the text as
    // given and its driver describes it as variable.
    {"FixedChar", "char(4)", "'P\xc3\xa3o '", db::ftString, "char(4)", "'P\xc3\xa3o'",
     db::ftFixedChar, [](db::TField& f) { EXPECT_EQ(f.AsString(), "P\xc3\xa3o "); }},
    {"Time", "time", "'18:30:15'", db::ftTime, "time", "'18:30:15'", db::ftTime,
     [](db::TField& f) { EXPECT_NEAR(f.AsDateTime(), db::EncodeTime(18, 30, 15, 0), 1e-9); }},
    // psqlODBC sends booleans as text unless told otherwise (BoolsAsChar).
    {"Boolean", "bit", "1", db::ftBoolean, "boolean", "true", db::ftString,
     [](db::TField& f) { EXPECT_TRUE(f.AsString() == "1" || f.AsString() == "True"); }},
    // The SQLite driver describes a blob as SQL_BINARY, a long type that becomes a field of the
    // fixed byte kind whose size is the 1-byte buffer of the type: its value comes out cut to
    // one byte, so only the type is checked there.
    {"Bytes", "blob", "x'01ff0a'", db::ftBytes, "bytea", "'\\x01ff0a'::bytea", db::ftBlob,
     [](db::TField& f) { EXPECT_EQ(f.AsString(), "\x01\xff\x0a"); }, false},
};

class ColumnTypes : public RealDatabaseTest {
 protected:
  void SetUp() override {
    Prepare(database);
    database.Open();
    table = testdb::UniqueName("coltypes");
    dataSet.SetConnection(&database);
  }
  void TearDown() override {
    dataSet.Close();
    dataSet.Unprepare();
    try {
      dactest::ExecDirect(database, "DROP TABLE " + table);
    } catch (const std::exception&) {
    }
  }

  TDACDatabase database;
  std::string table;
  TODBCQuery dataSet;
};

TEST_P(ColumnTypes, EachKindComesOutAsItsFieldTypeAndValue) {
  for (const ColumnKind& kind : kColumnKinds) {
    SCOPED_TRACE(kind.label);
    const bool pg = IsPostgres();
    dactest::ExecDirect(database, "CREATE TABLE " + table + " (id integer, v " +
                                      (pg ? kind.pgDeclaration : kind.sqliteDeclaration) + ")");
    dactest::ExecDirect(database, "INSERT INTO " + table + " VALUES (1, " +
                                      (pg ? kind.pgLiteral : kind.sqliteLiteral) + ")");
    dactest::ExecDirect(database, "INSERT INTO " + table + " VALUES (2, NULL)");
    dataSet.SetSQLText("SELECT v FROM " + table + " ORDER BY id");
    dataSet.Open();
    db::TField& field = dataSet.FieldByName("V");
    EXPECT_EQ(field.DataType(), pg ? kind.pgFieldType : kind.sqliteFieldType);
    if (pg || kind.checkValueOnSQLite) kind.check(field);
    dataSet.Next();
    EXPECT_TRUE(field.IsNull());
    dataSet.Close();
    dataSet.Unprepare();
    dactest::ExecDirect(database, "DROP TABLE " + table);
  }
}

INSTANTIATE_FOR_BOTH_DATABASES(ColumnTypes);

}  // namespace
