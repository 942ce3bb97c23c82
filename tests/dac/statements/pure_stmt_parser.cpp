/*
 * Exercises ParseParamMarkers, which replaces each colon-named marker with "?" and returns the new
 * text, collecting every name in order of appearance and, when a third list is given, the offset
 * of each "?" in that new text. SameParamName is then checked for comparing names without regard
 * to letter case. The table covers quoting, doubled colons, where a name ends and multi-byte text;
 * three real update statements check the collected names in order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dac/statements/ParamParser.h"

namespace {

using dac::ParseParamMarkers;
using Names = std::vector<std::string>;

// One scanned statement: sql is the input, expected the text with markers replaced, names the
// names collected in order with repeats kept.
struct MarkerCase {
  const char* label;
  std::string sql;
  std::string expected;
  Names names;
};

class ParamMarkerTest : public testing::TestWithParam<MarkerCase> {};

TEST_P(ParamMarkerTest, ReplacesMarkersAndCollectsNames) {
  Names names;
  EXPECT_EQ(ParseParamMarkers(GetParam().sql, &names), GetParam().expected);
  EXPECT_EQ(names, GetParam().names);
}

// Passing no list must not change the returned text: the names are only a side output of the same
// scan.
TEST_P(ParamMarkerTest, WithoutCreatingGivesTheSameText) {
  EXPECT_EQ(ParseParamMarkers(GetParam().sql, nullptr), GetParam().expected);
}

// A name ends only at a blank, line break, or one of ) * + , - / ; so "=", tab, ".", ":", "<", "("
// and "|" stay in it, and a colon at the end or before a delimiter gives an empty name. In
// "ThreeColonsThenName" the first two colons give one literal colon and the third starts a marker,
// so ":::name" becomes ":?". In "AnyQuoteClosesTheLiteral" a literal opened by ' ends at the ", so
// :x after it is a marker.
INSTANTIATE_TEST_SUITE_P(
    Scanning, ParamMarkerTest,
    testing::Values(
        MarkerCase{"Plain", "select * from t where a = :a", "select * from t where a = ?", {"a"}},
        MarkerCase{"NoMarker", "select 1 from t", "select 1 from t", {}},
        MarkerCase{"SingleQuotedColon",
                   "select ':x' from t where a=:p",
                   "select ':x' from t where a=?",
                   {"p"}},
        MarkerCase{"DoubleQuotedColon", "select \":x\" from t", "select \":x\" from t", {}},
        MarkerCase{"BackQuotedColon", "select `:x::y` from t", "select `:x::y` from t", {}},
        MarkerCase{"AnyQuoteClosesTheLiteral", "select 'a\" :x", "select 'a\" ?", {"x"}},
        MarkerCase{"TwoColons", "select a::int from t", "select a:int from t", {}},
        MarkerCase{"ThreeColonsThenName", "select :::name from t", "select :? from t", {"name"}},
        MarkerCase{
            "QuotedName", "where n = :\"my name\" and m = 1", "where n = ? and m = 1", {"my name"}},
        MarkerCase{"QuotedNameMixedQuotes", "where n = :'a b` or 1", "where n = ? or 1", {"a b"}},
        MarkerCase{
            "QuoteInsideNameStays", "set a = :ab'c d' , b = 1", "set a = ? , b = 1", {"ab'c d'"}},
        MarkerCase{"OddQuoteLeavesLiteralOpen",
                   "where a = :a'b and c = :c",
                   "where a = ?",
                   {"a'b and c = :c"}},
        MarkerCase{"EqualsBelongsToName", "where a=:x= 1", "where a=? 1", {"x="}},
        MarkerCase{"TabBelongsToName", "where a = :x\tand b", "where a = ? b", {"x\tand"}},
        MarkerCase{"PeriodAndColonBelongToName",
                   "where a = :t.col:b<>(c|d and",
                   "where a = ? and",
                   {"t.col:b<>(c|d"}},
        MarkerCase{"ColonAtEnd", "select :", "select ?", {""}},
        MarkerCase{"ColonBeforeDelimiter", "values (:, 1)", "values (?, 1)", {""}},
        MarkerCase{"EveryDelimiter",
                   ":a):b*:c+:d,:e-:f/:g;:h\r:i\n:j :k",
                   "?)?*?+?,?-?/?;?\r?\n? ?",
                   {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"}},
        MarkerCase{
            "DuplicateNamesTwice", "where a = :n or b = :N", "where a = ? or b = ?", {"n", "N"}},
        MarkerCase{"AccentedName",
                   "set preço = :preço, x = 'São :y'",
                   "set preço = ?, x = 'São :y'",
                   {"preço"}},
        MarkerCase{"AccentsBeforeQuote",
                   "select 'Pão de Ló' || :p from t",
                   "select 'Pão de Ló' || ? from t",
                   {"p"}},
        // A lead byte with no continuation is a byte of its own: the quote after it counts.
        MarkerCase{"BrokenSequenceKeepsQuote", "x \xC3':x' :y", "x \xC3':x' ?", {"y"}}),
    [](const testing::TestParamInfo<MarkerCase>& info) { return info.param.label; });

// The three update statements of the conversion, line by line.
std::string Lines(const std::vector<std::string>& lines) {
  // Every line is followed by a newline, so a trailing empty element leaves the text ending in a
  // blank line.
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(ParamMarkerStatements, UpdateProdsHasSevenMarkers) {
  // Each tax name is used twice, and the list keeps one name per "?", so seven names come back
  // although only four differ.
  std::string sql =
      Lines({"UPDATE product",
             "SET table_tax = case when coalesce(:NEW_TABLE_TAX, 0) <> 0 then :NEW_TABLE_TAX else "
             "table_tax end,",
             "       direct_tax = case when coalesce(:NEW_DIRECT_TAX, 0) <> 0 then :NEW_DIRECT_TAX "
             "else direct_tax end,",
             "       purchase_tax = case when coalesce(:NEW_PURCHASE_TAX, 0) <> 0 then "
             ":NEW_PURCHASE_TAX else purchase_tax end",
             "WHERE code = :PRODUCT_CODE", ""});
  Names names;
  std::string processed = ParseParamMarkers(sql, &names);
  EXPECT_EQ(names, (Names{"NEW_TABLE_TAX", "NEW_TABLE_TAX", "NEW_DIRECT_TAX", "NEW_DIRECT_TAX",
                          "NEW_PURCHASE_TAX", "NEW_PURCHASE_TAX", "PRODUCT_CODE"}));
  EXPECT_EQ(processed,
            Lines({"UPDATE product",
                   "SET table_tax = case when coalesce(?, 0) <> 0 then ? else table_tax end,",
                   "       direct_tax = case when coalesce(?, 0) <> 0 then ? else direct_tax "
                   "end,",
                   "       purchase_tax = case when coalesce(?, 0) <> 0 then ? else "
                   "purchase_tax end",
                   "WHERE code = ?", ""}));
}

TEST(ParamMarkerStatements, UpdatePricesHasFourMarkers) {
  // A "/" ends a name, so ":old_taxvalue/100" yields the name "old_taxvalue" and the text "?/100".
  std::string sql = Lines(
      {"UPDATE productprice SET price_wo_tax = (price_wo_tax * (1 + "
       "(:old_taxvalue/100)) ) / (1 + (:new_taxvalue/100))",
       "WHERE fiscalregion_code = :fiscalregion", "AND productprice.product_code = :product_code"});
  Names names;
  std::string processed = ParseParamMarkers(sql, &names);
  EXPECT_EQ(names, (Names{"old_taxvalue", "new_taxvalue", "fiscalregion", "product_code"}));
  EXPECT_EQ(processed, Lines({"UPDATE productprice SET price_wo_tax = (price_wo_tax * (1 + "
                              "(?/100)) ) / (1 + (?/100))",
                              "WHERE fiscalregion_code = ?", "AND productprice.product_code = ?"}));
}

TEST(ParamMarkerStatements, UpdateFamPricesHasFiveMarkers) {
  std::string sql =
      Lines({"UPDATE familyprice SET price_wo_tax = (price_wo_tax * (1 + "
             "(:old_taxvalue/100)) ) / (1 + (:new_taxvalue/100))",
             "WHERE fiscalregion_code = :fiscalregion", "AND family_code = :family_code",
             "AND family_subcode = :family_subcode"});
  Names names;
  // Only the names are checked here; the returned text is discarded.
  ParseParamMarkers(sql, &names);
  EXPECT_EQ(names, (Names{"old_taxvalue", "new_taxvalue", "fiscalregion", "family_code",
                          "family_subcode"}));
}

// A statement built by a program may hold tens of thousands of markers and doubled colons;
// every marker offset must point at its "?" in the text the driver gets.
TEST(ParamMarkerScale, ManyMarkersAndColonsKeepTheirOffsets) {
  std::string sql = "insert into t values (";
  std::string expected = sql;
  // Every round adds a name longer than its "?" and a doubled colon outside quotes that shrinks to
  // one, so each later "?" sits further before its input position; the doubled colon inside quotes
  // stays doubled.
  for (int i = 0; i < 50000; ++i) {
    sql += ":p" + std::to_string(i) + ", 'a::b', x::int, ";
    expected += "?, 'a::b', x:int, ";
  }
  Names names;
  std::vector<size_t> markers;
  const std::string text = ParseParamMarkers(sql, &names, &markers);
  EXPECT_EQ(text, expected);
  ASSERT_EQ(names.size(), 50000u);
  EXPECT_EQ(names.back(), "p49999");
  ASSERT_EQ(markers.size(), names.size());
  // at() throws on an offset past the end rather than reading beyond the text, and each offset
  // must land on a "?".
  for (size_t offset : markers) ASSERT_EQ(text.at(offset), '?');
}

// Two names and whether SameParamName must call them equal.
struct NameCase {
  std::string left, right;
  bool same;
};

class ParamNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(ParamNameTest, ComparesWithoutCase) {
  EXPECT_EQ(dac::SameParamName(GetParam().left, GetParam().right), GetParam().same)
      << GetParam().left << " / " << GetParam().right;
}

// "a@" and "a`", "[x]" and "{X}", and the single bytes C3 and E3 differ exactly as an upper and a
// lower case letter do, yet none are letters, so they stay different; two empty names count as
// equal.
INSTANTIATE_TEST_SUITE_P(Names, ParamNameTest,
                         testing::Values(NameCase{"new_table_tax", "NEW_TABLE_TAX", true},
                                         NameCase{"Old_TaxValue", "OLD_TAXVALUE", true},
                                         NameCase{"a", "ab", false},
                                         NameCase{"a@", "a`", false},  // not letters
                                         NameCase{"[x]", "{X}", false}, NameCase{"", "", true},
                                         NameCase{"preço", "preço", true},
                                         NameCase{"preço", "preco", false},
                                         NameCase{"\xC3", "\xE3", false}));

}  // namespace
