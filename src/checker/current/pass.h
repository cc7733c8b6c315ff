// The current level's walk over one style sheet: the tokens read as a
// browser reads them (a fault drops what it is in, and reading goes on),
// every rule, selector, at-rule and declaration judged, messages kept per
// rule. One class, its parts by construct: walk.cpp (tokens, blocks and
// records), declarations.cpp, selectors.cpp, atrules.cpp and conditions.cpp
// (media and container queries).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "checker/current/baseline.h"
#include "checker/current/currentpass.h"
#include "checker/current/definitions.h"
#include "checker/current/messages.h"
#include "checker/current/valuematch.h"
#include "checker/validcss.h"
#include "tokenizer.h"

namespace stylora::current {

using cssformat::Tok;
using cssformat::Token;

enum class BlockKind { Style, RuleList, Keyframes, Descriptors, Page };

// A property met in a block: what its value was and where it stood.
// Kept as token ranges: most properties come once, and only a repeat needs
// the kinds of both values.
struct Declared {
  uint32_t valueBegin = 0;  // tokens of the value
  uint32_t valueEnd = 0;
  int index = 0;
};

// What kind of value a declaration holds, so that two declarations of a
// property count as a fallback pair (px then rem, -webkit-box then flex)
// and not as a repetition when their kinds differ.
std::string ValueKind(const ComponentList& list);

class Pass {
 public:
  // `whole`: the text is a style sheet of its own, not a page's style element.
  // With `memo`, top-level rules met in an earlier check are taken from it,
  // and the rules of this one left in it.
  Pass(std::string_view text, const Definitions& defs, bool whole, BaselineWatch* baseline = nullptr,
       CheckMemo* memo = nullptr)
      : text_(text), defs_(defs), baseline_(baseline), memo_(memo), whole_(whole) {}

  void Run();

  // The records of the rules that got messages, in the order the rules
  // were met.
  TCSSVldtnRslts& Records();

  bool HadMessages() const { return anyMessage_; }
  int Undecided() const { return undecided_; }

 private:
  // ---- reading ----

  // A fault the tokenizer stops at is reported, and the text read on as a
  // browser does: the broken string up to the line break (or the open
  // string, comment or url to the end) counts as blank.
  void Tokenize();

  // match_[i]: for an opener, the index of its closer (or the token count
  // when it never closes). A closer of another kind inside is an ordinary
  // token, as in CSS Syntax.
  // An opener nested past kMaxNesting levels is reported once and its
  // contents are never read: every walk below stops at Deep().
  void Pair();

  bool Deep(size_t opener) const { return !deep_.empty() && deep_[opener]; }
  std::string_view Text(const Token& t) const { return cssformat::TokenText(workText_, t); }
  std::string_view Text(size_t i) const { return Text(tokens_[i]); }

  bool Blank(size_t i) const { return tokens_[i].kind == Tok::Whitespace || tokens_[i].kind == Tok::Comment; }

  void SkipBlank(size_t& i, size_t end) const {
    while (i < end && Blank(i)) ++i;
  }

  // The index after the component value starting at i.
  size_t After(size_t i) const {
    const Tok k = tokens_[i].kind;
    if (k == Tok::LeftParen || k == Tok::Function || k == Tok::LeftSquare || k == Tok::LeftCurly) {
      return std::min(match_[i] + 1, tokens_.size());
    }
    return i + 1;
  }
  std::string Source(size_t b, size_t e) const {
    if (b >= e) return {};
    return std::string(workText_.substr(tokens_[b].begin, tokens_[e - 1].end - tokens_[b].begin));
  }
  std::string TrimmedSource(size_t b, size_t e) const {
    while (b < e && Blank(b)) ++b;
    while (e > b && Blank(e - 1)) --e;
    return Source(b, e);
  }

  // ---- records and messages ----

  // A rule's record is made only when it gets a message: most rules get
  // none, and making records for them was a fifth of a check's time.
  struct Rule {
    size_t preludeBegin, preludeEnd;
    uint32_t start, length;
    size_t record = SIZE_MAX;
  };

