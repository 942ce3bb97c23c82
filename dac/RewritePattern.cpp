/*
 * Compiles a restricted regular expression into a small instruction program and runs it as a
 * thread-list simulation, for search and replace over byte text. TParser builds a TNode tree and
 * refuses any pattern that can match the empty text. The constructor takes a set of required
 * literals from that tree, compiles the tree between Save 0 and Save 1, and gathers the bytes a
 * match can start with. Search advances all live threads one byte at a time, keeping at most one
 * thread per instruction in priority order. ReplaceAll first uses the required literals to pass
 * over texts that cannot match, then repeats Search and appends each match's formatted
 * replacement.
 */
#include "dac/RewritePattern.h"

#include <stdexcept>
#include <utility>

namespace dac {
namespace {

constexpr int kUnbounded = -1;
constexpr int kMaxRepeat = 1000;  // keeps the program small

// These are the bytes that \w, \b and \B count as word characters: ASCII letters, digits and
// underscore only.
bool IsWordByte(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// These are ASCII punctuation and the space, the only bytes a backslash may make literal besides
// the control escapes.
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
    case 'd': case 'D':
      set = BytesWhere([](unsigned char c) { return c >= '0' && c <= '9'; });
      break;
    case 'w': case 'W':
      set = BytesWhere(IsWordByte);
      break;
    case 's': case 'S':
      set = BytesWhere([](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
      break;
    default:
      return false;
  }
  // The upper-case letter negates the class: \D is every byte that \d is not, including bytes
  // above 127.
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
    default:
      // Any other letter stands for itself only if it is punctuation or a blank, so "\." is a dot
      // but "\q" makes the parse fail.
      c = letter;
      return IsPunctuationOrBlank(letter);
  }
}

// Only ASCII letters are mirrored: if either case of a letter is in the set, both end up in it,
// and other bytes are untouched.
void AddOtherCase(std::bitset<256>& set) {
  for (int c = 'a'; c <= 'z'; ++c) {
    bool either = set[c] || set[c - 'a' + 'A'];
    set[c] = either;
    set[c - 'a' + 'A'] = either;
  }
}

}  // namespace

struct TRewritePattern::TNode {
  enum class TKind { Bytes, Concat, Alternation, Group, Repeat, WordBoundary, NotWordBoundary };
  TKind Kind = TKind::Concat;
  std::bitset<256> Set;          // Bytes
  std::vector<TNode> Children;   // Concat, Alternation; Group and Repeat have one
  // Group is the capture number, counted from 1 in the order of opening parentheses.
  int Group = 0;
  int Min = 0, Max = kUnbounded;  // Repeat

  // The byte, lower-cased, when the node takes exactly one byte or one letter in either case;
  // 0 otherwise.
  char Literal() const {
    // Two members qualify only as the two cases of one letter, as ignoreCase makes them; a single
    // NUL byte also gives 0, since 0 means no literal.
    if (Kind != TKind::Bytes || Set.count() == 0 || Set.count() > 2) return 0;
    int first = -1;
    for (int c = 0; c < 256 && first < 0; ++c)
      if (Set[c]) first = c;
    int lower = first >= 'A' && first <= 'Z' ? first - 'A' + 'a' : first;
    int upper = lower >= 'a' && lower <= 'z' ? lower - 'a' + 'A' : lower;
    bool single = Set.count() == 1;
    if (single ? first != 0 : (lower != upper && Set[lower] && Set[upper])) return char(lower);
    return 0;
  }

