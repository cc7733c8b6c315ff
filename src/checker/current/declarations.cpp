// Declarations and their values: names, priorities, hacks, repetitions,
// the grammar match and how its failure is worded.
#include "checker/current/pass.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <unordered_set>

#include "checker/current/valuetypes.h"
#include "text/ascii.h"

namespace stylora::current {

namespace {

// Writes a signature of the components from b to e: a letter for each kind, followed by the name
// of a function or prefixed keyword, or by the unit. A plain keyword gives its letter only, so
// left and start come out alike, while 10px and 10vw differ.
void AppendValueKind(const ComponentList& list, uint32_t b, uint32_t e, std::string& kind) {
  for (uint32_t i = b; i < e; ++i) {
    const auto& c = list.items[i];
    kind += static_cast<char>('A' + static_cast<int>(c.kind));
    if (c.kind == Tok::Function) kind += LowerAscii(c.name);
    if (c.kind == Tok::Ident && IsVendorPrefixed(c.name)) kind += LowerAscii(c.name);
    if (c.kind == Tok::Dimension) {
      size_t u = 0;
      // Skips the number in front of the unit, so 10px and 2.5PX both add px.
      while (u < c.name.size() && (std::isdigit(static_cast<unsigned char>(c.name[u])) || c.name[u] == '.' ||
                                   c.name[u] == '-' || c.name[u] == '+')) {
        ++u;
      }
      kind += LowerAscii(c.name.substr(u));
    }
    kind += ' ';
    // calc(1 * 2) then calc(var(--n) * 2) is a fallback pair too.
    if (c.childEnd > c.childBegin) {
      // Children go in parentheses, so that a nested component is not taken for a sibling: f(a) b
      // and f(a b) get different signatures.
      kind += '(';
      AppendValueKind(list, c.childBegin, c.childEnd, kind);
      kind += ')';
    }
  }
}

// Whether `text` holds `lower` in any case, at a place where its byte
// `key` stands: only those places are compared, found by memchr.
bool HoldsLower(std::string_view text, std::string_view lower, size_t key) {
  // The search for this byte is exact, so key must point at a character without case, as the ":"
  // and "(" of the callers are. Starting at key keeps at - key from going below zero.
  const char c = lower[key];
  for (size_t at = text.find(c, key); at != std::string_view::npos; at = text.find(c, at + 1)) {
    if (at + lower.size() - key > text.size()) return false;
    if (EqualsLower(text.substr(at - key, lower.size()), lower)) return true;
  }
  return false;
}

}  // namespace

std::string ValueKind(const ComponentList& list) {
  std::string kind;
  AppendValueKind(list, list.topBegin, list.topEnd, kind);
  return kind;
}

// Takes one declaration through a chain of steps, several of which end it: priority, broken text,
// hacks, custom properties, descriptors, unknown names, repetition and at last the value.
// valueBegin and stop are token indexes, stop being just past the value. Only a known property is
// entered in seen, under its lower-case name, so hacks and unknown names never count as repeated.
void Pass::Declaration(size_t record, size_t nameTok, size_t valueBegin, size_t stop, BlockKind kind,
                       std::string_view atRule, std::unordered_map<std::string, Declared>& seen) {
  const std::string_view written = Text(nameTok);
  const std::string name = LowerAscii(written);
  // The value without its blanks and "!important".
  size_t vb = valueBegin, ve = stop;
  SkipBlank(vb, ve);
  while (ve > vb && Blank(ve - 1)) --ve;
  bool important = false;
  // The priority is looked for from the end, as blanks may stand between "!" and the word. For
  // "red ! important" ve ends up just past red. Without a "!" before it, the word stays part of
  // the value.
  if (ve > vb && tokens_[ve - 1].kind == Tok::Ident && EqualsLower(Text(ve - 1), "important")) {
    size_t bang = ve - 1;
    while (bang > vb && Blank(bang - 1)) --bang;
    if (bang > vb && tokens_[bang - 1].kind == Tok::Delim && Text(bang - 1) == "!") {
      important = true;
      ve = bang - 1;
      while (ve > vb && Blank(ve - 1)) --ve;
    }
  }
  // A "!" before some other last word, as in "red !ie", is a wrong priority. It is marked from the
  // "!" to the end of the word, and the value goes unchecked.
  if (!important && ve > vb + 1 && tokens_[ve - 1].kind == Tok::Ident) {
    size_t bang = ve - 1;
    while (bang > vb && Blank(bang - 1)) --bang;
    if (bang > vb && tokens_[bang - 1].kind == Tok::Delim && Text(bang - 1) == "!") {
      const Token& from = tokens_[bang - 1];
      Add(record, from.begin, tokens_[ve - 1].end - from.begin, vkError,
          Fill(msg::kBadPriority, Source(bang - 1, ve), ""));
      return;
    }
  }
  if (important && kind == BlockKind::Keyframes) AddAt(record, nameTok, vkWarning, msg::kImportantInKeyframes);
  // An empty value gets an empty range right after the name, so that the offsets below stay valid
  // without a value token to take them from.
  const uint32_t valueStart = vb < ve ? tokens_[vb].begin : tokens_[nameTok].end;
  const uint32_t valueEnd = vb < ve ? tokens_[ve - 1].end : valueStart;
  const std::string_view rawValue = std::string_view(workText_).substr(valueStart, valueEnd - valueStart);
  // A declaration a broken string or comment ran into was reported where
  // the text broke. The blanked ranges lie in text order.
  const uint32_t declarationEnd = std::max(
      valueEnd + 1, stop < tokens_.size() ? tokens_[stop].begin : static_cast<uint32_t>(workText_.size()));
  // Finds the first blanked range that ends after the name begins. With the name at 40, the
  // declaration's end at 60 and ranges 10 to 20 and 50 to 70, that is the second one, and as 50 is
  // below 60 the declaration is dropped.
  const auto broken = std::upper_bound(
      blanked_.begin(), blanked_.end(), tokens_[nameTok].begin,
      [](uint32_t at, const std::pair<uint32_t, uint32_t>& r) { return at < r.second; });
  if (broken != blanked_.end() && broken->first < declarationEnd) return;

  // Internet Explorer hacks: browsers other than IE drop them silently.
  // The escape "\9 " takes the blank after it into the token. The value is
  // searched where its ":" and "(" are, not lowered whole.
  const std::string_view trimmedValue = Trim(rawValue);
  if (name[0] == '_' || name == "behavior" || trimmedValue.ends_with("\\9") || trimmedValue.ends_with("\\0") ||
      trimmedValue.ends_with("\\0/") || HoldsLower(rawValue, "progid:", 6) ||
      HoldsLower(rawValue, "expression(", 10) ||
      ((name == "filter" || name == "-ms-filter") && EqualsLower(rawValue.substr(0, 6), "alpha("))) {
    // A hack ends here with one warning, before the grammar could call it an error as well.
    AddAt(record, nameTok, vkWarning, Fill(msg::kIeHack, std::string(written) + ": " + std::string(trimmedValue), ""));
    return;
  }

  // The value is broken up without its priority. Custom properties stop right after this, since
  // CSS lets them hold nearly any tokens and there is no grammar to match.
  const ComponentList value = BuildComponents(workText_, tokens_, static_cast<uint32_t>(vb), static_cast<uint32_t>(ve));
  // An unclosed bracket is reported once, at itself, as is a value nested too deeply.
  if (name.starts_with("--") || value.unbalanced || value.tooDeep) return;

  // Descriptors of @font-face and the like.
  // In @page its own descriptors come first: "size" there is not the property.
  if (kind == BlockKind::Descriptors ||
      (kind == BlockKind::Page && (defs_.DescriptorSyntax(atRule, name) || !defs_.Property(name)))) {
    // In an @page block a name gets here if it is a descriptor there or no property at all. A
    // property without a descriptor of the same name goes on to the property checks below.
    const SyntaxNode* syntax = defs_.DescriptorSyntax(atRule, name);
    if (!syntax) {
      if (atRule == "@position-try" && !IsVendorPrefixed(name)) {
        PositionTryDeclaration(record, nameTok, name, written, vb, ve, value);
      } else if (IsVendorPrefixed(name)) {
        AddAt(record, nameTok, vkWarning, Fill(msg::kVendorProperty, written, ""));
      } else if (defs_.HasDescriptors(atRule) || kind == BlockKind::Page) {
        // Any other at-rule without known descriptors lets the name pass in silence, as there is
        // no list to hold it against.
        Said text = Fill(msg::kUnknownDescriptor, written, atRule);
        const std::string hint = Suggest(name, defs_.DescriptorNames(atRule),
                                         [](const std::string& s) { return std::string_view(s); });
        if (!hint.empty()) text += ". Did you mean " + QuoteForMessage(hint) + "?";
        AddAt(record, nameTok, vkError, text);
      }
      return;
    }
    if (vb == ve) {
      AddAt(record, nameTok, vkError, Fill(msg::kEmptyValue, written, ""));
      return;
    }
    Baseline(record, [&](auto& w, auto& hits) { w.Descriptor(tokens_[nameTok], atRule, name, hits); });
    const MatchResult r = MatchValue(defs_, *syntax, workText_, value);
    undecided_ += r.undecided;
    if (!r.ok) {
      ReportValue(record, nameTok, written, r);
    } else if (atRule == "@property" && name == "syntax" && ve == vb + 1 && !IsPropertySyntax(Text(vb))) {
      // The string has passed the grammar by now, so only the text inside its quotes is left to
      // judge. The message goes to the string, not to the name.
      AddAt(record, vb, vkError, Fill(msg::kInvalidValue, Text(vb), written));
    }
    return;
  }

  const PropertyInfo* info = defs_.Property(name);
  if (!info) {
    if (IsVendorPrefixed(name)) {
      Said text = Fill(msg::kVendorProperty, written, "");
      const std::string_view standard = WithoutVendorPrefix(name);
      // The bare name is offered only if the definitions know it, so a prefix on a made-up name
      // brings no wrong advice.
      if (defs_.Property(standard)) text += "; the standard property is " + QuoteForMessage(standard);
      AddAt(record, nameTok, vkWarning, text);
      return;
    }
    Said text = Fill(msg::kUnknownProperty, written, "");
    const std::string hint = Suggest(name, defs_.Properties(), [](const auto& p) { return std::string_view(p.first); });
    if (!hint.empty()) text += ". Did you mean " + QuoteForMessage(hint) + "?";
    AddAt(record, nameTok, vkError, text);
    return;
  }
  if (IsVendorPrefixed(name)) {
    Said text = Fill(msg::kVendorProperty, written, "");
    // The alias from the definitions comes first, as a standard name can differ by more than the
    // prefix. Failing that, the name without its prefix serves if it is a known property;
    // otherwise none is suggested.
    const std::string standard = !info->standard.empty() ? info->standard
                                                         : (defs_.Property(WithoutVendorPrefix(name))
                                                                ? std::string(WithoutVendorPrefix(name))
                                                                : std::string());
    if (!standard.empty()) text += "; the standard property is " + QuoteForMessage(standard);
    AddAt(record, nameTok, vkWarning, text);
    if (!info->fromW3c) return;  // only mdn-data knows it: its grammar is not W3C's to judge by
  }
  // A fallback pair is written back to back (text-align: left, then
  // start); the same kind again further down, or the very same value, is
  // a repetition.
  const Declared now{static_cast<uint32_t>(vb), static_cast<uint32_t>(ve), ++declarations_};
  const auto it = seen.find(name);
  // The index counts only declarations that get this far, so a hack or an unknown property between
  // two of the same name does not part them.
  if (it != seen.end() && IsRepetition(it->second, now, value)) {
    AddAt(record, nameTok, vkWarning,
          Fill(msg::kDuplicate, written,
               LowerAscii(TrimmedSource(rules_[record].preludeBegin, rules_[record].preludeEnd))));
  }
  // Read before emplace, which may rehash the map and make the iterator invalid. It is true after
  // any earlier declaration of the name, even when this one was just reported as a repetition.
  const bool afterFallback = it != seen.end();
  if (afterFallback) {
    // The latest declaration is kept, so each is compared with the one before it. Three fallbacks
    // in a row with indexes 5, 6 and 7 pass, as 7 is held against 6; held against 5, the third
    // would look like a repetition.
    it->second = now;
  } else {
    seen.emplace(name, now);
  }
  CheckValue(record, nameTok, name, written, vb, ve, value);
  Baseline(record,
           [&](auto& w, auto& hits) { w.Declaration(workText_, tokens_, nameTok, vb, ve, name, afterFallback, hits); });
}

// Checks a declaration in an @position-try block in two steps: the name must be a known property,
// and then one that such a block accepts. Only then does the value go through the same CheckValue
// as in an ordinary rule.
void Pass::PositionTryDeclaration(size_t record, size_t nameTok, const std::string& name, std::string_view written,
                                  size_t vb, size_t ve, const ComponentList& value) {
  if (!defs_.Property(name)) {
    Said text = Fill(msg::kUnknownProperty, written, "");
    const std::string hint = Suggest(name, defs_.Properties(), [](const auto& p) { return std::string_view(p.first); });
    if (!hint.empty()) text += ". Did you mean " + QuoteForMessage(hint) + "?";
    AddAt(record, nameTok, vkError, text);
    return;
  }
  static const std::unordered_set<std::string_view> kOthers = {"top",
                                                               "right",
                                                               "bottom",
                                                               "left",
                                                               "width",
                                                               "height",
                                                               "block-size",
                                                               "inline-size",
                                                               "min-width",
                                                               "min-height",
                                                               "max-width",
                                                               "max-height",
                                                               "min-block-size",
                                                               "min-inline-size",
                                                               "max-block-size",
                                                               "max-inline-size",
                                                               "align-self",
                                                               "justify-self",
                                                               "place-self",
                                                               "position-anchor",
                                                               "position-area"};
  // The two prefixes take in whole families, such as inset-block and margin-left. They are tested
  // on known properties only, so a misspelt margin-lefft has been turned away above.
  const bool allowed = name.starts_with("inset") || name.starts_with("margin") || kOthers.count(name) != 0;
  if (!allowed) {
    AddAt(record, nameTok, vkError, Fill(msg::kNotInPositionTry, written, "@position-try"));
    return;
  }
  CheckValue(record, nameTok, name, written, vb, ve, value);
}

// Checks that all rows have the same number of cells and that each named area is a rectangle. An
// area keeps its bounding box and a count of its cells, and it is a rectangle exactly when the two
// agree. In "a a" "a b" the box of a covers 2 * 2 = 4 cells but a fills 3, so it is reported.
void Pass::GridAreas(size_t record, size_t nameTok, std::string_view written, const ComponentList& value) {
  struct Area {
    size_t top, left, bottom, right, cells;
  };
  std::map<std::string, Area> areas;  // in name order, so the same area is named each time
  // SIZE_MAX means that no row has been read yet: the first row sets the width and later ones are
  // compared with it.
  size_t columns = SIZE_MAX, row = 0;
  for (uint32_t i = value.topBegin; i < value.topEnd; ++i, ++row) {
    const auto& c = value.items[i];
    // A value with anything but strings at its top level, such as none, has no rows to compare.
    if (c.kind != Tok::String) return;
    const std::string_view text = c.name.substr(1, c.name.size() >= 2 ? c.name.size() - 2 : 0);
    size_t column = 0;
    for (size_t k = 0; k < text.size();) {
      const char ch = text[k];
      if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f') {
        ++k;
        continue;
      }
      size_t e = k;
      // A run of dots is one empty cell, so "a ... b" has three columns. It takes up a column but
      // belongs to no area.
      if (ch == '.') {
        while (e < text.size() && text[e] == '.') ++e;
      } else {
        while (e < text.size() && text[e] != ' ' && text[e] != '\t' && text[e] != '\n' && text[e] != '\r' &&
               text[e] != '\f' && text[e] != '.') {
          ++e;
        }
        const std::string cell(text.substr(k, e - k));
        // A new area starts as the one cell it was found in, with a count of 0, because the
        // increment below counts that first cell too.
        auto [it, fresh] = areas.try_emplace(cell, Area{row, column, row, column, 0});
        Area& a = it->second;
        a.top = std::min(a.top, row);
        a.left = std::min(a.left, column);
        a.bottom = std::max(a.bottom, row);
        a.right = std::max(a.right, column);
        ++a.cells;
      }
      k = e;
      ++column;
    }
    if (columns != SIZE_MAX && column != columns) {
      AddAt(record, nameTok, vkError, Fill(msg::kAreaRows, written, ""));
      return;
    }
    columns = column;
  }
  for (const auto& [cell, a] : areas) {
    if ((a.bottom - a.top + 1) * (a.right - a.left + 1) != a.cells) {
      AddAt(record, nameTok, vkError, Fill(msg::kAreaShape, cell, ""));
      return;
    }
  }
}

