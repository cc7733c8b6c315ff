#include "checker/current/valuematch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace stylora::current {

using cssformat::Tok;

namespace {

char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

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

// A number as the tokenizer wrote it: its value, whether it is an integer,
// and for a dimension the unit in lower case.
struct Numeric {
  double value = 0;
  bool integer = true;
  std::string unit;
};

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
  if (i + 1 < s.size() && (s[i] == 'e' || s[i] == 'E') &&
      ((s[i + 1] >= '0' && s[i + 1] <= '9') ||
       ((s[i + 1] == '+' || s[i + 1] == '-') && i + 2 < s.size() && s[i + 2] >= '0' && s[i + 2] <= '9'))) {
    n.integer = false;
    i += 2;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  }
  n.value = std::strtod(std::string(s.substr(0, i)).c_str(), nullptr);
  n.unit = Lower(s.substr(i));
  return n;
}

// The dimensions a math expression can have; percent is a base of its own
// until it meets the dimension it resolves against.
enum Base { kLength, kAngle, kTime, kFrequency, kResolution, kFlex, kPercent, kBases };

struct MathType {
  std::array<int8_t, kBases> exp{};
  bool percentHint = false;  // a percentage was added into this (length + %)
  bool unknown = false;      // var() and the like: any type
  bool Number() const {
    for (int8_t e : exp) {
      if (e != 0) return false;
    }
    return true;
  }
  bool Single(Base b) const {
    for (int i = 0; i < kBases; ++i) {
      if (exp[i] != (i == b ? 1 : 0)) return false;
    }
    return true;
  }
};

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

// Custom functions (--name()) too: only the browser knows what they return.
bool IsSubstitution(std::string_view lowerName) {
  return lowerName.starts_with("--") || lowerName == "var" || lowerName == "env" || lowerName == "attr" || lowerName == "if" || lowerName == "inherit";
}

// What a builtin type accepts of numeric values.
enum class Want : uint8_t {
  None,
  Number,
  Integer,
  Length,
  LengthPercentage,
  Percentage,
  Angle,
  AnglePercentage,
  Time,
  TimePercentage,
  Frequency,
  FrequencyPercentage,
  Resolution,
  Flex,
  Dimension
};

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

