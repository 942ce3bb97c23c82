#include "dac/statements/SQLServerRewrite.h"

#include <stdexcept>
#include <vector>

#include "dac/statements/RewritePattern.h"

namespace dac {
namespace {

struct TRewriteRule {
  const char* Pattern;
  const char* Replacement;
  int Passes;
};

// Patterns and replacements as the dialect needs them, character for character, in the syntax
// of ECMAScript regular expressions: "[^{dbo.}]" and "[^{left}]" stay character classes (not
// a word), escapes such as "\'" or "\:" inside a class stand for the character itself, and
// "$n" inserts group n.
const TRewriteRule kRules[] = {
    {R"(([^{dbo.}])(nvl_float\(|round\(|trunc\(|\bnmod\b\(|\bmod\b\(|nmax\(|string_replace\(|strlength\(|strpos\(|datetoiso\(|rightfill\())",
     "$1dbo.$2", 3},
    {R"(([^{dbo.}])(trim)\s*\(\s*([\d\w\. \'\(\)]*)\s*\))", "$1LTRIM(RTRIM($3))", 1},
    {R"(([^{dbo.}])(gen_id)\s*\(\s*([\d\w\. ]*)\s*,0\))", "$1dbo.$2('$3')", 1},
    {R"(((\|){2}))", "+", 1},
    {R"((rdb\$database))", "systable", 1},
    {R"((select)\s*(first))", "$1 top", 1},
    {R"((extract)\s*\(\s*([^ ]*)\s*(from)\s*([^ ]*)\s*\))", "datepart($2, $4)", 1},
    {R"((substring)\s*\(\s*([\d\w\.\ \+\|\'\(\)\/]*)\s*(from)\s*([^ ]*)\s*(for)\s*([^ ]*)\s*\))",
     "substring($2, $4, $6)", 1},
    {R"(([\s*])(date|time|timestamp)([\s*,\)]))", "$1datetime$3", 1},
    {R"((left)\s*(join)\s*(getwarehousecost|get_best_product_suplier|get_stock|table_name)\s*\(\s*([,\d\w\. ():']*)\s*\)\s*([\d\w\.]*)\s*(on\s*[\d\w\.]*)\s*=\s*([\d\w\.]*))",
     " OUTER APPLY $3($4) $5", 1},
    {R"((left)\s*(join)\s*(get_product_price|get_store_numparam|getavgprice|getproductstock|product_stock|lot_product_stock|get_lot_list)\s*\(\s*([,\d\w\. ():']*)\s*\)\s*([\d\w\.]*)\s*(on\s*[\d\w\.]*)\s*=\s*([\d\w\.]*))",
     " OUTER APPLY $3($4) $5", 1},
    {R"(([^{left}])\s*(join)\s*(getwarehousecost|get_best_product_suplier|get_stock|table_name)\s*\(\s*([,\d\w\. ():']*)\s*\)\s*([\d\w\.]*)\s*(on\s*[\d\w\.]*)\s*=\s*([\d\w\.]*))",
     "$1 CROSS APPLY $3($4) $5", 1},
    {R"(([^{left}])\s*(join)\s*(get_store_numparam|getavgprice|getproductstock|product_stock|lot_product_stock|get_lot_list)\s*\(\s*([,\d\w\. ():']*)\s*\)\s*([\d\w\.]*)\s*(on\s*[\d\w\.]*)\s*=\s*([\d\w\.]*))",
     "$1 CROSS APPLY $3($4) $5", 1},
    {R"('now')", "CAST(FLOOR(CAST(GETDATE() AS DECIMAL(12, 5))) AS DATETIME)", 1},
    {R"((execute\s*procedure)\s*([\d\w]*)\s*\(\s*([\d\w\,\: ]*)\s*\))", "exec $2 $3", 1},
    {R"((execute\s*procedure))", "exec", 1},
    {R"((with\s*recursive))", "with", 1},
};
constexpr size_t kRuleCount = sizeof kRules / sizeof kRules[0];

// Compiled once, on first use. The engine's time grows with the text's length only: a
// backtracking one recursed per character and overflowed the stack on long statements.
const std::vector<TRewritePattern>& CompiledRules() {
  static const std::vector<TRewritePattern> compiled = [] {
    std::vector<TRewritePattern> result;
    result.reserve(kRuleCount);
    for (const TRewriteRule& rule : kRules) result.emplace_back(rule.Pattern, true);
    return result;
  }();
  return compiled;
}

const TRewriteRule& Rule(size_t index) {
  if (index >= kRuleCount) throw std::out_of_range("SQL Server rewriting rule index");
  return kRules[index];
}

}  // namespace

size_t SQLServerRuleCount() { return kRuleCount; }

const char* SQLServerRulePattern(size_t index) { return Rule(index).Pattern; }
const char* SQLServerRuleReplacement(size_t index) { return Rule(index).Replacement; }
int SQLServerRulePasses(size_t index) { return Rule(index).Passes; }

std::string ApplySQLServerRule(size_t index, const std::string& sql) {
  const TRewriteRule& rule = Rule(index);
  std::string text = sql;
  for (int pass = 0; pass < rule.Passes; ++pass)
    text = CompiledRules()[index].ReplaceAll(text, rule.Replacement);
  return text;
}

std::string RewriteForSQLServer(const std::string& sql) {
  std::string text = sql;
  for (size_t i = 0; i < kRuleCount; ++i) text = ApplySQLServerRule(i, text);
  return text;
}

}  // namespace dac
