// Math functions and their types: calc() and its kin, calc-size(), and the
// channel names of relative colours.
#include "checker/current/matcher.h"

#include <array>
#include <string>
#include <vector>

namespace stylora::current {

bool Matcher::MathFunction(const Component& fn, std::string_view name, MathType& out) {
  std::vector<MathType> args;
  uint32_t p = fn.childBegin;
  const uint32_t e = fn.childEnd;
  if (name == "sibling-index" || name == "sibling-count") {
    out = MathType{};
    return p == e || MathFail(fn);
  }
  if (name == "progress") {
    out = MathType{};
    return true;
  }
  // round() starts with an optional rounding strategy.
  if (name == "round" && p < e && items_[p].kind == Tok::Ident) {
    const std::string_view s = items_[p].name;
    if (EqualsLower(s, "nearest") || EqualsLower(s, "up") || EqualsLower(s, "down") || EqualsLower(s, "to-zero")) {
      ++p;
      if (p < e && items_[p].kind == Tok::Comma) ++p;
    }
  }
  for (;;) {
    MathType t;
    if (name == "clamp" && p < e && items_[p].kind == Tok::Ident && EqualsLower(items_[p].name, "none") &&
        (p + 1 == e || items_[p + 1].kind == Tok::Comma)) {
      t.unknown = true;
      ++p;
    } else if (!Sum(p, e, t)) {
      return MathFail(fn);
    }
    args.push_back(t);
    if (p == e) break;
    if (items_[p].kind != Tok::Comma) return MathFail(fn);
    ++p;
  }
  const size_t count = args.size();
  auto same = [&](MathType& r) {
    r = args[0];
    for (size_t i = 1; i < count; ++i) {
      if (!Add(r, args[i], r)) return false;
    }
    return true;
  };
  const auto number = [](const MathType& t) { return t.unknown || t.Number(); };
  if (name == "calc" || name == "abs") {
    if (count != 1) return MathFail(fn);
    out = args[0];
    return true;
  }
  if (name == "min" || name == "max" || name == "hypot") return same(out) || MathFail(fn);
  if (name == "clamp") return (count == 3 && same(out)) || MathFail(fn);
  if (name == "round") return ((count == 1 || count == 2) && same(out)) || MathFail(fn);
  if (name == "mod" || name == "rem") return (count == 2 && same(out)) || MathFail(fn);
  out = MathType{};
  if (name == "sign") return count == 1 || MathFail(fn);
  if (name == "sin" || name == "cos" || name == "tan") {
    return (count == 1 && (number(args[0]) || args[0].Single(kAngle))) || MathFail(fn);
  }
  if (name == "asin" || name == "acos" || name == "atan") {
    out.exp[kAngle] = 1;
    return (count == 1 && number(args[0])) || MathFail(fn);
  }
  if (name == "atan2") {
    MathType r;
    out.exp[kAngle] = 1;
    return (count == 2 && same(r)) || MathFail(fn);
  }
  if (name == "pow") return (count == 2 && number(args[0]) && number(args[1])) || MathFail(fn);
  if (name == "log") return ((count == 1 || count == 2) && number(args[0])) || MathFail(fn);
  if (name == "sqrt" || name == "exp") return (count == 1 && number(args[0])) || MathFail(fn);
  return MathFail(fn);
}

bool Matcher::IsChannelKeyword(std::string_view word) {
  static const std::array<std::string_view, 13> names = {"r", "g", "b", "h", "s", "l",    "w",
                                                         "c", "a", "x", "y", "z", "alpha"};
  for (std::string_view k : names) {
    if (EqualsLower(word, k)) return true;
  }
  return false;
}

bool Matcher::CalcSize(const Component& fn) {
  uint32_t p = fn.childBegin;
  const uint32_t e = fn.childEnd;
  MathType basis, value;
  if (p < e && items_[p].kind == Tok::Ident) {
    ++p;
  } else if (p < e && items_[p].kind == Tok::Function && EqualsLower(items_[p].name, "calc-size")) {
    if (!CalcSize(items_[p])) return false;
    ++p;
  } else if (!Sum(p, e, basis)) {
    return MathFail(fn);
  }
  if (p >= e || items_[p].kind != Tok::Comma) return MathFail(fn);
  ++p;
  if (!Sum(p, e, value) || p != e) return MathFail(fn);
  return true;
}

bool Matcher::MathFail(const Component& fn) {
  if (detail_.empty()) detail_ = std::string(text_.substr(fn.begin, fn.end - fn.begin));
  return false;
}

bool Matcher::Add(const MathType& a, const MathType& b, MathType& r) {
  if (a.unknown || b.unknown) {
    r = a.unknown ? b : a;
    if (a.unknown && b.unknown) r.unknown = true;
    return true;
  }
  if (a.exp == b.exp) {
    r = a;
    r.percentHint = a.percentHint || b.percentHint;
    return true;
  }
  // A percentage added to a dimension resolves against it.
  for (const auto& [x, y] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
    if (x->Single(kPercent)) {
      for (int base = 0; base < kPercent; ++base) {
        if (y->Single(static_cast<Base>(base)) || (y->percentHint && y->exp[base] == 1)) {
          r = *y;
          r.percentHint = true;
          return true;
        }
      }
    }
  }
  return false;
}

bool Matcher::Sum(uint32_t& p, uint32_t e, MathType& out) {
  if (!Product(p, e, out)) return false;
  while (p < e && items_[p].kind == Tok::Delim && (items_[p].name == "+" || items_[p].name == "-")) {
    ++p;
    MathType rhs;
    if (!Product(p, e, rhs) || !Add(out, rhs, out)) return false;
  }
  return true;
}

bool Matcher::Product(uint32_t& p, uint32_t e, MathType& out) {
  if (!Value(p, e, out)) return false;
  while (p < e && items_[p].kind == Tok::Delim && (items_[p].name == "*" || items_[p].name == "/")) {
    const bool divide = items_[p].name == "/";
    ++p;
    MathType rhs;
    if (!Value(p, e, rhs)) return false;
    if (out.unknown || rhs.unknown) {
      out.unknown = true;
      continue;
    }
    for (int i = 0; i < kBases; ++i) {
      out.exp[i] = static_cast<int8_t>(out.exp[i] + (divide ? -rhs.exp[i] : rhs.exp[i]));
    }
    out.percentHint = out.percentHint || rhs.percentHint;
  }
  return true;
}

bool Matcher::Value(uint32_t& p, uint32_t e, MathType& out) {
  if (p >= e) return false;
  const Component& c = items_[p];
  out = MathType{};
  switch (c.kind) {
    case Tok::Number:
      break;
    case Tok::Percentage:
      out.exp[kPercent] = 1;
      break;
    case Tok::Dimension: {
      const auto base = UnitBase(ReadNumeric(c.name).unit);
      if (!base) return false;
      out.exp[*base] = 1;
      break;
    }
    case Tok::Ident: {
      const std::string l = Lower(c.name);
      if (l != "e" && l != "pi" && l != "infinity" && l != "-infinity" && l != "nan") {
        // Keywords a context gives meaning to (anchor sides, size keywords).
        out.unknown = true;
      }
      break;
    }
    case Tok::LeftParen: {
      uint32_t q = c.childBegin;
      if (!Sum(q, c.childEnd, out) || q != c.childEnd) return false;
      break;
    }
    case Tok::Function: {
      const std::string l = Lower(c.name);
      if (IsMathFunction(l)) {
        if (!MathFunction(c, l, out)) return false;
      } else {
        out.unknown = true;  // var(), env(), anchor() and the like
      }
      break;
    }
    default:
      return false;
  }
  ++p;
  return true;
}

}  // namespace stylora::current
