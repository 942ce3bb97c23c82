/*
 * Checks the translation of statements into SQL Server's dialect: each rule alone through
 * ApplySQLServerRule, which takes a zero-based index in the order of application, that every rule
 * has a case that changes text, texts no rule may change, the whole chain through
 * RewriteForSQLServer, and long texts that must come through without deep recursion and within a
 * bound on processor time.
 */
#include <gtest/gtest.h>

#include <time.h>

#include <chrono>
#include <set>
#include <stdexcept>
#include <string>

#include "dac/statements/SQLServerRewrite.h"

namespace {

// One rule applied alone: label names the test, expected is sql after that single rule.
struct RuleCase {
  const char* label;
  size_t rule;  // 1-based, in the order of application
  std::string sql;
  std::string expected;
};

class SQLServerRuleTest : public testing::TestWithParam<RuleCase> {};

TEST_P(SQLServerRuleTest, RewritesAsTheRuleSays) {
  // Subtracting one turns the table's 1-based rule into the zero-based index the function takes;
  // rule 4 is index 3.
  EXPECT_EQ(dac::ApplySQLServerRule(GetParam().rule - 1, GetParam().sql), GetParam().expected);
}

// The replacement for the literal 'NOW': GETDATE cast to a decimal day number, floored and cast
// back, so the time of day is dropped.
const char* kNow = "CAST(FLOOR(CAST(GETDATE() AS DECIMAL(12, 5))) AS DATETIME)";

// "R1NestedNeedsPasses" expects all four nested calls qualified; "R1NeedsACharacterBefore" shows a
// name at the very start of the text is left alone; "R3OnlyStepZero" shows only a step of 0 is
// rewritten. In rules 10 to 13 the "on" condition is dropped and the blank before the join stays,
// so two blanks precede the apply keyword.
const RuleCase kRuleCases[] = {
    RuleCase{"R1Function", 1, "select round(x, 2), TRUNC(y) from t",
             "select dbo.round(x, 2), dbo.TRUNC(y) from t"},
    RuleCase{"R1NestedNeedsPasses", 1, "select round(round(round(round(x))))",
             "select dbo.round(dbo.round(dbo.round(dbo.round(x))))"},
    RuleCase{"R1AlreadyQualified", 1, "select dbo.round(x) from t", "select dbo.round(x) from t"},
    RuleCase{"R1WholeWordMod", 1, "select mod(a,b), nmod(a,b), xmod(a,b) from t",
             "select dbo.mod(a,b), dbo.nmod(a,b), xmod(a,b) from t"},
    RuleCase{"R1NeedsACharacterBefore", 1, "round(1)", "round(1)"},
    RuleCase{"R1AllNames", 1,
             " nvl_float( nmax( string_replace( strlength( strpos( datetoiso( rightfill(",
             " dbo.nvl_float( dbo.nmax( dbo.string_replace( dbo.strlength( dbo.strpos( "
             "dbo.datetoiso( dbo.rightfill("},
    RuleCase{"R2Trim", 2, "select trim(name) from t", "select LTRIM(RTRIM(name)) from t"},
    RuleCase{"R2TrimQuoted", 2, "where trim ( 'a b' ) = x", "where LTRIM(RTRIM('a b' )) = x"},
    RuleCase{"R3GenId", 3, "select gen_id(gen_product,0) from t",
             "select dbo.gen_id('gen_product') from t"},
    RuleCase{"R3OnlyStepZero", 3, "select gen_id(gen_product,1) from t",
             "select gen_id(gen_product,1) from t"},
    RuleCase{"R4Concat", 4, "select a || b ||c from t", "select a + b +c from t"},
    RuleCase{"R5DummyTable", 5, "select 1 from RDB$DATABASE", "select 1 from systable"},
    RuleCase{"R6First", 6, "SELECT FIRST 10 * from t", "SELECT top 10 * from t"},
    RuleCase{"R7Extract", 7, "select extract(month from sale_date) from t",
             "select datepart(month, sale_date) from t"},
    // The blank before "from" belongs to the first argument's class, so it stays.
    RuleCase{"R8Substring", 8, "select substring(name from 1 for 3) from t",
             "select substring(name , 1, 3) from t"},
    RuleCase{"R9Types", 9, "cast(a as date), cast(b as TIMESTAMP) ,c time,",
             "cast(a as datetime), cast(b as datetime) ,c datetime,"},
    RuleCase{"R9NotInsideWords", 9, "select update_date from t", "select update_date from t"},
    RuleCase{"R10LeftJoinOuterApply", 10,
             "select * from t left join get_stock(t.id, 1) s on s.id = t.id",
             "select * from t  OUTER APPLY get_stock(t.id, 1) s"},
    RuleCase{"R11LeftJoinOuterApply", 11,
             "from t LEFT JOIN get_product_price(t.id,'x') p on p.id = t.id where 1=1",
             "from t  OUTER APPLY get_product_price(t.id,'x') p where 1=1"},
    RuleCase{"R12JoinCrossApply", 12, "from t join get_stock(1) s on s.id = t.id",
             "from t  CROSS APPLY get_stock(1) s"},
    RuleCase{"R13JoinCrossApply", 13, "from t join getavgprice(t.id) a on a.id = t.id",
             "from t  CROSS APPLY getavgprice(t.id) a"},
    RuleCase{"R14Now", 14, "where d = 'NOW'", std::string("where d = ") + kNow},
    RuleCase{"R15ProcedureWithArguments", 15, "execute procedure set_price(:a, :b)",
             "exec set_price :a, :b"},
    RuleCase{"R16Procedure", 16, "EXECUTE  PROCEDURE do_it", "exec do_it"},
    RuleCase{"R17Recursive", 17, "WITH RECURSIVE tree AS (select 1)", "with tree AS (select 1)"}};

INSTANTIATE_TEST_SUITE_P(Rules, SQLServerRuleTest, testing::ValuesIn(kRuleCases),
                         [](const testing::TestParamInfo<RuleCase>& info) {
                           return info.param.label;
                         });

// A rule added or dropped without a case of its own shows here, not in production SQL.
TEST(SQLServerRewrite, EveryRuleHasACaseThatRewritesText) {
  // Holds the rules with at least one case whose expected differs from its input, since a case
  // that leaves the text alone proves nothing about its rule.
  std::set<size_t> rewriting;
  for (const RuleCase& c : kRuleCases) {
    ASSERT_GE(c.rule, 1u) << c.label;
    // A number outside 1 to SQLServerRuleCount means a case names a rule that no longer exists.
    ASSERT_LE(c.rule, dac::SQLServerRuleCount()) << c.label;
    if (c.expected != c.sql) rewriting.insert(c.rule);
  }
  for (size_t rule = 1; rule <= dac::SQLServerRuleCount(); ++rule)
    EXPECT_TRUE(rewriting.count(rule)) << "rule " << rule << " has no case that rewrites text";
  // SQLServerRuleCount used as a zero-based index is one past the last rule, so it must throw
  // std::out_of_range.
  EXPECT_THROW(dac::ApplySQLServerRule(dac::SQLServerRuleCount(), "select 1"), std::out_of_range);
}

// The application's own statements in the Firebird dialect that needs no translation: no rule
// may touch them, one by one or all together.
class SQLServerUntouchedTest : public testing::TestWithParam<std::string> {};

TEST_P(SQLServerUntouchedTest, NoRuleChangesIt) {
  // Each rule is tried alone and then the whole chain, so a change that only appears once rules
  // follow one another is caught as well.
  for (size_t i = 0; i < dac::SQLServerRuleCount(); ++i)
    EXPECT_EQ(dac::ApplySQLServerRule(i, GetParam()), GetParam()) << "rule " << i + 1;
  EXPECT_EQ(dac::RewriteForSQLServer(GetParam()), GetParam());
}

// The texts are near misses: words that begin like rule keywords (updated_at, datetime_value,
// rounding, trimmed, extraction), a single "|", a left join to a table rather than a function,
// "now" inside a longer literal, and the empty text.
INSTANTIATE_TEST_SUITE_P(
    Texts, SQLServerUntouchedTest,
    testing::Values(
        "", "select 1",
        "SELECT p.code, p.name, p.tax_code FROM product p WHERE p.deleted = 0 ORDER BY p.code",
        "UPDATE product SET tax_code = :new_tax WHERE code = :code",
        "select updated_at, datetime_value, timestamps from t where a | b = 1",
        "insert into log (moment, note) values (:moment, 'now and then')",
        "select * from t left join family f on f.code = t.family_code",
        "select rounding, trimmed, mode from extraction"));

TEST(SQLServerRewrite, AppliesEveryRuleInOrder) {
  // Rules 3 to 6 each fire in one statement: gen_id with step 0 takes the generator name in
  // quotes, "||" becomes "+", rdb$database becomes systable and "first 1" becomes "top 1".
  EXPECT_EQ(dac::RewriteForSQLServer("select first 1 gen_id(g,0), a || b from rdb$database"),
            "select top 1 dbo.gen_id('g'), a + b from systable");
}

TEST(SQLServerRewrite, LeavesTheUpdateStatementsAlone) {
  std::string sql =
      "UPDATE productprice SET price_wo_tax = (price_wo_tax * (1 + (:old_taxvalue/100)) ) / "
      "(1 + (:new_taxvalue/100))\nWHERE fiscalregion_code = :fiscalregion\n";
  // The divisions in parentheses and the colon markers must survive every rule unchanged.
  EXPECT_EQ(dac::RewriteForSQLServer(sql), sql);
}

TEST(SQLServerRewrite, KeepsMultiByteCharacters) {
  // The accented literal before "||" stays byte for byte while rules 2 and 4 rewrite around it.
  EXPECT_EQ(dac::RewriteForSQLServer("select 'Pão' || trim(nome) from t"),
            "select 'Pão' + LTRIM(RTRIM(nome)) from t");
}

// Texts of any length: a backtracking engine recursed once per character (the stack overflowed
// at about 26,000 characters) and took time growing with the square of the length.
struct LongCase {
  // One long statement and the text RewriteForSQLServer must return for it.
  const char* label;
  std::string sql;
  std::string expected;
};

class LongStatementTest : public testing::TestWithParam<LongCase> {};

// kLong is past the length at which recursion overflowed; kWord is one unbroken word of that many
// letters, used where a rule must scan across a long argument.
constexpr size_t kLong = 60000;
const std::string kWord(kLong, 'a');

// The processor time of this thread: unlike the wall clock, it does not grow when other
// processes keep the machine busy.
std::chrono::nanoseconds ThreadCpuTime() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  // Seconds and nanoseconds are summed into one duration so two readings can be subtracted
  // directly.
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

TEST_P(LongStatementTest, IsRewrittenWithoutCrashingInLinearTime) {
  const auto start = ThreadCpuTime();
  // The reading starts before the rewrite and ends after the comparison, so both are inside the
  // measured time.
  EXPECT_EQ(dac::RewriteForSQLServer(GetParam().sql), GetParam().expected);
  // Linear time takes well under a second here, even with sanitizers; time growing with the
  // square of the length took half a minute.
  EXPECT_LT(ThreadCpuTime() - start, std::chrono::seconds(10));
}

// The "Unclosed" cases have no closing parenthesis, so nothing matches and the text comes back
// unchanged after a full scan. "ManySpacesBeforeFirst" shows the blanks between select and first
// are taken by the match and replaced by a single one.
INSTANTIATE_TEST_SUITE_P(
    Texts, LongStatementTest,
    testing::Values(
        LongCase{"SpacesAfterSelect", "select" + std::string(26000, ' ') + "x",
                 "select" + std::string(26000, ' ') + "x"},
        LongCase{"ManySpacesBeforeFirst", "select" + std::string(kLong, ' ') + "first 1 x",
                 "select top 1 x"},
        LongCase{"AfterExtract", "select extract(" + kWord + " from d)",
                 "select datepart(" + kWord + ", d)"},
        LongCase{"AfterExtractUnclosed", "select extract(" + kWord, "select extract(" + kWord},
        LongCase{"AfterTrim", "select trim(" + kWord + ") from t",
                 "select LTRIM(RTRIM(" + kWord + ")) from t"},
        LongCase{"AfterTrimUnclosed", "x trim(" + std::string(kLong, ' '),
                 "x trim(" + std::string(kLong, ' ')},
        LongCase{"AfterSubstring", "select substring(" + kWord + " from 1 for 2)",
                 "select substring(" + kWord + " , 1, 2)"},
        LongCase{"AfterSubstringUnclosed", "select substring(" + kWord,
                 "select substring(" + kWord},
        LongCase{"SpacesBeforeJoin", "x" + std::string(kLong, ' ') + "join",
                 "x" + std::string(kLong, ' ') + "join"},
        LongCase{"LongJoinArguments", "from t join get_stock(" + kWord + ") s on s.id = t.id",
                 "from t  CROSS APPLY get_stock(" + kWord + ") s"},
        LongCase{"ManyMatches",
                 [] {
                   // 3000 repetitions put 3000 matches for rule 1 and 3000 for rule 4 into one
                   // text.
                   std::string sql;
                   for (int i = 0; i < 3000; ++i) sql += " round(a)||";
                   return sql;
                 }(),
                 [] {
                   // Each " round(a)||" must come out as " dbo.round(a)+".
                   std::string sql;
                   for (int i = 0; i < 3000; ++i) sql += " dbo.round(a)+";
                   return sql;
                 }()}),
    [](const testing::TestParamInfo<LongCase>& info) { return info.param.label; });

}  // namespace
