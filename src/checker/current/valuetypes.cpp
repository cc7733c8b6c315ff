/*
 * Splits a written CSS number into value, integer flag and unit, and decides which numeric types
 * of the value grammar a math result may stand for. The functions keep no state beyond constant
 * tables. UnitBase takes the lower-case unit that ReadNumeric yields and gives its base;
 * NumericWant turns a grammar type name into a Want, against which TypeFits judges the exponents
 * of a MathType.
 */
#include "checker/current/valuetypes.h"

#include <cstdlib>

namespace stylora::current {

// Only the 26 ASCII capitals change, so the bytes of a UTF-8 sequence pass through untouched
// whatever the locale.
char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Only `s` is folded; `lower` must already be in lower case. "PX" equals "px", but "px" does not
// equal "PX".
bool EqualsLower(std::string_view s, std::string_view lower) {
  if (s.size() != lower.size()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (LowerChar(s[i]) != lower[i]) return false;
  }
  return true;
}

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = LowerChar(c);
  return r;
}

Numeric ReadNumeric(std::string_view s) {
  Numeric n;
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  if (i < s.size() && s[i] == '.') {
    n.integer = false;
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  }
  // An "e" starts an exponent only when a digit, or a sign and a digit, follows. So "1e3px" gives
  // 1000 with unit "px", while in "2em" the "e" stays part of the unit.
  if (i + 1 < s.size() && (s[i] == 'e' || s[i] == 'E') &&
      ((s[i + 1] >= '0' && s[i + 1] <= '9') ||
       ((s[i + 1] == '+' || s[i + 1] == '-') && i + 2 < s.size() && s[i + 2] >= '0' && s[i + 2] <= '9'))) {
    n.integer = false;
    i += 2;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  }
  // strtod sees a copy of the scanned prefix alone: a view need not end in a null, and strtod
  // would read forms such as "0x1f" as one hexadecimal number where CSS has a 0 with a unit.
  n.value = std::strtod(std::string(s.substr(0, i)).c_str(), nullptr);
  n.unit = Lower(s.substr(i));
  return n;
}

// Expects the unit in lower case. "%" is in none of the lists and gives nullopt, so a caller has
// to handle percentages itself.
std::optional<Base> UnitBase(std::string_view unit) {
  static const std::array<std::string_view, 49> lengths = {
      "px",  "em",  "rem",   "ex",    "rex",   "cap",   "rcap",  "ch",   "rch",   "ic",    "ric",   "lh",  "rlh",
      "vw",  "svw", "lvw",   "dvw",   "vh",    "svh",   "lvh",   "dvh",  "vi",    "svi",   "lvi",   "dvi", "vb",
      "svb", "lvb", "dvb",   "vmin",  "svmin", "lvmin", "dvmin", "vmax", "svmax", "lvmax", "dvmax", "cqw", "cqh",
      "cqi", "cqb", "cqmin", "cqmax", "cm",    "mm",    "q",     "in",   "pt",    "pc"};
  for (std::string_view u : lengths) {
    if (u == unit) return kLength;
  }
  if (unit == "deg" || unit == "grad" || unit == "rad" || unit == "turn") return kAngle;
  if (unit == "s" || unit == "ms") return kTime;
  if (unit == "hz" || unit == "khz") return kFrequency;
  if (unit == "dpi" || unit == "dpcm" || unit == "dppx" || unit == "x") return kResolution;
  if (unit == "fr") return kFlex;
  return std::nullopt;
}

bool IsMathFunction(std::string_view lowerName) {
  static const std::array<std::string_view, 24> names = {
      "calc", "min",  "max",   "clamp", "round", "mod",      "rem",           "abs",
      "sign", "sin",  "cos",   "tan",   "asin",  "acos",     "atan",          "atan2",
      "pow",  "sqrt", "hypot", "log",   "exp",   "progress", "sibling-index", "sibling-count"};
  for (std::string_view n : names) {
    if (n == lowerName) return true;
  }
  return false;
}

bool IsSubstitution(std::string_view lowerName) {
  return lowerName.starts_with("--") || lowerName == "var" || lowerName == "env" || lowerName == "attr" ||
         lowerName == "if" || lowerName == "inherit";
}

Want NumericWant(std::string_view type) {
  if (type == "number") return Want::Number;
  if (type == "integer") return Want::Integer;
  if (type == "length") return Want::Length;
  if (type == "length-percentage") return Want::LengthPercentage;
  if (type == "percentage") return Want::Percentage;
  if (type == "angle") return Want::Angle;
  if (type == "angle-percentage") return Want::AnglePercentage;
  if (type == "time") return Want::Time;
  if (type == "time-percentage") return Want::TimePercentage;
  if (type == "frequency") return Want::Frequency;
  if (type == "frequency-percentage") return Want::FrequencyPercentage;
  if (type == "resolution") return Want::Resolution;
  if (type == "flex") return Want::Flex;
  if (type == "dimension") return Want::Dimension;
  return Want::None;
}

// Single() wants exponent 1 for one base and 0 for the rest: px * px fits no length, and px / px
// counts as a number. Length + % keeps the length exponent but sets percentHint, so it fits
// LengthPercentage and not Length.
bool TypeFits(const MathType& t, Want want) {
  if (t.unknown) return true;
  auto withPercent = [&](Base b) { return t.Single(b) || t.Single(kPercent); };
  switch (want) {
    case Want::Number:
    // The exponents carry no integer flag, so whether a value is whole has to be judged elsewhere,
    // from Numeric::integer for instance.
    case Want::Integer:
      return t.Number();
    case Want::Length:
      return t.Single(kLength) && !t.percentHint;
    case Want::LengthPercentage:
      return withPercent(kLength);
    case Want::Percentage:
      return t.Single(kPercent);
    case Want::Angle:
      return t.Single(kAngle) && !t.percentHint;
    case Want::AnglePercentage:
      return withPercent(kAngle);
    case Want::Time:
      return t.Single(kTime) && !t.percentHint;
    case Want::TimePercentage:
      return withPercent(kTime);
    case Want::Frequency:
      return t.Single(kFrequency) && !t.percentHint;
    case Want::FrequencyPercentage:
      return withPercent(kFrequency);
    case Want::Resolution:
      return t.Single(kResolution);
    case Want::Flex:
      return t.Single(kFlex);
    case Want::Dimension:
      return !t.Number();
    case Want::None:
      return false;
  }
  return false;
}

}  // namespace stylora::current
