// The texts the current level writes, each with the name of its kind, and
// the helpers that word them: quoting, vendor prefixes and the suggestion
// of a name meant where a misspelt one stands.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace stylora::current {

// A text this level writes and the name of its kind, by which users
// configure and silence it.
struct Msg {
  const char* text;
  const char* rule;
};

// Every text this level writes, in one place.
namespace msg {
constexpr Msg kUnclosedBlock{"The block is not closed: \"}\" is missing", "unclosed-block"};
constexpr Msg kUnclosedParen{"X is not closed", "unclosed-block"};
constexpr Msg kStrayBrace{"The closing brace \"}\" has no open block", "syntax-error"};
constexpr Msg kOutsideBlock{"Declaration of X outside any block", "syntax-error"};
constexpr Msg kNoBlock{"X has no block", "syntax-error"};
constexpr Msg kBadDeclaration{"X is not a declaration", "syntax-error"};
constexpr Msg kUnknownProperty{"Unknown property X", "unknown-property"};
constexpr Msg kInvalidValue{"X is not a valid value for Y", "invalid-value"};
constexpr Msg kTooManyValues{"X is not a valid value for Y: too many values", "invalid-value"};
constexpr Msg kUnexpectedAfter{"X is not a valid value for Y: unexpected after Z", "invalid-value"};
constexpr Msg kBadPriority{"X is not a priority; did you mean \"!important\"?", "syntax-error"};
constexpr Msg kEmptyValue{"Value for X is empty", "invalid-value"};
constexpr Msg kValueTooShort{"Value for X ends too early", "invalid-value"};
constexpr Msg kMissingSemicolon{"Missing \";\" before X", "missing-semicolon"};
constexpr Msg kVendorProperty{"Vendor-prefixed property X", "vendor-prefix"};
constexpr Msg kVendorValue{"Vendor-prefixed value X for Y", "vendor-prefix"};
constexpr Msg kIeHack{"Internet Explorer hack X, ignored by other browsers", "ie-hack"};
constexpr Msg kDuplicate{"Property X is defined in Y more than once", "duplicate-property"};
constexpr Msg kImportantInKeyframes{"!important inside @keyframes is ignored", "important-in-wrong-place"};
constexpr Msg kEmptyRule{"Empty block for selector X", "empty-rule"};
constexpr Msg kUnknownPseudoClass{"Unknown pseudo-class X", "unknown-pseudo"};
constexpr Msg kUnknownPseudoElement{"Unknown pseudo-element X", "unknown-pseudo"};
constexpr Msg kVendorPseudo{"Vendor-prefixed pseudo-class or pseudo-element X", "vendor-prefix"};
constexpr Msg kBadSelector{"X is not valid in a selector", "invalid-selector"};
constexpr Msg kBadNth{"X is not a valid An+B expression", "invalid-selector"};
constexpr Msg kUnknownAtRule{"Unknown at-rule X", "unknown-at-rule"};
constexpr Msg kVendorAtRule{"Vendor-prefixed at-rule X", "vendor-prefix"};
constexpr Msg kUnknownMediaFeature{"Unknown media feature X", "unknown-media-feature"};
constexpr Msg kUnknownContainerFeature{"Unknown container feature X", "unknown-media-feature"};
constexpr Msg kBadContainerValue{"X is not a valid value for the container feature Y", "invalid-prelude"};
constexpr Msg kBadMediaValue{"X is not a valid value for the media feature Y", "invalid-prelude"};
constexpr Msg kUnknownDescriptor{"Unknown descriptor X in Y", "unknown-descriptor"};
constexpr Msg kLateImport{"X after other rules is ignored", "invalid-prelude"};
constexpr Msg kBadKeyframe{"X is not a keyframe selector", "invalid-selector"};
constexpr Msg kBadCondition{"X is not valid in the condition of Y", "invalid-prelude"};
constexpr Msg kBadLayerName{"X is not a valid layer name", "invalid-prelude"};
constexpr Msg kCharsetNotFirst{"X is ignored unless it opens the style sheet", "invalid-prelude"};
constexpr Msg kUndeclaredPrefix{"Undeclared namespace prefix X", "invalid-selector"};
constexpr Msg kSelectorEnds{"The selector ends with X", "invalid-selector"};
constexpr Msg kEmptySelector{"Empty selector before X", "invalid-selector"};
constexpr const char* kSummary = "0 errors, 0 warnings";
constexpr Msg kBrokenString{"The string is broken by a line break", "unclosed-string"};
constexpr Msg kOpenComment{"The comment is not closed", "unclosed-comment"};
constexpr Msg kOpenString{"The string is not closed", "unclosed-string"};
constexpr Msg kOpenUrl{"\"url(\" is not closed", "unclosed-string"};
constexpr Msg kNotInPositionTry{"X is not allowed in Y", "unknown-descriptor"};
constexpr Msg kAreaRows{"The rows of X have different numbers of columns", "invalid-value"};
constexpr Msg kAreaShape{"The area X is not a rectangle", "invalid-value"};
constexpr Msg kMaybeMissingSemicolon{"Missing \";\" before X?", "missing-semicolon"};
constexpr Msg kVendorMediaFeature{"Vendor-prefixed media feature X", "vendor-prefix"};
constexpr Msg kTooDeep{"X is nested too deeply: more than 256 levels", "nested-too-deeply"};
}  // namespace msg

// A message as said: its text, filled in, and its kind's name.
struct Said {
  Said(std::string t, std::string_view r) : text(std::move(t)), rule(r) {}
  Said(const Msg& m) : text(m.text), rule(m.rule) {}  // NOLINT: a message said as it stands
  Said& operator+=(const std::string& more) {
    text += more;
    return *this;
  }
  Said operator+(const std::string& more) const { return Said(text + more, rule); }
  std::string text;
  std::string_view rule;
};

// "-webkit-x", not "--x" and not "-x".
bool IsVendorPrefixed(std::string_view name);

// "-webkit-transition" gives "transition".
std::string_view WithoutVendorPrefix(std::string_view name);

// Edits between a and b, two letters swapped counting as one ("widht");
// limit + 1 when more than `limit`.
int EditDistance(std::string_view a, std::string_view b, int limit);

// Whether a word `distance` edits away from a name may be a misspelling of
// it: one slip, or one in three letters ("centre" for "center", not "solid"
// for "gold").
inline bool Plausible(std::string_view word, int distance) {
  return distance <= 1 || static_cast<size_t>(distance) * 3 <= word.size();
}

// The closest of `names` within two edits that may be meant, empty when none is.
template <typename Range, typename Key>
std::string Suggest(std::string_view word, const Range& names, Key key) {
  std::string best;
  int bestDistance = 3;
  for (const auto& item : names) {
    const std::string_view name = key(item);
    const int d = EditDistance(word, name, 2);
    if (d < bestDistance || (d == bestDistance && !best.empty() && name < best)) {
      bestDistance = d;
      best = std::string(name);
    }
  }
  return bestDistance <= 2 && best != word && Plausible(word, bestDistance) ? best : std::string();
}

}  // namespace stylora::current
