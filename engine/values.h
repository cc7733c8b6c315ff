// Rewrites one declaration value into its minimal or chosen form: numbers
// without meaningless zeros, zero lengths without a unit, colours in the
// requested notation, font weights as numbers, box values collapsed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "colors.h"
#include "cssformat_options.h"
#include "parser.h"

namespace cssformat {

struct ValueRules {
  bool minimize = false;  // MinimizeShort
  ColorFormat colorFormat = ColorFormat::Unchanged;  // Unchanged keeps colours as written
  const ColorTable* colors = nullptr;                     // name to "#rrggbb"
  std::unordered_map<uint32_t, std::string> colorNames;  // 0xRRGGBB to its shortest name
  bool hexAlpha = false;  // every target browser reads "#rrggbbaa" and "#rgba"
};

// Builds the reverse colour table of `rules` from `rules.colors`.
void IndexColorNames(ValueRules& rules);

// The new text of the value tokens [b, e) of the declaration `name` (lower
// case), or nothing when the value stays as it is. In values that hold
// var(), env() or attr() (`substitution`, as HoldsSubstitution tells) only
// the spelling of numbers changes: what the other tokens stand for is known
// only after substitution.
std::optional<std::string> RewriteValue(const Sheet& sheet, std::string_view name, uint32_t b, uint32_t e,
                                        const ValueRules& rules, bool substitution);

// A value `value` (canonical text, without var(), env(), attr() or comments)
// of the declaration `name` (lower case) in a shorter spelling that every
// browser of today reads alike, though some old ones do not: 2D transform
// functions for 3D ones that stay in the plane ("translate3d(0,2px,0)" is
// "translateY(2px)"), no unit on a zero angle there, url() and font family
// names unquoted where they read the same, and no blank between ")" and the
// next component. Nothing when it stays as it is.
std::optional<std::string> ModernValue(std::string_view name, std::string_view value);

// A "transition" value (canonical text, without var()) without the items for
// vendor-prefixed properties that change nothing for the browsers of
// `target`: one that none of them knows, and one whose unprefixed twin they
// all read and the list holds later, or earlier with the same timing.
// Nothing when no item goes, or when every item would.
struct Target;
std::optional<std::string> TransitionWithoutPrefixes(const Target& target, std::string_view value);

// A numeric token split into sign, integer digits, fraction digits, the
// exponent flag and the unit (or "%").
struct NumberParts {
  std::string_view sign, whole, fraction, unit;
  bool exponent = false;
};
inline NumberParts SplitNumber(std::string_view s) {
  const auto digit = [&s](size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; };
  NumberParts p;
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  p.sign = s.substr(0, i);
  const size_t w = i;
  while (digit(i)) ++i;
  p.whole = s.substr(w, i - w);
  if (i < s.size() && s[i] == '.' && digit(i + 1)) {
    const size_t f = ++i;
    while (digit(i)) ++i;
    p.fraction = s.substr(f, i - f);
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    p.exponent = digit(j);
  }
  p.unit = s.substr(i);
  return p;
}

// The number of a Number, Percentage or Dimension token without meaningless
// zeros ("0.50em" gives ".5em"); the text itself when it has an exponent.
std::string MinimalNumber(std::string_view token);

// A calc() at token `i` (before `e`) whose operands are all numbers written
// out, as the one number it comes to, with the index after its ")": only a
// result that is exact in six places, not negative, shorter, and with a unit
// unless `unitless` (a property whose plain numbers no quirk reads as
// lengths).
std::optional<std::pair<std::string, uint32_t>> FoldCalc(const Sheet& sheet, uint32_t i, uint32_t e,
                                                          bool unitless);

// True when the token range holds a function a browser substitutes late
// (var(), env(), attr(), if(), inherit(), a custom --function()), so the
// text stays as written.
bool HoldsSubstitution(const Sheet& sheet, uint32_t b, uint32_t e);

// The colour a token sequence starting at `i` spells, with the index after
// it: "#rgb", "#rrggbb", a listed name or an opaque rgb()/rgba(); with
// ValueRules::hexAlpha also "transparent" and rgba() whose alpha survives
// eight bits.
struct ParsedColor {
  uint32_t rgb = 0;
  uint32_t next = 0;
  bool isName = false;
  uint32_t alpha = 255;  // eight bits; other than 255 only where ValueRules::hexAlpha
};
std::optional<ParsedColor> ParseColor(const Sheet& sheet, uint32_t i, uint32_t e, const ValueRules& rules);

}  // namespace cssformat