// Tells whether a quoted string is a valid syntax for @property: a lone "*", or alternatives
// parted by "|", each a type in angle brackets or a keyword, which "+" or "#" may follow. For
// "<length>+ | auto" the first pass reads the type, its "+" and the "|", and the second reads auto
// and ends at the end of the text.
bool Pass::IsPropertySyntax(std::string_view quoted) {
  static const std::unordered_set<std::string_view> kTypes = {"angle",
                                                              "color",
                                                              "custom-ident",
                                                              "image",
                                                              "integer",
                                                              "length",
                                                              "length-percentage",
                                                              "number",
                                                              "percentage",
                                                              "resolution",
                                                              "string",
                                                              "time",
                                                              "transform-function",
                                                              "url"};
  if (quoted.size() < 2) return false;
  const std::string_view text = Trim(quoted.substr(1, quoted.size() - 2));
  if (text == "*") return true;
  size_t i = 0;
  const auto blanks = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  };
  const auto identChar = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
  };
  for (;;) {
    blanks();
    if (i < text.size() && text[i] == '<') {
      const size_t close = text.find('>', i);
      if (close == std::string_view::npos) return false;
      const std::string_view type = text.substr(i + 1, close - i - 1);
      i = close + 1;
      // A "+" or "#" after this type is left unread and then fails the test for "|" below.
      if (type == "transform-list") {
        // A list already: no multiplier after it.
      } else if (!kTypes.count(type)) {
        return false;
      } else if (i < text.size() && (text[i] == '+' || text[i] == '#')) {
        ++i;
      }
    } else {
      const size_t from = i;
      while (i < text.size() && identChar(text[i])) ++i;
      const std::string word = LowerAscii(text.substr(from, i - from));
      // The word is empty when nothing stands between two "|" or after the last one. The CSS-wide
      // keywords and default are reserved, so they cannot be keywords of a custom property's own.
      if (word.empty() || (word[0] >= '0' && word[0] <= '9') || IsCssWideKeyword(word) || word == "default") {
        return false;
      }
      if (i < text.size() && (text[i] == '+' || text[i] == '#')) ++i;
    }
    blanks();
    if (i == text.size()) return true;
    if (text[i] != '|') return false;
    ++i;
  }
}

