#pragma once
// Regular expressions of the ECMAScript subset that the SQL Server rewriting rules are written
// in, matched with the answers of a backtracking engine (leftmost match, earlier alternatives
// and longer repetitions first) but by a Pike machine: time linear in the text, times the
// pattern's size, and no recursion per character of the text.
//
// Syntax: literals, ".", "\d \w \s \D \W \S", "\b \B", "\" before a punctuation character or
// a blank for that character, classes "[...]" and "[^...]" with ranges and the class escapes,
// capturing groups "(...)", "|", and the greedy quantifiers "*", "+", "?", "{n}", "{n,}",
// "{n,m}". Characters are bytes classified as ASCII (the C locale); case folding is ASCII.
// Anything else, and a pattern that could match the empty text, is refused with
// std::invalid_argument.
#include <bitset>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dac {

struct TPatternNode;

class TRewritePattern {
 public:
  TRewritePattern(std::string_view pattern, bool ignoreCase);

  // Number of capturing groups, the whole match not counted.
  size_t GroupCount() const { return groupCount_; }

  // The first match that starts at or after from: for group g (0 = whole match) its bounds are
  // groups[2g] and groups[2g + 1], -1 for a group that took no part. False when none.
  bool Search(std::string_view text, size_t from, std::vector<std::ptrdiff_t>& groups) const;

  // Every match, left to right and not overlapping, replaced by format, where "$n" and "$nn"
  // stand for group n, "$&" for the match, "$`" and "$'" for the text before and after it and
  // "$$" for "$".
  std::string ReplaceAll(std::string_view text, std::string_view format) const;

 private:
  enum class TOp { Byte, Split, Jump, Save, WordBoundary, NotWordBoundary, Match };
  struct TInst {
    TOp Op;
    int X = 0;  // Byte: index of its byte set; Split, Jump: target; Save: slot
    int Y = 0;  // Split: the second, lower-priority target
  };
  class TThreadList;
  struct TSearchState;

  int Emit(TOp op, int x = 0, int y = 0);
  void Compile(const TPatternNode& node);
  void CollectFirstBytes();
  // False when the text lacks every text that a match must hold.
  bool MayMatch(std::string_view text) const;
  bool Search(TSearchState& state, std::string_view text, size_t from,
              std::vector<std::ptrdiff_t>& groups) const;
  void AddThread(TThreadList& list, int pc, std::string_view text, size_t pos,
                 std::vector<std::ptrdiff_t>& groups) const;
  void AppendFormatted(std::string& out, std::string_view text, size_t prefixBegin,
                       const std::vector<std::ptrdiff_t>& groups, std::string_view format) const;

  std::vector<TInst> program_;
  std::vector<std::bitset<256>> byteSets_;
  std::bitset<256> firstBytes_;        // the bytes a match can start with
  std::vector<std::string> required_;  // lower-cased, one of them is in every match
  size_t groupCount_ = 0;
};

}  // namespace dac
