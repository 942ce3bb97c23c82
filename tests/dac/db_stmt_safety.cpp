// Values and results that must survive the statement path whole on both real drivers: empty
// texts that are not nulls, and results that come with a warning.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/dac/db_stmt_fixture.h"

using namespace dac;

namespace {

class StatementSafetyTest : public stmttest::StmtDatabaseTest {
 protected:
  // "null", or the text in brackets.
  std::string Stored(const std::string& column, int id) {
    return Scalar("SELECT CASE WHEN " + column + " IS NULL THEN 'null' ELSE '[' || " + column +
                  " || ']' END FROM notes WHERE id = " + std::to_string(id));
  }
};

struct EmptyRow {
  const char* label;
  std::function<void(TODBCParam&)> write;
  const char* stored;
};

// The SQLite driver describes every marker as long text, so a text goes there as long data;
// an empty one is still a text, never a null.
TEST_P(StatementSafetyTest, EmptyTextAndNullStayApart) {
  Exec("CREATE TABLE notes (id integer, short varchar(40), body text)");
  const EmptyRow rows[] = {
      {"EmptyString", [](TODBCParam& p) { p.SetAsString(""); }, "[]"},
      {"EmptyLongText", [](TODBCParam& p) { p.SetAsLongText(""); }, "[]"},
      {"EmptyValue", [](TODBCParam& p) { p.SetValue(db::Variant(std::string())); }, "[]"},
      {"Null", [](TODBCParam& p) { p.SetValue(db::Variant::Null()); }, "null"},
      {"Text", [](TODBCParam& p) { p.SetAsString("P\xc3\xa3o"); }, "[P\xc3\xa3o]"},
  };
  TDACSQL insert;
  Attach(insert, {"INSERT INTO notes (id, short, body) VALUES (:id, :short, :body)"});
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].label);
    insert.ParamByName("id").SetAsInteger(int(i));
    rows[i].write(insert.ParamByName("short"));
    rows[i].write(insert.ParamByName("body"));
    EXPECT_EQ(insert.ParamByName("short").IsNull(), std::string(rows[i].stored) == "null");
    insert.ExecQuery();
  }
  transaction_.Commit();
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].label);
    EXPECT_EQ(Stored("short", int(i)), rows[i].stored);
    EXPECT_EQ(Stored("body", int(i)), rows[i].stored);
  }
  // An empty text compares as one.
  TDACSQL count;
  Attach(count, {"SELECT count(*) AS n FROM notes WHERE short = :short AND body = :body"});
  count.ParamByName("short").SetAsString("");
  count.ParamByName("body").SetAsString("");
  count.ExecQuery();
  EXPECT_EQ(count.Cursor().Columns()[1].AsInteger(), 3);
}

INSTANTIATE_FOR_BOTH_DATABASES(StatementSafetyTest);

}  // namespace