// Searches depth first and returns the first prefixed keyword or function in text order, a
// function before its own arguments. The pointer leads into list.items, so it must not outlive the
// list.
const Component* Pass::VendorPart(const ComponentList& list, uint32_t b, uint32_t e) {
  for (uint32_t i = b; i < e; ++i) {
    const auto& c = list.items[i];
    if ((c.kind == Tok::Ident || c.kind == Tok::Function) && IsVendorPrefixed(c.name)) return &c;
    if (c.childEnd > c.childBegin) {
      if (const auto* inner = VendorPart(list, c.childBegin, c.childEnd)) return inner;
    }
  }
  return nullptr;
}

// Tells a repetition from a fallback. Values of different kinds, such as 100px and 50vw, are a
// fallback wherever they stand. Values of one kind, such as left and start, pass only if they
// differ in text and their indexes are neighbours.
bool Pass::IsRepetition(const Declared& before, const Declared& now, const ComponentList& value) const {
  // Declared holds token indexes, not components, so the earlier value is broken up again. This
  // relies on tokens_ and workText_ being the same as when it was noted.
  const ComponentList earlier = BuildComponents(workText_, tokens_, before.valueBegin, before.valueEnd);
  if (ValueKind(earlier) != ValueKind(value)) return false;
  return TrimmedSource(before.valueBegin, before.valueEnd) == TrimmedSource(now.valueBegin, now.valueEnd) ||
         before.index + 1 != now.index;
}

