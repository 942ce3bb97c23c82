/*
 * Compiles a parsed pattern tree into an instruction program and runs it as a Pike machine, where
 * every live thread moves forward one byte at a time. The constructor puts the program between
 * Save 0 and Save 1, then collects the bytes a match can begin with. Search keeps each thread list
 * in priority order; that order is how it picks the answer a backtracking engine would give.
 * ReplaceAll first checks the text for the required literals. It then calls Search again from the
 * end of each match, reusing one TSearchState, and splices in the formatted replacement.
 */
#include "dac/statements/RewritePattern.h"

#include <algorithm>
#include <utility>

#include "dac/statements/RewritePatternSyntax.h"

namespace dac {

// The threads of one position, in priority order, at most one per instruction (the first to
// arrive has the priority a backtracking engine would give it). A sparse set: clearing costs
// nothing.
class TRewritePattern::TThreadList {
 public:
  // Sized for the worst case: each instruction appears at most once per list, so programSize
  // entries with slots offsets each are enough and nothing grows during a search.
  TThreadList(size_t programSize, size_t slots)
      : sparse_(programSize), dense_(programSize), groups_(programSize * slots), slots_(slots) {}

  // sparse_ may hold stale indexes from earlier uses; pc counts as present only when its index is
  // below size_ and the dense entry points back to it, which is why Clear only resets size_.
  bool Contains(int pc) const {
    size_t index = sparse_[pc];
    return index < size_ && dense_[index] == pc;
  }
  // Marks pc visited; returns where its groups are kept.
  std::ptrdiff_t* Add(int pc) {
    // The caller checks Contains first, since adding a pc twice would use a second slot; the
    // returned block is filled only for Byte and Match threads.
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

// Slots 0 and 1 bracket the whole program, so groups[0] and groups[1] become the match bounds; a
// refused pattern throws before anything is emitted.
TRewritePattern::TRewritePattern(std::string_view pattern, bool ignoreCase) {
  TPatternNode root = ParseRewritePattern(pattern, ignoreCase, groupCount_);
  required_ = root.Required();
  Emit(TOp::Save, 0);
  Compile(root);
  Emit(TOp::Save, 1);
  Emit(TOp::Match);
  CollectFirstBytes();
}

// Depth-first walk from instruction 0 through everything reachable without taking a byte, uniting
// the byte sets of the Byte instructions reached; seen stops the loops of unbounded repeats.
void TRewritePattern::CollectFirstBytes() {
  std::vector<bool> seen(program_.size());
  std::vector<int> pending{0};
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
      case TOp::Split:
        pending.push_back(inst.Y);
        pending.push_back(inst.X);
        break;
      // Save and the boundary tests take no byte and are followed to the next instruction, so a
      // boundary never narrows the set.
      default: pending.push_back(at + 1); break;
    }
  }
}

// Returns the new index so Split and Jump targets can be patched once the code after them exists.
int TRewritePattern::Emit(TOp op, int x, int y) {
  program_.push_back({op, x, y});
  return static_cast<int>(program_.size() - 1);
}

void TRewritePattern::Compile(const TPatternNode& node) {
  using TKind = TPatternNode::TKind;
  auto here = [this] { return static_cast<int>(program_.size()); };
  switch (node.Kind) {
    case TKind::Bytes:
      byteSets_.push_back(node.Set);
      Emit(TOp::Byte, static_cast<int>(byteSets_.size() - 1));
      break;
    case TKind::WordBoundary: Emit(TOp::WordBoundary); break;
    case TKind::NotWordBoundary: Emit(TOp::NotWordBoundary); break;
    case TKind::Concat:
      for (const TPatternNode& child : node.Children) Compile(child);
      break;
    case TKind::Group:
      Emit(TOp::Save, 2 * node.Group);
      Compile(node.Children[0]);
      Emit(TOp::Save, 2 * node.Group + 1);
      break;
    // Each alternative but the last follows a Split whose X is that alternative and whose Y,
    // patched afterwards, is the next alternative; each ends in a Jump patched to the end. Emitted
    // from 0, "a|b|c" gives Split(1,3), a, Jump 7, Split(4,6), b, Jump 7, c.
    case TKind::Alternation: {
      std::vector<int> jumps;
      for (size_t i = 0; i + 1 < node.Children.size(); ++i) {
        int split = Emit(TOp::Split, here() + 1);
        Compile(node.Children[i]);
        jumps.push_back(Emit(TOp::Jump));
        program_[split].Y = here();
      }
      Compile(node.Children.back());
      for (int jump : jumps) program_[jump].X = here();
      break;
    }
    // The Min copies are mandatory. Unbounded means Split preferring the body, the body, then a
    // Jump back, so a{2,} is a a Split a Jump.
    case TKind::Repeat: {
      const TPatternNode& body = node.Children[0];
      for (int i = 0; i < node.Min; ++i) Compile(body);
      if (node.Max == kUnboundedRepeat) {
        int split = Emit(TOp::Split, here() + 1);
        Compile(body);
        Emit(TOp::Jump, split);
        program_[split].Y = here();
        break;
      }
      // Nested optional copies: skipping one skips the rest.
      std::vector<int> splits;
      // Every Split prefers its copy and all skip to the end, so a{1,3} is a Split a Split a,
      // taking as many copies as fit.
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
  // The first thread to reach pc in a step has priority, so later arrivals are dropped; this also
  // breaks cycles of Jump and Split.
  if (list.Contains(pc)) return;
  std::ptrdiff_t* kept = list.Add(pc);
  const TInst& inst = program_[pc];
  switch (inst.Op) {
    case TOp::Byte:
    case TOp::Match: std::copy(groups.begin(), groups.end(), kept); return;
    case TOp::Jump: AddThread(list, inst.X, text, pos, groups); return;
    case TOp::Split:
      // X is visited first so the Split's preferred target gets the earlier place in the list.
      AddThread(list, inst.X, text, pos, groups);
      AddThread(list, inst.Y, text, pos, groups);
      return;
    // The slot holds pos only along this path and is restored afterwards, so the sibling path
    // explored next sees the groups as they were.
    case TOp::Save: {
      std::ptrdiff_t saved = groups[inst.X];
      groups[inst.X] = static_cast<std::ptrdiff_t>(pos);
      AddThread(list, pc + 1, text, pos, groups);
      groups[inst.X] = saved;
      return;
    }
    case TOp::WordBoundary:
    case TOp::NotWordBoundary: {
      // The text's start and end count as non-word bytes; \b holds where exactly one side is a
      // word byte, \B where both or neither are.
      bool left = pos > 0 && IsPatternWordByte(static_cast<unsigned char>(text[pos - 1]));
      bool right = pos < text.size() && IsPatternWordByte(static_cast<unsigned char>(text[pos]));
      if ((left != right) == (inst.Op == TOp::WordBoundary))
        AddThread(list, pc + 1, text, pos, groups);
      return;
    }
  }
}

// The two thread lists of a search and its group scratch, made once for a whole replacement.
struct TRewritePattern::TSearchState {
  TSearchState(size_t programSize, size_t slots)
      : Current(programSize, slots), Next(programSize, slots), Start(slots, -1), Scratch(slots) {}
  TThreadList Current, Next;
  std::vector<std::ptrdiff_t> Start, Scratch;
};

bool TRewritePattern::Search(std::string_view text, size_t from,
                             std::vector<std::ptrdiff_t>& groups) const {
  // Fresh lists for one call: two slots per group plus two for the whole match.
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
  // pos reaches text.size() so threads that arrive at Match after the last byte are still seen.
  for (size_t pos = from; pos <= text.size(); ++pos) {
    if (!matched) {
      // No match can start on a byte that no first instruction takes.
      while (current->Size() == 0 && pos < text.size() &&
             !firstBytes_[static_cast<unsigned char>(text[pos])])
        ++pos;
      // The new start thread has every slot -1 and comes after the surviving threads, so an
      // earlier start keeps priority.
      state.Scratch = state.Start;
      AddThread(*current, 0, text, pos, state.Scratch);
    }
    next->Clear();
    for (size_t i = 0; i < current->Size(); ++i) {
      const TInst& inst = program_[current->Pc(i)];
      if (inst.Op == TOp::Match) {
        matched = true;  // threads after this one have lower priority: dropped
        // Threads listed before this one have higher priority and keep running; if one of them
        // matches later, it overwrites groups with its longer answer.
        groups.assign(current->Groups(i), current->Groups(i) + slots);
        break;
      }
      if (inst.Op != TOp::Byte || pos == text.size() ||
          !byteSets_[inst.X][static_cast<unsigned char>(text[pos])])
        continue;
      state.Scratch.assign(current->Groups(i), current->Groups(i) + slots);
      AddThread(*next, current->Pc(i) + 1, text, pos + 1, state.Scratch);
    }
    std::swap(current, next);
    // Ends once a match has no thread left to extend it; otherwise runs to the text's end.
    if (matched && current->Size() == 0) break;
  }
  return matched;
}

void TRewritePattern::AppendFormatted(std::string& out, std::string_view text, size_t prefixBegin,
                                      const std::vector<std::ptrdiff_t>& groups,
                                      std::string_view format) const {
  auto group = [&](size_t g) {
    if (groups[2 * g] >= 0)
      out.append(text.substr(groups[2 * g], groups[2 * g + 1] - groups[2 * g]));
  };
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  for (size_t i = 0; i < format.size(); ++i) {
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
      // prefixBegin is the end of the previous match, not the text's start.
      out.append(text.substr(prefixBegin, groups[0] - prefixBegin));
    } else if (c == '\'') {
      out.append(text.substr(groups[1]));
    } else if (isDigit(c)) {
      // Up to two digits are read; a number above groupCount_ inserts nothing, so with two groups
      // "$12" vanishes, and "$0" gives the whole match.
      size_t number = c - '0';
      if (i + 1 < format.size() && isDigit(format[i + 1]))
        number = number * 10 + (format[++i] - '0');
      if (number <= groupCount_) group(number);
    } else {
      out += '$';
      --i;  // the character after "$" is an ordinary one
    }
  }
}

// Lower-cases a copy in ASCII because required_ is lower-cased; any one literal found is enough.
bool TRewritePattern::MayMatch(std::string_view text) const {
  if (required_.empty()) return true;
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const std::string& literal : required_)
    if (lower.find(literal) != std::string::npos) return true;
  return false;
}

std::string TRewritePattern::ReplaceAll(std::string_view text, std::string_view format) const {
  if (!MayMatch(text)) return std::string(text);
  // One state serves every Search of this replacement.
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
