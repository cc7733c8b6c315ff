#include "values.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "ascii.h"
#include "properties.h"

namespace cssformat {
namespace {

bool IsBlankOrComment(Tok k) { return k == Tok::Whitespace || k == Tok::Comment; }

bool IsLengthUnit(std::string_view lowerUnit) {
  static constexpr std::array<std::string_view, 15> kUnits = {
      "px", "em", "rem", "ex", "ch", "cm", "mm", "in", "pt", "pc", "q", "vw", "vh", "vmin", "vmax"};
  return std::find(kUnits.begin(), kUnits.end(), lowerUnit) != kUnits.end();
}

bool IsZero(const NumberParts& p) {
  auto zeros = [](std::string_view d) { return std::all_of(d.begin(), d.end(), [](char c) { return c == '0'; }); };
  return zeros(p.whole) && zeros(p.fraction);
}

std::string ToHex(uint32_t rgb, bool shortest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  char buf[8];
  buf[0] = '#';
  for (int k = 0; k < 6; ++k) buf[1 + k] = kDigits[(rgb >> (20 - 4 * k)) & 0xF];
  if (shortest && buf[1] == buf[2] && buf[3] == buf[4] && buf[5] == buf[6]) {
    return std::string{'#', buf[1], buf[3], buf[5]};
  }
  return std::string(buf, 7);
}

// The shortest percentage a browser reads back as `v` of 255, whether it
// rounds or truncates.
std::string PercentFor(int v) {
  for (int d = 0; d <= 6; ++d) {
    const double scale = std::pow(10.0, d);
    const double p = std::max(0.0, std::ceil(v * 100.0 / 255.0 * scale - 1e-9) / scale);  // never "-0"
    const double x = p * 255.0 / 100.0;
    if (x >= v - 1e-9 && x < v + 0.5 - 1e-9) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.*f", d, p);
      return MinimalNumber(buf) + "%";
    }
  }
  return std::to_string(v * 100 / 255) + "%";  // not reached: six places always suffice
}

std::string WriteColor(const ParsedColor& c, std::string_view original, ColorFormat format,
                       const ValueRules& rules) {
  const uint32_t r = c.rgb >> 16, g = (c.rgb >> 8) & 0xFF, b = c.rgb & 0xFF;
  if (c.alpha != 255) {
    if (format != ColorFormat::HexShort) return std::string(original);
    static constexpr char kDigits[] = "0123456789abcdef";
    const uint32_t rgba = (c.rgb << 8) | c.alpha;
    std::string hex = "#";
    for (int k = 0; k < 8; ++k) hex += kDigits[(rgba >> (28 - 4 * k)) & 0xF];
    if (hex[1] == hex[2] && hex[3] == hex[4] && hex[5] == hex[6] && hex[7] == hex[8]) {
      hex = std::string{'#', hex[1], hex[3], hex[5], hex[7]};
    }
    return hex.size() < original.size() ? hex : std::string(original);
  }
  switch (format) {
    case ColorFormat::Hex:
      return original.size() && original[0] == '#' ? AsciiLower(original) : ToHex(c.rgb, false);
    case ColorFormat::RgbNumbers:
      return "rgb(" + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) + ")";
    case ColorFormat::RgbPercent:
      return "rgb(" + PercentFor(static_cast<int>(r)) + "," + PercentFor(static_cast<int>(g)) + "," +
             PercentFor(static_cast<int>(b)) + ")";
    case ColorFormat::Named: {
      const auto it = rules.colorNames.find(c.rgb);
      return it != rules.colorNames.end() ? it->second : std::string(original);
    }
    case ColorFormat::HexShort: {
      std::string hex = ToHex(c.rgb, true);
      // A name no longer than its hex stays ("red", "blue").
      if (c.isName && original.size() <= hex.size()) return std::string(original);
      return hex;
    }
    default:
      return std::string(original);
  }
}

double NumberValue(std::string_view s) {
  const std::string buf(s);
  return std::strtod(buf.c_str(), nullptr);
}

// An rgb component: an integer 0..255, or a percentage that maps onto one.
std::optional<int> Component(const Sheet& sheet, const Token& t, bool percent) {
  if (t.escaped) return std::nullopt;
  const std::string_view s = TokenText(sheet.text, t);
  if (percent != (t.kind == Tok::Percentage) || (!percent && t.kind != Tok::Number)) return std::nullopt;
  const double v = NumberValue(percent ? s.substr(0, s.size() - 1) : s);
  // Browsers keep eight bits per channel and round halves up, so
  // rgb(11.5,60.5,93) is the colour #0c3d5d.
  const double scaled = percent ? v * 255.0 / 100.0 : v;
  const double rounded = std::floor(scaled + 0.5);
  if (!(scaled >= 0 && scaled <= 255)) return std::nullopt;
  return static_cast<int>(rounded);
}

