// Media and container queries: types, features, their values and ranges.
#include "checker/current/pass.h"

#include <string>
#include <vector>

#include "text/ascii.h"

namespace stylora::current {

// Walks the list once: each bracket goes to MediaInParens, and the bare words are searched for a
// second media type in one query. The first such fault ends the walk, so whatever follows it in
// the list is not judged.
void Pass::MediaQueryList(size_t record, size_t b, size_t e) {
  bool typed = false;  // the query named its media type ("screen and print" names two)
  for (size_t i = b; i < e; i = After(i)) {
    const Tok k = tokens_[i].kind;
    if (k == Tok::LeftParen) {
      MediaInParens(record, i);
    } else if (k == Tok::Comma) {
      // A comma starts a new query, which may name a type again: "screen, print" passes, while
      // "screen print" is flagged at "print".
      typed = false;
    } else if (k == Tok::Ident && !container_) {
      const std::string word = LowerAscii(Text(i));
      // These words join or qualify and must not count as a type: in "only screen and (color)"
      // just "screen" sets `typed`.
      if (word == "and" || word == "not" || word == "only" || word == "or" || word == "layer") continue;
      if (typed) {
        AddAt(record, i, vkError, Fill(msg::kBadCondition, Text(i), "@media"));
        return;
      }
      typed = true;
    }
  }
}

// Reads the prelude twice: once for the Baseline status of its query functions, then for the
// optional container name at the front. The bracketed conditions themselves are not judged here.
void Pass::ContainerPrelude(size_t record, size_t b, size_t e) {
  // The query functions (style(), scroll-state()) at any depth of the condition.
  for (size_t f = b; f < e; ++f) {
    if (tokens_[f].kind != Tok::Function) continue;
    // A function token's text includes its opening bracket, so the key already has the form
    // ContainerQuery takes: "style(".
    const std::string key = LowerAscii(Text(f));
    Baseline(record, [&](auto& w, auto& hits) { w.ContainerQuery(tokens_[f], key, hits); });
  }
  size_t i = b;
  SkipBlank(i, e);
  if (i >= e || tokens_[i].kind != Tok::Ident) return;
  const std::string name = LowerAscii(Text(i));
  if (name == "not") return;
  if (name == "none" || name == "and" || name == "or" || IsCssWideKeyword(name)) {
    AddAt(record, i, vkError, Fill(msg::kBadCondition, Text(i), "@container"));
    return;
  }
  ++i;
  SkipBlank(i, e);
  // After the name, "not" is the one word let through: "card not (width > 1px)" passes, "card and
  // (width > 1px)" is flagged at "and".
  if (i < e && tokens_[i].kind == Tok::Ident && LowerAscii(Text(i)) != "not") {
    AddAt(record, i, vkError, Fill(msg::kBadCondition, Text(i), "@container"));
  }
}

// Sorts a bracket by its first tokens: nested conditions are taken one by one by recursion, a name
// that stands alone or before a colon goes to MediaFeature, and the rest to MediaRange. Media and
// container queries share this path; container_ decides further down which definitions apply.
void Pass::MediaInParens(size_t record, size_t open) {
  if (Deep(open)) return;
  // The clamp keeps `close` usable as the end of a range even where match_ holds a number past the
  // last token.
  const size_t close = std::min(match_[open], tokens_.size());
  size_t i = open + 1;
  SkipBlank(i, close);
  if (i >= close) return;
  if (tokens_[i].kind == Tok::LeftParen || (tokens_[i].kind == Tok::Ident && LowerAscii(Text(i)) == "not")) {
    // In "((width > 1px) and (height > 1px))" each inner bracket is judged on its own; the words
    // between them pass unchecked.
    for (size_t j = i; j < close; j = After(j)) {
      if (tokens_[j].kind == Tok::LeftParen) MediaInParens(record, j);
    }
    return;
  }
  // A plain "(name: value)" or "(name)", else a range with comparisons.
  size_t colon = i + 1;
  SkipBlank(colon, close);
  if (tokens_[i].kind == Tok::Ident && (colon == close || tokens_[colon].kind == Tok::Colon)) {
    // For "(hover)" the value range runs from close to close and so is empty; for "(hover: none)"
    // it starts right after the colon, and FeatureValue trims the blank.
    MediaFeature(record, i, false, colon == close ? close : colon + 1, close);
    return;
  }
  MediaRange(record, i, close);
}

// Splits the condition at its comparisons, finds the part that is the feature, then judges the
// other parts as its values. It returns at the first fault, so a bracket gets one error from here
// at most.
void Pass::MediaRange(size_t record, size_t b, size_t close) {
  const char* rule = container_ ? "@container" : "@media";
  struct Part {
    size_t begin, end;
  };
  std::vector<Part> parts;
  std::vector<std::string> ops;
  std::vector<size_t> opTokens;
  size_t partBegin = b;
  for (size_t j = b; j < close;) {
    const std::string_view d = tokens_[j].kind == Tok::Delim ? Text(j) : std::string_view();
    if (d == "<" || d == ">" || d == "=") {
      std::string op(d);
      const size_t at = j++;
      // "<=" comes as two delimiters and is joined only where they touch. In "width < = 3px" they
      // stay two comparisons with a blank part between them, which ends as a bad condition.
      if (op != "=" && j < close && tokens_[j].kind == Tok::Delim && Text(j) == "=") {
        op += '=';
        ++j;
      }
      parts.push_back({partBegin, at});
      ops.push_back(op);
      opTokens.push_back(at);
      partBegin = j;
      continue;
    }
    j = After(j);
  }
  // There is always one part more than there are comparisons: "400px < width <= 700px" gives the
  // ops "<" and "<=" and the parts "400px", "width" and "700px".
  parts.push_back({partBegin, close});
  if (ops.empty()) {
    AddAt(record, b, vkError, Fill(msg::kBadCondition, Text(b), rule));
    return;
  }
  if (ops.size() > 2) {
    AddAt(record, opTokens[2], vkError, Fill(msg::kBadCondition, ops[2], rule));
    return;
  }
  // The feature: a part that is one known name.
  // The feature: a part that is one name, known where one is.
  const auto nameAt = [&](const Part& p) -> size_t {
    // The blanks are trimmed on copies, so the part keeps its bounds. The answer is the name's
    // token index, or SIZE_MAX when anything but a single name is left.
    size_t f = p.begin, e = p.end;
    SkipBlank(f, e);
    while (e > f && Blank(e - 1)) --e;
    return e == f + 1 && tokens_[f].kind == Tok::Ident ? f : SIZE_MAX;
  };
  const auto featureAt = [&](const Part& p) -> size_t {
    const size_t f = nameAt(p);
    return f != SIZE_MAX && KnownFeature(LowerAscii(Text(f))) ? f : SIZE_MAX;
  };
  size_t featurePart = SIZE_MAX;
  size_t unknownName = SIZE_MAX;
  for (size_t k = 0; k < parts.size(); ++k) {
    // With two comparisons the feature has to stand in the middle; with one it may be on either
    // side, as in "width > 1px" or "1px < width".
    if (ops.size() == 2 && k != 1) continue;
    const size_t name = nameAt(parts[k]);
    if (name != SIZE_MAX && IsVendorPrefixed(LowerAscii(Text(name)))) return;  // that browser's business
    if (featureAt(parts[k]) != SIZE_MAX) {
      featurePart = k;
    } else if (unknownName == SIZE_MAX) {
      unknownName = name;
    }
  }
  if (featurePart == SIZE_MAX) {
    if (unknownName != SIZE_MAX) {
      MediaFeature(record, unknownName, true, close, close);  // a misspelt name, with a suggestion
    } else {
      AddAt(record, b, vkError, Fill(msg::kBadCondition, Text(b), rule));
    }
    return;
  }
  // Two comparisons must point the same way, and neither may be "=". Only their first characters
  // are compared, so "1px < width <= 9px" passes and "1px < width > 9px" is flagged at the second.
  if (ops.size() == 2 && (ops[0] == "=" || ops[1] == "=" || ops[0][0] != ops[1][0])) {
    AddAt(record, opTokens[1], vkError, Fill(msg::kBadCondition, ops[1], rule));
    return;
  }
  const size_t nameTok = featureAt(parts[featurePart]);
  const std::string written(Text(nameTok));
  const std::string name = LowerAscii(written);
  const SyntaxNode* syntax = container_ ? defs_.DescriptorSyntax("@container", name) : defs_.MediaFeatureSyntax(name);
  // at() cannot throw here: featureAt accepted the name only after KnownFeature had found it in
  // the same table.
  const bool range = container_ ? (syntax && syntax->kind == SyntaxKind::Type &&
                                   (syntax->name == "length" || syntax->name == "ratio"))
                                : defs_.MediaFeatures().at(name).range;
  if (!range) {
    AddAt(record, nameTok, vkError, Fill(msg::kBadCondition, written, rule));
    return;
  }
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k == featurePart) continue;
    size_t vb = parts[k].begin, ve = parts[k].end;
    SkipBlank(vb, ve);
    while (ve > vb && Blank(ve - 1)) --ve;
    if (vb == ve) {
      // An empty side is blamed on the comparison next to it: in "(1px < width <)" the empty part
      // is k = 2, and the error sits on ops[1].
      AddAt(record, opTokens[k == 0 ? 0 : k - 1], vkError, Fill(msg::kBadCondition, ops[k == 0 ? 0 : k - 1], rule));
      return;
    }
    if (syntax && !FeatureValue(record, *syntax, vb, ve, written)) return;
  }
  // Reached only when nothing above was at fault, so a broken range gets its error without a
  // Baseline warning on top.
  if (!container_) Baseline(record, [&](auto& w, auto& hits) { w.MediaRange(tokens_[opTokens[0]], hits); });
}

