// The value definition syntax of the CSS specifications ("<length>{1,4}",
// "[ a | b ] && <c>#") read into a tree the matcher walks.
//
// Combinators bind as the specifications say: juxtaposition tighter than
// "&&", "&&" tighter than "||", "||" tighter than "|". A multiplier belongs to
// the term before it. Keywords are kept in lower case, because CSS keywords
// compare without case.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace stylora::current {

enum class SyntaxKind : uint8_t {
  Keyword,   // an identifier written as itself
  Literal,   // a character or quoted word: "/", ",", "'+'"
  Type,      // <name> or <name [min,max]>
  Property,  // <'name'>: the value syntax of that property
  Function,  // name( ... ): children hold the arguments as one sequence
  Block,     // ( ... ) or '[' ... ']' written as brackets to match
  Sequence,  // juxtaposition: every child in order
  AllOf,     // &&: every child, any order
  AnyOf,     // ||: one or more children, any order
  OneOf,     // |: exactly one child
};

struct SyntaxNode {
  SyntaxKind kind = SyntaxKind::Sequence;
  std::string name;  // keyword, literal, type, property or function name (lower case)
  bool hasRange = false;
  double rangeMin = -std::numeric_limits<double>::infinity();
  double rangeMax = std::numeric_limits<double>::infinity();
  int repeatMin = 1;       // the multiplier; 1..1 when none
  int repeatMax = 1;       // -1: no upper bound
  bool commaList = false;  // "#": repetitions are separated by commas
  bool nonEmpty = false;   // "!" after a group: it must match at least one token
  std::vector<SyntaxNode> children;

  // The matcher's memo of what a Type or Property node refers to, filled on
  // first use: name look-ups were most of a check's time.
  mutable bool resolved = false;
  mutable uint8_t builtin = 0;
  mutable const SyntaxNode* target = nullptr;
};

// Parses `text`; on a syntax error returns null and sets `error`. A grammar
// the sources write that this reader cannot follow must fail here, never
// match wrongly later.
std::unique_ptr<SyntaxNode> ParseValueSyntax(std::string_view text, std::string& error);

}  // namespace stylora::current
