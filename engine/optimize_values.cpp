// The shortest spelling of what a rule holds: values rewritten by the value
// rules (numbers, zero lengths, colours, keywords), and selectors with the old
// pseudo-elements, quoted identifiers and keyframe selectors made short.
#include "optimize_block.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ascii.h"
#include "targets.h"
#include "values.h"

namespace cssformat::opt {
namespace {

// A quoted attribute value that reads the same as an identifier.
bool PlainIdentifier(std::string_view s) {
  if (s.empty()) return false;
  auto start = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  };
  auto rest = [&](char c) { return start(c) || (c >= '0' && c <= '9') || c == '-'; };
  size_t i = 0;
  if (s[0] == '-') i = 1;  // "-x" is an identifier, "-1" and "--x" are not taken
  if (i >= s.size() || !start(s[i])) return false;
  return std::all_of(s.begin() + static_cast<std::ptrdiff_t>(i), s.end(), rest);
}

// One part of a transform origin: a keyword with its axis ('x', 'y', or 'c'
// for center) or a length or percentage, as the offset it stands for.
struct OriginPart {
  char axis = 0;  // 0 for a length or percentage
  std::string offset;
};

// The shortest "transform-origin" or "perspective-origin" that means the
// same: keywords as the percentages they stand for ("left bottom" is "0
// 100%"), and a centred axis left out ("center bottom" is "bottom", "50%
// 50%" is "50%"). Nothing for any other form, or where a value is no
// keyword, length or percentage (calc(), var(), an error).
std::optional<std::string> MinimalOrigin(const Sheet& sheet, uint32_t b, uint32_t e, bool depth) {
  std::vector<OriginPart> parts;
  for (uint32_t i = b; i < e; ++i) {
    const Token& t = sheet.tokens[i];
    if (t.kind == Tok::Whitespace || t.kind == Tok::Comment) continue;
    if (parts.size() == 3 || t.escaped) return std::nullopt;
    const std::string_view text = TokenText(sheet.text, t);
    OriginPart p;
    if (t.kind == Tok::Ident) {
      const std::string w = AsciiLower(text);
      if (w == "left") p = {'x', "0"};
      else if (w == "right") p = {'x', "100%"};
      else if (w == "top") p = {'y', "0"};
      else if (w == "bottom") p = {'y', "100%"};
      else if (w == "center") p = {'c', "50%"};
      else return std::nullopt;
    } else if (t.kind == Tok::Percentage || t.kind == Tok::Dimension || t.kind == Tok::Number) {
      const NumberParts n = SplitNumber(text);
      if (n.exponent) return std::nullopt;
      const bool zero = n.whole.find_first_not_of('0') == std::string_view::npos &&
                        n.fraction.find_first_not_of('0') == std::string_view::npos;
      // A plain number other than zero is no length.
      if (t.kind == Tok::Number && !zero) return std::nullopt;
      p.offset = zero ? "0" : MinimalNumber(text);
    } else {
      return std::nullopt;
    }
    parts.push_back(std::move(p));
  }
  if (parts.empty() || (parts.size() == 3 && (!depth || parts[2].axis != 0 || parts[2].offset.back() == '%'))) {
    return std::nullopt;
  }
  // The horizontal and the vertical part, as the grammar pairs them.
  OriginPart x{'c', "50%"}, y{'c', "50%"};
  if (parts.size() == 1) {
    (parts[0].axis == 'y' ? y : x) = parts[0];
  } else {
    const OriginPart& a = parts[0];
    const OriginPart& c = parts[1];
    if (a.axis == 'y' || c.axis == 'x') {
      // Keywords the other way round ("top left"): both must be keywords.
      if (a.axis == 0 || c.axis == 0 || a.axis == 'x' || c.axis == 'y') return std::nullopt;
      x = c;
      y = a;
    } else {
      if (c.axis == 'x') return std::nullopt;
      x = a;
      y = c;
    }
  }
  std::string out;
  if (parts.size() == 3) {
    out = x.offset + ' ' + y.offset + ' ' + parts[2].offset;
  } else if (y.offset == "50%") {
    out = x.offset;
  } else if (x.offset == "50%" && (y.offset == "0" || y.offset == "100%")) {
    out = y.offset == "0" ? "top" : "bottom";
  } else {
    out = x.offset + ' ' + y.offset;
  }
  return out;
}

// Whether ModernValue may find something in the value of `d`: a function,
// a url(), or a quoted family name. Most values hold none and are not
// copied.
bool ModernCandidate(const Sheet& sheet, const Decl& d) {
  bool found = false;
  for (uint32_t i = d.vb; i < d.ve; ++i) {
    const Tok k = sheet.tokens[i].kind;
    if (k == Tok::Comment) return false;
    found |= k == Tok::Function || k == Tok::Url || (k == Tok::String && d.name == "font-family");
  }
  return found;
}

}  // namespace