bool IsOpaqueAlpha(const Sheet& sheet, const Token& t) {
  const std::string_view s = TokenText(sheet.text, t);
  if (t.kind == Tok::Number) return NumberValue(s) == 1.0;
  if (t.kind == Tok::Percentage) return NumberValue(s.substr(0, s.size() - 1)) == 100.0;
  return false;
}

// The eight bits a browser keeps of an alpha value, when they read back as
// the value written: the object model writes eight bits back as the
// shortest of two decimals, else three, that maps onto them, so "0.5" (128)
// stays 0.5 in every engine, while "0.3" (76) would come back as 0.298.
std::optional<uint32_t> AlphaByte(const Sheet& sheet, const Token& t) {
  if (t.escaped) return std::nullopt;
  const std::string_view s = TokenText(sheet.text, t);
  double v;
  if (t.kind == Tok::Number) {
    v = NumberValue(s);
  } else if (t.kind == Tok::Percentage) {
    v = NumberValue(s.substr(0, s.size() - 1)) / 100.0;
  } else {
    return std::nullopt;
  }
  if (!(v >= 0 && v <= 1)) return std::nullopt;
  const auto a8 = static_cast<uint32_t>(std::round(v * 255.0));
  double back = -1;
  for (uint32_t p = 0; p <= 100; ++p) {
    if ((p * 255 + 50) / 100 == a8) {
      back = p / 100.0;
      break;
    }
  }
  if (back < 0) back = std::round(a8 / 0.255) / 1000.0;
  if (std::fabs(back - v) > 1e-9) return std::nullopt;
  return a8;
}

size_t TokenCount(std::string_view text) {
  std::vector<Token> toks;
  SyntaxError error;
  return Tokenize(text, toks, error) ? toks.size() : 0;
}

// "1px 1px 1px 1px" gives "1px": a box value whose sides all match.
std::optional<std::string> CollapseBox(std::string_view text) {
  std::vector<Token> toks;
  SyntaxError error;
  if (!Tokenize(text, toks, error)) return std::nullopt;
  std::vector<std::string_view> parts;
  for (const Token& t : toks) {
    if (t.kind == Tok::Whitespace) continue;
    const bool single = t.kind == Tok::Ident || t.kind == Tok::Number || t.kind == Tok::Dimension ||
                        t.kind == Tok::Percentage || t.kind == Tok::Hash;
    if (!single) return std::nullopt;
    parts.push_back(TokenText(text, t));
  }
  if (parts.size() < 2 || parts.size() > 4) return std::nullopt;
  if (!std::all_of(parts.begin(), parts.end(), [&](std::string_view p) { return p == parts[0]; })) {
    return std::nullopt;
  }
  return std::string(parts[0]);
}

// What one look over the value tokens [b, e) finds: where `numbers`, a
// number with a zero to lose or, where `zeroLengths`, a zero length with a
// unit, or a string with escapes (`shorten`); where `calcs`, a calc()
// (`calc`).
struct NumberScan {
  bool shorten = false;
  bool calc = false;
};

// Browsers keep a percentage as a 32-bit float, which holds no more than
// nine significant digits: of itself, or divided by 100 first.
constexpr size_t kFloatDigits = 8;

// A percentage with more digits than a float keeps, as the shortest that
// reads as the same float both ways ("33.3333333333%" is "33.333332%");
// nothing when that is not shorter.
std::optional<std::string> FloatPercentage(std::string_view token) {
  const NumberParts p = SplitNumber(token);
  if (p.exponent || p.unit != "%" || p.whole.size() + p.fraction.size() <= kFloatDigits) return std::nullopt;
  std::string digits(p.whole);
  if (!p.fraction.empty()) digits += '.' + std::string(p.fraction);
  double value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || !(value > 1e-3 && value < 1e9)) {
    return std::nullopt;
  }
  const auto same = [value](double other) {
    return static_cast<float>(other) == static_cast<float>(value) &&
           static_cast<float>(other / 100) == static_cast<float>(value / 100);
  };
  const std::string original = MinimalNumber(token);
  for (int precision = 1; precision <= 9; ++precision) {
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, "%.*f", precision, value);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return std::nullopt;
    double candidate = 0;
    std::from_chars(buffer, buffer + n, candidate);
    if (!same(candidate)) continue;
    std::string out = MinimalNumber(std::string(p.sign) + std::string(buffer, static_cast<size_t>(n)) + "%");
    if (out.size() >= original.size()) return std::nullopt;
    return out;
  }
  return std::nullopt;
}

