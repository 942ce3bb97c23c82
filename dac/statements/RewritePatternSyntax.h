#pragma once
// The syntax of the rewriting patterns (RewritePattern.h): a pattern read into a tree, and what
// the matcher learns of the tree before it runs.
#include <bitset>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dac {

inline constexpr int kUnboundedRepeat = -1;

struct TPatternNode {
  enum class TKind { Bytes, Concat, Alternation, Group, Repeat, WordBoundary, NotWordBoundary };
  TKind Kind = TKind::Concat;
  std::bitset<256> Set;                 // Bytes
  std::vector<TPatternNode> Children;   // Concat, Alternation; Group and Repeat have one
  int Group = 0;                        // Group
  int Min = 0, Max = kUnboundedRepeat;  // Repeat

  // The byte, lower-cased, when the node takes exactly one byte or one letter in either case;
  // 0 otherwise.
  char Literal() const;
  // Lower-cased texts one of which every match holds; empty when there is no such set.
  std::vector<std::string> Required() const;
  // The fewest bytes a match of this node takes.
  size_t MinLength() const;
};

// Reads a pattern (ASCII case folded into its byte sets when ignoreCase) and counts its groups.
// Throws std::invalid_argument for what the syntax does not hold and for a pattern that could
// match the empty text.
TPatternNode ParseRewritePattern(std::string_view pattern, bool ignoreCase, size_t& groupCount);

// The word characters of "\w" and "\b": ASCII letters, digits and "_".
bool IsPatternWordByte(unsigned char c);

}  // namespace dac