bool TypeFits(const MathType& t, Want want) {
  if (t.unknown) return true;
  auto withPercent = [&](Base b) { return t.Single(b) || t.Single(kPercent); };
  switch (want) {
    case Want::Number:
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

// Calls a lambda through a plain pointer: the matcher's continuations are
// made and called millions of times per sheet, std::function would allocate.
class Cont {
 public:
  template <typename F>
  Cont(const F& f)  // NOLINT: implicit by design, lambdas are passed as they are
      : obj_(&f), call_([](const void* o, uint32_t p) { return (*static_cast<const F*>(o))(p); }) {}
  bool operator()(uint32_t p) const { return call_(obj_, p); }

 private:
  const void* obj_;
  bool (*call_)(const void*, uint32_t);
};

class Matcher {
 public:
  Matcher(const Definitions& defs, std::string_view text, const ComponentList& list)
      : defs_(defs), text_(text), items_(list.items), budget_(kBudget + kBudgetPerComponent * list.items.size()) {}

  MatchResult Run(const SyntaxNode& syntax, uint32_t begin, uint32_t end, uint32_t endByte) {
    root_ = &syntax;
    listBegin_ = begin;
    listEndByte_ = endByte;
    MatchResult r;
    // A value that is whole before its end is blamed at what follows.
    uint32_t whole = UINT32_MAX;
    r.ok = Match(syntax, begin, end, [&](uint32_t p) {
      if (p == end) return true;
      Fail(p, end);
      whole = std::max(whole == UINT32_MAX ? 0 : whole, p);
      return false;
    });
    if (undecided_) {
      r.ok = true;
      r.undecided = true;
      return r;
    }
    if (!r.ok) {
      if (furthestByte_ == UINT32_MAX) {
        // Nothing in particular failed (a count not reached): blame the start.
        furthestByte_ = begin < end ? items_[begin].begin : endByte;
        furthestItem_ = begin < end ? begin : UINT32_MAX;
      }
      if (furthestItem_ != UINT32_MAX) {
        r.errorBegin = items_[furthestItem_].begin;
        r.errorEnd = std::max(items_[furthestItem_].end, furthestItem_ == wideItem_ ? wideEnd_ : 0u);
        if (whole == furthestItem_ && whole > begin) {
          r.afterWhole = true;
          r.beforeBegin = items_[whole - 1].begin;
          r.beforeEnd = items_[whole - 1].end;
        }
      } else {
        r.errorBegin = r.errorEnd = furthestByte_;
        r.endedEarly = true;
      }
      r.expectedKeywords = std::move(expected_);
      r.detail = std::move(detail_);
    }
    return r;
  }

 private:
  void Fail(uint32_t pos, uint32_t end, const std::string* keyword = nullptr) {
    const uint32_t byte = pos < end ? items_[pos].begin : listEndByte_;
    if (furthestByte_ == UINT32_MAX || byte > furthestByte_ ||
        (byte == furthestByte_ && furthestItem_ == UINT32_MAX && pos < end)) {
      if (byte != furthestByte_) expected_.clear();
      furthestByte_ = byte;
      furthestItem_ = pos < end ? pos : UINT32_MAX;
    }
    if (keyword && byte == furthestByte_ && expected_.size() < 64) expected_.push_back(*keyword);
  }

  bool Match(const SyntaxNode& n, uint32_t pos, uint32_t end, Cont cont) {
    if (++steps_ > budget_ || depth_ > kMaxDepth) {
      // Too costly to decide: the value is left unjudged, never wrongly judged.
      undecided_ = true;
      return true;
    }
    ++depth_;
    bool r;
    if (n.nonEmpty) {
      r = Repeat(n, pos, end, [&](uint32_t p) { return p > pos && cont(p); });
    } else if (n.repeatMin == 1 && n.repeatMax == 1 && !n.commaList) {
      r = Once(n, pos, end, cont);
    } else {
      r = Repeat(n, pos, end, cont);
    }
    --depth_;
    return r;
  }

  // Repetitions. The first items are tried one way after another, as a
  // backtracking matcher does, which finds the common short lists quickest;
  // a count that failed from a position is remembered, so no way is walked
  // twice. Past kFewItems items the rest of the list is matched as a loop
  // (ItemsLoop): a list of 50,000 items costs no stack, and items that do not
  // depend on each other are matched one by one, in linear time.
  static constexpr int kFewItems = 8;

  // The counts that failed from a position, at (position - first) *
  // kFewItems + count.
  struct Failed {
    uint32_t first;
    std::vector<bool> bits;
  };

  bool Repeat(const SyntaxNode& n, uint32_t pos, uint32_t end, Cont cont) {
    Failed failed{pos, {}};
    return Items(n, pos, end, 0, cont, failed);
  }

  bool Items(const SyntaxNode& n, uint32_t pos, uint32_t end, int count, Cont cont, Failed& failed) {
    if (count == kFewItems) return ItemsLoop(n, pos, end, count, cont);
    const size_t key = static_cast<size_t>(pos - failed.first) * kFewItems + static_cast<size_t>(count);
    if (key < failed.bits.size() && failed.bits[key]) return false;
    if (n.repeatMax < 0 || count < n.repeatMax) {
      uint32_t start = pos;
      bool canTry = true;
      if (count > 0 && n.commaList) {
        if (pos < end && items_[pos].kind == Tok::Comma) {
          start = pos + 1;
        } else {
          canTry = false;
          if (count < n.repeatMin) Fail(pos, end);
        }
      }
      if (canTry && Once(n, start, end, [&](uint32_t p) {
            if (p == start) return count + 1 >= n.repeatMin && cont(p);
            return Items(n, p, end, count + 1, cont, failed);
          })) {
        return true;
      }
    }
    if (count >= n.repeatMin && cont(pos)) return true;
    if (undecided_) return true;
    // Grown as far as failures reach: most repetitions fail near their start.
    if (key >= failed.bits.size()) failed.bits.resize(std::max(key + 1, 2 * failed.bits.size()), false);
    failed.bits[key] = true;
    return false;
  }

  // The items from the `done`-th on, as a loop: the positions each further
  // count can reach are gathered level by level (every way an item can end,
  // each position once), then the continuation is tried from the most items
  // down.
  bool ItemsLoop(const SyntaxNode& n, uint32_t pos, uint32_t end, int done, Cont cont) {
    const int min = n.repeatMin, max = n.repeatMax;
    // Past this count every further one is alike: a position met again
    // there leads nowhere new.
    const int settled = std::max(min, 1);
    std::vector<uint32_t> reached{pos};  // the positions of every level, level after level
    std::vector<uint32_t> levelStart{0, 1};
    std::vector<uint32_t> next;
    std::vector<std::pair<uint32_t, int>> emptyItem;  // an item that took nothing ends the list there
    std::vector<bool> walked;                         // positions walked at a settled count, from pos on
    uint32_t lastWalked = 0;
    for (int level = 0; max < 0 || done + level < max; ++level) {
      const int count = done + level;
      next.clear();
      const size_t from = levelStart[level], to = levelStart[level + 1];
      for (size_t k = from; k < to; ++k) {
        const uint32_t p = reached[k];
        uint32_t start = p;
        if (count > 0 && n.commaList) {
          if (p >= end || items_[p].kind != Tok::Comma) {
            if (count < min) Fail(p, end);
            continue;
          }
          start = p + 1;
        }
        Once(n, start, end, [&](uint32_t q) {
          if (q == start) {
            emptyItem.emplace_back(q, level + 1);
          } else {
            next.push_back(q);
          }
          return false;
        });
        if (undecided_) return true;
      }
      if (next.empty()) break;
      std::sort(next.begin(), next.end());
      next.erase(std::unique(next.begin(), next.end()), next.end());
      if (max < 0 && count + 1 >= settled) {
        // Positions only grow with the count unless an item can end in
        // several places; only then are the walked ones marked.
        if (walked.empty() && next.front() <= lastWalked) {
          walked.assign(end - pos + 1, false);
          const int firstSettled = std::clamp(settled - done, 0, level + 1);
          for (size_t k = levelStart[firstSettled]; k < reached.size(); ++k) walked[reached[k] - pos] = true;
        }
        if (!walked.empty()) {
          std::erase_if(next, [&](uint32_t q) { return walked[q - pos]; });
          if (next.empty()) break;
          for (uint32_t q : next) walked[q - pos] = true;
        }
        lastWalked = std::max(lastWalked, next.back());
      }
      reached.insert(reached.end(), next.begin(), next.end());
      levelStart.push_back(static_cast<uint32_t>(reached.size()));
    }
    const int levels = static_cast<int>(levelStart.size()) - 1;
    size_t empties = emptyItem.size();  // in the order of their levels
    for (int level = levels - 1; level >= 0; --level) {
      for (; empties > 0 && emptyItem[empties - 1].second == level + 1; --empties) {
        if (done + level + 1 >= min && cont(emptyItem[empties - 1].first)) return true;
      }
      if (done + level < min) continue;
      for (size_t k = levelStart[level + 1]; k-- > levelStart[level];) {
        if (cont(reached[k])) return true;
      }
    }
    return false;
  }

  bool Sequence(const std::vector<SyntaxNode>& c, size_t i, uint32_t pos, uint32_t end, Cont cont) {
    if (i == c.size()) return cont(pos);
    return Match(c[i], pos, end, [&](uint32_t p) { return Sequence(c, i + 1, p, end, cont); });
  }

  // "&&" (every child) and "||" (at least one), in any order.
  bool Unordered(const SyntaxNode& n, uint64_t used, bool all, uint32_t pos, uint32_t end, Cont cont) {
    const size_t count = n.children.size();
    const uint64_t full = count >= 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
    if (!all && used != 0 && cont(pos)) return true;
    if (all && used == full) return cont(pos);
    for (size_t i = 0; i < count && i < 64; ++i) {
      if (used & (uint64_t{1} << i)) continue;
      const uint64_t next = used | (uint64_t{1} << i);
      if (Match(n.children[i], pos, end, [&](uint32_t p) {
            if (p == pos && !all) return false;  // an empty "||" member adds nothing
            return Unordered(n, next, all, p, end, cont);
          })) {
        return true;
      }
    }
    return false;
  }

  bool Descend(const Component& c, const SyntaxNode& inner, uint32_t closeByte) {
    const uint32_t savedBegin = listBegin_, savedEnd = listEndByte_;
    listBegin_ = c.childBegin;
    listEndByte_ = closeByte;
    const uint32_t e = c.childEnd;
    const bool ok = Match(inner, c.childBegin, e, [&](uint32_t p) {
      if (p == e) return true;
      Fail(p, e);
      return false;
    });
    listBegin_ = savedBegin;
    listEndByte_ = savedEnd;
    return ok;
  }

  bool Once(const SyntaxNode& n, uint32_t pos, uint32_t end, Cont cont) {
    switch (n.kind) {
      case SyntaxKind::Keyword:
        if (pos < end && items_[pos].kind == Tok::Ident && EqualsLower(items_[pos].name, n.name)) {
          return cont(pos + 1);
        }
        Fail(pos, end, &n.name);
        return false;
      case SyntaxKind::Literal:
        return Literal(n, pos, end, cont);
      case SyntaxKind::Type:
        return Type(n, pos, end, cont);
      case SyntaxKind::Property: {
        if (!n.resolved) {
          n.target = defs_.PropertySyntax(n.name);
          n.resolved = true;
        }
        const SyntaxNode* def = n.target;
        if (!def) return AnyRun(pos, end, cont);
        return Match(*def, pos, end, cont);
      }
      case SyntaxKind::Function: {
        if (pos < end && items_[pos].kind == Tok::Function && EqualsLower(items_[pos].name, n.name)) {
          const Component& fn = items_[pos];
          if (n.name == "calc-size") return CalcSize(fn) && cont(pos + 1);
          // Relative colour syntax: "from <color>", then the channels may
          // be named (r, h, l, ...) where numbers stand.
          const bool relative = fn.childBegin < fn.childEnd && items_[fn.childBegin].kind == Tok::Ident &&
                                EqualsLower(items_[fn.childBegin].name, "from");
          relativeColor_ += relative;
          const bool ok = Descend(fn, n.children.front(), fn.end - 1);
          relativeColor_ -= relative;
          if (ok) return cont(pos + 1);
          return false;
        }
        Fail(pos, end);
        return false;
      }
      case SyntaxKind::Block: {
        const Tok want = n.name == "[" ? Tok::LeftSquare : Tok::LeftParen;
        if (pos < end && items_[pos].kind == want) {
          if (Descend(items_[pos], n.children.front(), items_[pos].end - 1)) return cont(pos + 1);
          return false;
        }
        Fail(pos, end);
        return false;
      }
      case SyntaxKind::Sequence:
        return Sequence(n.children, 0, pos, end, cont);
      case SyntaxKind::OneOf: {
        // Plain keywords are compared here, not walked one by one: <color>
        // alone offers some 170, and a list tries it at every token.
        const bool word = pos < end && items_[pos].kind == Tok::Ident;
        bool skipped = false;
        for (const SyntaxNode& c : n.children) {
          if (c.kind == SyntaxKind::Keyword && c.repeatMin == 1 && c.repeatMax == 1 && !c.commaList) {
            if (!word) {
              skipped = true;
            } else if (EqualsLower(items_[pos].name, c.name)) {
              if (cont(pos + 1)) return true;
            } else {
              Fail(pos, end, &c.name);
            }
            continue;
          }
          if (Match(c, pos, end, cont)) return true;
        }
        if (skipped) Fail(pos, end);
        return false;
      }
      case SyntaxKind::AllOf:
        return Unordered(n, 0, true, pos, end, cont);
      case SyntaxKind::AnyOf:
        return Unordered(n, 0, false, pos, end, cont);
    }
    return false;
  }

  bool Literal(const SyntaxNode& n, uint32_t pos, uint32_t end, Cont cont) {
    if (n.name == ",") {
      if (pos < end && items_[pos].kind == Tok::Comma && cont(pos + 1)) return true;
      // A comma next to an omitted optional part is omitted with it.
      const bool elidable = pos == listBegin_ || pos == end || (pos > listBegin_ && items_[pos - 1].kind == Tok::Comma);
      if (elidable && cont(pos)) return true;
      Fail(pos, end);
      return false;
    }
    if (pos < end) {
      const Component& c = items_[pos];
      const bool same = (c.kind == Tok::Delim || c.kind == Tok::Colon || c.kind == Tok::Semicolon ||
                         c.kind == Tok::Number) &&
                        c.name == n.name;
      if (same) return cont(pos + 1);
    }
    Fail(pos, end);
    return false;
  }

  // One or more components of any kind, longest first: a type nobody defines
  // must not raise an alarm.
  bool AnyRun(uint32_t pos, uint32_t end, Cont cont) {
    for (uint32_t p = end; p > pos; --p) {
      if (cont(p)) return true;
    }
    return false;
  }

  bool InRange(const SyntaxNode& n, double v) const { return !n.hasRange || (v >= n.rangeMin && v <= n.rangeMax); }

  bool Numeric(const SyntaxNode& n, Want want, uint32_t pos, uint32_t end, Cont cont) {
    if (pos >= end) {
      Fail(pos, end);
      return false;
    }
    const Component& c = items_[pos];
    bool ok = false;
    if (c.kind == Tok::Function) {
      const std::string name = Lower(c.name);
      if (IsMathFunction(name)) {
        MathType t;
        if (!MathFunction(c, name, t)) return false;
        ok = TypeFits(t, want);
      }
    } else if (c.kind == Tok::Ident && relativeColor_ > 0) {
      ok = IsChannelKeyword(c.name);
    } else if (c.kind == Tok::Number) {
      const auto v = ReadNumeric(c.name);
      switch (want) {
        case Want::Number:
          ok = InRange(n, v.value);
          break;
        case Want::Integer:
          ok = v.integer && InRange(n, v.value);
          break;
        // Unitless zero is a length, and browsers still take it for an angle.
        case Want::Length:
        case Want::LengthPercentage:
        case Want::Angle:
        case Want::AnglePercentage:
          ok = v.value == 0;
          break;
        default:
          break;
      }
    } else if (c.kind == Tok::Percentage) {
      const auto v = ReadNumeric(c.name);
      ok = (want == Want::Percentage || want == Want::LengthPercentage || want == Want::AnglePercentage ||
            want == Want::TimePercentage || want == Want::FrequencyPercentage) &&
           InRange(n, v.value);
    } else if (c.kind == Tok::Dimension) {
      const auto v = ReadNumeric(c.name);
      const auto base = UnitBase(v.unit);
      if (base) {
        MathType t;
        t.exp[*base] = 1;
        ok = TypeFits(t, want) && InRange(n, v.value);
      } else {
        ok = want == Want::Dimension;
      }
    }
    if (ok) return cont(pos + 1);
    Fail(pos, end);
    return false;
  }

  // The types read from tokens; numbers are Want values, these follow them.
  enum Leaf : uint8_t {
    kNotLeaf = 0,
    kAnyValue = 100,
    kString,
    kUrl,
    kIdent,
    kCustomIdent,
    kDashedIdent,
    kHexColor,
    kHashToken,
    kZero,
    kNumberToken,
    kDimensionToken,
    kFunctionToken,
    kURange
  };

  static uint8_t LeafOf(std::string_view t) {
    const Want want = NumericWant(t);
    if (want != Want::None) return static_cast<uint8_t>(want);
    if (t == "declaration-value" || t == "any-value") return kAnyValue;
    if (t == "string" || t == "string-token") return kString;
    if (t == "url" || t == "url-token") return kUrl;
    if (t == "ident" || t == "ident-token") return kIdent;
    if (t == "custom-ident") return kCustomIdent;
    if (t == "dashed-ident" || t == "custom-property-name" || t == "extension-name") return kDashedIdent;
    if (t == "hex-color") return kHexColor;
    if (t == "hash-token") return kHashToken;
    if (t == "zero") return kZero;
    if (t == "number-token") return kNumberToken;
    if (t == "dimension-token") return kDimensionToken;
    if (t == "function-token") return kFunctionToken;
    if (t == "urange" || t == "unicode-range-token") return kURange;
    return kNotLeaf;
  }

  bool Type(const SyntaxNode& n, uint32_t pos, uint32_t end, Cont cont) {
    if (!n.resolved) {
      const std::string& t = n.name;
      n.builtin = LeafOf(t);
      if (n.builtin == kNotLeaf) {
        n.target = t.ends_with("()") ? defs_.FunctionSyntax(t) : defs_.TypeSyntax(t);
        if (!n.target && t.ends_with("()")) n.target = defs_.TypeSyntax(t);
      }
      n.resolved = true;
    }
    const uint8_t leaf = n.builtin;
    if (leaf != kNotLeaf && leaf < kAnyValue) return Numeric(n, static_cast<Want>(leaf), pos, end, cont);
    if (!n.children.empty() || leaf == kAnyValue) return AnyRun(pos, end, cont);  // and <boolean-expr[ ... ]>
    if (leaf == kURange) return URange(pos, end, cont);
    if (leaf != kNotLeaf) {
      bool ok = false;
      if (pos < end) {
        const Component& c = items_[pos];
        switch (leaf) {
          case kString:
            ok = c.kind == Tok::String;
            break;
          case kUrl:
            ok = c.kind == Tok::Url ||
                 (c.kind == Tok::Function && (EqualsLower(c.name, "url") || EqualsLower(c.name, "src")));
            break;
          case kIdent:
            ok = c.kind == Tok::Ident;
            break;
          case kCustomIdent:
            ok = c.kind == Tok::Ident && !IsCssWideKeyword(c.name) && !EqualsLower(c.name, "default") &&
                 !IsOwnKeyword(c.name);
            break;
          case kDashedIdent:
            ok = c.kind == Tok::Ident && c.name.starts_with("--");
            break;
          case kHexColor:
            ok = c.kind == Tok::Hash && HexColor(c.name);
            break;
          case kHashToken:
            ok = c.kind == Tok::Hash;
            break;
          case kZero:
            ok = c.kind == Tok::Number && ReadNumeric(c.name).value == 0;
            break;
          case kNumberToken:
            ok = c.kind == Tok::Number;
            break;
          case kDimensionToken:
            ok = c.kind == Tok::Dimension;
            break;
          case kFunctionToken:
            ok = c.kind == Tok::Function;
            break;
          default:
            break;
        }
      }
      if (ok) return cont(pos + 1);
      Fail(pos, end);
      return false;
    }
    if (n.target) return Match(*n.target, pos, end, cont);
    if (pos >= end) {
      Fail(pos, end);
      return false;
    }
    return AnyRun(pos, end, cont);
  }

  static bool HexColor(std::string_view hash) {
    const std::string_view digits = hash.substr(1);
    if (digits.size() != 3 && digits.size() != 4 && digits.size() != 6 && digits.size() != 8) return false;
    for (char ch : digits) {
      const char l = LowerChar(ch);
      if (!((l >= '0' && l <= '9') || (l >= 'a' && l <= 'f'))) return false;
    }
    return true;
  }

  // The keywords the value's own syntax writes out (not those of the types
  // it names): "none" of "none | <custom-ident>+", "auto" of will-change.
  // A name may not be one of them, as the specifications say property by
  // property ("counter-reset: none 1" is no counter named "none").
  bool IsOwnKeyword(std::string_view word) {
    if (!ownKeywordsRead_) {
      ownKeywordsRead_ = true;
      if (root_) CollectKeywords(*root_);
    }
    for (const std::string_view k : ownKeywords_) {
      if (EqualsLower(word, k)) return true;
    }
    return false;
  }
  void CollectKeywords(const SyntaxNode& n) {
    if (n.kind == SyntaxKind::Keyword) {
      ownKeywords_.push_back(n.name);
    } else if (n.kind == SyntaxKind::Sequence || n.kind == SyntaxKind::AllOf || n.kind == SyntaxKind::AnyOf ||
               n.kind == SyntaxKind::OneOf || n.kind == SyntaxKind::Block) {
      for (const SyntaxNode& child : n.children) CollectKeywords(child);
    }
  }

  // U+0-7F, U+0025-00FF, U+4?? : the tokenizer splits these into an ident
  // "u" and numbers, dimensions or "?" delims; they run to the next comma.
  bool URange(uint32_t pos, uint32_t end, Cont cont) {
    if (pos < end && items_[pos].kind == Tok::Ident && LowerChar(items_[pos].name[0]) == 'u') {
      uint32_t p = pos + 1;
      while (p < end && items_[p].kind != Tok::Comma) ++p;
      if (IsURange(text_.substr(items_[pos].begin, items_[p - 1].end - items_[pos].begin))) return cont(p);
      wideItem_ = pos;
      wideEnd_ = items_[p - 1].end;
    }
    Fail(pos, end);
    return false;
  }

  // "U+" then one to six hexadecimal digits, of which the last ones may be
  // "?", or two such numbers without "?" joined by "-"; no code point past
  // U+10FFFF, and the range not backwards.
  static bool IsURange(std::string_view s) {
    if (s.size() < 3 || LowerChar(s[0]) != 'u' || s[1] != '+') return false;
    s.remove_prefix(2);
    const auto hex = [](char c) { return (c >= '0' && c <= '9') || (LowerChar(c) >= 'a' && LowerChar(c) <= 'f'); };
    const auto number = [&](std::string_view part, bool wildcards, uint32_t& low, uint32_t& high) {
      if (part.empty() || part.size() > 6) return false;
      size_t digits = 0;
      while (digits < part.size() && hex(part[digits])) ++digits;
      if (digits < part.size() && !(wildcards && std::all_of(part.begin() + static_cast<std::ptrdiff_t>(digits),
                                                              part.end(), [](char c) { return c == '?'; }))) {
        return false;
      }
      std::string lowText(part), highText(part);
      std::replace(lowText.begin(), lowText.end(), '?', '0');
      std::replace(highText.begin(), highText.end(), '?', 'F');
      low = static_cast<uint32_t>(std::stoul(lowText, nullptr, 16));
      high = static_cast<uint32_t>(std::stoul(highText, nullptr, 16));
      return true;
    };
    uint32_t first = 0, last = 0, unused = 0;
    const size_t dash = s.find('-');
    if (dash == std::string_view::npos) {
      if (!number(s, true, first, last)) return false;
    } else if (!number(s.substr(0, dash), false, first, unused) || !number(s.substr(dash + 1), false, last, unused)) {
      return false;
    }
    return last <= 0x10FFFF && first <= last;
  }

  // ---- math functions ----

  // The type of a math function's value; false (with a detail) when its
  // parts do not combine.
  bool MathFunction(const Component& fn, std::string_view name, MathType& out) {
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

  // The channel names a relative colour may use for numbers, of every
  // colour space together.
  static bool IsChannelKeyword(std::string_view word) {
    static const std::array<std::string_view, 13> names = {"r", "g", "b", "h", "s", "l", "w",
                                                           "c", "a", "x", "y", "z", "alpha"};
    for (std::string_view k : names) {
      if (EqualsLower(word, k)) return true;
    }
    return false;
  }

  // calc-size(basis, calculation): the basis a size keyword, "any", a
  // calculation or another calc-size(); the calculation may name the basis
  // as "size".
  bool CalcSize(const Component& fn) {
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

  bool MathFail(const Component& fn) {
    if (detail_.empty()) detail_ = std::string(text_.substr(fn.begin, fn.end - fn.begin));
    return false;
  }

  static bool Add(const MathType& a, const MathType& b, MathType& r) {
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

  bool Sum(uint32_t& p, uint32_t e, MathType& out) {
    if (!Product(p, e, out)) return false;
    while (p < e && items_[p].kind == Tok::Delim && (items_[p].name == "+" || items_[p].name == "-")) {
      ++p;
      MathType rhs;
      if (!Product(p, e, rhs) || !Add(out, rhs, out)) return false;
    }
    return true;
  }

  bool Product(uint32_t& p, uint32_t e, MathType& out) {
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

  bool Value(uint32_t& p, uint32_t e, MathType& out) {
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

  // Steps a value may take: linear in its size, since items of a list are
  // matched one by one; only a grammar that backtracks wildly runs out.
  static constexpr uint64_t kBudget = 200000;
  static constexpr uint64_t kBudgetPerComponent = 500;
  // Nested functions and groups; the components nest at most kMaxNesting deep.
  static constexpr int kMaxDepth = 1200;

  const Definitions& defs_;
  std::string_view text_;
  const std::vector<Component>& items_;
  uint32_t listBegin_ = 0;
  uint32_t listEndByte_ = 0;
  uint32_t furthestByte_ = UINT32_MAX;
  uint32_t furthestItem_ = UINT32_MAX;
  const SyntaxNode* root_ = nullptr;
  bool ownKeywordsRead_ = false;
  std::vector<std::string_view> ownKeywords_;  // names of the syntax's nodes
  // A failing value that spans several tokens (a unicode range) is shown whole.
  uint32_t wideItem_ = UINT32_MAX;
  uint32_t wideEnd_ = 0;
  std::vector<std::string> expected_;
  std::string detail_;
  int relativeColor_ = 0;  // inside a relative colour function
  uint64_t steps_ = 0;
  uint64_t budget_ = kBudget;
  bool undecided_ = false;
  int depth_ = 0;
};

class Builder {
 public:
  Builder(std::string_view text, const std::vector<cssformat::Token>& tokens, ComponentList& out)
      : text_(text), tokens_(tokens), out_(out) {}

  // Builds the list of tokens from i up to `closer` (or `last`); returns its
  // range. Past kMaxNesting levels the contents are skipped, not read.
  std::pair<uint32_t, uint32_t> List(uint32_t& i, uint32_t last, Tok closer, int depth) {
    std::vector<Component> mine;
    while (i < last) {
      const cssformat::Token& t = tokens_[i];
      // Blanks first: the top level passes Comment as a closer nothing has.
      if (t.kind == Tok::Whitespace || t.kind == Tok::Comment) {
        ++i;
        continue;
      }
      if (t.kind == closer) break;
      Component c;
      c.kind = t.kind;
      c.begin = t.begin;
      c.end = t.end;
      c.name = cssformat::TokenText(text_, t);
      ++i;
      const Tok inner = Closer(t.kind);
      if (t.kind == Tok::Function) c.name.remove_suffix(1);
      if (t.kind == Tok::RightParen || t.kind == Tok::RightSquare || t.kind == Tok::RightCurly) {
        out_.unbalanced = true;
      }
      if (inner != Tok::Comment) {
        if (depth >= kMaxNesting) {
          out_.tooDeep = true;
          SkipNested(i, last, inner);
        } else {
          const auto range = List(i, last, inner, depth + 1);
          c.childBegin = range.first;
          c.childEnd = range.second;
        }
        if (i < last) {
          c.end = tokens_[i].end;
          ++i;
        } else {
          out_.unbalanced = true;
          c.end = last > 0 ? tokens_[last - 1].end : c.end;
        }
      }
      mine.push_back(c);
    }
    const uint32_t begin = static_cast<uint32_t>(out_.items.size());
    out_.items.insert(out_.items.end(), mine.begin(), mine.end());
    return {begin, static_cast<uint32_t>(out_.items.size())};
  }

 private:
  // The closer a token opens a block for; Comment for none.
  static Tok Closer(Tok k) {
    if (k == Tok::Function || k == Tok::LeftParen) return Tok::RightParen;
    if (k == Tok::LeftSquare) return Tok::RightSquare;
    if (k == Tok::LeftCurly) return Tok::RightCurly;
    return Tok::Comment;
  }

  // Moves i to the `closer` of a block whose opener was just read, counting
  // the blocks inside instead of building them.
  void SkipNested(uint32_t& i, uint32_t last, Tok closer) {
    std::vector<Tok> open{closer};
    for (; i < last; ++i) {
      const Tok k = tokens_[i].kind;
      if (k == open.back()) {
        open.pop_back();
        if (open.empty()) return;
      } else if (Closer(k) != Tok::Comment) {
        open.push_back(Closer(k));
      }
    }
  }

 private:
  std::string_view text_;
  const std::vector<cssformat::Token>& tokens_;
  ComponentList& out_;
};

// var(--name) or var(--name, fallback); env(name ...); attr(name ...).
bool SubstitutionWellFormed(const ComponentList& list, const Component& c) {
  const std::string name = Lower(c.name);
  const uint32_t b = c.childBegin, e = c.childEnd;
  if (name == "var") {
    if (b == e || list.items[b].kind != Tok::Ident || !list.items[b].name.starts_with("--")) return false;
    return b + 1 == e || list.items[b + 1].kind == Tok::Comma;
  }
  if (name == "env" || name == "attr") return b < e && list.items[b].kind == Tok::Ident;
  return true;
}

// The first ill-formed substitution, or the number of well-formed ones found.
bool FindSubstitutions(const ComponentList& list, uint32_t b, uint32_t e, int& found, const Component*& bad) {
  for (uint32_t i = b; i < e; ++i) {
    const Component& c = list.items[i];
    if (c.kind == Tok::Function && IsSubstitution(Lower(c.name))) {
      if (!SubstitutionWellFormed(list, c)) {
        bad = &c;
        return false;
      }
      ++found;
    }
    if (c.childEnd > c.childBegin && !FindSubstitutions(list, c.childBegin, c.childEnd, found, bad)) {
      return false;
    }
  }
  return true;
}

}  // namespace

ComponentList BuildComponents(std::string_view text, const std::vector<cssformat::Token>& tokens, uint32_t first,
                              uint32_t last) {
  ComponentList out;
  Builder builder(text, tokens, out);
  uint32_t i = first;
  // No token kind closes the top level (comments are skipped before the
  // test), so a stray closer there becomes a component of its own.
  const auto range = builder.List(i, last, Tok::Comment, 0);
  out.topBegin = range.first;
  out.topEnd = range.second;
  return out;
}

bool IsCssWideKeyword(std::string_view word) {
  return EqualsLower(word, "initial") || EqualsLower(word, "inherit") || EqualsLower(word, "unset") ||
         EqualsLower(word, "revert") || EqualsLower(word, "revert-layer");
}

MatchResult MatchValue(const Definitions& defs, const SyntaxNode& syntax, std::string_view text,
                       const ComponentList& value) {
  Matcher m(defs, text, value);
  const uint32_t endByte = value.topEnd > value.topBegin ? value.items[value.topEnd - 1].end : 0;
  return m.Run(syntax, value.topBegin, value.topEnd, endByte);
}

MatchResult MatchPropertyValue(const Definitions& defs, std::string_view lowerProperty, std::string_view text,
                               const ComponentList& value) {
  MatchResult ok;
  ok.ok = true;
  if (lowerProperty.starts_with("--")) return ok;
  const uint32_t count = value.topEnd - value.topBegin;
  if (count == 1 && value.items[value.topBegin].kind == Tok::Ident &&
      IsCssWideKeyword(value.items[value.topBegin].name)) {
    return ok;
  }
  int substitutions = 0;
  const Component* bad = nullptr;
  if (!FindSubstitutions(value, value.topBegin, value.topEnd, substitutions, bad)) {
    MatchResult r;
    r.errorBegin = bad->begin;
    r.errorEnd = bad->end;
    return r;
  }
  if (substitutions > 0) return ok;
  const SyntaxNode* syntax = defs.PropertySyntax(lowerProperty);
  if (!syntax) return ok;
  if (count == 0) {
    MatchResult r;
    r.endedEarly = true;
    return r;
  }
  return MatchValue(defs, *syntax, text, value);
}

}  // namespace stylora::current