  // Lower-cased texts one of which every match holds; empty when there is no such set.
  std::vector<std::string> Required() const {
    switch (Kind) {
      case TKind::Bytes:
        // Literals are lower-cased because MayMatch lowers the text before looking for them. The
        // filter may therefore let through a text that a case-sensitive pattern cannot match, but
        // it never turns away one that it can.
        if (char c = Literal()) return {std::string(1, c)};
        return {};
      case TKind::Group: return Children[0].Required();
      // A repeat that may run zero times guarantees no text.
      case TKind::Repeat: return Min > 0 ? Children[0].Required() : std::vector<std::string>{};
      case TKind::Alternation: {
        std::vector<std::string> all;
        for (const TNode& child : Children) {
          std::vector<std::string> one = child.Required();
          // Every alternative must supply a literal, otherwise a match could avoid all of them.
          if (one.empty()) return {};
          all.insert(all.end(), one.begin(), one.end());
        }
        return all;
      }
      case TKind::WordBoundary: case TKind::NotWordBoundary: return {};
      case TKind::Concat: break;
    }
    // The best of the children's sets and of the runs of single bytes: the one whose shortest
    // text is longest.
    std::vector<std::string> best;
    auto shortest = [](const std::vector<std::string>& set) {
      size_t least = SIZE_MAX;
      for (const std::string& text : set) least = std::min(least, text.size());
      return set.empty() ? 0 : least;
    };
    // An empty set has shortest length 0 and is never taken, and on a tie the earlier candidate
    // stays.
    auto consider = [&](std::vector<std::string> set) {
      if (shortest(set) > shortest(best)) best = std::move(set);
    };
    // For "ab(c|de)", the run "ab" is considered first and then the group's {"c", "de"}, whose
    // shortest text is 1, so {"ab"} remains the best.
    std::string run;
    for (const TNode& child : Children) {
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

  // The fewest bytes a match of this node takes.
  size_t MinLength() const {
    switch (Kind) {
      case TKind::Bytes: return 1;
      case TKind::WordBoundary: case TKind::NotWordBoundary: return 0;
      case TKind::Group: return Children[0].MinLength();
      // For a{3} over a one-byte atom this is 3; the upper limit plays no part.
      case TKind::Repeat: return Min * Children[0].MinLength();
      case TKind::Alternation: {
        size_t least = SIZE_MAX;
        // The cheapest alternative sets the floor.
        for (const TNode& child : Children) least = std::min(least, child.MinLength());
        return least;
      }
      case TKind::Concat: break;
    }
    size_t sum = 0;
    for (const TNode& child : Children) sum += child.MinLength();
    return sum;
  }
};

// Recursive descent over the pattern; recursion follows the pattern's nesting only.
class TRewritePattern::TParser {
 public:
  TParser(std::string_view pattern, bool ignoreCase) : pattern_(pattern), ignoreCase_(ignoreCase) {}

  TNode Parse() {
    TNode root = Alternation();
    // Alternation stops at a ')' it did not open, so input left over here means an unmatched ')'.
    if (pos_ != pattern_.size()) Fail("unbalanced ')'");
    // Refusing empty matches is what lets ReplaceAll always move past each match.
    if (root.MinLength() == 0) Fail("it can match the empty text");
    return root;
  }
  size_t GroupCount() const { return groups_; }

 private:
  using TKind = TNode::TKind;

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

  TNode Make(TKind kind, std::vector<TNode> children = {}) {
    TNode node;
    node.Kind = kind;
    node.Children = std::move(children);
    return node;
  }
  TNode Bytes(std::bitset<256> set) {
    if (ignoreCase_) AddOtherCase(set);
    TNode node = Make(TKind::Bytes);
    node.Set = set;
    return node;
  }

  TNode Alternation() {
    std::vector<TNode> alternatives;
    alternatives.push_back(Sequence());
    while (Take('|')) alternatives.push_back(Sequence());
    if (alternatives.size() == 1) return std::move(alternatives[0]);
    return Make(TKind::Alternation, std::move(alternatives));
  }

  TNode Sequence() {
    std::vector<TNode> items;
    while (!AtEnd() && pattern_[pos_] != '|' && pattern_[pos_] != ')') items.push_back(Quantified());
    return Make(TKind::Concat, std::move(items));
  }

  int Number() {
    if (AtEnd() || pattern_[pos_] < '0' || pattern_[pos_] > '9') Fail("a number is expected");
    int value = 0;
    // The check inside the loop stops at the first digit that passes the limit, so a long digit
    // string cannot overflow value.
    while (!AtEnd() && pattern_[pos_] >= '0' && pattern_[pos_] <= '9') {
      value = value * 10 + (pattern_[pos_++] - '0');
      if (value > kMaxRepeat) Fail("repetition too large");
    }
    return value;
  }

  TNode Quantified() {
    TNode atom = Atom();
    int min = 0, max = kUnbounded;
    if (Take('*')) {
    } else if (Take('+')) {
      min = 1;
    } else if (Take('?')) {
      max = 1;
    } else if (Take('{')) {
      min = max = Number();
      // After "{n," a '}' taken at once means no upper limit; the character just consumed is then
      // that '}', which the next check accepts.
      if (Take(',')) max = Take('}') ? kUnbounded : Number();
      if (pattern_[pos_ - 1] != '}' && !Take('}')) Fail("'}' is expected");
      if (max != kUnbounded && max < min) Fail("repetition out of order");
    } else {
      return atom;
    }
    // A '?' straight after a quantifier is refused rather than read as a second quantifier.
    if (Take('?')) Fail("lazy repetition is not supported");
    if (atom.Kind == TKind::WordBoundary || atom.Kind == TKind::NotWordBoundary)
      Fail("an assertion cannot repeat");
    // Repeating what can match empty is refused, so every loop in the program takes at least one
    // byte before it returns to its Split.
    if (atom.MinLength() == 0) Fail("a repetition of what can match the empty text");
    TNode repeat = Make(TKind::Repeat);
    repeat.Children.push_back(std::move(atom));
    repeat.Min = min;
    repeat.Max = max;
    return repeat;
  }

  TNode Atom() {
    char c = Next();
    switch (c) {
      case '(': {
        // Any "(?" form is refused. Groups are numbered in the order of their opening parenthesis,
        // and number 0 is left for the whole match.
        if (Take('?')) Fail("only capturing groups are supported");
        TNode group = Make(TKind::Group);
        group.Group = static_cast<int>(++groups_);
        group.Children.push_back(Alternation());
        if (!Take(')')) Fail("')' is expected");
        return group;
      }
      case '[':
        return Class();
      case '.':
        // '.' takes every byte except LF and CR.
        return Bytes(~BytesWhere([](unsigned char b) { return b == '\n' || b == '\r'; }));
      case '\\':
        return Escape();
      // Anchors and stray quantifier or bracket characters are refused instead of being taken
      // literally.
      case '^': case '$': case ')': case '*': case '+': case '?': case '{': case '}': case ']':
        Fail(std::string("'") + c + "' is not supported here");
      default: {
        std::bitset<256> set;
        set[static_cast<unsigned char>(c)] = true;
        return Bytes(set);
      }
    }
  }

  TNode Escape() {
    char letter = Next();
    // Outside a class, \b and \B are assertions that take no byte.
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
    // Inside a class, "\b" is the backspace byte, not a word boundary.
    if (letter == 'b') literal = '\b';
    else if (!CharacterEscape(letter, literal)) Fail(std::string("unsupported escape \\") + letter);
    byte = static_cast<unsigned char>(literal);
    return true;
  }

  TNode Class() {
    bool negated = Take('^');
    // A ']' right after "[" or "[^" is an error, not a literal member.
    if (Take(']')) Fail("empty class");
    std::bitset<256> set;
    while (!Take(']')) {
      unsigned char low = 0;
      if (!ClassMember(low, set)) continue;
      unsigned char high = low;
      // A '-' just before ']' is a literal member, so "[a-]" holds 'a' and '-'. After a class
      // escape the loop continues without a range check, so in "[\d-x]" the '-' is read as a
      // literal member too.
      if (pos_ + 1 < pattern_.size() && pattern_[pos_] == '-' && pattern_[pos_ + 1] != ']') {
        ++pos_;
        if (!ClassMember(high, set)) Fail("a class escape cannot end a range");
        if (high < low) Fail("range out of order");
      }
      for (int b = low; b <= high; ++b) set[b] = true;
    }
    // Case folding comes before negation, so with ignoreCase "[^a]" excludes both 'a' and 'A'.
    if (ignoreCase_) AddOtherCase(set);
    if (negated) set.flip();
    TNode node = Make(TKind::Bytes);
    node.Set = set;
    return node;
  }

  std::string_view pattern_;
  bool ignoreCase_;
  size_t pos_ = 0;
  size_t groups_ = 0;
};

// The threads of one position, in priority order, at most one per instruction (the first to
// arrive has the priority a backtracking engine would give it). A sparse set: clearing costs
// nothing.
class TRewritePattern::TThreadList {
 public:
  // There is one sparse and dense entry per instruction and one block of slots per instruction, so
  // Add cannot overflow within one position.
  TThreadList(size_t programSize, size_t slots)
      : sparse_(programSize), dense_(programSize), groups_(programSize * slots), slots_(slots) {}

  // sparse_ may hold stale indices from before a Clear; the size check and the back-check through
  // dense_ reject them, which is why Clear only resets size_.
  bool Contains(int pc) const {
    size_t index = sparse_[pc];
    return index < size_ && dense_[index] == pc;
  }
  // Marks pc visited; returns where its groups are kept.
  std::ptrdiff_t* Add(int pc) {
    sparse_[pc] = size_;
    dense_[size_] = pc;
    return &groups_[size_++ * slots_];
  }
  size_t Size() const { return size_; }
  int Pc(size_t index) const { return dense_[index]; }
  const std::ptrdiff_t* Groups(size_t index) const { return &groups_[index * slots_]; }
  void Clear() { size_ = 0; }

 private:
  std::vector<size_t> sparse_;
  std::vector<int> dense_;
  std::vector<std::ptrdiff_t> groups_;
  size_t slots_;
  size_t size_ = 0;
};

TRewritePattern::TRewritePattern(std::string_view pattern, bool ignoreCase) {
  TParser parser(pattern, ignoreCase);
  TNode root = parser.Parse();
  groupCount_ = parser.GroupCount();
  required_ = root.Required();
  // The whole match is captured in slots 0 and 1 around the compiled tree, and Match ends the
  // program.
  Emit(TOp::Save, 0);
  Compile(root);
  Emit(TOp::Save, 1);
  Emit(TOp::Match);
  CollectFirstBytes();
}

void TRewritePattern::CollectFirstBytes() {
  std::vector<bool> seen(program_.size());
  std::vector<int> pending{0};
  // This is a depth-first walk from instruction 0 over the instructions that take no byte. Save
  // and the word-boundary checks fall through to the next instruction unchecked, so the set holds
  // every byte that some reachable Byte instruction takes.
  while (!pending.empty()) {
    int at = pending.back();
    pending.pop_back();
    if (seen[at]) continue;
    seen[at] = true;
    const TInst& inst = program_[at];
    switch (inst.Op) {
      case TOp::Byte: firstBytes_ |= byteSets_[inst.X]; break;
      case TOp::Match: break;
      case TOp::Jump: pending.push_back(inst.X); break;
      case TOp::Split: pending.push_back(inst.Y); pending.push_back(inst.X); break;
      default: pending.push_back(at + 1); break;
    }
  }
}

// Returns the new instruction's index, so that callers can patch its operands once their targets
// are known.
int TRewritePattern::Emit(TOp op, int x, int y) {
  program_.push_back({op, x, y});
  return static_cast<int>(program_.size() - 1);
}

void TRewritePattern::Compile(const TNode& node) {
  using TKind = TNode::TKind;
  auto here = [this] { return static_cast<int>(program_.size()); };
  switch (node.Kind) {
    case TKind::Bytes:
      byteSets_.push_back(node.Set);
      // Byte's X indexes byteSets_, where this node's 256-bit set is stored.
      Emit(TOp::Byte, static_cast<int>(byteSets_.size() - 1));
      break;
    case TKind::WordBoundary:
      Emit(TOp::WordBoundary);
      break;
    case TKind::NotWordBoundary:
      Emit(TOp::NotWordBoundary);
      break;
    case TKind::Concat:
      for (const TNode& child : node.Children) Compile(child);
      break;
    case TKind::Group:
      Emit(TOp::Save, 2 * node.Group);
      Compile(node.Children[0]);
      Emit(TOp::Save, 2 * node.Group + 1);
      break;
    case TKind::Alternation: {
      std::vector<int> jumps;
      for (size_t i = 0; i + 1 < node.Children.size(); ++i) {
        // Each alternative but the last is entered through a Split that prefers it (X), and the
        // Split's Y is patched to the next alternative. Their closing Jumps are patched to the end
        // once it is known. For a|b|c this gives: Split, a, Jump, Split, b, Jump, c.
        int split = Emit(TOp::Split, here() + 1);
        Compile(node.Children[i]);
        jumps.push_back(Emit(TOp::Jump));
        program_[split].Y = here();
      }
      Compile(node.Children.back());
      for (int jump : jumps) program_[jump].X = here();
      break;
    }
    case TKind::Repeat: {
      const TNode& body = node.Children[0];
      for (int i = 0; i < node.Min; ++i) Compile(body);
      if (node.Max == kUnbounded) {
        // This is a greedy loop: X enters the body again, and Y, patched after the Jump, leaves
        // it.
        int split = Emit(TOp::Split, here() + 1);
        Compile(body);
        Emit(TOp::Jump, split);
        program_[split].Y = here();
        break;
      }
      // Nested optional copies: skipping one skips the rest.
      std::vector<int> splits;
      // For example, a{2,4} emits a, a, then Split, a, Split, a, and both Splits' Y point at the
      // end.
      for (int i = node.Min; i < node.Max; ++i) {
        splits.push_back(Emit(TOp::Split, here() + 1));
        Compile(body);
      }
      for (int split : splits) program_[split].Y = here();
      break;
    }
  }
}

// Follows the instructions that take no byte, in priority order, and adds the threads that
// wait for a byte (or have matched) to list.
void TRewritePattern::AddThread(TThreadList& list, int pc, std::string_view text, size_t pos,
                                std::vector<std::ptrdiff_t>& groups) const {
  // Each instruction joins a position's list once. The first path to reach it, which has the
  // highest priority, keeps it and later paths are dropped, so the work per byte is bounded by the
  // program size.
  if (list.Contains(pc)) return;
  std::ptrdiff_t* kept = list.Add(pc);
  const TInst& inst = program_[pc];
  switch (inst.Op) {
    case TOp::Byte:
    case TOp::Match:
      // Only Byte and Match threads keep their groups; the entries for other instructions only
      // mark them as visited.
      std::copy(groups.begin(), groups.end(), kept);
      return;
    case TOp::Jump:
      AddThread(list, inst.X, text, pos, groups);
      return;
    case TOp::Split:
      AddThread(list, inst.X, text, pos, groups);
      AddThread(list, inst.Y, text, pos, groups);
      return;
    case TOp::Save: {
      // The slot is set for the paths reached below and then restored, so a sibling branch walked
      // next sees the value from before this Save.
      std::ptrdiff_t saved = groups[inst.X];
      groups[inst.X] = static_cast<std::ptrdiff_t>(pos);
      AddThread(list, pc + 1, text, pos, groups);
      groups[inst.X] = saved;
      return;
    }
    case TOp::WordBoundary:
    case TOp::NotWordBoundary: {
      // \b holds where exactly one side of pos is a word byte; the start and the end of the text
      // count as non-word.
      bool left = pos > 0 && IsWordByte(static_cast<unsigned char>(text[pos - 1]));
      bool right = pos < text.size() && IsWordByte(static_cast<unsigned char>(text[pos]));
      if ((left != right) == (inst.Op == TOp::WordBoundary)) AddThread(list, pc + 1, text, pos, groups);
      return;
    }
  }
}

// The two thread lists of a search and its group scratch, made once for a whole replacement.
struct TRewritePattern::TSearchState {
  // Start holds -1 in every slot, which is the value a group keeps when it took no part in the
  // match.
  TSearchState(size_t programSize, size_t slots)
      : Current(programSize, slots), Next(programSize, slots), Start(slots, -1), Scratch(slots) {}
  TThreadList Current, Next;
  std::vector<std::ptrdiff_t> Start, Scratch;
};

bool TRewritePattern::Search(std::string_view text, size_t from,
                             std::vector<std::ptrdiff_t>& groups) const {
  // There are two slots per group plus two for the whole match.
  TSearchState state(program_.size(), 2 * (groupCount_ + 1));
  return Search(state, text, from, groups);
}

bool TRewritePattern::Search(TSearchState& state, std::string_view text, size_t from,
                             std::vector<std::ptrdiff_t>& groups) const {
  const size_t slots = state.Start.size();
  TThreadList* current = &state.Current;
  TThreadList* next = &state.Next;
  current->Clear();
  bool matched = false;
  // pos reaches text.size() so that a thread completed by the last byte can still reach its Match.
  for (size_t pos = from; pos <= text.size(); ++pos) {
    // Until a match is found, a fresh thread starts at each position. It is added after the
    // surviving threads, so earlier starts keep priority and the leftmost match wins.
    if (!matched) {
      // No match can start on a byte that no first instruction takes.
      while (current->Size() == 0 && pos < text.size() &&
             !firstBytes_[static_cast<unsigned char>(text[pos])])
        ++pos;
      state.Scratch = state.Start;
      AddThread(*current, 0, text, pos, state.Scratch);
    }
    next->Clear();
    for (size_t i = 0; i < current->Size(); ++i) {
      const TInst& inst = program_[current->Pc(i)];
      if (inst.Op == TOp::Match) {
        matched = true;  // threads after this one have lower priority: dropped
        // Higher-priority threads already moved to next keep running and may replace this match
        // with one they prefer, such as a longer greedy one.
        groups.assign(current->Groups(i), current->Groups(i) + slots);
        break;
      }
      if (inst.Op != TOp::Byte || pos == text.size() ||
          !byteSets_[inst.X][static_cast<unsigned char>(text[pos])])
        continue;
      // The thread's groups are copied into Scratch because AddThread changes and restores them
      // while it walks.
      state.Scratch.assign(current->Groups(i), current->Groups(i) + slots);
      AddThread(*next, current->Pc(i) + 1, text, pos + 1, state.Scratch);
    }
    std::swap(current, next);
    // The search ends once a match is found and no preferred thread is still alive.
    if (matched && current->Size() == 0) break;
  }
  return matched;
}

void TRewritePattern::AppendFormatted(std::string& out, std::string_view text, size_t prefixBegin,
                                      const std::vector<std::ptrdiff_t>& groups,
                                      std::string_view format) const {
  auto group = [&](size_t g) {
    // Slot -1 means the group took no part in the match, and then nothing is appended.
    if (groups[2 * g] >= 0) out.append(text.substr(groups[2 * g], groups[2 * g + 1] - groups[2 * g]));
  };
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  for (size_t i = 0; i < format.size(); ++i) {
    // A '$' that ends the format is copied as is.
    if (format[i] != '$' || i + 1 == format.size()) {
      out += format[i];
      continue;
    }
    char c = format[++i];
    if (c == '$') {
      out += '$';
    } else if (c == '&') {
      group(0);
    } else if (c == '`') {
      // prefixBegin is where the previous match ended, not the start of the text.
      out.append(text.substr(prefixBegin, groups[0] - prefixBegin));
    } else if (c == '\'') {
      out.append(text.substr(groups[1]));
    } else if (isDigit(c)) {
      size_t number = c - '0';
      // Two digits are read when present, so with one group "$12" appends nothing, not group 1
      // followed by '2'.
      if (i + 1 < format.size() && isDigit(format[i + 1])) number = number * 10 + (format[++i] - '0');
      if (number <= groupCount_) group(number);
    } else {
      out += '$';
      --i;  // the character after "$" is an ordinary one
    }
  }
}

bool TRewritePattern::MayMatch(std::string_view text) const {
  // With no required literal, every text has to be searched.
  if (required_.empty()) return true;
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const std::string& literal : required_)
    if (lower.find(literal) != std::string::npos) return true;
  return false;
}

std::string TRewritePattern::ReplaceAll(std::string_view text, std::string_view format) const {
  // A text holding none of the required literals comes back unchanged without any search.
  if (!MayMatch(text)) return std::string(text);
  // One search state serves every match of this replacement.
  TSearchState state(program_.size(), 2 * (groupCount_ + 1));
  std::string out;
  std::vector<std::ptrdiff_t> groups;
  size_t done = 0;
  while (done <= text.size() && Search(state, text, done, groups)) {
    out.append(text.substr(done, groups[0] - done));
    // "$`" is the text since the previous match, as an iterator over the matches gives it.
    AppendFormatted(out, text, done, groups, format);
    done = groups[1];  // a match is never empty, so this moves on
  }
  out.append(text.substr(done));
  return out;
}

}  // namespace dac