  size_t NewRecord(size_t preludeBegin, size_t preludeEnd, uint32_t start, uint32_t length);

  TCSSVldtnRslt& RecordOf(size_t rule);

  static Said Fill(const Msg& m, std::string_view x, std::string_view y, std::string_view z = {}) {
    std::string out;
    for (const char* c = m.text; *c; ++c) {
      if (*c == 'X') {
        out += QuoteForMessage(x);
      } else if (*c == 'Y') {
        out += QuoteForMessage(y);
      } else if (*c == 'Z') {
        out += QuoteForMessage(z);
      } else {
        out += *c;
      }
    }
    return Said(std::move(out), m.rule);
  }

  void Add(size_t record, uint32_t at, uint32_t len, uint8_t kind, const Said& said);

  void AddAt(size_t record, size_t token, uint8_t kind, const Said& said);

  // The Baseline warnings a watch call found: f(hits) fills them.
  template <typename F>
  void Baseline(size_t record, F f) {
    if (!baseline_) return;
    std::vector<BaselineHit> hits;
    f(*baseline_, hits);
    for (auto& h : hits) Add(record, h.begin, h.end - h.begin, vkWarning, Said(std::move(h.text), h.deprecated ? "deprecated" : "baseline"));
  }

  // ---- rule lists and blocks ----

  // Items from i up to `end` (a block's "}" or the end of the text).
  void RuleList(size_t& i, size_t end, BlockKind kind, bool top);

  // The sheet's own rule list, as RuleList reads it, each rule's verdict
  // taken from memo_ where the same text stood in the same circumstances.
  void MemoRuleList();
  // The index after the top-level rule or at-rule starting at i, as
  // QualifiedRule and AtRule leave it.
  size_t ItemEnd(size_t i) const;
  // Where the item from token b to e ends in the text.
  uint32_t ItemEndOffset(size_t e) const {
    return e >= tokens_.size() ? static_cast<uint32_t>(workText_.size()) : tokens_[e - 1].end;
  }

  void QualifiedRule(size_t& i, size_t end, BlockKind kind);

  bool IsEmptyBlock(size_t b, size_t e) const;

  // The contents of a block of declarations (and, in a style rule, nested
  // rules) from b up to `end`, its "}".
  void Declarations(size_t record, size_t& i, size_t end, BlockKind kind, std::string_view atRule);

  void Declaration(size_t record, size_t nameTok, size_t valueBegin, size_t stop, BlockKind kind,
                   std::string_view atRule, std::unordered_map<std::string, Declared>& seen);

  // @position-try holds the properties that place and size a box: insets,
  // margins, sizes, self-alignment and the anchor ones.
  void PositionTryDeclaration(size_t record, size_t nameTok, const std::string& name, std::string_view written,
                              size_t vb, size_t ve, const ComponentList& value);

  // The rows of grid-template-areas: as many columns each, and every named
  // area a filled rectangle. `value` has passed its grammar: strings only.
  void GridAreas(size_t record, size_t nameTok, std::string_view written, const ComponentList& value);

  // The string of @property's "syntax": "*", or components such as
  // "<length>+", "<color>#" or a keyword, joined by "|".
  static bool IsPropertySyntax(std::string_view quoted);

  // The first vendor-prefixed keyword or function of a value, at any depth.
  static const Component* VendorPart(const ComponentList& list, uint32_t b, uint32_t e);

  bool IsRepetition(const Declared& before, const Declared& now, const ComponentList& value) const;

  void CheckValue(size_t record, size_t nameTok, const std::string& name, std::string_view written, size_t vb,
                  size_t ve, const ComponentList& value);

  void ReportValue(size_t record, size_t nameTok, std::string_view property, const MatchResult& r);

  // ---- selectors ----

  // A fault inside :is() or :where() drops only that selector, not the
  // rule: a warning there, an error elsewhere.
  uint8_t Fault() const { return forgiving_ > 0 ? vkWarning : vkError; }

  void KeyframeSelector(size_t record, size_t b, size_t e);