NumberScan ScanNumbers(const Sheet& sheet, uint32_t b, uint32_t e, bool zeroLengths, bool numbers, bool calcs) {
  NumberScan found;
  for (uint32_t i = b; i < e && (numbers || calcs); ++i) {
    const Token& t = sheet.tokens[i];
    if (t.kind == Tok::Function) {
      if (calcs && EqualsLower(TokenText(sheet.text, t), "calc(")) {
        found.calc = true;
        calcs = false;
      }
      continue;
    }
    if (!numbers) continue;
    if (t.kind == Tok::String && t.escaped) {
      found.shorten = true;
      numbers = false;
      continue;
    }
    if (t.kind != Tok::Number && t.kind != Tok::Percentage && t.kind != Tok::Dimension) continue;
    const NumberParts p = SplitNumber(TokenText(sheet.text, t));
    if (p.exponent) continue;
    if ((!p.whole.empty() && p.whole[0] == '0' && (p.whole.size() > 1 || !p.fraction.empty())) ||
        (t.kind == Tok::Percentage && p.whole.size() + p.fraction.size() > kFloatDigits) ||
        (!p.fraction.empty() && p.fraction.back() == '0') || (zeroLengths && t.kind == Tok::Dimension && IsZero(p))) {
      found.shorten = true;
      numbers = false;
    }
  }
  return found;
}

// A quoted string with its hex escapes of printable ASCII written as the
// characters ("\\002a" gives "*"); escapes of anything else stay as written.
std::optional<std::string> PlainString(std::string_view s) {
  if (s.size() < 2 || s.find('\\') == std::string_view::npos) return std::nullopt;
  const char quote = s[0];
  std::string out(1, quote);
  bool openHex = false;  // the output ends in a hex escape a hex digit or blank would extend
  bool changed = false;
  size_t i = 1;
  const size_t end = s.size() - (s.back() == quote ? 1 : 0);
  while (i < end) {
    if (s[i] != '\\' || i + 1 >= end) {
      out += s[i++];
      openHex = false;
      continue;
    }
    if (!IsHexDigit(s[i + 1])) {  // an escaped quote, backslash or line break: as written
      out.append(s.substr(i, 2));
      i += 2;
      openHex = false;
      continue;
    }
    size_t j = i + 1;
    uint32_t code = 0;
    while (j < end && j < i + 7 && IsHexDigit(s[j])) code = code * 16 + static_cast<uint32_t>(HexValue(s[j++]));
    size_t blank = 0;
    if (j < end && (s[j] == ' ' || s[j] == '\t' || s[j] == '\n' || s[j] == '\f')) blank = 1;
    if (j < end && s[j] == '\r') blank = j + 1 < end && s[j + 1] == '\n' ? 2 : 1;
    const char c = static_cast<char>(code);
    const bool printable = code >= 0x20 && code < 0x7F && c != quote && c != '\\';
    if (printable && !(openHex && (IsHexDigit(c) || c == ' '))) {
      out += c;
      openHex = false;
      changed = true;
    } else {
      out.append(s.substr(i, j + blank - i));
      openHex = blank == 0;
    }
    i = j + blank;
  }
  if (!changed) return std::nullopt;
  if (end < s.size()) out += quote;
  return out;
}

// 0xRRGGBB of "#rgb" or "#rrggbb"; nothing for anything else.
std::optional<uint32_t> HexColorValue(std::string_view hash) {
  if ((hash.size() != 4 && hash.size() != 7) || hash[0] != '#') return std::nullopt;
  uint32_t rgb = 0;
  for (char c : hash.substr(1)) {
    const int v = HexValue(c);
    if (v < 0) return std::nullopt;
    rgb = rgb * 16 + static_cast<uint32_t>(v);
    if (hash.size() == 4) rgb = rgb * 16 + static_cast<uint32_t>(v);
  }
  return rgb;
}

}  // namespace

void IndexColorNames(ValueRules& rules) {
  rules.colorNames.clear();
  if (rules.colors == nullptr) return;
  for (const auto& [name, hex] : *rules.colors) {
    const auto rgb = HexColorValue(hex);
    if (!rgb) continue;
    auto& best = rules.colorNames[*rgb];
    if (best.empty() || name.size() < best.size() || (name.size() == best.size() && name < best)) best = name;
  }
}