// Judges the value of a known property for both Declaration and PositionTryDeclaration. An empty,
// prefixed or unmatched value ends the check with one message, so the steps after the match work
// only on values the grammar let through.
void Pass::CheckValue(size_t record, size_t nameTok, const std::string& name, std::string_view written, size_t vb,
                      size_t ve, const ComponentList& value) {
  if (vb == ve) {
    AddAt(record, nameTok, vkError, Fill(msg::kEmptyValue, written, ""));
    return;
  }
  // A prefixed keyword or function is one browser's own: a warning, and
  // the rest of the value is that browser's business.
  if (const auto* vendor = VendorPart(value, value.topBegin, value.topEnd)) {
    Add(record, vendor->begin, vendor->end - vendor->begin, vkWarning,
        Fill(msg::kVendorValue,
             vendor->kind == Tok::Function ? std::string(vendor->name) + "()" : std::string(vendor->name), written));
    return;
  }
  const MatchResult r = MatchPropertyValue(defs_, name, workText_, value);
  undecided_ += r.undecided;
  if (!r.ok) {
    ReportValue(record, nameTok, written, r);
    return;
  }
  if (name == "grid-template-areas") GridAreas(record, nameTok, written, value);
  // "name:" in a value that var() let pass is most likely the next
  // declaration, its ";" forgotten.
  for (uint32_t i = value.topBegin; i + 1 < value.topEnd; ++i) {
    // In "color: var(--a) width: 10px" the pair found is width and its ":". Only the first such
    // name is reported.
    const auto& c = value.items[i];
    if (c.kind == Tok::Ident && value.items[i + 1].kind == Tok::Colon) {
      Add(record, c.begin, c.end - c.begin, vkWarning, Fill(msg::kMaybeMissingSemicolon, c.name, ""));
      break;
    }
  }
}

