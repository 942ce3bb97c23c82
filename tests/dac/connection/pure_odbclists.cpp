/*
 * Checks the conversions between a list of parameter lines and one semicolon-joined text, and the
 * key lookup and replacement over such lines. Joining trims each line and drops blank lines only
 * before the first kept item. Splitting breaks at semicolons and line breaks, keeps inner blanks
 * and replaces whatever the target list held. A list of non-empty, untrimmed lines with no
 * separators survives a join followed by a split.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dac/connection/ODBCLists.h"
#include "dac/connection/ParamLines.h"

namespace {

using Lines = std::vector<std::string>;

// One join case: the input lines and the single text expected from them.
struct JoinCase {
  Lines lines;
  std::string text;
};

class StringsToSemicolonTextTest : public testing::TestWithParam<JoinCase> {};

// Trimming takes spaces, tabs, CR and LF from both ends only, and a blank line in the middle or at
// the end still leaves its separator behind.
TEST_P(StringsToSemicolonTextTest, TrimsAndJoins) {
  EXPECT_EQ(dac::StringsToSemicolonText(GetParam().lines), GetParam().text);
}

// The last case shows that joining does not escape a semicolon inside a value, so "PWD= s;e" and
// "X" come out as one text with two semicolons.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringsToSemicolonTextTest,
    testing::Values(JoinCase{{}, ""},
                    JoinCase{{"  Driver={X}  ", "", "UID=a"}, "Driver={X};;UID=a"},
                    JoinCase{{"", " \t", "A=1"}, "A=1"},  // no leading separator
                    JoinCase{{"A=1", ""}, "A=1;"},
                    JoinCase{{"\tA = 1 \r", "B=2\n"}, "A = 1;B=2"},  // inner blanks kept
                    JoinCase{{"PWD=Pão de Ló "}, "PWD=Pão de Ló"},   // UTF-8 is not blank
                    JoinCase{{"PWD= s;e ", "X"}, "PWD= s;e;X"}));

struct SplitCase {
  std::string text;
  Lines lines;
};

class SemicolonTextToStringsTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SemicolonTextToStringsTest, SplitsIntoLines) {
  // The list starts with a stray item so the test proves splitting replaces the list's contents
  // instead of appending to them.
  Lines lines{"left over"};
  dac::SemicolonTextToStrings(GetParam().text, lines);
  EXPECT_EQ(lines, GetParam().lines);
}

// CR LF counts as one break, as in "A\r\nB", but LF CR counts as two, giving an empty item. A
// semicolon before CR LF also yields an empty item. Only a final break is dropped, so ";" alone
// still gives one empty item.
INSTANTIATE_TEST_SUITE_P(
    Cases, SemicolonTextToStringsTest,
    testing::Values(SplitCase{"", {}}, SplitCase{"A=1;B=2", {"A=1", "B=2"}},
                    SplitCase{"A=1;", {"A=1"}},  // a trailing break adds no item
                    SplitCase{";", {""}}, SplitCase{";A", {"", "A"}},
                    SplitCase{"A;;B", {"A", "", "B"}}, SplitCase{"A\r\nB", {"A", "B"}},
                    SplitCase{"A\rB\nC", {"A", "B", "C"}}, SplitCase{"A\n\rB", {"A", "", "B"}},
                    SplitCase{"A;\r\nB", {"A", "", "B"}},
                    SplitCase{" A = 1 ", {" A = 1 "}},  // nothing is trimmed
                    // The SQLite3 driver's completed connection string.
                    SplitCase{"DSN=;Database=/tmp/x.db;PWD=",
                              {"DSN=", "Database=/tmp/x.db", "PWD="}},
                    // psqlODBC's, which ends in a separator.
                    SplitCase{"DRIVER={PostgreSQL Unicode};UID=morvel;D6=-101;",
                              {"DRIVER={PostgreSQL Unicode}", "UID=morvel", "D6=-101"}}));

// The round trip holds here because no line is empty, has blanks at its ends or contains a
// separator.
TEST(ODBCLists, RoundTripOfParameterLines) {
  Lines params{"Driver={PostgreSQL Unicode}", "Server=127.0.0.1", "UID=morvel"};
  Lines back;
  dac::SemicolonTextToStrings(dac::StringsToSemicolonText(params), back);
  EXPECT_EQ(back, params);
}

// A key with a NUL byte matched the first line whose key agreed up to the NUL.
TEST(ParamLines, KeysCompareEveryByteIgnoringAsciiCase) {
  // The keys carry an embedded NUL, so lookup must compare the full length: "A" alone matches
  // neither line. ASCII letters match in any case, while the non-ASCII letter must agree byte for
  // byte, which is why "pão" and "PãO" both find "Pão".
  Lines lines{std::string("A\0x=1", 5), std::string("A\0y=2", 5), "dbname=3", "Pão=4"};
  EXPECT_EQ(dac::LookupParam(lines, std::string("A\0y", 3)), "2");
  EXPECT_EQ(dac::LookupParam(lines, std::string("a\0X", 3)), "1");
  EXPECT_EQ(dac::LookupParam(lines, "A"), "");
  EXPECT_EQ(dac::LookupParam(lines, "DbName"), "3");
  EXPECT_EQ(dac::LookupParam(lines, "pão"), "4");
  EXPECT_EQ(dac::LookupParam(lines, "PãO"), "4");
  // SetParam rewrites only the line whose whole key matches, leaving the line that shares the "A"
  // prefix as it was.
  dac::SetParam(lines, std::string("A\0y", 3), "5");
  EXPECT_EQ(lines[1], std::string("A\0y=5", 5));
  EXPECT_EQ(lines[0], std::string("A\0x=1", 5));
}

}  // namespace