std::string MinimalNumber(std::string_view token) {
  const NumberParts p = SplitNumber(token);
  if (p.exponent) return std::string(token);
  std::string_view whole = p.whole, fraction = p.fraction;
  while (!whole.empty() && whole[0] == '0') whole.remove_prefix(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  std::string out(p.sign);
  out += whole;
  if (!fraction.empty()) {
    out += '.';
    out += fraction;
  } else if (whole.empty()) {
    out += '0';
  }
  out += p.unit;
  return out;
}

bool HoldsSubstitution(const Sheet& sheet, uint32_t b, uint32_t e) {
  for (uint32_t i = b; i < e; ++i) {
    if (sheet.tokens[i].kind != Tok::Function) continue;
    const std::string_view name = TokenText(sheet.text, sheet.tokens[i]);
    // var(), env(), attr(), if(), inherit() and a custom function (--name())
    // stand for text found when the value is used.
    if (EqualsLower(name, "var(") || EqualsLower(name, "env(") || EqualsLower(name, "attr(") ||
        EqualsLower(name, "if(") || EqualsLower(name, "inherit(") || name.starts_with("--")) {
      return true;
    }
  }
  return false;
}

std::optional<ParsedColor> ParseColor(const Sheet& sheet, uint32_t i, uint32_t e, const ValueRules& rules) {
  const Token& t = sheet.tokens[i];
  const std::string_view s = TokenText(sheet.text, t);
  if (t.escaped) return std::nullopt;
  if (t.kind == Tok::Hash) {
    const auto rgb = HexColorValue(s);
    if (!rgb) return std::nullopt;
    return ParsedColor{*rgb, i + 1, false};
  }
  // Only a target whose browsers all read "#rrggbbaa" gets colours with alpha.
  const bool alphaHex = rules.hexAlpha && rules.colorFormat == ColorFormat::HexShort;
  if (alphaHex && t.kind == Tok::Ident && EqualsLower(s, "transparent")) return ParsedColor{0, i + 1, true, 0};
  if (t.kind == Tok::Ident && rules.colors != nullptr) {
    const auto it = rules.colors->find(AsciiLower(s));
    if (it == rules.colors->end()) return std::nullopt;
    const auto rgb = HexColorValue(it->second);
    if (!rgb) return std::nullopt;
    return ParsedColor{*rgb, i + 1, true};
  }
  if (t.kind != Tok::Function) return std::nullopt;
  const std::string name = AsciiLower(s);
  if (name != "rgb(" && name != "rgba(") return std::nullopt;
  std::vector<Token> argTokens;
  uint32_t j = i + 1;
  for (; j < e && sheet.tokens[j].kind != Tok::RightParen; ++j) {
    const Tok k = sheet.tokens[j].kind;
    if (IsBlankOrComment(k)) continue;
    if (k == Tok::Function || k == Tok::LeftParen) return std::nullopt;
    argTokens.push_back(sheet.tokens[j]);
  }
  if (j >= e) return std::nullopt;
  std::vector<const Token*> args;
  for (const Token& a : argTokens) args.push_back(&a);
  auto isText = [&](const Token* a, char c) {
    return (a->kind == Tok::Comma && c == ',') ||
           (a->kind == Tok::Delim && TokenText(sheet.text, *a) == std::string_view(&c, 1));
  };
  std::vector<const Token*> values;
  std::optional<const Token*> alpha;
  if (args.size() >= 5 && isText(args[1], ',') && isText(args[3], ',')) {
    values = {args[0], args[2], args[4]};
    if (args.size() == 7 && isText(args[5], ',')) alpha = args[6];
    else if (args.size() != 5) return std::nullopt;
  } else if (args.size() >= 3 && args[0]->kind != Tok::Comma && args[1]->kind != Tok::Comma) {
    values = {args[0], args[1], args[2]};
    if (args.size() == 5 && isText(args[3], '/')) alpha = args[4];
    else if (args.size() != 3) return std::nullopt;
  } else {
    return std::nullopt;
  }
  uint32_t a8 = 255;
  if (alpha && !IsOpaqueAlpha(sheet, **alpha)) {
    const auto byte = alphaHex ? AlphaByte(sheet, **alpha) : std::nullopt;
    if (!byte) return std::nullopt;
    a8 = *byte;
  }
  const bool percent = values[0]->kind == Tok::Percentage;
  uint32_t rgb = 0;
  for (const Token* v : values) {
    const auto c = Component(sheet, *v, percent);
    if (!c) return std::nullopt;
    rgb = rgb * 256 + static_cast<uint32_t>(*c);
  }
  return ParsedColor{rgb, j + 1, false, a8};
}

std::optional<std::string> RewriteValue(const Sheet& sheet, std::string_view name, uint32_t b, uint32_t e,
                                        const ValueRules& rules, bool substitution) {
  if (b >= e || IsCustomProperty(name) || name == "unicode-range") return std::nullopt;
  // With var(), env() or attr() the value is read only once they are
  // substituted, so what a token stands for is not known here: only the
  // spelling of numbers, which reads the same anywhere, may change.
  const bool late = substitution;
  const bool colors = !late && rules.colorFormat != ColorFormat::Unchanged && CarriesColor(name);
  const bool zeroLengths = !late && rules.minimize && UnitlessZeroLength(name);
  const bool box = !late && rules.minimize &&
                   (name == "margin" || name == "padding" || name == "border-width" || name == "border-style" ||
                    name == "border-color");
  const bool named = !late && rules.minimize && (name == "font-weight" || name == "flex");
  // Numbers are looked at only where nothing else calls for a rewrite.
  const NumberScan found = rules.minimize ? ScanNumbers(sheet, b, e, zeroLengths, !colors && !box && !named, !late)
                                          : NumberScan{};
  const bool calc = found.calc;
  if (!colors && !box && !calc && !named && !found.shorten) {
    return std::nullopt;  // the common case, found without building anything
  }
  const bool unitless = name == "animation-iteration-count" || name == "line-height" || name == "opacity" ||
                        name == "flex-grow" || name == "flex-shrink" || name == "font-weight";
  std::string out;
  size_t expected = 0;
  bool changed = false;
  Brackets brackets;
  const auto inUrl = [&] { return brackets.Inside([](std::string_view f) { return f == "url("; }); };
  for (uint32_t i = b; i < e; ++i) {
    const Token& t = sheet.tokens[i];
    const std::string_view s = TokenText(sheet.text, t);
    if (colors && (t.kind == Tok::Hash || t.kind == Tok::Ident || t.kind == Tok::Function) &&
        !inUrl()) {
      if (const auto c = ParseColor(sheet, i, e, rules)) {
        const std::string_view original =
            sheet.text.substr(t.begin, sheet.tokens[c->next - 1].end - t.begin);
        const std::string written = WriteColor(*c, original, rules.colorFormat, rules);
        out += written;
        expected += TokenCount(written);
        changed |= written != original;
        i = c->next - 1;
        continue;
      }
    }
    if (rules.minimize && !late && t.kind == Tok::String && t.escaped && !inUrl()) {
      if (const auto plain = PlainString(s)) {
        out += *plain;
        ++expected;
        changed = true;
        continue;
      }
    }
    if (calc && t.kind == Tok::Function && !inUrl()) {
      if (auto folded = FoldCalc(sheet, i, e, unitless)) {
        out += folded->first;
        ++expected;
        changed = true;
        i = folded->second - 1;
        continue;
      }
    }
    brackets.Step(t, sheet.text);
    ++expected;
    const bool numeric = t.kind == Tok::Number || t.kind == Tok::Percentage || t.kind == Tok::Dimension;
    // A zero inside a calculation keeps its unit: "calc(1em + 0)" adds a
    // number to a length and is void.
    if (rules.minimize && numeric && !t.escaped) {
      std::string n = MinimalNumber(s);
      const NumberParts p = SplitNumber(s);
      // Only where the percentage is the value itself: inside a function a
      // browser may compute with more digits before it keeps the result.
      if (!late && brackets.Top() && t.kind == Tok::Percentage) {
        if (auto shorter = FloatPercentage(s)) n = std::move(*shorter);
      }
      if (zeroLengths && brackets.Top() && t.kind == Tok::Dimension && !p.exponent && IsZero(p) &&
          IsLengthUnit(AsciiLower(p.unit))) {
        n.assign(1, '0');
      }
      changed |= n != s;
      out += n;
      continue;
    }
    out += s;
  }
  if (rules.minimize && !late && name == "font-weight") {
    std::string_view v = out;
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t' || v.front() == '\n' || v.front() == '\r')) {
      v.remove_prefix(1);
    }
    const std::string word = AsciiLower(v);
    if (word == "normal") return std::string("400");
    if (word == "bold") return std::string("700");
  }
  // The flex keywords stand for exactly these three values.
  if (rules.minimize && !late && name == "flex") {
    if (out == "0 0 auto") return std::string("none");
    if (out == "1 1 auto") return std::string("auto");
  }
  if (box) {
    if (auto one = CollapseBox(out)) return one;
  }
  if (!changed) return std::nullopt;
  // A rewritten token must not run into its neighbour ("1.0" before ".5"
  // written as "1" would read "1.5").
  if (TokenCount(out) != expected) return std::nullopt;
  return out;
}

}  // namespace cssformat
