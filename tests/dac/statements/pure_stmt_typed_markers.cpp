// Markers cast to their bound types for PostgreSQL, and the marker offsets they rest on.
#include <gtest/gtest.h>

#include <sqlext.h>

#include <string>
#include <vector>

#include "dac/statements/ODBCParams.h"
#include "dac/statements/ParamParser.h"
#include "dac/statements/TypedMarkers.h"

using namespace dac;

namespace {

// The text inside ':x' is quoted and left alone, :"long name" is one marker, "::" collapses to
// ":", and :c+1 ends its name at "+". So three offsets result, each on a "?".
TEST(MarkerOffsets, PointAtEveryMarkerOfTheProcessedText) {
  const std::string sql =
      "UPDATE t SET a = ':x' || :\"long name\", b = a::int WHERE c = :c AND d = :c+1";
  std::vector<size_t> markers;
  const std::string processed = ParseParamMarkers(sql, nullptr, &markers);
  ASSERT_EQ(processed, "UPDATE t SET a = ':x' || ?, b = a:int WHERE c = ? AND d = ?+1");
  ASSERT_EQ(markers.size(), 3u);
  for (size_t at : markers) EXPECT_EQ(processed[at], '?');
}

TEST(MarkerOffsets, ComeFromTheParameterListAndAreReplacedEachTime) {
  TODBCParams params;
  // The 99 is discarded: the offsets are rebuilt from scratch.
  std::vector<size_t> markers{99};
  // "select ?, ?" has its markers at 7 and 10.
  EXPECT_EQ(params.ParseSQLFor("select :a, :b", true, dkPostgreSQL, &markers), "select ?, ?");
  EXPECT_EQ(markers, (std::vector<size_t>{7, 10}));
  // A text with no markers empties the offsets, even when no items are created.
  params.ParseSQLFor("select 1", false, dkPostgreSQL, &markers);
  EXPECT_TRUE(markers.empty());
}

// cast is the type name expected inside CAST(? AS ...).
struct CastRow {
  const char* label;
  SQLSMALLINT sqlType;
  const char* cast;  // nullptr: the marker stays as it is
};

class PostgresCastTable : public testing::TestWithParam<CastRow> {};

TEST_P(PostgresCastTable, NamesTheBoundType) {
  const CastRow& row = GetParam();
  const char* cast = PostgresCastType(row.sqlType);
  if (!row.cast) {
    EXPECT_EQ(cast, nullptr);
    // Offset 4 is the "?" of "x = ?"; a type with no cast leaves the marker untouched.
    EXPECT_EQ(WithTypedMarkers("x = ?", {4}, {row.sqlType}), "x = ?");
    return;
  }
  ASSERT_NE(cast, nullptr);
  EXPECT_STREQ(cast, row.cast);
  EXPECT_EQ(WithTypedMarkers("x = ?", {4}, {row.sqlType}),
            std::string("x = CAST(? AS ") + row.cast + ")");
}

// Text, bit, binary and type 0 have no cast; every numeric and date-time type has one.
INSTANTIATE_TEST_SUITE_P(
    SQLTypes, PostgresCastTable,
    testing::Values(CastRow{"Double", SQL_DOUBLE, "double precision"},
                    CastRow{"Float", SQL_FLOAT, "double precision"},
                    CastRow{"Real", SQL_REAL, "real"}, CastRow{"Integer", SQL_INTEGER, "integer"},
                    CastRow{"SmallInt", SQL_SMALLINT, "smallint"},
                    CastRow{"BigInt", SQL_BIGINT, "bigint"},
                    CastRow{"Decimal", SQL_DECIMAL, "numeric"},
                    CastRow{"Numeric", SQL_NUMERIC, "numeric"},
                    CastRow{"Date", SQL_TYPE_DATE, "date"}, CastRow{"Time", SQL_TYPE_TIME, "time"},
                    CastRow{"Timestamp", SQL_TYPE_TIMESTAMP, "timestamp"},
                    CastRow{"Varchar", SQL_VARCHAR, nullptr},
                    CastRow{"LongText", SQL_LONGVARCHAR, nullptr}, CastRow{"Bit", SQL_BIT, nullptr},
                    CastRow{"Binary", SQL_VARBINARY, nullptr}, CastRow{"Unknown", 0, nullptr}),
    [](const testing::TestParamInfo<CastRow>& info) { return std::string(info.param.label); });

TEST(TypedMarkers, CastsEachMarkerByItsOwnType) {
  const std::string text = "UPDATE p SET v = v * (1 + (?/100)) WHERE name = ? AND code = ?";
  std::vector<size_t> markers;
  // The offsets are those of the "?" characters in the original text.
  for (size_t at = text.find('?'); at != std::string::npos; at = text.find('?', at + 1))
    markers.push_back(at);
  // The varchar marker stays bare, while the double and integer markers are wrapped, each at its
  // own offset.
  EXPECT_EQ(WithTypedMarkers(text, markers, {SQL_DOUBLE, SQL_VARCHAR, SQL_INTEGER}),
            "UPDATE p SET v = v * (1 + (CAST(? AS double precision)/100)) WHERE name = ? AND "
            "code = CAST(? AS integer)");
}

// Offsets that do not fit the text are never trusted: the text goes as it is.
TEST(TypedMarkers, LeavesTheTextWhenTheMarkersDoNotFit) {
  const std::string text = "select ?, ?";
  // The cases are: fewer offsets than types, an offset on the "," at 8, offsets out of order, an
  // offset past the end, and empty lists. In each case the text comes back unchanged.
  EXPECT_EQ(WithTypedMarkers(text, {7}, {SQL_INTEGER, SQL_INTEGER}), text);
  EXPECT_EQ(WithTypedMarkers(text, {7, 8}, {SQL_INTEGER, SQL_INTEGER}), text);
  EXPECT_EQ(WithTypedMarkers(text, {10, 7}, {SQL_INTEGER, SQL_INTEGER}), text);
  EXPECT_EQ(WithTypedMarkers(text, {7, 40}, {SQL_INTEGER, SQL_INTEGER}), text);
  EXPECT_EQ(WithTypedMarkers(text, {}, {}), text);
}

}  // namespace