bool Pass::KnownFeature(const std::string& name) const {
  return container_ ? defs_.DescriptorSyntax("@container", name) != nullptr : defs_.MediaFeatures().count(name) != 0;
}

// Tries the name as written before cutting "min-" or "max-", so a feature defined with such a
// prefix keeps it. In a comparison nothing is cut and no value is judged here, since MediaRange
// checks the other parts itself.
void Pass::ContainerFeature(size_t record, size_t nameTok, bool range, size_t vb, size_t ve) {
  const std::string written(Text(nameTok));
  const std::string name = LowerAscii(written);
  if (IsVendorPrefixed(name)) return;
  std::string feature = name;
  const SyntaxNode* syntax = defs_.DescriptorSyntax("@container", feature);
  if (!syntax && !range && (name.starts_with("min-") || name.starts_with("max-"))) {
    feature = name.substr(4);
    syntax = defs_.DescriptorSyntax("@container", feature);
  }
  if (!syntax) {
    Said text = Fill(msg::kUnknownContainerFeature, written, "");
    const bool prefixed = !range && (name.starts_with("min-") || name.starts_with("max-"));
    // The search leaves the prefix out and the hint gets it back: "min-widht" is compared as
    // "widht", and a match of "width" is offered as "min-width".
    std::string hint = Suggest(std::string_view(name).substr(prefixed ? 4 : 0), defs_.DescriptorNames("@container"),
                               [](const std::string& f) { return std::string_view(f); });
    if (prefixed && !hint.empty()) hint = name.substr(0, 4) + hint;
    if (!hint.empty()) text += ". Did you mean " + QuoteForMessage(hint) + "?";
    AddAt(record, nameTok, vkError, text);
    return;
  }
  if (!range) FeatureValue(record, *syntax, vb, ve, written);
}

