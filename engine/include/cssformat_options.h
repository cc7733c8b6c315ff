// The values of the formatting options that choose one of several ways, shared
// by the engine and the program that calls it.
//
// Settings and preset files store these by number, and the C call passes the
// number: never renumber a value. Numbers outside an enum's values reach the
// engine from old or hand-edited files; it reads them as Unchanged (see
// KnownOrUnchanged).
#pragma once

#include <cstdint>

namespace cssformat {

enum class RuleFormat : int32_t {
  MultipleLines = 0,
  SingleLine = 1,
  SingleLineIfShort = 2,  // single line when the rule is shorter than BlockIndent
};

enum class ColorFormat : int32_t {
  Unchanged = 0,
  Hex = 1,
  RgbNumbers = 2,
  RgbPercent = 3,
  Named = 4,
  HexShort = 5,
};

enum class SelectorOrder : int32_t {
  Unchanged = 0,
  ByType = 1,
  // 2 has never been offered; a preset that holds it means Unchanged.
  ByName = 3,
};

// Letter case of selectors (SelectorCase) and property names (PropCase).
enum class Case : int32_t {
  Unchanged = 0,
  Upper = 1,
  Lower = 2,
};

enum class PropOrder : int32_t {
  Unchanged = 0,
  ByName = 1,
};

// `value` when it is one of the enum's values, else Unchanged (or
// MultipleLines, the rule format's first value).
constexpr RuleFormat KnownOrUnchanged(RuleFormat v) {
  return v == RuleFormat::SingleLine || v == RuleFormat::SingleLineIfShort ? v : RuleFormat::MultipleLines;
}
constexpr ColorFormat KnownOrUnchanged(ColorFormat v) {
  return v >= ColorFormat::Hex && v <= ColorFormat::HexShort ? v : ColorFormat::Unchanged;
}
constexpr SelectorOrder KnownOrUnchanged(SelectorOrder v) {
  return v == SelectorOrder::ByType || v == SelectorOrder::ByName ? v : SelectorOrder::Unchanged;
}
constexpr Case KnownOrUnchanged(Case v) { return v == Case::Upper || v == Case::Lower ? v : Case::Unchanged; }
constexpr PropOrder KnownOrUnchanged(PropOrder v) { return v == PropOrder::ByName ? v : PropOrder::Unchanged; }

}  // namespace cssformat
