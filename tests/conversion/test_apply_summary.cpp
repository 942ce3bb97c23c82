// The apply's message stays readable after thousands of products: each list shows its first
// entries and counts the rest.
#include <gtest/gtest.h>

#include "conversion/ApplySummary.h"

namespace {

// Counts every occurrence of part in text, overlapping ones included, because each search restarts
// one character past the previous match.
size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(ApplySummaryText, ListsTheFirstEntriesOfALongListAndCountsTheRest) {
  struct TCase {
    int entries;
    size_t listed;
    const char* more;
  };
  // The cases sit below, at and above the listed limit: 5000 entries list 20 and count the other
  // 5000 - 20 = 4980, while 3 or 20 entries list all and add no closing line.
  for (const TCase& test :
       {TCase{3, 3, nullptr}, TCase{20, 20, nullptr}, TCase{5000, 20, "… e mais 4980 artigos."}}) {
    SCOPED_TRACE(test.entries);
    conversion::TApplySummary summary;
    summary.Applied = test.entries;
    for (int i = 0; i < test.entries; ++i)
      summary.Skipped.push_back({"P" + std::to_string(i) + " - Bolo", {2}});
    const std::string text = conversion::ApplySummaryText(summary);
    // Each listed skip ends in " - Bolo: região 2", so this count is how many entries the text
    // shows.
    EXPECT_EQ(Count(text, " - Bolo: região 2"), test.listed);
    EXPECT_NE(text.find("Foram aplicados " + std::to_string(test.entries) + " artigos."),
              std::string::npos);
    if (test.more)
      EXPECT_NE(text.find(test.more), std::string::npos) << text.substr(text.size() - 200);
    else
      EXPECT_EQ(text.find("e mais"), std::string::npos);
  }
}

// Each of the two lists gets 23 families and shows 20, so each closes with "… e mais 3 famílias."
TEST(ApplySummaryText, CountsTheFamiliesBeyondTheListed) {
  conversion::TApplySummary summary;
  for (int i = 0; i < 23; ++i) {
    summary.FamiliesLeft.push_back({i, 1});
    summary.MixedFamilies.push_back({i, 1, 2, {{6, 13}, {6, 23}}});
  }
  const std::string text = conversion::ApplySummaryText(summary);
  EXPECT_EQ(Count(text, "… e mais 3 famílias."), 2u);
  // Only the mixed list prints the percent change, once per listed family.
  EXPECT_EQ(Count(text, "6 % -> 23 %"), 20u);
}

}  // namespace