void Optimizer::RewriteValues(std::vector<Node>& items, Owner owner) {
  for (Node& n : items) {
    if (n.kind != NodeKind::Declaration || n.custom || n.rawValue) continue;
    const Decl d = Read(n, owner);
    if (d.opaque) continue;
    std::optional<std::string> value;
    if (o_.MinimizeShort && !d.substitution && (d.name == "transform-origin" || d.name == "perspective-origin")) {
      value = MinimalOrigin(s_, d.vb, d.ve, d.name == "transform-origin");
      if (value && *value == Canonical(d.vb, d.ve)) value.reset();
    }
    if (!value) value = RewriteValue(s_, d.name, d.vb, d.ve, rules_, d.substitution);
    if (!everyBrowser_ && o_.MinimizeShort && !d.substitution && ModernCandidate(s_, d)) {
      if (auto shorter = ModernValue(d.name, value ? *value : Canonical(d.vb, d.ve))) value = std::move(shorter);
    }
    if (!everyBrowser_ && o_.RemDupProperty && !d.substitution && d.name == "transition" && !HasComment(d.vb, d.ve)) {
      if (auto fewer = TransitionWithoutPrefixes(target_, value ? *value : Canonical(d.vb, d.ve))) {
        value = std::move(fewer);
      }
    }
    if (!value) continue;
    std::string text = *value;
    if (d.ve < n.valueEnd) text += Span(d.ve, n.valueEnd);  // " !important" as written
    TokenRange r;
    if (!AppendText(s_, text, r)) continue;
    n.valueBegin = r.begin;
    n.valueEnd = r.end;
  }
}

// The shortest spelling of a selector list that means the same: the four
// old pseudo-elements with one colon, attribute values without quotes
// where they are identifiers; keyframe selectors as "0%" and "to".
// True when ":host", ":host()" or ":host-context()" starts at token i.
bool Optimizer::HostAfter(const Node& n, uint32_t i) const {
  if (T(i).kind != Tok::Colon || i + 1 >= n.end) return false;
  const std::string_view name = Text(i + 1);
  if (T(i + 1).kind == Tok::Ident) return EqualsLower(name, "host");
  return T(i + 1).kind == Tok::Function && (EqualsLower(name, "host(") || EqualsLower(name, "host-context("));
}

