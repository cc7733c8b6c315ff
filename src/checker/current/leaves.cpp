// The types read from tokens: numbers and dimensions with their ranges,
// identifiers, strings, urls, colours, unicode ranges.
#include "checker/current/matcher.h"

#include <algorithm>
#include <string>

namespace stylora::current {

bool Matcher::Numeric(const SyntaxNode& n, Want want, uint32_t pos, uint32_t end, Cont cont) {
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

uint8_t Matcher::LeafOf(std::string_view t) {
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

void Matcher::Resolve(const SyntaxNode& n, const Definitions& defs) {
  if (n.resolved) return;
  if (n.kind == SyntaxKind::Property) {
    n.target = defs.PropertySyntax(n.name);
  } else if (n.kind == SyntaxKind::Type) {
    const std::string& t = n.name;
    n.builtin = LeafOf(t);
    if (n.builtin == kNotLeaf) {
      n.target = t.ends_with("()") ? defs.FunctionSyntax(t) : defs.TypeSyntax(t);
      if (!n.target && t.ends_with("()")) n.target = defs.TypeSyntax(t);
    }
  }
  n.resolved = true;
}

void ResolveSyntaxTree(const SyntaxNode& root, const Definitions& defs) {
  // A loop, not a recursion: the walk goes as deep as the data nests.
  std::vector<const SyntaxNode*> todo{&root};
  while (!todo.empty()) {
    const SyntaxNode* n = todo.back();
    todo.pop_back();
    Matcher::Resolve(*n, defs);
    for (const SyntaxNode& child : n->children) todo.push_back(&child);
  }
}

bool Matcher::Type(const SyntaxNode& n, uint32_t pos, uint32_t end, Cont cont) {
  Resolve(n, defs_);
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

bool Matcher::HexColor(std::string_view hash) {
  const std::string_view digits = hash.substr(1);
  if (digits.size() != 3 && digits.size() != 4 && digits.size() != 6 && digits.size() != 8) return false;
  for (char ch : digits) {
    const char l = LowerChar(ch);
    if (!((l >= '0' && l <= '9') || (l >= 'a' && l <= 'f'))) return false;
  }
  return true;
}

bool Matcher::IsOwnKeyword(std::string_view word) {
  if (!ownKeywordsRead_) {
    ownKeywordsRead_ = true;
    if (root_) CollectKeywords(*root_);
  }
  for (const std::string_view k : ownKeywords_) {
    if (EqualsLower(word, k)) return true;
  }
  return false;
}

void Matcher::CollectKeywords(const SyntaxNode& n) {
  if (n.kind == SyntaxKind::Keyword) {
    ownKeywords_.push_back(n.name);
  } else if (n.kind == SyntaxKind::Sequence || n.kind == SyntaxKind::AllOf || n.kind == SyntaxKind::AnyOf ||
             n.kind == SyntaxKind::OneOf || n.kind == SyntaxKind::Block) {
    for (const SyntaxNode& child : n.children) CollectKeywords(child);
  }
}

bool Matcher::URange(uint32_t pos, uint32_t end, Cont cont) {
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

bool Matcher::IsURange(std::string_view s) {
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

}  // namespace stylora::current
