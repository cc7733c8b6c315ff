// The shortest spelling of what a rule holds: values rewritten by the value
// rules (numbers, zero lengths, colours, keywords), and selectors with the old
// pseudo-elements, quoted identifiers and keyframe selectors made short.
#include "optimize_block.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ascii.h"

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

}  // namespace

void Optimizer::RewriteValues(std::vector<Node>& items, Owner owner) {
  for (Node& n : items) {
    if (n.kind != NodeKind::Declaration || n.custom) continue;
    const Decl d = Read(n, owner);
    if (d.opaque) continue;
    const auto value = RewriteValue(s_, d.name, d.vb, d.ve, rules_);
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

}  // namespace cssformat::opt
