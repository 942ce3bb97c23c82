/*
 * Reads a pattern string into a TPatternNode tree by recursive descent. Alternation splits on '|',
 * Sequence gathers items, Quantified wraps an Atom in a Repeat, and Atom, Escape and Class turn
 * characters into byte sets. Case folding happens here by widening byte sets, so the matcher only
 * compares bytes. The tree's methods then measure it: MinLength lets the parser refuse patterns
 * that could match nothing, and Literal and Required find the lower-cased texts the matcher looks
 * for before searching.
 */
#include "dac/statements/RewritePatternSyntax.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>

namespace dac {
namespace {

constexpr int kMaxRepeat = 1000;  // keeps the program small

// ASCII punctuation plus space; only these stand for themselves after "\", so any other unlisted
// escape letter is refused.
bool IsPunctuationOrBlank(char c) {
  return c == ' ' || (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
         (c >= '{' && c <= '~');
}

std::bitset<256> BytesWhere(bool (*test)(unsigned char)) {
  std::bitset<256> set;
  for (int c = 0; c < 256; ++c) set[c] = test(static_cast<unsigned char>(c));
  return set;
}

// "\d", "\w", "\s" and their negations; false when letter names no class.
bool ClassEscape(char letter, std::bitset<256>& set) {
  switch (letter) {
    case 'd':
    case 'D': set = BytesWhere([](unsigned char c) { return c >= '0' && c <= '9'; }); break;
    case 'w':
    case 'W': set = BytesWhere(IsPatternWordByte); break;
    case 's':
    case 'S':
      // Space plus bytes 9 to 13: tab, line feed, vertical tab, form feed and carriage return.
      set = BytesWhere([](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
      break;
    default: return false;
  }
  // Upper-case letters name the complement, so "\D" also takes every non-ASCII byte.
  if (letter >= 'A' && letter <= 'Z') set.flip();
  return true;
}

// "\n" and the other control escapes, "\" before punctuation or a blank; false otherwise.
bool CharacterEscape(char letter, char& c) {
  switch (letter) {
    case 'n': c = '\n'; return true;
    case 'r': c = '\r'; return true;
    case 't': c = '\t'; return true;
    case 'f': c = '\f'; return true;
    case 'v': c = '\v'; return true;
    // c is set even on failure; every caller fails in that case.
    default: c = letter; return IsPunctuationOrBlank(letter);
  }
}

// For each ASCII letter, either case in the set puts both in; other bytes are untouched.
void AddOtherCase(std::bitset<256>& set) {
  for (int c = 'a'; c <= 'z'; ++c) {
    bool either = set[c] || set[c - 'a' + 'A'];
    set[c] = either;
    set[c - 'a' + 'A'] = either;
  }
}

// Recursive descent over the pattern; recursion follows the pattern's nesting only.
class TPatternParser {
 public:
  TPatternParser(std::string_view pattern, bool ignoreCase)
      : pattern_(pattern), ignoreCase_(ignoreCase) {}

  // Alternation stops only at the end or at a ')' it did not open, so leftover text means an
  // unmatched ')'.
  TPatternNode Parse() {
    TPatternNode root = Alternation();
    if (pos_ != pattern_.size()) Fail("unbalanced ')'");
    // Checked on the whole tree: "a|" or "\b" alone are refused, while an empty group inside a
    // longer sequence, as in "()b", is allowed.
    if (root.MinLength() == 0) Fail("it can match the empty text");
    return root;
  }
  size_t GroupCount() const { return groups_; }

 private:
  using TKind = TPatternNode::TKind;

  [[noreturn]] void Fail(const std::string& why) const {
    throw std::invalid_argument("Pattern \"" + std::string(pattern_) + "\" at " +
                                std::to_string(pos_) + ": " + why);
  }
  bool AtEnd() const { return pos_ >= pattern_.size(); }
  char Next() {
    if (AtEnd()) Fail("unexpected end");
    return pattern_[pos_++];
  }
  bool Take(char c) {
    if (AtEnd() || pattern_[pos_] != c) return false;
    ++pos_;
    return true;
  }

  TPatternNode Make(TKind kind, std::vector<TPatternNode> children = {}) {
    TPatternNode node;
    node.Kind = kind;
    node.Children = std::move(children);
    return node;
  }
  TPatternNode Bytes(std::bitset<256> set) {
    if (ignoreCase_) AddOtherCase(set);
    TPatternNode node = Make(TKind::Bytes);
    node.Set = set;
    return node;
  }

  // A single alternative is returned bare, without an Alternation node.
  TPatternNode Alternation() {
    std::vector<TPatternNode> alternatives;
    alternatives.push_back(Sequence());
    while (Take('|')) alternatives.push_back(Sequence());
    if (alternatives.size() == 1) return std::move(alternatives[0]);
    return Make(TKind::Alternation, std::move(alternatives));
  }

  // Leaves '|' and ')' to the caller; with no items it yields an empty Concat, whose MinLength is
  // 0.
  TPatternNode Sequence() {
    std::vector<TPatternNode> items;
    while (!AtEnd() && pattern_[pos_] != '|' && pattern_[pos_] != ')')
      items.push_back(Quantified());
    return Make(TKind::Concat, std::move(items));
  }

  int Number() {
    if (AtEnd() || pattern_[pos_] < '0' || pattern_[pos_] > '9') Fail("a number is expected");
    int value = 0;
    while (!AtEnd() && pattern_[pos_] >= '0' && pattern_[pos_] <= '9') {
      value = value * 10 + (pattern_[pos_++] - '0');
      // Checked after each digit, so the value stays far below int's limit.
      if (value > kMaxRepeat) Fail("repetition too large");
    }
    return value;
  }

  TPatternNode Quantified() {
    TPatternNode atom = Atom();
    // The defaults are those of "*": zero to unbounded.
    int min = 0, max = kUnboundedRepeat;
    if (Take('*')) {
    } else if (Take('+')) {
      min = 1;
    } else if (Take('?')) {
      max = 1;
    } else if (Take('{')) {
      min = max = Number();
      if (Take(',')) max = Take('}') ? kUnboundedRepeat : Number();
      // The byte just consumed is '}' only after "{n,}"; otherwise the brace must come next, as in
      // "a{2,5}", which reads 2, then 5, then '}'.
      if (pattern_[pos_ - 1] != '}' && !Take('}')) Fail("'}' is expected");
      if (max != kUnboundedRepeat && max < min) Fail("repetition out of order");
    } else {
      return atom;
    }
    if (Take('?')) Fail("lazy repetition is not supported");
    if (atom.Kind == TKind::WordBoundary || atom.Kind == TKind::NotWordBoundary)
      Fail("an assertion cannot repeat");
    // Refuses "(a?)*" or "(\b)+", so each pass of a repetition takes at least one byte.
    if (atom.MinLength() == 0) Fail("a repetition of what can match the empty text");
    TPatternNode repeat = Make(TKind::Repeat);
    repeat.Children.push_back(std::move(atom));
    repeat.Min = min;
    repeat.Max = max;
    return repeat;
  }

  TPatternNode Atom() {
    char c = Next();
    switch (c) {
      case '(': {
        if (Take('?')) Fail("only capturing groups are supported");
        TPatternNode group = Make(TKind::Group);
        // Numbered when '(' is read, before the contents, so in "((a)b)" the outer group is 1.
        group.Group = static_cast<int>(++groups_);
        group.Children.push_back(Alternation());
        if (!Take(')')) Fail("')' is expected");
        return group;
      }
      case '[': return Class();
      // Any byte but line feed and carriage return, non-ASCII ones included.
      case '.': return Bytes(~BytesWhere([](unsigned char b) { return b == '\n' || b == '\r'; }));
      case '\\': return Escape();
      case '^':
      case '$':
      case ')':
      case '*':
      case '+':
      case '?':
      case '{':
      case '}':
      // Fail throws, so nothing falls through to default.
      case ']': Fail(std::string("'") + c + "' is not supported here");
      default: {
        std::bitset<256> set;
        set[static_cast<unsigned char>(c)] = true;
        return Bytes(set);
      }
    }
  }

  TPatternNode Escape() {
    char letter = Next();
    // Outside a class "\b" is the assertion; inside one ClassMember reads it as the backspace
    // byte.
    if (letter == 'b') return Make(TKind::WordBoundary);
    if (letter == 'B') return Make(TKind::NotWordBoundary);
    std::bitset<256> set;
    if (ClassEscape(letter, set)) return Bytes(set);
    char c = 0;
    if (!CharacterEscape(letter, c)) Fail(std::string("unsupported escape \\") + letter);
    set[static_cast<unsigned char>(c)] = true;
    return Bytes(set);
  }

  // One member of a class: a byte (true) or a class escape added to set (false).
  bool ClassMember(unsigned char& byte, std::bitset<256>& set) {
    char c = Next();
    if (c != '\\') {
      byte = static_cast<unsigned char>(c);
      return true;
    }
    char letter = Next();
    std::bitset<256> escaped;
    if (ClassEscape(letter, escaped)) {
      set |= escaped;
      return false;
    }
    char literal = 0;
    if (letter == 'b')
      literal = '\b';
    else if (!CharacterEscape(letter, literal))
      Fail(std::string("unsupported escape \\") + letter);
    byte = static_cast<unsigned char>(literal);
    return true;
  }

  TPatternNode Class() {
    bool negated = Take('^');
    // Refuses "[]" and "[^]".
    if (Take(']')) Fail("empty class");
    std::bitset<256> set;
    while (!Take(']')) {
      unsigned char low = 0;
      if (!ClassMember(low, set)) continue;
      unsigned char high = low;
      // A '-' makes a range only when something other than ']' follows, so in "[a-]" it is a
      // literal byte.
      if (pos_ + 1 < pattern_.size() && pattern_[pos_] == '-' && pattern_[pos_ + 1] != ']') {
        ++pos_;
        if (!ClassMember(high, set)) Fail("a class escape cannot end a range");
        if (high < low) Fail("range out of order");
      }
      // b is an int so a range ending at byte 255 stops instead of wrapping.
      for (int b = low; b <= high; ++b) set[b] = true;
    }
    // Folding before negation means that with ignoreCase "[^a]" leaves out both 'a' and 'A'.
    if (ignoreCase_) AddOtherCase(set);
    if (negated) set.flip();
    TPatternNode node = Make(TKind::Bytes);
    node.Set = set;
    return node;
  }

  std::string_view pattern_;
  bool ignoreCase_;
  size_t pos_ = 0;
  size_t groups_ = 0;
};

}  // namespace

bool IsPatternWordByte(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

char TPatternNode::Literal() const {
  // More than two bytes cannot be one letter in both cases.
  if (Kind != TKind::Bytes || Set.count() == 0 || Set.count() > 2) return 0;
  int first = -1;
  for (int c = 0; c < 256 && first < 0; ++c)
    if (Set[c]) first = c;
  int lower = first >= 'A' && first <= 'Z' ? first - 'A' + 'a' : first;
  int upper = lower >= 'a' && lower <= 'z' ? lower - 'a' + 'A' : lower;
  bool single = Set.count() == 1;
  // A single byte gives itself lower-cased unless it is 0, which would read as none; a pair counts
  // only as one letter's two cases. {'Q'} gives 'q', {'A','a'} gives 'a', {'a','b'} gives 0.
  if (single ? first != 0 : (lower != upper && Set[lower] && Set[upper])) return char(lower);
  return 0;
}

std::vector<std::string> TPatternNode::Required() const {
  switch (Kind) {
    case TKind::Bytes:
      if (char c = Literal()) return {std::string(1, c)};
      return {};
    case TKind::Group: return Children[0].Required();
    // A Repeat that may run zero times promises nothing.
    case TKind::Repeat: return Min > 0 ? Children[0].Required() : std::vector<std::string>{};
    // One alternative without texts means a match may hold none of them, so the whole node gives
    // none; "ab|cd" gives {"ab","cd"}.
    case TKind::Alternation: {
      std::vector<std::string> all;
      for (const TPatternNode& child : Children) {
        std::vector<std::string> one = child.Required();
        if (one.empty()) return {};
        all.insert(all.end(), one.begin(), one.end());
      }
      return all;
    }
    case TKind::WordBoundary:
    case TKind::NotWordBoundary: return {};
    case TKind::Concat: break;
  }
  // The best of the children's sets and of the runs of single bytes: the one whose shortest
  // text is longest.
  std::vector<std::string> best;
  // An empty set scores 0, so any set of non-empty texts replaces it.
  auto shortest = [](const std::vector<std::string>& set) {
    size_t least = SIZE_MAX;
    for (const std::string& text : set) least = std::min(least, text.size());
    return set.empty() ? 0 : least;
  };
  auto consider = [&](std::vector<std::string> set) {
    // Strictly greater, so a tie keeps the earlier set: in "select\s*first", "select" (6) stays
    // over "first" (5).
    if (shortest(set) > shortest(best)) best = std::move(set);
  };
  std::string run;
  // Consecutive literal children build one run; any other child ends it and is weighed by itself.
  for (const TPatternNode& child : Children) {
    if (char c = child.Literal()) {
      run += c;
      continue;
    }
    if (!run.empty()) consider({run});
    run.clear();
    consider(child.Required());
  }
  if (!run.empty()) consider({run});
  return best;
}

size_t TPatternNode::MinLength() const {
  switch (Kind) {
    case TKind::Bytes: return 1;
    case TKind::WordBoundary:
    case TKind::NotWordBoundary: return 0;
    case TKind::Group: return Children[0].MinLength();
    case TKind::Repeat: return Min * Children[0].MinLength();
    case TKind::Alternation: {
      size_t least = SIZE_MAX;
      for (const TPatternNode& child : Children) least = std::min(least, child.MinLength());
      return least;
    }
    case TKind::Concat: break;
  }
  // An empty Concat sums to 0, which is how empty patterns get refused.
  size_t sum = 0;
  for (const TPatternNode& child : Children) sum += child.MinLength();
  return sum;
}

// groupCount is written only after a successful parse.
TPatternNode ParseRewritePattern(std::string_view pattern, bool ignoreCase, size_t& groupCount) {
  TPatternParser parser(pattern, ignoreCase);
  TPatternNode root = parser.Parse();
  groupCount = parser.GroupCount();
  return root;
}

}  // namespace dac
