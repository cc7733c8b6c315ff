// Matches a declaration value against a value definition syntax, the way a
// browser decides at parse time whether it accepts the declaration.
//
// The value's tokens (from the shared tokenizer) are first grouped into
// component values: a function or a bracketed block becomes one component
// holding its contents; blanks and comments drop out. The matcher then walks
// the syntax tree with backtracking, so every order "&&" and "||" allow and
// every count a multiplier allows is tried. Math functions are type-checked
// (calc(1px + 2s) fails); a value with var(), env() or attr() is accepted once
// those are well-formed, since only the browser knows what they become.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "checker/current/definitions.h"
#include "checker/current/valuesyntax.h"
#include "tokenizer.h"

namespace stylora::current {

struct Component {
  cssformat::Tok kind;  // Function, LeftParen/LeftSquare/LeftCurly for blocks, else the token's
  uint32_t begin = 0;   // byte range in the text, the whole function or block included
  uint32_t end = 0;
  uint32_t childBegin = 0;  // contents of a function or block: a range of the component list
  uint32_t childEnd = 0;
  std::string_view name;  // a function's name without "(", else the token's text
};

// A value grouped into components. `top` is the range of the outermost list.
struct ComponentList {
  std::vector<Component> items;
  uint32_t topBegin = 0;
  uint32_t topEnd = 0;
  bool unbalanced = false;  // a closer without its opener, or an opener never closed
  bool tooDeep = false;     // functions or blocks nested past kMaxNesting: their contents were not read
};

// How deep functions and blocks may nest in a value (and blocks in a sheet)
// before the checker stops reading them, as the formatting engine does.
inline constexpr int kMaxNesting = 256;

// Groups tokens [first, last) of `text`.
ComponentList BuildComponents(std::string_view text, const std::vector<cssformat::Token>& tokens, uint32_t first,
                              uint32_t last);

struct MatchResult {
  bool ok = false;
  uint32_t errorBegin = 0;  // byte range of the component the value fails at
  uint32_t errorEnd = 0;
  bool endedEarly = false;                    // the value is a valid start but something must follow
  std::vector<std::string> expectedKeywords;  // keywords the syntax allowed at that place
  std::string detail;                         // set for a math function whose types do not combine
  // The value is whole before the component it fails at: that one and
  // what follows are too many. [beforeBegin, beforeEnd) is the component
  // before it.
  bool afterWhole = false;
  uint32_t beforeBegin = 0;
  uint32_t beforeEnd = 0;
  bool undecided = false;  // too costly to decide: ok is set, and the value counts as not fully checked
};

// True for initial, inherit, unset, revert and revert-layer, in any case.
bool IsCssWideKeyword(std::string_view word);

// Matches the top-level list of `value` against `syntax`.
MatchResult MatchValue(const Definitions& defs, const SyntaxNode& syntax, std::string_view text,
                       const ComponentList& value);

// The whole check of one property value: CSS-wide keywords, the substitution
// functions, then the property's syntax. A property without a syntax that
// parses is accepted.
MatchResult MatchPropertyValue(const Definitions& defs, std::string_view lowerProperty, std::string_view text,
                               const ComponentList& value);

}  // namespace stylora::current