// False means an error was added, and callers may stop on it. True also covers values left
// unjudged: empty, unbalanced, nested too deep, or ended early.
bool Pass::FeatureValue(size_t record, const SyntaxNode& syntax, size_t b, size_t e, const std::string& feature) {
  SkipBlank(b, e);
  while (e > b && Blank(e - 1)) --e;
  if (b >= e) return true;
  const ComponentList value = BuildComponents(workText_, tokens_, static_cast<uint32_t>(b), static_cast<uint32_t>(e));
  if (value.unbalanced || value.tooDeep) return true;
  const MatchResult r = MatchValue(defs_, syntax, workText_, value);
  undecided_ += r.undecided;
  if (r.ok || r.endedEarly) return true;
  const std::string bad(workText_.substr(r.errorBegin, r.errorEnd - r.errorBegin));
  Add(record, r.errorBegin, r.errorEnd - r.errorBegin, vkError,
      Fill(container_ ? msg::kBadContainerValue : msg::kBadMediaValue, bad, feature));
  return false;
}

// `range` says the name stands in a comparison: "min-" and "max-" are then not cut, and the work
// ends at the name, without a look at values.
void Pass::MediaFeature(size_t record, size_t nameTok, bool range, size_t vb, size_t ve) {
  if (container_) {
    ContainerFeature(record, nameTok, range, vb, ve);
    return;
  }
  const std::string written(Text(nameTok));
  const std::string name = LowerAscii(written);
  if (IsVendorPrefixed(name)) {
    AddAt(record, nameTok, vkWarning, Fill(msg::kVendorMediaFeature, written, ""));
    return;
  }
  const auto& features = defs_.MediaFeatures();
  std::string feature = name;
  auto it = features.find(feature);
  if (it == features.end() && !range && (name.starts_with("min-") || name.starts_with("max-"))) {
    feature = name.substr(4);
    it = features.find(feature);
    // The cut name counts only if the feature takes ranges; otherwise the whole name is reported
    // as unknown.
    if (it != features.end() && !it->second.range) it = features.end();
  }
  if (it == features.end()) {
    Said text = Fill(msg::kUnknownMediaFeature, written, "");
    std::string hint;
    if (!range && (name.starts_with("min-") || name.starts_with("max-"))) {
      std::vector<std::string> ranged;
      for (const auto& [f, info] : features) {
        // Only ranged features are offered, because the lookup above would reject the prefix on
        // any other.
        if (info.range) ranged.push_back(f);
      }
      hint = Suggest(std::string_view(name).substr(4), ranged,
                     [](const std::string& f) { return std::string_view(f); });
      if (!hint.empty()) hint = name.substr(0, 4) + hint;
    } else {
      hint = Suggest(name, features, [](const auto& p) { return std::string_view(p.first); });
    }
    if (!hint.empty()) text += ". Did you mean " + QuoteForMessage(hint) + "?";
    AddAt(record, nameTok, vkError, text);
    return;
  }
  if (!range && feature != name && vb >= ve) {
    // "(min-width)": a min-/max- feature needs its value.
    AddAt(record, nameTok, vkError, Fill(msg::kBadCondition, written, "@media"));
    return;
  }
  // The table is asked for the name without its prefix: "min-width" is looked up as "width".
  Baseline(record, [&](auto& w, auto& hits) { w.MediaFeature(tokens_[nameTok], feature, hits); });
  if (range) return;
  if (const SyntaxNode* syntax = defs_.MediaFeatureSyntax(feature)) {
    if (!FeatureValue(record, *syntax, vb, ve, written)) return;
  }
  // A keyword value may be a feature of its own (display-mode: fullscreen).
  for (size_t v = vb; v < ve; ++v) {
    if (tokens_[v].kind != Tok::Ident) continue;
    const std::string key = feature + ": " + LowerAscii(Text(v));
    Baseline(record, [&](auto& w, auto& hits) { w.MediaFeature(tokens_[v], key, hits); });
  }
}

}  // namespace stylora::current