// Words a failed match as one message, trying the explanations in turn: a value that ended too
// soon, a missing ";", a misspelt keyword, something extra after a whole value, and last a plain
// invalid value. The offsets in r count into workText_, and the binary searches need tokens_ in
// text order.
void Pass::ReportValue(size_t record, size_t nameTok, std::string_view property, const MatchResult& r) {
  if (r.endedEarly) {
    AddAt(record, nameTok, vkError, Fill(msg::kValueTooShort, property, ""));
    return;
  }
  const std::string bad(workText_.substr(r.errorBegin, r.errorEnd - r.errorBegin));
  // "name:" inside a value is the next declaration: the ";" is missing
  // after the token before it, and that is where the message goes.
  const auto tok = std::lower_bound(tokens_.begin(), tokens_.end(), r.errorBegin,
                                    [](const Token& t, uint32_t at) { return t.begin < at; });
  // In "color: red width: 10px" with the error at width, next moves on to the ":" and prev stops
  // just past red, so the message lands at the end of red with length 0.
  if (tok != tokens_.end() && tok->kind == Tok::Ident && tok != tokens_.begin()) {
    size_t next = static_cast<size_t>(tok - tokens_.begin()) + 1;
    SkipBlank(next, tokens_.size());
    size_t prev = static_cast<size_t>(tok - tokens_.begin());
    while (prev > 0 && Blank(prev - 1)) --prev;
    if (next < tokens_.size() && tokens_[next].kind == Tok::Colon && prev > 0) {
      Add(record, tokens_[prev - 1].end, 0, vkError, Fill(msg::kMissingSemicolon, bad, ""));
      return;
    }
  }
  // A misspelt keyword gets the one meant; a value that was whole before
  // the token says so.
  const bool word = tok != tokens_.end() && tok->kind == Tok::Ident;
  const std::string hint = word ? Suggest(LowerAscii(bad), r.expectedKeywords,
                                          [](const std::string& s) { return std::string_view(s); })
                                : std::string();
  Said text("", "");
  if (!hint.empty()) {
    text = Fill(msg::kInvalidValue, bad, property) + "; did you mean " + QuoteForMessage(hint) + "?";
  } else if (r.afterWhole) {
    const auto before = std::lower_bound(tokens_.begin(), tokens_.end(), r.beforeBegin,
                                         [](const Token& t, uint32_t at) { return t.begin < at; });
    // Numbers, dimensions and percentages count as one kind here. In "1px 2px 3px 4px 5%" an error
    // at 5% follows 4px, so there are too many values; in "red 5px" the kinds differ, and the
    // message names red as what came before.
    const auto kindOf = [](Tok k) {
      return k == Tok::Number || k == Tok::Dimension || k == Tok::Percentage ? Tok::Number : k;
    };
    const std::string_view previous = workText_.substr(r.beforeBegin, r.beforeEnd - r.beforeBegin);
    text = tok != tokens_.end() && before != tokens_.end() && kindOf(tok->kind) == kindOf(before->kind)
               ? Fill(msg::kTooManyValues, bad, property)
               : Fill(msg::kUnexpectedAfter, bad, property, previous);
  } else {
    text = Fill(msg::kInvalidValue, bad, property);
  }
  Add(record, r.errorBegin, r.errorEnd - r.errorBegin, vkError, text);
}

}  // namespace stylora::current
