/*
 * Answers questions about CSS properties from their names alone: whether setting one may change
 * what another sets, whether it can hold a colour, whether it is in the list for unitless zero.
 * The answers come from constant tables and string views, so no state is kept between calls.
 * Overlaps() is the most involved: it settles equal, custom and unrecognised names first, then
 * strips vendor prefixes and compares the families that OverlapFamilies() derives. Comparisons are
 * exact, so names are expected in lower case.
 */
#include "properties.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

namespace cssformat {
namespace {

template <size_t N>
bool OneOf(std::string_view s, const std::array<std::string_view, N>& list) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

// substr() clamps the length, so an `s` shorter than `p` compares unequal instead of being read
// past its end.
bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Families of properties that can reach the same longhand. A property is in
// the family named by its first word, and in the extra families listed here
// where a shorthand, an alias or a logical property crosses that line.
struct Extra {
  // A name may have several rows, one per extra family. "vertical-align" has two, which with its
  // own first word "vertical" fills the three slots of OverlapFamilies(); a third row would be
  // dropped silently.
  std::string_view name;
  std::string_view family;
};
constexpr Extra kExtras[] = {
    {"block-size", "size"}, {"bottom", "inset"}, {"column-gap", "gap"}, {"columns", "column"},
    {"gap", "gap"}, {"grid-column-gap", "gap"}, {"grid-gap", "gap"}, {"grid-row-gap", "gap"},
    {"height", "size"}, {"inline-size", "size"}, {"left", "inset"}, {"line-height", "font"},
    {"page-break-after", "break"}, {"page-break-before", "break"}, {"page-break-inside", "break"},
    {"right", "inset"}, {"row-gap", "gap"}, {"top", "inset"},
    {"vertical-align", "alignment"}, {"vertical-align", "baseline"},
    {"white-space", "text"}, {"width", "size"}, {"word-wrap", "overflow"},
};
// The first letters and the lengths of the names in kExtras, as bits: most
// names are not there, and most of those are told by these alone.
constexpr uint32_t ExtraInitialsOf() {
  uint32_t bits = 0;
  // Names in the table must start with a to z, or the shift leaves the 32 bits.
  for (const Extra& e : kExtras) bits |= 1u << (e.name[0] - 'a');
  return bits;
}
constexpr uint32_t ExtraLengthsOf() {
  uint32_t bits = 0;
  // Names here must stay shorter than 32 characters for the same reason.
  for (const Extra& e : kExtras) bits |= 1u << e.name.size();
  return bits;
}
constexpr uint32_t kExtraInitials = ExtraInitialsOf();
constexpr uint32_t kExtraLengths = ExtraLengthsOf();

// Without a hyphen find() gives npos and the whole name is the word; "border-top-width" gives
// "border".
std::string_view FirstWord(std::string_view base) { return base.substr(0, base.find('-')); }

// "place-*", "align-*" and "justify-*" share longhands.
std::string_view Family(std::string_view word) {
  if (word == "place" || word == "justify") return "align";
  return word;
}

}  // namespace

// The families of a plain name without its prefix: at most three.
size_t OverlapFamilies(std::string_view base, std::array<std::string_view, 3>& out) {
  // The views written to `out` point into `base` or into constants, so the text behind `base` must
  // outlive them. Slots past the returned count are left alone.
  size_t n = 0;
  out[n++] = Family(FirstWord(base));
  // The range checks stand before the shifts they protect. "margin" stops here because no listed
  // name starts with "m"; "color" passes both filters and is turned down only by the loop below.
  if (base.empty() || base.size() >= 32 || (kExtraLengths >> base.size() & 1) == 0 || base[0] < 'a' ||
      base[0] > 'z' || (kExtraInitials >> (base[0] - 'a') & 1) == 0) {
    return n;
  }
  for (const Extra& e : kExtras) {
    if (e.name == base && n < out.size()) out[n++] = e.family;
  }
  return n;
}

namespace {

bool SharesFamily(std::string_view a, std::string_view b) {
  // "line-height" yields "line" and "font", "font-size" yields "font", so the two overlap although
  // their first words differ.
  std::array<std::string_view, 3> fa{}, fb{};
  const size_t na = OverlapFamilies(a, fa), nb = OverlapFamilies(b, fb);
  for (size_t i = 0; i < na; ++i) {
    for (size_t j = 0; j < nb; ++j) {
      if (fa[i] == fb[j]) return true;
    }
  }
  return false;
}

}  // namespace

bool PlainPropertyName(std::string_view s) {
  // Digits, capitals, underscores and backslashes all make a name not plain, and so does an empty
  // one.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; });
}

bool IsCustomProperty(std::string_view name) { return StartsWith(name, "--"); }

std::string_view Unprefixed(std::string_view name) {
  if (name.size() > 2 && name[0] == '-' && name[1] != '-') {
    // The search starts at 1 to skip the leading hyphen: "-webkit-box-shadow" finds the one at 7
    // and returns "box-shadow". A name with no second hyphen comes back whole.
    const size_t dash = name.find('-', 1);
    if (dash != std::string_view::npos) return name.substr(dash + 1);
  }
  return name;
}

bool Overlaps(std::string_view a, std::string_view b) {
  if (a == b) return true;
  // Has to precede the plain-name test, which would report "--x1" as overlapping everything. It
  // also keeps "all" from reaching custom properties, as CSS defines it.
  if (IsCustomProperty(a) || IsCustomProperty(b)) return false;
  // Hacks such as "*zoom" or escaped names: nothing is known of them.
  if (!PlainPropertyName(a) || !PlainPropertyName(b)) return true;
  const std::string_view ba = Unprefixed(a), bb = Unprefixed(b);
  if (ba == "all" || bb == "all") return true;
  return ba == bb || SharesFamily(ba, bb);
}

bool CarriesColor(std::string_view name) {
  const std::string_view base = Unprefixed(name);
  // The array sizes must match the lists: a larger one would leave empty entries that match an
  // empty name.
  static constexpr std::array<std::string_view, 20> kExact = {
      "color", "background", "background-color", "background-image", "border", "border-color",
      "outline", "outline-color", "box-shadow", "text-shadow", "column-rule", "column-rule-color",
      "text-decoration", "text-decoration-color", "text-emphasis", "text-emphasis-color", "caret-color",
      "accent-color", "text-fill-color", "tap-highlight-color"};
  static constexpr std::array<std::string_view, 8> kMore = {
      "fill", "stroke", "stop-color", "flood-color", "lighting-color", "scrollbar-color",
      "text-stroke", "text-stroke-color"};
  if (OneOf(base, kExact) || OneOf(base, kMore)) return true;
  // border-top, border-inline-start-color and the other sides.
  if (StartsWith(base, "border-")) {
    static constexpr std::array<std::string_view, 10> kSides = {
        "top", "right", "bottom", "left", "block", "inline", "block-start", "block-end",
        "inline-start", "inline-end"};
    std::string_view side = base.substr(7);
    // The length test keeps size() - 6 from wrapping around. "border-top-color" is cut to "top"
    // and matches, while "border-top-width" leaves "top-width" and does not.
    if (side.size() > 6 && side.substr(side.size() - 6) == "-color") side.remove_suffix(6);
    return OneOf(side, kSides);
  }
  return false;
}

bool UnitlessZeroLength(std::string_view name) {
  static constexpr std::array<std::string_view, 40> kNames = {
      "margin", "margin-top", "margin-right", "margin-bottom", "margin-left", "padding", "padding-top",
      "padding-right", "padding-bottom", "padding-left", "top", "right", "bottom", "left", "inset",
      "width", "height", "min-width", "min-height", "max-width", "max-height", "border-width",
      "border-top-width", "border-right-width", "border-bottom-width", "border-left-width",
      "outline-width", "outline-offset", "border-radius", "border-top-left-radius",
      "border-top-right-radius", "border-bottom-right-radius", "border-bottom-left-radius",
      "letter-spacing", "word-spacing", "text-indent", "box-shadow", "text-shadow", "border-spacing",
      "background-position"};
  // Unlike in CarriesColor(), the prefix is not stripped, so "-webkit-border-radius" gives false.
  return OneOf(name, kNames);
}

bool IsCssWideKeyword(std::string_view v) {
  static constexpr std::array<std::string_view, 5> kWide = {"inherit", "initial", "unset", "revert",
                                                            "revert-layer"};
  // `v` must be the whole value, already trimmed and in lower case; "inherit !important" does not
  // match.
  return OneOf(v, kWide);
}

}  // namespace cssformat