void Optimizer::MinimalPrelude(Node& n) {
  std::vector<std::pair<uint32_t, std::string>> replace;  // token index, new text ("" drops it)
  for (uint32_t i = n.begin; i < n.end; ++i) {
    const Token& t = T(i);
    if (n.keyframe) {
      if (t.kind == Tok::Ident && EqualsLower(Text(i), "from")) replace.emplace_back(i, "0%");
      if (t.kind == Tok::Percentage && Text(i) == "100%") replace.emplace_back(i, "to");
      continue;
    }
    if (t.kind == Tok::Colon && i + 2 < n.end && T(i + 1).kind == Tok::Colon && T(i + 2).kind == Tok::Ident &&
        !T(i + 2).escaped) {
      const std::string name = AsciiLower(Text(i + 2));
      if (name == "before" || name == "after" || name == "first-line" || name == "first-letter") {
        replace.emplace_back(i, "");
      }
      ++i;
      continue;
    }
    // "*" before what selects by itself: "*:before" is ":before". Not after
    // "|" (a namespace), nor for every browser. Not in a sheet with a
    // namespace, where ":not(*.a)" holds the default namespace and ":not(.a)"
    // does not; nor before ":host", which only a bare pseudo-class matches.
    if (!everyBrowser_ && !namespaces_ && IsDelim(i, '*') && i + 1 < n.end && !HostAfter(n, i + 1) &&
        (T(i + 1).kind == Tok::Colon || T(i + 1).kind == Tok::Hash || T(i + 1).kind == Tok::LeftSquare ||
         IsDelim(i + 1, '.')) &&
        (i == n.begin || T(i - 1).kind == Tok::Whitespace || T(i - 1).kind == Tok::Comma ||
         T(i - 1).kind == Tok::LeftParen || T(i - 1).kind == Tok::Function || IsDelim(i - 1, '>') ||
         IsDelim(i - 1, '+') || IsDelim(i - 1, '~'))) {
      replace.emplace_back(i, "");
      continue;
    }
    if (t.kind == Tok::String && !t.escaped && i > n.begin && IsDelim(i - 1, '=')) {
      uint32_t next = i + 1;
      while (next < n.end && T(next).kind == Tok::Whitespace) ++next;
      const std::string_view text = Text(i);
      if (next < n.end && T(next).kind == Tok::RightSquare && text.size() >= 2 &&
          PlainIdentifier(text.substr(1, text.size() - 2))) {
        replace.emplace_back(i, std::string(text.substr(1, text.size() - 2)));
      }
    }
  }
  if (replace.empty()) return;
  std::string text;
  size_t r = 0;
  for (uint32_t i = n.begin; i < n.end; ++i) {
    if (r < replace.size() && replace[r].first == i) {
      text += replace[r++].second;
    } else {
      text += Text(i);
    }
  }
  TokenRange range;
  if (!AppendText(s_, text, range)) return;
  n.begin = range.begin;
  n.end = range.end;
}

// "(min-width:40em)" as "(width>=40em)": the same test in the range syntax,
// for targets whose browsers all read it. Only a single length or zero is
// taken as the value; anything else stays as written.
void Optimizer::MediaRanges(Node& n) {
  auto skip = [&](uint32_t i) {
    while (i < n.end && T(i).kind == Tok::Whitespace) ++i;
    return i;
  };
  std::vector<std::pair<uint32_t, uint32_t>> spans;  // [open, close] of each test rewritten
  std::vector<std::string> texts;
  for (uint32_t i = n.begin; i < n.end; ++i) {
    if (T(i).kind != Tok::LeftParen) continue;
    const uint32_t name = skip(i + 1);
    if (name >= n.end || T(name).kind != Tok::Ident || T(name).escaped) continue;
    const std::string feature = AsciiLower(Text(name));
    const bool min = feature == "min-width" || feature == "min-height";
    const bool max = feature == "max-width" || feature == "max-height";
    if (!min && !max) continue;
    const uint32_t colon = skip(name + 1);
    if (colon >= n.end || T(colon).kind != Tok::Colon) continue;
    const uint32_t value = skip(colon + 1);
    if (value >= n.end || T(value).escaped ||
        !(T(value).kind == Tok::Dimension || (T(value).kind == Tok::Number && MinimalNumber(Text(value)) == "0"))) {
      continue;
    }
    const uint32_t close = skip(value + 1);
    if (close >= n.end || T(close).kind != Tok::RightParen) continue;
    spans.emplace_back(i, close);
    texts.push_back("(" + feature.substr(4) + (min ? ">=" : "<=") + std::string(Text(value)) + ")");
    i = close;
  }
  if (spans.empty()) return;
  std::string text;
  size_t r = 0;
  for (uint32_t i = n.begin; i < n.end; ++i) {
    if (r < spans.size() && spans[r].first == i) {
      text += texts[r];
      i = spans[r++].second;
    } else {
      text += Text(i);
    }
  }
  // The at-keyword goes along: the tree finds it just before the prelude.
  TokenRange range;
  if (!AppendText(s_, std::string(Text(n.begin - 1)) + " " + text, range) || range.end - range.begin < 3) return;
  n.begin = range.begin + 1;
  n.end = range.end;
}

}  // namespace cssformat::opt
