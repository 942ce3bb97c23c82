// The SQL Server rewriting of statement texts. Every rule must give what a backtracking
// ECMAScript engine (std::regex, the engine the rules were written for) gives, on texts short
// enough for that engine's recursion; a text of any length must be rewritten without a crash
// and in time that grows with its length (libFuzzer's time-out catches the slow ones).
#include <cstddef>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "dac/statements/ODBCParams.h"
#include "dac/statements/ParamParser.h"
#include "dac/statements/SQLServerRewrite.h"
#include "fuzz/FuzzCheck.h"

namespace {

// std::regex recurses once per character: keep its texts short.
constexpr size_t kReferenceLength = 256;

const std::vector<std::regex>& ReferenceRules() {
  static const std::vector<std::regex> rules = [] {
    std::vector<std::regex> result;
    for (size_t i = 0; i < dac::SQLServerRuleCount(); ++i)
      result.emplace_back(dac::SQLServerRulePattern(i), std::regex::ECMAScript | std::regex::icase);
    return result;
  }();
  return rules;
}

std::string ReferenceRule(size_t index, const std::string& sql) {
  std::string text = sql;
  for (int pass = 0; pass < dac::SQLServerRulePasses(index); ++pass)
    text = std::regex_replace(text, ReferenceRules()[index], dac::SQLServerRuleReplacement(index));
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string sql(reinterpret_cast<const char*>(data), size);
  if (sql.size() <= kReferenceLength) {
    std::string text = sql;
    for (size_t i = 0; i < dac::SQLServerRuleCount(); ++i) {
      std::string expected = ReferenceRule(i, text);
      text = dac::ApplySQLServerRule(i, text);
      fuzz::CheckSame(expected, text, "each rule rewrites as std::regex_replace does");
    }
  }
  const std::string rewritten = dac::RewriteForSQLServer(sql);
  // The statement path: rewriting, then the markers of the rewritten text.
  dac::TODBCParams params;
  std::vector<std::string> names;
  fuzz::CheckSame(dac::ParseParamMarkers(rewritten, &names),
                  params.ParseSQLFor(sql, true, dac::dkMSSQLServer),
                  "ParseSQL for SQL Server parses the rewritten text");
  fuzz::Check(params.Count() == names.size(), "one parameter per marker of the rewritten text");
  return 0;
}