  // A selector list from b to e; `relative` lets a selector start with a
  // combinator (:has(), nested rules).
  // How a selector list may be written: its selectors starting with a
  // combinator (nested rules, :has()), or with empty ones left out (:is(),
  // :where(), which forgive what they cannot read).
  static constexpr int kRelative = 1;
  static constexpr int kForgiving = 2;

  void SelectorList(size_t record, size_t b, size_t e, int form);

  void Attribute(size_t record, size_t open);

  void Pseudo(size_t record, size_t n, bool element, bool afterVendorElement);

  // The arguments of a pseudo-class or pseudo-element that names things:
  // one identifier, several (`list`: apart by blanks, or by commas where
  // `strings` also allows quoted ranges such as "*-CH").
  void Names(size_t record, size_t open, size_t close, bool list, bool strings);

  // An+B, "odd", "even", then optionally "of <selector list>".
  void Nth(size_t record, size_t b, size_t e);

  // ---- at-rules ----

  void AtRule(size_t& i, size_t end, BlockKind parent);

  // The blocks of @font-feature-values (@swash, @styleset, ...) name
  // feature values freely, each one or more integers from 0 up; beside them
  // stands its one descriptor, font-display.
  void FeatureValueBlocks(size_t record, size_t b, size_t close);

  void FeatureValues(size_t record, size_t b, size_t e);

  // "not (a)", "(a) and (b) and ...", "(a) or (b) or ..."; each part in
  // brackets or a function (selector(), font-format(), ...). What stands in
  // the brackets is free: an unknown property there is what the rule asks.
  void SupportsCondition(size_t record, size_t at, size_t b, size_t e);

  // "@layer a, b.c;" names one or more layers; "@layer a {" one or none.
  void LayerNames(size_t record, size_t at, size_t b, size_t e, bool block);

  // Media types and features; a feature the specifications do not define
  // is an error, a value a feature cannot take too.
  void MediaQueryList(size_t record, size_t b, size_t e);

  // "@container [name] condition": a name may not be a keyword of the
  // condition or "none", and the condition follows it without "and".
  void ContainerPrelude(size_t record, size_t b, size_t e);

  void MediaInParens(size_t record, size_t open);

  // "(400px <= width < 700px)", "(width >= 40em)", "(1/1 < aspect-ratio)":
  // values on either side of a range feature, at most two comparisons, and
  // two of them pointing the same way.
  void MediaRange(size_t record, size_t b, size_t close);

  // The features of the query being read: a container's are its size and
  // state, a medium's those of media queries.
  bool KnownFeature(const std::string& name) const;

  void ContainerFeature(size_t record, size_t nameTok, bool range, size_t vb, size_t ve);

  // The value of a media or container feature from b to e; false when it
  // was reported.
  bool FeatureValue(size_t record, const SyntaxNode& syntax, size_t b, size_t e, const std::string& feature);

  void MediaFeature(size_t record, size_t nameTok, bool range, size_t vb, size_t ve);

  std::string_view text_;
  std::string_view workText_;  // the text, or ownText_ where faults were blanked
  std::string ownText_;
  const Definitions& defs_;
  BaselineWatch* baseline_;
  CheckMemo* memo_;
  std::vector<Token> tokens_;
  std::vector<size_t> match_;
  std::vector<bool> deep_;  // openers past kMaxNesting; empty when there are none
  std::vector<std::pair<uint32_t, uint32_t>> blanked_;
  TCSSVldtnRslts records_;
  std::vector<Rule> rules_;
  std::vector<TCSSVldtnRslt> pending_;
  std::vector<std::pair<size_t, size_t>> made_;  // rule, its record in pending_
  size_t sheet_ = 0;
  bool anyMessage_ = false;
  bool seenRule_ = false;
  bool seenNamespace_ = false;
  bool container_ = false;  // reading a container query
  bool whole_ = true;
  std::unordered_set<std::string> namespaces_;  // prefixes declared by @namespace
  int declarations_ = 0;
  int undecided_ = 0;  // values too costly to decide, left without a verdict
  int forgiving_ = 0;  // inside a forgiving selector list
};

}  // namespace stylora::current
