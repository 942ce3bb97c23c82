/*
 * Checks the pattern engine used for rewriting by comparing its replacements with what a
 * backtracking engine gives, then its case option, the group offsets Search reports, the patterns
 * its constructor refuses, and a text too long for a recursion per character. The second
 * constructor argument set to true makes matching ignore case.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "dac/statements/RewritePattern.h"

namespace {

using dac::TRewritePattern;

// One replacement: pattern, compiled to ignore case, is applied by ReplaceAll to text with format
// and must give expected; label names the generated test.
struct PatternCase {
  const char* label;
  const char* pattern;
  std::string text;
  const char* format;
  std::string expected;
};

class RewritePatternTest : public testing::TestWithParam<PatternCase> {};

TEST_P(RewritePatternTest, ReplacesAsABacktrackingEngineDoes) {
  const PatternCase& c = GetParam();
  EXPECT_EQ(TRewritePattern(c.pattern, true).ReplaceAll(c.text, c.format), c.expected);
}

// A worked row: in "FormatReferences" the match is "bc" in "abcd", so $$ gives "$", $& "bc", $`
// "a", $' "d", $2$1 "cb", the absent $3 nothing, $01 group one "b", and a lone $ at the end stays
// as written. In "GreedyGivesBack" a* first takes "aaa", then gives one back so that "ab" can
// match.
INSTANTIATE_TEST_SUITE_P(
    Cases, RewritePatternTest,
    testing::Values(
        PatternCase{"EarlierAlternativeFirst", "(a|ab)(c|bcd)", "abcd", "[$1,$2]", "[a,bcd]"},
        PatternCase{"GreedyGivesBack", "(a*)(ab)", "aaab", "[$1,$2]", "[aa,ab]"},
        PatternCase{"LeftmostMatch", "b+", "abbbcb", "<$&>", "a<bbb>c<b>"},
        PatternCase{"IgnoresCase", "(select)\\s*(first)", "SeLeCt  FiRsT 1", "$1 top",
                    "SeLeCt top 1"},
        PatternCase{"NegatedClassFoldsCase", "([^{dbo.}])x", "Dx ax .x", "[$1]", "Dx [a] .x"},
        PatternCase{"ClassEscapesAndRanges", "[\\d\\s-]+|[b-d]+", "12 -3 xBcDe", "<$&>",
                    "<12 -3 >x<BcD>e"},
        PatternCase{"EscapedBlankAndQuoteInClass", "[\\ \\'x]+", "a x' b", "<$&>", "a< x' >b"},
        PatternCase{"WordBoundaries", "\\bmod\\b\\(", "mod( nmod( x.mod(", "dbo.$&",
                    "dbo.mod( nmod( x.dbo.mod("},
        PatternCase{"BoundaryLooksBeforeTheSearch", "\\bb", "ab b", "<$&>", "ab <b>"},
        PatternCase{"CountedRepetition", "((\\|){2})", "a|||b||", "+", "a+|b+"},
        PatternCase{"BoundedRepetition", "x{2,3}", "xxxxxxx", "<$&>", "<xxx><xxx>x"},
        PatternCase{"OptionalAndPlus", "ab?c+", "acc abc ab", "<$&>", "<acc> <abc> ab"},
        PatternCase{"DotStopsAtLineBreaks", "a.c", "abc a\nc a\rc", "<$&>", "<abc> a\nc a\rc"},
        PatternCase{"FormatReferences", "(b)(c)", "abcd", "[$$|$&|$`|$'|$2$1|$3|$01|$]",
                    "a[$|bc|a|d|cb||b|$]d"},
        PatternCase{"PrefixIsSinceThePreviousMatch", "b", "abab", "($`)", "a(a)a(a)"},
        PatternCase{"MultiByteTextIsBytes", "(p.o)", "Pão pao", "[$1]", "Pão [pao]"},
        PatternCase{"NoMatchLeavesTheText", "(trim)\\s*\\(", "nothing here", "x", "nothing here"}),
    [](const testing::TestParamInfo<PatternCase>& info) { return info.param.label; });

TEST(RewritePattern, CaseMattersWhenAsked) {
  EXPECT_EQ(TRewritePattern("ab", false).ReplaceAll("ab AB aB", "x"), "x AB aB");
}

TEST(RewritePattern, SearchGivesTheGroups) {
  TRewritePattern pattern("(a)|(b)", true);
  EXPECT_EQ(pattern.GroupCount(), 2u);
  std::vector<std::ptrdiff_t> groups;
  ASSERT_TRUE(pattern.Search("xxb", 0, groups));
  // Offsets come in begin and end pairs, the whole match first: "b" spans [2,3), the first group
  // did not take part and reads -1,-1, the second group spans [2,3).
  EXPECT_EQ(groups, (std::vector<std::ptrdiff_t>{2, 3, -1, -1, 2, 3}));
  EXPECT_FALSE(pattern.Search("xxb", 3, groups));
}

TEST(RewritePattern, RefusesWhatItCannotMatchTheSameWay) {
  // Each refused pattern either can match an empty text, as "a*", "(a|)", "\b" and "a(b*)*" can,
  // or uses a form the engine does not take, such as lazy repetition, back references, anchors,
  // empty or reversed classes and ranges, or unbalanced parentheses.
  for (const char* pattern : {"a*", "(a|)", "\\b", "a(b*)*", "(?:a)", "a*?", "\\1", "^a", "a$",
                              "[]", "[b-a]", "a{3,2}", "(a", "a)", "\\q", "x{1001}"})
    EXPECT_THROW(TRewritePattern(pattern, true), std::invalid_argument) << pattern;
}

TEST(RewritePattern, LongTextsTakeNoStack) {
  const std::string text = "select" + std::string(200000, ' ') + "first";
  EXPECT_EQ(TRewritePattern("(select)\\s*(first)", true).ReplaceAll(text, "$1 top"), "select top");
}

}  // namespace
