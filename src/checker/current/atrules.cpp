// At-rules: their names, where they may stand, their preludes and what
// their blocks hold.
#include "checker/current/pass.h"

#include <string>
#include <unordered_set>

#include "text/ascii.h"

namespace stylora::current {

// Moves i past the whole rule before the first check runs, so an early return below still leaves
// the caller at the next thing to read.
void Pass::AtRule(size_t& i, size_t end, BlockKind parent) {
  const size_t at = i;
  const std::string written(Text(at));
  const std::string name = LowerAscii(written);
  // The prelude runs to a ";" or "{" outside brackets, or to the block's end.
  size_t k = i + 1;
  while (k < end && tokens_[k].kind != Tok::Semicolon && tokens_[k].kind != Tok::LeftCurly) k = After(k);
  k = std::min(k, end);
  const bool block = k < end && tokens_[k].kind == Tok::LeftCurly;
  // When match_ points past the last token the block is taken to end with the tokens, and the
  // record then runs to the end of the text.
  const size_t close = block ? std::min(match_[k], tokens_.size()) : k;
  const std::string prelude = TrimmedSource(at, k);
  const size_t record = NewRecord(
      at, k, tokens_[at].begin,
      (close < tokens_.size() ? tokens_[close].end : static_cast<uint32_t>(workText_.size())) - tokens_[at].begin);
  // Without a block, k may have stopped at the parent's end; the cap at `end` keeps i from
  // stepping over the parent's "}".
  i = block ? std::min(close + 1, tokens_.size()) : std::min(k + 1, end);

  // "@-webkit-keyframes" gives "@keyframes" here, so the branches below treat a known prefixed
  // rule like its standard form.
  const std::string bare = "@" + std::string(WithoutVendorPrefix(name.substr(1)));
  const bool known = defs_.AtRules().count(name) != 0 || defs_.AtRules().count(bare) != 0;
  if (IsVendorPrefixed(name.substr(1))) {
    Said text = Fill(msg::kVendorAtRule, written, "");
    if (defs_.AtRules().count(bare)) text += "; the standard at-rule is " + QuoteForMessage(bare);
    AddAt(record, at, vkWarning, text);
    if (!known) return;  // what its block may hold is that browser's business
  } else if (!known) {
    Said text = Fill(msg::kUnknownAtRule, written, "");
    const std::string hint = Suggest(name, defs_.AtRules(), [](const auto& p) { return std::string_view(p.first); });
    if (!hint.empty()) text += ". Did you mean " + QuoteForMessage(hint) + "?";
    AddAt(record, at, vkError, text);
    return;
  }

  if (!IsVendorPrefixed(name.substr(1))) {
    Baseline(record, [&](auto& w, auto& hits) { w.AtRule(tokens_[at], name, hits); });
  }
  if (bare == "@import") {
    // Order is carried from rule to rule in seenRule_ and seenNamespace_, which the code below
    // sets as it passes later at-rules.
    if (seenRule_ || seenNamespace_ || parent != BlockKind::RuleList) {
      AddAt(record, at, vkError, Fill(msg::kLateImport, written, ""));
    } else {
      MediaQueryList(record, at + 1, k);  // layer() and supports() are functions, not queries
    }
    return;
  }
  if (bare == "@charset") {
    // Only the very first bytes of a file name its encoding; a style
    // element's encoding is the page's.
    if (whole_ && (tokens_[at].begin != 0 || parent != BlockKind::RuleList)) {
      AddAt(record, at, vkError, Fill(msg::kCharsetNotFirst, written, ""));
    }
    return;
  }
  if (bare == "@namespace") {
    if (seenRule_ || parent != BlockKind::RuleList) {
      AddAt(record, at, vkError, Fill(msg::kLateImport, written, ""));
      return;
    }
    // From here on an @import is late, while another @namespace is still accepted, since its own
    // test looks at seenRule_ and not at this flag.
    seenNamespace_ = true;
    size_t p = at + 1;
    SkipBlank(p, k);
    if (p < k && tokens_[p].kind == Tok::Ident) namespaces_.insert(std::string(Text(p)));
    return;
  }
  if (bare == "@supports") SupportsCondition(record, at, at + 1, k);
  if (bare == "@container") {
    ContainerPrelude(record, at + 1, k);
    // Raised for this one call to the shared media query reader; left set, it would carry over to
    // the preludes read later.
    container_ = true;
    MediaQueryList(record, at + 1, k);
    container_ = false;
  }
  if (bare == "@layer") LayerNames(record, at, at + 1, k, block);
  // Only @charset, @import, @namespace and @layer statements may stand
  // before an @import.
  if (block || bare != "@layer") seenRule_ = true;
  if (bare == "@media") {
    // "\0" and "\9" after a value aim a query at old Internet Explorer.
    if (prelude.find("\\0") != std::string::npos || prelude.find("\\9") != std::string::npos) {
      AddAt(record, at, vkWarning, Fill(msg::kIeHack, prelude, ""));
    } else {
      MediaQueryList(record, at + 1, k);
    }
  }
  if (!block || Deep(k)) return;
  // Features tested by the condition are not reported inside its block. Enter and Leave must stay
  // paired, so a return added between them would leave the guards in force for the rest of the
  // sheet.
  const bool guards = baseline_ && bare == "@supports";
  if (guards) baseline_->EnterSupports(workText_, tokens_, at + 1, k);
  size_t b = k + 1;
  if (bare == "@media" || bare == "@supports" || bare == "@layer" || bare == "@container" || bare == "@scope" ||
      bare == "@starting-style" || bare == "@document") {
    // Inside a style rule, as in "a { @media print { color: red } }", the block holds declarations
    // directly; elsewhere it holds rules.
    if (parent == BlockKind::Style) {
      Declarations(record, b, close, BlockKind::Style, "");
    } else {
      RuleList(b, close, BlockKind::RuleList, false);
    }
  } else if (bare == "@keyframes") {
    RuleList(b, close, BlockKind::Keyframes, false);
  } else if (bare == "@page") {
    Declarations(record, b, close, BlockKind::Page, "@page");
  } else if (bare == "@font-feature-values") {
    FeatureValueBlocks(record, b, close);
  } else if (parent == BlockKind::Page || defs_.HasDescriptors(bare) || bare == "@position-try") {
    // Inside @page the parent decides, not the rule's own name: "@top-left { ... }" is checked
    // against "@page". Elsewhere the rule is checked against its own descriptors.
    Declarations(record, b, close, parent == BlockKind::Page ? BlockKind::Page : BlockKind::Descriptors,
                 parent == BlockKind::Page ? "@page" : bare);
  } else {
    Declarations(record, b, close, BlockKind::Style, "");
  }
  if (guards) baseline_->LeaveSupports();
}

// Splits the block into items, each ending at a ";" or with a "{...}" block. An at-keyword with a
// block holds named values; other items go to Declarations as descriptors.
void Pass::FeatureValueBlocks(size_t record, size_t b, size_t close) {
  static const std::unordered_set<std::string_view> kBlocks = {
      "@stylistic", "@historical-forms", "@styleset", "@character-variant", "@swash", "@ornaments", "@annotation"};
  while (b < close) {
    if (Blank(b) || tokens_[b].kind == Tok::Semicolon) {
      ++b;
      continue;
    }
    size_t s = b;
    while (s < close && tokens_[s].kind != Tok::LeftCurly && tokens_[s].kind != Tok::Semicolon) s = After(s);
    s = std::min(s, close);
    const bool hasBlock = s < close && tokens_[s].kind == Tok::LeftCurly;
    // When s stopped at close, this is close + 1, which ends the loop.
    const size_t next = hasBlock ? std::min(match_[s] + 1, tokens_.size()) : s + 1;
    if (tokens_[b].kind == Tok::AtKeyword && hasBlock) {
      if (!kBlocks.count(LowerAscii(Text(b)))) {
        AddAt(record, b, vkError, Fill(msg::kUnknownAtRule, Text(b), ""));
      } else {
        FeatureValues(record, s + 1, std::min(match_[s], close));
      }
    } else {
      size_t d = b;
      Declarations(record, d, s, BlockKind::Descriptors, "@font-feature-values");
    }
    b = next;
  }
}

// An item must read name, ":" and integers, as in "nice-style: 1 12;". It gets at most one error,
// and reading goes on at the next ";".
void Pass::FeatureValues(size_t record, size_t b, size_t e) {
  while (b < e) {
    if (Blank(b) || tokens_[b].kind == Tok::Semicolon) {
      ++b;
      continue;
    }
    size_t stop = b;
    while (stop < e && tokens_[stop].kind != Tok::Semicolon) stop = After(stop);
    size_t colon = b + 1;
    SkipBlank(colon, stop);
    if (tokens_[b].kind != Tok::Ident || colon >= stop || tokens_[colon].kind != Tok::Colon) {
      AddAt(record, b, vkError, Fill(msg::kBadDeclaration, TrimmedSource(b, stop), ""));
    } else {
      int values = 0;
      for (size_t v = colon + 1; v < stop; ++v) {
        if (Blank(v)) continue;
        const std::string_view number = Text(v);
        // Digits after an optional "+" pass: "12" and "+3" do, "-1", "1.5" and "1e3" do not. The
        // empty test must come before number[0] is read.
        const bool integer = tokens_[v].kind == Tok::Number && !number.empty() &&
                             std::all_of(number.begin() + (number[0] == '+' ? 1 : 0), number.end(),
                                         [](char c) { return c >= '0' && c <= '9'; });
        if (!integer) {
          AddAt(record, v, vkError, Fill(msg::kInvalidValue, number, Text(b)));
          // Marks the item as reported, so the empty value test below stays quiet.
          values = -1;
          break;
        }
        ++values;
      }
      if (values == 0) AddAt(record, b, vkError, Fill(msg::kEmptyValue, Text(b), ""));
    }
    b = stop;
  }
}

// Accepts "not X", or X joined by one kind of "and" or "or", where X is a bracket or a function.
// Each level stops at its first fault.
void Pass::SupportsCondition(size_t record, size_t at, size_t b, size_t e) {
  const auto bad = [&](size_t i) { AddAt(record, i, vkError, Fill(msg::kBadCondition, Text(i), Text(at))); };
  const auto inParens = [&](size_t& i) {
    SkipBlank(i, e);
    if (i >= e || (tokens_[i].kind != Tok::LeftParen && tokens_[i].kind != Tok::Function)) {
      if (i < e) bad(i);
      if (i >= e) AddAt(record, at, vkError, Fill(msg::kBadCondition, "", Text(at)));
      return false;
    }
    // "((a: b) or (c: d))" and "(not (a: b))" are read again one level down. "(display: grid)" and
    // a function's contents are passed over unread.
    if (tokens_[i].kind == Tok::LeftParen && !Deep(i)) {
      const size_t close = std::min(match_[i], e);
      size_t inner = i + 1;
      SkipBlank(inner, close);
      const bool condition = inner < close && (tokens_[inner].kind == Tok::LeftParen ||
                                               (tokens_[inner].kind == Tok::Ident && LowerAscii(Text(inner)) == "not"));
      if (condition) SupportsCondition(record, at, i + 1, close);
    }
    i = After(i);
    return true;
  };
  size_t i = b;
  SkipBlank(i, e);
  if (i < e && tokens_[i].kind == Tok::Ident && LowerAscii(Text(i)) == "not") {
    ++i;
    if (!inParens(i)) return;
    SkipBlank(i, e);
    // "not" takes one operand: in "not (a: b) and (c: d)" the "and" is reported.
    if (i < e) bad(i);
    return;
  }
  if (!inParens(i)) return;
  std::string joiner;
  for (;;) {
    SkipBlank(i, e);
    if (i >= e) return;
    const std::string word = tokens_[i].kind == Tok::Ident ? LowerAscii(Text(i)) : std::string();
    // A token that is no ident leaves word empty and fails here too. The first joiner binds its
    // level: "(a: b) and (c: d) or (e: f)" is reported at "or".
    if ((word != "and" && word != "or") || (!joiner.empty() && word != joiner)) {
      bad(i);
      return;
    }
    joiner = word;
    ++i;
    if (!inParens(i)) return;
  }
}

// With a block the name may be missing but there can be just one; a statement needs at least one
// name and may list several.
void Pass::LayerNames(size_t record, size_t at, size_t b, size_t e, bool block) {
  size_t i = b;
  SkipBlank(i, e);
  if (i >= e) {
    if (!block) AddAt(record, at, vkError, Fill(msg::kBadLayerName, "", ""));
    return;
  }
  for (int names = 0;; ++names) {
    if (names == 1 && block) {
      AddAt(record, i, vkError, Fill(msg::kBadLayerName, Text(i), ""));
      return;
    }
    // <ident> [ "." <ident> ]*, no blanks inside, no CSS-wide keyword.
    for (;;) {
      if (i >= e || tokens_[i].kind != Tok::Ident || IsCssWideKeyword(LowerAscii(Text(i)))) {
        // After a trailing comma, as in "@layer a, ;", no token is left to point at, so the
        // at-keyword takes the error.
        AddAt(record, i < e ? i : at, vkError, Fill(msg::kBadLayerName, i < e ? Text(i) : "", ""));
        return;
      }
      ++i;
      // "a.b" is one name. In "a . b" or "a." the dot is left unread here and reported below,
      // where a comma is expected.
      if (i + 1 < e && tokens_[i].kind == Tok::Delim && Text(i) == "." && tokens_[i + 1].kind == Tok::Ident) {
        ++i;
        continue;
      }
      break;
    }
    SkipBlank(i, e);
    if (i >= e) return;
    if (tokens_[i].kind != Tok::Comma) {
      AddAt(record, i, vkError, Fill(msg::kBadLayerName, Text(i), ""));
      return;
    }
    ++i;
    SkipBlank(i, e);
  }
}

}  // namespace stylora::current
