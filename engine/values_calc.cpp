// A calculation whose operands are all plain numbers written out: its result
// as one number, where that is exact, short and reads the same.
#include <cstdint>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>

#include "ascii.h"
#include "values.h"

namespace cssformat {
namespace {

// A rational number with its unit (lower case; empty for a plain number).
struct Quantity {
  int64_t num = 0;
  int64_t den = 1;
  std::string unit;
};

constexpr int kDeepest = 32;  // brackets inside one calculation
constexpr int64_t kLargest = int64_t{1} << 52;

bool Reduce(Quantity& q) {
  if (q.den == 0) return false;
  if (q.den < 0) {
    q.num = -q.num;
    q.den = -q.den;
  }
  const int64_t g = std::gcd(q.num < 0 ? -q.num : q.num, q.den);
  if (g > 1) {
    q.num /= g;
    q.den /= g;
  }
  return q.num > -kLargest && q.num < kLargest && q.den < kLargest;
}

// "12.5" as 125/10, "3px" as 3 with unit "px"; nothing for an exponent or
// more digits than an exact fraction keeps.
std::optional<Quantity> ReadNumber(std::string_view s) {
  const NumberParts p = SplitNumber(s);
  if (p.exponent || (p.whole.empty() && p.fraction.empty()) || p.fraction.size() > 12) return std::nullopt;
  Quantity q;
  for (const std::string_view digits : {p.whole, p.fraction}) {
    for (const char c : digits) {
      if (q.num > kLargest / 10) return std::nullopt;
      q.num = q.num * 10 + (c - '0');
    }
  }
  for (size_t k = 0; k < p.fraction.size(); ++k) q.den *= 10;
  q.unit = AsciiLower(p.unit);
  if (p.sign == "-") q.num = -q.num;
  if (!Reduce(q)) return std::nullopt;
  return q;
}

class Folder {
 public:
  Folder(const Sheet& sheet, uint32_t e) : s_(sheet), e_(e) {}

  // The sum at `i` up to the ")" that closes it; `i` then stands on it.
  std::optional<Quantity> Sum(uint32_t& i, int depth) {
    if (depth > kDeepest) return std::nullopt;
    auto left = Product(i, depth);
    while (left) {
      Blanks(i);
      if (i >= e_ || s_.tokens[i].kind == Tok::RightParen) return left;
      const char op = Delim(i);
      if (op != '+' && op != '-') return std::nullopt;
      ++i;
      auto right = Product(i, depth);
      if (!right || right->unit != left->unit) return std::nullopt;
      int64_t a = 0, b = 0, den = 0;
      if (__builtin_mul_overflow(left->num, right->den, &a) || __builtin_mul_overflow(right->num, left->den, &b) ||
          __builtin_mul_overflow(left->den, right->den, &den)) {
        return std::nullopt;
      }
      if (op == '-') b = -b;
      if (__builtin_add_overflow(a, b, &left->num)) return std::nullopt;
      left->den = den;
      if (!Reduce(*left)) return std::nullopt;
    }
    return left;
  }

 private:
  void Blanks(uint32_t& i) const {
    while (i < e_ && (s_.tokens[i].kind == Tok::Whitespace || s_.tokens[i].kind == Tok::Comment)) ++i;
  }

  char Delim(uint32_t i) const {
    return i < e_ && s_.tokens[i].kind == Tok::Delim ? s_.text[s_.tokens[i].begin] : '\0';
  }

  std::optional<Quantity> Product(uint32_t& i, int depth) {
    auto left = Operand(i, depth);
    while (left) {
      uint32_t j = i;
      Blanks(j);
      const char op = Delim(j);
      if (op != '*' && op != '/') return left;
      i = j + 1;
      auto right = Operand(i, depth);
      if (!right) return std::nullopt;
      // One side of a product is a plain number; a divisor always is.
      if (op == '/' ? !right->unit.empty() || right->num == 0 : !left->unit.empty() && !right->unit.empty()) {
        return std::nullopt;
      }
      int64_t num = 0, den = 0;
      const bool overflow = op == '*' ? __builtin_mul_overflow(left->num, right->num, &num) ||
                                            __builtin_mul_overflow(left->den, right->den, &den)
                                      : __builtin_mul_overflow(left->num, right->den, &num) ||
                                            __builtin_mul_overflow(left->den, right->num, &den);
      if (overflow) return std::nullopt;
      if (left->unit.empty()) left->unit = std::move(right->unit);
      left->num = num;
      left->den = den;
      if (!Reduce(*left)) return std::nullopt;
    }
    return left;
  }

  std::optional<Quantity> Operand(uint32_t& i, int depth) {
    Blanks(i);
    if (i >= e_) return std::nullopt;
    const Token& t = s_.tokens[i];
    if (t.kind == Tok::Number || t.kind == Tok::Dimension || t.kind == Tok::Percentage) {
      if (t.escaped) return std::nullopt;
      ++i;
      return ReadNumber(TokenText(s_.text, t));
    }
    const bool bracket = t.kind == Tok::LeftParen;
    if (!bracket && !(t.kind == Tok::Function && EqualsLower(TokenText(s_.text, t), "calc("))) return std::nullopt;
    ++i;
    auto inner = Sum(i, depth + 1);
    if (!inner || i >= e_ || s_.tokens[i].kind != Tok::RightParen) return std::nullopt;
    ++i;
    return inner;
  }

  const Sheet& s_;
  uint32_t e_;
};

// The decimal form of `q` without meaningless zeros, or nothing when it has
// no short exact one.
std::optional<std::string> Decimal(const Quantity& q) {
  constexpr int kPlaces = 6;
  int64_t den = q.den, factor = 1;
  int places = 0;
  while (den % 10 == 0 && places <= kPlaces) den /= 10, ++places;
  // What is left of the denominator must be twos or fives.
  while (den % 2 == 0 && places <= kPlaces) den /= 2, factor *= 5, ++places;
  while (den % 5 == 0 && places <= kPlaces) den /= 5, factor *= 2, ++places;
  if (den != 1 || places > kPlaces) return std::nullopt;
  int64_t scaled = 0;
  if (__builtin_mul_overflow(q.num, factor, &scaled)) return std::nullopt;
  std::string digits = std::to_string(scaled);
  while (static_cast<int>(digits.size()) <= places) digits.insert(digits.begin(), '0');
  const size_t point = digits.size() - static_cast<size_t>(places);
  std::string out = digits.substr(0, point);
  if (places > 0) out += '.' + digits.substr(point);
  return MinimalNumber(out + q.unit);
}

}  // namespace

std::optional<std::pair<std::string, uint32_t>> FoldCalc(const Sheet& sheet, uint32_t i, uint32_t e,
                                                          bool unitless) {
  if (i >= e || sheet.tokens[i].kind != Tok::Function || !EqualsLower(TokenText(sheet.text, sheet.tokens[i]), "calc(")) {
    return std::nullopt;
  }
  Folder folder(sheet, e);
  uint32_t j = i + 1;
  const auto q = folder.Sum(j, 0);
  if (!q || j >= e || sheet.tokens[j].kind != Tok::RightParen) return std::nullopt;
  // A negative result stays a calculation: where a property refuses one,
  // a calculation is clamped and a plain number void.
  if (q->num < 0 || (q->unit.empty() && !unitless)) return std::nullopt;
  auto text = Decimal(*q);
  if (!text) return std::nullopt;
  const uint32_t written = sheet.tokens[j].end - sheet.tokens[i].begin;
  if (text->size() >= written) return std::nullopt;
  return std::make_pair(std::move(*text), j + 1);
}

}  // namespace cssformat
