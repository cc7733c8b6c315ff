#include "checker/current/currentpass.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "checker/current/baseline.h"
#include "checker/current/valuematch.h"
#include "definitions/folders.h"
#include "text/ascii.h"
#include "text/markup.h"
#include "tokenizer.h"

namespace stylora {
namespace {

using cssformat::Tok;
using cssformat::Token;
using current::Definitions;

// A text this level writes and the name of its kind, by which users
// configure and silence it.
struct Msg {
  const char* text;
  const char* rule;
};

// Every text this level writes, in one place.
namespace msg {
constexpr Msg kUnclosedBlock{"The block is not closed: \"}\" is missing", "unclosed-block"};
constexpr Msg kUnclosedParen{"X is not closed", "unclosed-block"};
constexpr Msg kStrayBrace{"The closing brace \"}\" has no open block", "syntax-error"};
constexpr Msg kOutsideBlock{"Declaration of X outside any block", "syntax-error"};
constexpr Msg kNoBlock{"X has no block", "syntax-error"};
constexpr Msg kBadDeclaration{"X is not a declaration", "syntax-error"};
constexpr Msg kUnknownProperty{"Unknown property X", "unknown-property"};
constexpr Msg kInvalidValue{"X is not a valid value for Y", "invalid-value"};
constexpr Msg kTooManyValues{"X is not a valid value for Y: too many values", "invalid-value"};
constexpr Msg kUnexpectedAfter{"X is not a valid value for Y: unexpected after Z", "invalid-value"};
constexpr Msg kBadPriority{"X is not a priority; did you mean \"!important\"?", "syntax-error"};
constexpr Msg kEmptyValue{"Value for X is empty", "invalid-value"};
constexpr Msg kValueTooShort{"Value for X ends too early", "invalid-value"};
constexpr Msg kMissingSemicolon{"Missing \";\" before X", "missing-semicolon"};
constexpr Msg kVendorProperty{"Vendor-prefixed property X", "vendor-prefix"};
constexpr Msg kVendorValue{"Vendor-prefixed value X for Y", "vendor-prefix"};
constexpr Msg kIeHack{"Internet Explorer hack X, ignored by other browsers", "ie-hack"};
constexpr Msg kDuplicate{"Property X is defined in Y more than once", "duplicate-property"};
constexpr Msg kImportantInKeyframes{"!important inside @keyframes is ignored", "important-in-wrong-place"};
constexpr Msg kEmptyRule{"Empty block for selector X", "empty-rule"};
constexpr Msg kUnknownPseudoClass{"Unknown pseudo-class X", "unknown-pseudo"};
constexpr Msg kUnknownPseudoElement{"Unknown pseudo-element X", "unknown-pseudo"};
constexpr Msg kVendorPseudo{"Vendor-prefixed pseudo-class or pseudo-element X", "vendor-prefix"};
constexpr Msg kBadSelector{"X is not valid in a selector", "invalid-selector"};
constexpr Msg kBadNth{"X is not a valid An+B expression", "invalid-selector"};
constexpr Msg kUnknownAtRule{"Unknown at-rule X", "unknown-at-rule"};
constexpr Msg kVendorAtRule{"Vendor-prefixed at-rule X", "vendor-prefix"};
constexpr Msg kUnknownMediaFeature{"Unknown media feature X", "unknown-media-feature"};
constexpr Msg kUnknownContainerFeature{"Unknown container feature X", "unknown-media-feature"};
constexpr Msg kBadContainerValue{"X is not a valid value for the container feature Y", "invalid-prelude"};
constexpr Msg kBadMediaValue{"X is not a valid value for the media feature Y", "invalid-prelude"};
constexpr Msg kUnknownDescriptor{"Unknown descriptor X in Y", "unknown-descriptor"};
constexpr Msg kLateImport{"X after other rules is ignored", "invalid-prelude"};
constexpr Msg kBadKeyframe{"X is not a keyframe selector", "invalid-selector"};
constexpr Msg kBadCondition{"X is not valid in the condition of Y", "invalid-prelude"};
constexpr Msg kBadLayerName{"X is not a valid layer name", "invalid-prelude"};
constexpr Msg kCharsetNotFirst{"X is ignored unless it opens the style sheet", "invalid-prelude"};
constexpr Msg kUndeclaredPrefix{"Undeclared namespace prefix X", "invalid-selector"};
constexpr Msg kSelectorEnds{"The selector ends with X", "invalid-selector"};
constexpr Msg kEmptySelector{"Empty selector before X", "invalid-selector"};
constexpr const char* kSummary = "0 errors, 0 warnings";
constexpr Msg kBrokenString{"The string is broken by a line break", "unclosed-string"};
constexpr Msg kOpenComment{"The comment is not closed", "unclosed-comment"};
constexpr Msg kOpenString{"The string is not closed", "unclosed-string"};
constexpr Msg kOpenUrl{"\"url(\" is not closed", "unclosed-string"};
constexpr Msg kNotInPositionTry{"X is not allowed in Y", "unknown-descriptor"};
constexpr Msg kAreaRows{"The rows of X have different numbers of columns", "invalid-value"};
constexpr Msg kAreaShape{"The area X is not a rectangle", "invalid-value"};
constexpr Msg kMaybeMissingSemicolon{"Missing \";\" before X?", "missing-semicolon"};
constexpr Msg kVendorMediaFeature{"Vendor-prefixed media feature X", "vendor-prefix"};
constexpr Msg kTooDeep{"X is nested too deeply: more than 256 levels", "nested-too-deeply"};
}  // namespace msg

// A message as said: its text, filled in, and its kind's name.
struct Said {
  Said(std::string t, std::string_view r) : text(std::move(t)), rule(r) {}
  Said(const Msg& m) : text(m.text), rule(m.rule) {}  // NOLINT: a message said as it stands
  Said& operator+=(const std::string& more) {
    text += more;
    return *this;
  }
  Said operator+(const std::string& more) const { return Said(text + more, rule); }
  std::string text;
  std::string_view rule;
};

bool IsVendorPrefixed(std::string_view name) {
  return name.size() > 2 && name[0] == '-' && name[1] != '-' && name.find('-', 1) != std::string_view::npos;
}

// "-webkit-transition" gives "transition".
std::string_view WithoutVendorPrefix(std::string_view name) {
  if (!IsVendorPrefixed(name)) return name;
  return name.substr(name.find('-', 1) + 1);
}

// Edits between a and b, two letters swapped counting as one ("widht");
// limit + 1 when more than `limit`.
int EditDistance(std::string_view a, std::string_view b, int limit) {
  if (static_cast<int>(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > limit) {
    return limit + 1;
  }
  std::vector<int> before(b.size() + 1), prev(b.size() + 1), cur(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) prev[j] = static_cast<int>(j);
  int prevBest = 0;
  for (size_t i = 1; i <= a.size(); ++i) {
    cur[0] = static_cast<int>(i);
    int best = cur[0];
    for (size_t j = 1; j <= b.size(); ++j) {
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) cur[j] = std::min(cur[j], before[j - 2] + 1);
      best = std::min(best, cur[j]);
    }
    // A swap reaches back two rows: only two rows past the limit end it.
    if (best > limit && prevBest > limit) return limit + 1;
    prevBest = best;
    std::swap(before, prev);
    std::swap(prev, cur);
  }
  return std::min(prev[b.size()], limit + 1);
}

// Whether a word `distance` edits away from a name may be a misspelling of
// it: one slip, or one in three letters ("centre" for "center", not "solid"
// for "gold").
bool Plausible(std::string_view word, int distance) {
  return distance <= 1 || static_cast<size_t>(distance) * 3 <= word.size();
}

// The closest of `names` within two edits that may be meant, empty when none is.
template <typename Range, typename Key>
std::string Suggest(std::string_view word, const Range& names, Key key) {
  std::string best;
  int bestDistance = 3;
  for (const auto& item : names) {
    const std::string_view name = key(item);
    const int d = EditDistance(word, name, 2);
    if (d < bestDistance || (d == bestDistance && !best.empty() && name < best)) {
      bestDistance = d;
      best = std::string(name);
    }
  }
  return bestDistance <= 2 && best != word && Plausible(word, bestDistance) ? best : std::string();
}

// What kind of value a declaration holds, so that two declarations of a
// property count as a fallback pair (px then rem, -webkit-box then flex)
// and not as a repetition when their kinds differ.
void AppendValueKind(const current::ComponentList& list, uint32_t b, uint32_t e, std::string& kind) {
  for (uint32_t i = b; i < e; ++i) {
    const auto& c = list.items[i];
    kind += static_cast<char>('A' + static_cast<int>(c.kind));
    if (c.kind == Tok::Function) kind += LowerAscii(c.name);
    if (c.kind == Tok::Ident && IsVendorPrefixed(c.name)) kind += LowerAscii(c.name);
    if (c.kind == Tok::Dimension) {
      size_t u = 0;
      while (u < c.name.size() && (std::isdigit(static_cast<unsigned char>(c.name[u])) || c.name[u] == '.' ||
                                   c.name[u] == '-' || c.name[u] == '+')) {
        ++u;
      }
      kind += LowerAscii(c.name.substr(u));
    }
    kind += ' ';
    // calc(1 * 2) then calc(var(--n) * 2) is a fallback pair too.
    if (c.childEnd > c.childBegin) {
      kind += '(';
      AppendValueKind(list, c.childBegin, c.childEnd, kind);
      kind += ')';
    }
  }
}

std::string ValueKind(const current::ComponentList& list) {
  std::string kind;
  AppendValueKind(list, list.topBegin, list.topEnd, kind);
  return kind;
}

enum class BlockKind { Style, RuleList, Keyframes, Descriptors, Page };

// A property met in a block: what its value was and where it stood.
// Kept as token ranges: most properties come once, and only a repeat needs
// the kinds of both values.
struct Declared {
  uint32_t valueBegin = 0;  // tokens of the value
  uint32_t valueEnd = 0;
  int index = 0;
};

class Pass {
 public:
  // `whole`: the text is a style sheet of its own, not a page's style element.
  Pass(std::string_view text, const Definitions& defs, bool whole, current::BaselineWatch* baseline = nullptr)
      : text_(text), defs_(defs), baseline_(baseline), whole_(whole) {}

  void Run() {
    sheet_ = NewRecord(0, 0, 0, 0);
    Tokenize();
    Pair();
    size_t i = 0;
    RuleList(i, tokens_.size(), BlockKind::RuleList, true);
  }

  // The records of the rules that got messages, in the order the rules
  // were met.
  TCSSVldtnRslts& Records() {
    std::sort(made_.begin(), made_.end());
    for (const auto& [rule, index] : made_) records_.push_back(std::move(pending_[index]));
    made_.clear();
    return records_;
  }
  bool HadMessages() const { return anyMessage_; }
  int Undecided() const { return undecided_; }

 private:
  // ---- reading ----

  // A fault the tokenizer stops at is reported, and the text read on as a
  // browser does: the broken string up to the line break (or the open
  // string, comment or url to the end) counts as blank.
  void Tokenize() {
    // The text is read where it lies until a fault; then fault by fault from
    // a copy in which each fault is blanked. The tokens before a fault stay
    // as they are and reading goes on from the fault, so that many faults
    // cost no more than one pass over the text.
    std::string_view view = text_;
    tokens_.clear();
    std::vector<Token> part;
    for (uint32_t base = 0;;) {
      cssformat::SyntaxError error;
      std::vector<Token>& into = base == 0 ? tokens_ : part;
      into.clear();
      const bool whole = cssformat::Tokenize(view.substr(base), into, error);
      const uint32_t at = whole ? static_cast<uint32_t>(view.size()) : base + error.offset;
      if (base == 0) {
        while (!tokens_.empty() && tokens_.back().end > at) tokens_.pop_back();
      } else {
        for (Token t : part) {
          t.begin += base;
          t.end += base;
          if (t.end > at) break;
          tokens_.push_back(t);
        }
      }
      if (whole) break;
      if (ownText_.empty()) {
        ownText_ = std::string(text_);
        view = ownText_;
      }
      uint32_t stop = static_cast<uint32_t>(ownText_.size());
      const Msg* message = &msg::kOpenUrl;
      if (error.detail.find("line break") != std::string::npos) {
        stop = static_cast<uint32_t>(std::min(ownText_.find_first_of("\r\n\f", at), ownText_.size()));
        message = &msg::kBrokenString;
      } else if (error.detail.find("comment") != std::string::npos) {
        message = &msg::kOpenComment;
      } else if (error.detail.find("string") != std::string::npos) {
        message = &msg::kOpenString;
      }
      Add(sheet_, at, stop - at, vkError, *message);
      blanked_.push_back({at, stop});
      for (uint32_t k = at; k < stop; ++k) ownText_[k] = ' ';
      if (at == stop || at < base) break;  // nothing blanked: no way on
      base = at;
    }
    workText_ = view;
  }

  // match_[i]: for an opener, the index of its closer (or the token count
  // when it never closes). A closer of another kind inside is an ordinary
  // token, as in CSS Syntax.
  // An opener nested past kMaxNesting levels is reported once and its
  // contents are never read: every walk below stops at Deep().
  void Pair() {
    match_.assign(tokens_.size(), tokens_.size());
    std::vector<size_t> open;
    for (size_t i = 0; i < tokens_.size(); ++i) {
      const Tok k = tokens_[i].kind;
      if (k == Tok::LeftParen || k == Tok::Function || k == Tok::LeftSquare || k == Tok::LeftCurly) {
        if (open.size() >= static_cast<size_t>(current::kMaxNesting)) {
          if (deep_.empty()) {
            deep_.assign(tokens_.size(), false);
            AddAt(sheet_, i, vkError, Fill(msg::kTooDeep, Text(i), ""));
          }
          deep_[i] = true;
        }
        open.push_back(i);
      } else if (!open.empty() && (k == Tok::RightParen || k == Tok::RightSquare || k == Tok::RightCurly)) {
        const Tok o = tokens_[open.back()].kind;
        const bool fits = (k == Tok::RightParen && (o == Tok::LeftParen || o == Tok::Function)) ||
                          (k == Tok::RightSquare && o == Tok::LeftSquare) ||
                          (k == Tok::RightCurly && o == Tok::LeftCurly);
        if (fits) {
          match_[open.back()] = i;
          open.pop_back();
        } else if (k == Tok::RightCurly && o != Tok::LeftCurly) {
          // A "}" inside an open "(" or "[" is an ordinary token there.
        }
      }
    }
    // Openers still open at the end nest in each other: the innermost one is
    // the fault, the others only could not close past it.
    if (!open.empty()) {
      const Token& t = tokens_[open.back()];
      if (t.kind == Tok::LeftCurly) {
        Add(sheet_, t.begin, 1, vkError, msg::kUnclosedBlock);
      } else {
        std::string what(Text(t));
        Add(sheet_, t.begin, t.end - t.begin, vkError, Fill(msg::kUnclosedParen, what, ""));
      }
    }
  }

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

  size_t NewRecord(size_t preludeBegin, size_t preludeEnd, uint32_t start, uint32_t length) {
    rules_.push_back(Rule{preludeBegin, preludeEnd, start, length});
    return rules_.size() - 1;
  }

  TCSSVldtnRslt& RecordOf(size_t rule) {
    Rule& r = rules_[rule];
    if (r.record == SIZE_MAX) {
      TCSSVldtnRslt record;
      record.Selector = LowerAscii(TrimmedSource(r.preludeBegin, r.preludeEnd));
      record.StartPos = static_cast<int>(r.start) + 1;
      record.Length = static_cast<int>(r.length);
      pending_.push_back(std::move(record));
      r.record = pending_.size() - 1;
      made_.push_back({rule, r.record});
    }
    return pending_[r.record];
  }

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

  void Add(size_t record, uint32_t at, uint32_t len, uint8_t kind, const Said& said) {
    TVldtnMsg m;
    m.Pos = static_cast<int>(at) + 1;
    m.Len = static_cast<int>(len);
    m.Kind = kind;
    m.Rule = said.rule;
    for (char c : said.text) {
      if (c != '\r' && c != '\n' && c != '\t' && c != '\0') m.Text += c;
    }
    RecordOf(record).Messages.push_back(std::move(m));
    anyMessage_ = true;
  }
  void AddAt(size_t record, size_t token, uint8_t kind, const Said& said) {
    const Token& t = tokens_[token];
    Add(record, t.begin, t.end - t.begin, kind, said);
  }
  // The Baseline warnings a watch call found: f(hits) fills them.
  template <typename F>
  void Baseline(size_t record, F f) {
    if (!baseline_) return;
    std::vector<current::BaselineHit> hits;
    f(*baseline_, hits);
    for (auto& h : hits) Add(record, h.begin, h.end - h.begin, vkWarning, Said(std::move(h.text), "baseline"));
  }

  // ---- rule lists and blocks ----

  // Items from i up to `end` (a block's "}" or the end of the text).
  void RuleList(size_t& i, size_t end, BlockKind kind, bool top) {
    while (i < end) {
      const Token& t = tokens_[i];
      if (Blank(i) || t.kind == Tok::Cdo || t.kind == Tok::Cdc) {
        ++i;
      } else if (t.kind == Tok::AtKeyword) {
        AtRule(i, end, kind);
      } else if (t.kind == Tok::RightCurly) {
        AddAt(sheet_, i, vkError, msg::kStrayBrace);
        ++i;
      } else if (t.kind == Tok::Semicolon && !top) {
        ++i;
      } else {
        QualifiedRule(i, end, kind);
        seenRule_ = true;
      }
    }
  }

  void QualifiedRule(size_t& i, size_t end, BlockKind kind) {
    const size_t start = i;
    // A declaration where only rules may stand: report it and go on after
    // its ";", rather than let it swallow the next rule as a browser does.
    if (tokens_[i].kind == Tok::Ident && kind != BlockKind::Keyframes) {
      size_t j = i + 1;
      SkipBlank(j, end);
      if (j < end && tokens_[j].kind == Tok::Colon) {
        size_t k = j;
        while (k < end && tokens_[k].kind != Tok::Semicolon && tokens_[k].kind != Tok::LeftCurly) k = After(k);
        if (k < end && tokens_[k].kind == Tok::Semicolon) {
          AddAt(sheet_, i, vkError, Fill(msg::kOutsideBlock, Text(i), ""));
          i = k + 1;
          return;
        }
      }
    }
    size_t k = i;
    while (k < end && tokens_[k].kind != Tok::LeftCurly) k = After(k);
    if (k >= end) {
      AddAt(sheet_, start, vkError, Fill(msg::kNoBlock, TrimmedSource(start, k), ""));
      i = end;
      return;
    }
    const size_t close = match_[k];
    const size_t record = NewRecord(
        start, k, tokens_[start].begin,
        (close < tokens_.size() ? tokens_[close].end : static_cast<uint32_t>(workText_.size())) - tokens_[start].begin);
    if (kind == BlockKind::Keyframes) {
      KeyframeSelector(record, start, k);
    } else {
      // A nested rule may start with a combinator: it is relative to its parent.
      SelectorList(record, start, k, kind == BlockKind::Style ? kRelative : 0);
    }
    i = std::min(close + 1, tokens_.size());
    if (Deep(k)) return;
    size_t b = k + 1;
    const size_t blockEnd = std::min(close, tokens_.size());
    Declarations(record, b, blockEnd, kind == BlockKind::Keyframes ? BlockKind::Keyframes : BlockKind::Style, "");
    if (IsEmptyBlock(k + 1, blockEnd)) {
      AddAt(record, start, vkWarning, Fill(msg::kEmptyRule, TrimmedSource(start, k), ""));
    }
  }

  bool IsEmptyBlock(size_t b, size_t e) const {
    for (size_t i = b; i < e; ++i) {
      if (tokens_[i].kind != Tok::Whitespace) return false;
    }
    return true;
  }

  // The contents of a block of declarations (and, in a style rule, nested
  // rules) from b up to `end`, its "}".
  void Declarations(size_t record, size_t& i, size_t end, BlockKind kind, std::string_view atRule) {
    std::unordered_map<std::string, Declared> seen;
    while (i < end) {
      const Token& t = tokens_[i];
      if (Blank(i) || t.kind == Tok::Semicolon) {
        ++i;
        continue;
      }
      if (t.kind == Tok::AtKeyword) {
        AtRule(i, end, kind == BlockKind::Style ? BlockKind::Style : kind);
        continue;
      }
      // The end of this item: the next ";" outside brackets, or the block's end.
      size_t stop = i;
      bool hasBlock = false;
      while (stop < end && tokens_[stop].kind != Tok::Semicolon) {
        if (tokens_[stop].kind == Tok::LeftCurly) hasBlock = true;
        stop = After(stop);
      }
      stop = std::min(stop, end);
      size_t colon = i + 1;
      SkipBlank(colon, stop);
      const bool ieStar = t.kind == Tok::Delim && Text(i) == "*" && i + 1 < stop && tokens_[i + 1].kind == Tok::Ident;
      if (ieStar) {
        AddAt(record, i, vkWarning, Fill(msg::kIeHack, Source(i, i + 2), ""));
        i = stop;
        continue;
      }
      const bool declaration = t.kind == Tok::Ident && colon < stop && tokens_[colon].kind == Tok::Colon;
      const bool custom = declaration && Text(i).starts_with("--");
      if (declaration && (!hasBlock || custom)) {
        Declaration(record, i, colon + 1, stop, kind, atRule, seen);
        i = stop;
        continue;
      }
      if (kind == BlockKind::Style || kind == BlockKind::Keyframes || kind == BlockKind::Page) {
        if (hasBlock) {
          QualifiedRule(i, end, kind == BlockKind::Keyframes ? BlockKind::Keyframes : BlockKind::Style);
          continue;
        }
      }
      AddAt(record, i, vkError, Fill(msg::kBadDeclaration, TrimmedSource(i, stop), ""));
      i = stop;
    }
  }

  void Declaration(size_t record, size_t nameTok, size_t valueBegin, size_t stop, BlockKind kind,
                   std::string_view atRule, std::unordered_map<std::string, Declared>& seen) {
    const std::string_view written = Text(nameTok);
    const std::string name = LowerAscii(written);
    // The value without its blanks and "!important".
    size_t vb = valueBegin, ve = stop;
    SkipBlank(vb, ve);
    while (ve > vb && Blank(ve - 1)) --ve;
    bool important = false;
    if (ve > vb && tokens_[ve - 1].kind == Tok::Ident && LowerAscii(Text(ve - 1)) == "important") {
      size_t bang = ve - 1;
      while (bang > vb && Blank(bang - 1)) --bang;
      if (bang > vb && tokens_[bang - 1].kind == Tok::Delim && Text(bang - 1) == "!") {
        important = true;
        ve = bang - 1;
        while (ve > vb && Blank(ve - 1)) --ve;
      }
    }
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
    const uint32_t valueStart = vb < ve ? tokens_[vb].begin : tokens_[nameTok].end;
    const uint32_t valueEnd = vb < ve ? tokens_[ve - 1].end : valueStart;
    const std::string_view rawValue = std::string_view(workText_).substr(valueStart, valueEnd - valueStart);
    // A declaration a broken string or comment ran into was reported where
    // the text broke. The blanked ranges lie in text order.
    const uint32_t declarationEnd =
        std::max(valueEnd + 1, stop < tokens_.size() ? tokens_[stop].begin : static_cast<uint32_t>(workText_.size()));
    const auto broken = std::upper_bound(blanked_.begin(), blanked_.end(), tokens_[nameTok].begin,
                                         [](uint32_t at, const std::pair<uint32_t, uint32_t>& r) { return at < r.second; });
    if (broken != blanked_.end() && broken->first < declarationEnd) return;

    // Internet Explorer hacks: browsers other than IE drop them silently.
    const std::string lowerValue = LowerAscii(rawValue);
    // The escape "\9 " takes the blank after it into the token.
    const std::string_view trimmedValue = Trim(rawValue);
    if (name[0] == '_' || name == "behavior" || trimmedValue.ends_with("\\9") || trimmedValue.ends_with("\\0") ||
        trimmedValue.ends_with("\\0/") || lowerValue.find("progid:") != std::string::npos ||
        lowerValue.find("expression(") != std::string::npos ||
        ((name == "filter" || name == "-ms-filter") && lowerValue.starts_with("alpha("))) {
      AddAt(record, nameTok, vkWarning,
            Fill(msg::kIeHack, std::string(written) + ": " + std::string(trimmedValue), ""));
      return;
    }

    const current::ComponentList value = current::BuildComponents(workText_, tokens_, static_cast<uint32_t>(vb),
                                                                  static_cast<uint32_t>(ve));
    // An unclosed bracket is reported once, at itself, as is a value nested too deeply.
    if (name.starts_with("--") || value.unbalanced || value.tooDeep) return;

    // Descriptors of @font-face and the like.
    // In @page its own descriptors come first: "size" there is not the property.
    if (kind == BlockKind::Descriptors ||
        (kind == BlockKind::Page && (defs_.DescriptorSyntax(atRule, name) || !defs_.Property(name)))) {
      const current::SyntaxNode* syntax = defs_.DescriptorSyntax(atRule, name);
      if (!syntax) {
        if (atRule == "@position-try" && !IsVendorPrefixed(name)) {
          PositionTryDeclaration(record, nameTok, name, written, vb, ve, value);
        } else if (IsVendorPrefixed(name)) {
          AddAt(record, nameTok, vkWarning, Fill(msg::kVendorProperty, written, ""));
        } else if (defs_.HasDescriptors(atRule) || kind == BlockKind::Page) {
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
      const current::MatchResult r = current::MatchValue(defs_, *syntax, workText_, value);
      undecided_ += r.undecided;
      if (!r.ok) {
        ReportValue(record, nameTok, written, r);
      } else if (atRule == "@property" && name == "syntax" && ve == vb + 1 && !IsPropertySyntax(Text(vb))) {
        AddAt(record, vb, vkError, Fill(msg::kInvalidValue, Text(vb), written));
      }
      return;
    }

    const current::PropertyInfo* info = defs_.Property(name);
    if (!info) {
      if (IsVendorPrefixed(name)) {
        Said text = Fill(msg::kVendorProperty, written, "");
        const std::string_view standard = WithoutVendorPrefix(name);
        if (defs_.Property(standard)) text += "; the standard property is " + QuoteForMessage(standard);
        AddAt(record, nameTok, vkWarning, text);
        return;
      }
      Said text = Fill(msg::kUnknownProperty, written, "");
      const std::string hint = Suggest(name, defs_.Properties(),
                                       [](const auto& p) { return std::string_view(p.first); });
      if (!hint.empty()) text += ". Did you mean " + QuoteForMessage(hint) + "?";
      AddAt(record, nameTok, vkError, text);
      return;
    }
    if (IsVendorPrefixed(name)) {
      Said text = Fill(msg::kVendorProperty, written, "");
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
    if (it != seen.end() && IsRepetition(it->second, now, value)) {
      AddAt(record, nameTok, vkWarning,
            Fill(msg::kDuplicate, written,
                 LowerAscii(TrimmedSource(rules_[record].preludeBegin, rules_[record].preludeEnd))));
    }
    const bool afterFallback = it != seen.end();
    seen[name] = now;
    CheckValue(record, nameTok, name, written, vb, ve, value);
    Baseline(record, [&](auto& w, auto& hits) {
      w.Declaration(workText_, tokens_, nameTok, vb, ve, name, afterFallback, hits);
    });
  }

  // @position-try holds the properties that place and size a box: insets,
  // margins, sizes, self-alignment and the anchor ones.
  void PositionTryDeclaration(size_t record, size_t nameTok, const std::string& name, std::string_view written,
                              size_t vb, size_t ve, const current::ComponentList& value) {
    if (!defs_.Property(name)) {
      Said text = Fill(msg::kUnknownProperty, written, "");
      const std::string hint = Suggest(name, defs_.Properties(),
                                       [](const auto& p) { return std::string_view(p.first); });
      if (!hint.empty()) text += ". Did you mean " + QuoteForMessage(hint) + "?";
      AddAt(record, nameTok, vkError, text);
      return;
    }
    static const std::unordered_set<std::string_view> kOthers = {
        "top",         "right",           "bottom",          "left",           "width",
        "height",      "block-size",      "inline-size",     "min-width",      "min-height",
        "max-width",   "max-height",      "min-block-size",  "min-inline-size", "max-block-size",
        "max-inline-size", "align-self",  "justify-self",    "place-self",     "position-anchor",
        "position-area"};
    const bool allowed = name.starts_with("inset") || name.starts_with("margin") || kOthers.count(name) != 0;
    if (!allowed) {
      AddAt(record, nameTok, vkError, Fill(msg::kNotInPositionTry, written, "@position-try"));
      return;
    }
    CheckValue(record, nameTok, name, written, vb, ve, value);
  }

  // The rows of grid-template-areas: as many columns each, and every named
  // area a filled rectangle. `value` has passed its grammar: strings only.
  void GridAreas(size_t record, size_t nameTok, std::string_view written, const current::ComponentList& value) {
    struct Area {
      size_t top, left, bottom, right, cells;
    };
    std::map<std::string, Area> areas;  // in name order, so the same area is named each time
    size_t columns = SIZE_MAX, row = 0;
    for (uint32_t i = value.topBegin; i < value.topEnd; ++i, ++row) {
      const auto& c = value.items[i];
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
        if (ch == '.') {
          while (e < text.size() && text[e] == '.') ++e;
        } else {
          while (e < text.size() && text[e] != ' ' && text[e] != '\t' && text[e] != '\n' && text[e] != '\r' &&
                 text[e] != '\f' && text[e] != '.') {
            ++e;
          }
          const std::string cell(text.substr(k, e - k));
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

  // The string of @property's "syntax": "*", or components such as
  // "<length>+", "<color>#" or a keyword, joined by "|".
  static bool IsPropertySyntax(std::string_view quoted) {
    static const std::unordered_set<std::string_view> kTypes = {
        "angle",  "color",      "custom-ident", "image", "integer", "length",         "length-percentage",
        "number", "percentage", "resolution",   "string", "time",   "transform-function", "url"};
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
        if (word.empty() || (word[0] >= '0' && word[0] <= '9') || current::IsCssWideKeyword(word) ||
            word == "default") {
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

  // The first vendor-prefixed keyword or function of a value, at any depth.
  static const current::Component* VendorPart(const current::ComponentList& list, uint32_t b, uint32_t e) {
    for (uint32_t i = b; i < e; ++i) {
      const auto& c = list.items[i];
      if ((c.kind == Tok::Ident || c.kind == Tok::Function) && IsVendorPrefixed(c.name)) return &c;
      if (c.childEnd > c.childBegin) {
        if (const auto* inner = VendorPart(list, c.childBegin, c.childEnd)) return inner;
      }
    }
    return nullptr;
  }

  bool IsRepetition(const Declared& before, const Declared& now, const current::ComponentList& value) const {
    const current::ComponentList earlier = current::BuildComponents(workText_, tokens_, before.valueBegin,
                                                                    before.valueEnd);
    if (ValueKind(earlier) != ValueKind(value)) return false;
    return TrimmedSource(before.valueBegin, before.valueEnd) == TrimmedSource(now.valueBegin, now.valueEnd) ||
           before.index + 1 != now.index;
  }

  void CheckValue(size_t record, size_t nameTok, const std::string& name, std::string_view written, size_t vb,
                  size_t ve, const current::ComponentList& value) {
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
    const current::MatchResult r = current::MatchPropertyValue(defs_, name, workText_, value);
    undecided_ += r.undecided;
    if (!r.ok) {
      ReportValue(record, nameTok, written, r);
      return;
    }
    if (name == "grid-template-areas") GridAreas(record, nameTok, written, value);
    // "name:" in a value that var() let pass is most likely the next
    // declaration, its ";" forgotten.
    for (uint32_t i = value.topBegin; i + 1 < value.topEnd; ++i) {
      const auto& c = value.items[i];
      if (c.kind == Tok::Ident && value.items[i + 1].kind == Tok::Colon) {
        Add(record, c.begin, c.end - c.begin, vkWarning, Fill(msg::kMaybeMissingSemicolon, c.name, ""));
        break;
      }
    }
  }

  void ReportValue(size_t record, size_t nameTok, std::string_view property, const current::MatchResult& r) {
    if (r.endedEarly) {
      AddAt(record, nameTok, vkError, Fill(msg::kValueTooShort, property, ""));
      return;
    }
    const std::string bad(workText_.substr(r.errorBegin, r.errorEnd - r.errorBegin));
    // "name:" inside a value is the next declaration: the ";" is missing
    // after the token before it, and that is where the message goes.
    const auto tok = std::lower_bound(tokens_.begin(), tokens_.end(), r.errorBegin,
                                      [](const Token& t, uint32_t at) { return t.begin < at; });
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

  // ---- selectors ----

  // A fault inside :is() or :where() drops only that selector, not the
  // rule: a warning there, an error elsewhere.
  uint8_t Fault() const { return forgiving_ > 0 ? vkWarning : vkError; }

  void KeyframeSelector(size_t record, size_t b, size_t e) {
    for (size_t i = b; i < e; ++i) {
      if (Blank(i) || tokens_[i].kind == Tok::Comma) continue;
      const std::string word = LowerAscii(Text(i));
      const bool ok = (tokens_[i].kind == Tok::Ident && (word == "from" || word == "to")) ||
                      (tokens_[i].kind == Tok::Percentage && std::strtod(word.c_str(), nullptr) >= 0 &&
                       std::strtod(word.c_str(), nullptr) <= 100);
      if (!ok) AddAt(record, i, Fault(), Fill(msg::kBadKeyframe, Text(i), ""));
    }
  }

  // A selector list from b to e; `relative` lets a selector start with a
  // combinator (:has(), nested rules).
  // How a selector list may be written: its selectors starting with a
  // combinator (nested rules, :has()), or with empty ones left out (:is(),
  // :where(), which forgive what they cannot read).
  static constexpr int kRelative = 1;
  static constexpr int kForgiving = 2;

  void SelectorList(size_t record, size_t b, size_t e, int form) {
    // Between two combinators, and between a comma and a combinator, a
    // compound selector must stand.
    bool compound = false;
    size_t combinator = SIZE_MAX;  // the explicit combinator still waiting for its compound
    // After a vendor's pseudo-element (::-webkit-scrollbar-button) its own
    // pseudo-classes follow (:vertical, :decrement): that browser's business.
    bool vendorElement = false;
    const auto startCompound = [&] {
      compound = true;
      combinator = SIZE_MAX;
    };
    for (size_t i = b; i < e;) {
      const Token& t = tokens_[i];
      switch (t.kind) {
        case Tok::Whitespace:
          vendorElement = false;
          ++i;
          break;
        case Tok::Comment:
          ++i;
          break;
        case Tok::Comma:
          vendorElement = false;
          if (combinator != SIZE_MAX) {
            AddAt(record, combinator, Fault(), Fill(msg::kSelectorEnds, Text(combinator), ""));
            return;
          }
          if (!compound && !(form & kForgiving)) {
            AddAt(record, i, Fault(), Fill(msg::kEmptySelector, ",", ""));
            return;
          }
          compound = false;
          ++i;
          break;
        case Tok::Ident:
          // "svg|a": the prefix must have been declared.
          if (i + 1 < e && tokens_[i + 1].kind == Tok::Delim && Text(i + 1) == "|" &&
              !namespaces_.count(std::string(Text(i)))) {
            AddAt(record, i, Fault(), Fill(msg::kUndeclaredPrefix, Text(i), ""));
            return;
          }
          startCompound();
          ++i;
          break;
        case Tok::Hash:
          startCompound();
          ++i;
          break;
        case Tok::Delim: {
          const std::string_view d = Text(i);
          if (d == "." && i + 1 < e && tokens_[i + 1].kind == Tok::Ident) {
            startCompound();
            i += 2;
          } else if (d == "*" || d == "&" || d == "|") {
            if (d == "&") Baseline(record, [&](auto& w, auto& hits) { w.Nesting(tokens_[i], hits); });
            startCompound();
            ++i;
          } else if (d == ">" || d == "+" || d == "~") {
            if (combinator != SIZE_MAX || (!compound && !(form & kRelative))) {
              AddAt(record, i, Fault(), Fill(msg::kBadSelector, d, ""));
              return;
            }
            combinator = i;
            compound = false;
            ++i;
          } else {
            AddAt(record, i, Fault(), Fill(msg::kBadSelector, d, ""));
            return;
          }
          break;
        }
        case Tok::LeftSquare:
          startCompound();
          Attribute(record, i);
          i = After(i);
          break;
        case Tok::Colon: {
          const bool element = i + 1 < e && tokens_[i + 1].kind == Tok::Colon;
          const size_t n = i + (element ? 2 : 1);
          if (n >= e || (tokens_[n].kind != Tok::Ident && tokens_[n].kind != Tok::Function)) {
            AddAt(record, i, Fault(), Fill(msg::kBadSelector, Text(i), ""));
            return;
          }
          startCompound();
          Pseudo(record, n, element, vendorElement);
          if (element && IsVendorPrefixed(LowerAscii(Text(n)))) vendorElement = true;
          i = After(n);
          break;
        }
        default:
          AddAt(record, i, Fault(), Fill(msg::kBadSelector, Text(i), ""));
          return;
      }
    }
    if (combinator != SIZE_MAX) {
      AddAt(record, combinator, Fault(), Fill(msg::kSelectorEnds, Text(combinator), ""));
    } else if (!compound && !(form & kForgiving)) {
      // A list that ends with its comma; an empty list is its own fault elsewhere.
      size_t last = e;
      while (last > b && Blank(last - 1)) --last;
      if (last > b && tokens_[last - 1].kind == Tok::Comma) {
        AddAt(record, last - 1, Fault(), Fill(msg::kSelectorEnds, ",", ""));
      }
    }
  }

  void Attribute(size_t record, size_t open) {
    const size_t close = match_[open];
    size_t i = open + 1;
    SkipBlank(i, close);
    if (i < close && tokens_[i].kind == Tok::Delim && Text(i) == "|") ++i;
    if (i >= close || (tokens_[i].kind != Tok::Ident && !(tokens_[i].kind == Tok::Delim && Text(i) == "*"))) {
      AddAt(record, open, Fault(), Fill(msg::kBadSelector, Source(open, std::min(close + 1, tokens_.size())), ""));
      return;
    }
    ++i;
    // Namespace prefix, then operator, value and an optional i or s flag.
    if (i + 1 < close && tokens_[i].kind == Tok::Delim && Text(i) == "|" && tokens_[i + 1].kind == Tok::Ident) i += 2;
    SkipBlank(i, close);
    if (i == close) return;
    if (tokens_[i].kind == Tok::Delim && Text(i) != "=" && i + 1 < close && tokens_[i + 1].kind == Tok::Delim &&
        Text(i + 1) == "=") {
      const std::string_view op = Text(i);
      if (op == "~" || op == "|" || op == "^" || op == "$" || op == "*") i += 2;
    } else if (tokens_[i].kind == Tok::Delim && Text(i) == "=") {
      ++i;
    } else {
      AddAt(record, i, Fault(), Fill(msg::kBadSelector, Text(i), ""));
      return;
    }
    SkipBlank(i, close);
    if (i >= close || (tokens_[i].kind != Tok::Ident && tokens_[i].kind != Tok::String)) {
      AddAt(record, open, Fault(), Fill(msg::kBadSelector, Source(open, std::min(close + 1, tokens_.size())), ""));
      return;
    }
    ++i;
    SkipBlank(i, close);
    if (i < close && tokens_[i].kind == Tok::Ident && (LowerAscii(Text(i)) == "i" || LowerAscii(Text(i)) == "s")) {
      ++i;
      SkipBlank(i, close);
    }
    if (i < close) AddAt(record, i, Fault(), Fill(msg::kBadSelector, Text(i), ""));
  }

  void Pseudo(size_t record, size_t n, bool element, bool afterVendorElement) {
    const bool function = tokens_[n].kind == Tok::Function;
    std::string name = LowerAscii(Text(n));
    if (function) name.pop_back();
    const std::string key = (element ? "::" : ":") + name + (function ? "()" : "");
    const auto& known = defs_.Selectors();
    bool found = known.count(key) != 0;
    // The four pseudo-elements of CSS 2 keep their single colon.
    if (!found && !element && (name == "before" || name == "after" || name == "first-line" || name == "first-letter")) {
      found = true;
    }
    if (!found && function && known.count((element ? "::" : ":") + name) != 0) found = true;
    const size_t at = element ? n - 2 : n - 1;
    if (IsVendorPrefixed(name)) {
      const Token& first = tokens_[at];
      Add(record, first.begin, tokens_[n].end - first.begin, vkWarning,
          Fill(msg::kVendorPseudo, key.substr(0, key.size() - (function ? 2 : 0)), ""));
      return;
    }
    if (!found && afterVendorElement && !element) return;
    if (!found) {
      Said text = Fill(element ? msg::kUnknownPseudoElement : msg::kUnknownPseudoClass,
                              (element ? "::" : ":") + name, "");
      const std::string prefix = element ? "::" : ":";
      std::string best;
      int bestDistance = 3;
      for (const auto& [k, w3c] : known) {
        if (!k.starts_with(prefix) || (!element && k.starts_with("::"))) continue;
        std::string_view bare = std::string_view(k).substr(prefix.size());
        if (bare.ends_with("()")) bare.remove_suffix(2);
        const int d = EditDistance(name, bare, 2);
        if (d < bestDistance || (d == bestDistance && std::string(bare) < best)) {
          bestDistance = d;
          best = std::string(bare);
        }
      }
      if (bestDistance <= 2 && Plausible(name, bestDistance)) text += ". Did you mean " + QuoteForMessage(prefix + best) + "?";
      const Token& first = tokens_[at];
      Add(record, first.begin, tokens_[n].end - first.begin, Fault(), text);
      return;
    }
    Baseline(record, [&](auto& w, auto& hits) { w.Pseudo(tokens_[at].begin, tokens_[n].end, name, function, hits); });
    if (!function || Deep(n)) return;
    const size_t close = std::min(match_[n], tokens_.size());
    if (name == "not" || name == "is" || name == "where" || name == "has" || name == "host" || name == "host-context" ||
        name == "slotted" || name == "cue" || name == "matches") {
      const bool forgiving = name == "is" || name == "where";
      forgiving_ += forgiving;
      SelectorList(record, n + 1, close, name == "has" ? kRelative : forgiving ? kForgiving : 0);
      forgiving_ -= forgiving;
    } else if (name.starts_with("nth-")) {
      Nth(record, n + 1, close);
    } else if (name == "current") {
      SelectorList(record, n + 1, close, 0);
    } else if (name == "dir" || name == "state" || name == "highlight") {
      Names(record, n, close, false, false);  // one name
    } else if (name == "part") {
      Names(record, n, close, true, false);  // names apart by blanks
    } else if (name == "lang") {
      Names(record, n, close, true, true);  // names or strings apart by commas
    }
  }

  // The arguments of a pseudo-class or pseudo-element that names things:
  // one identifier, several (`list`: apart by blanks, or by commas where
  // `strings` also allows quoted ranges such as "*-CH").
  void Names(size_t record, size_t open, size_t close, bool list, bool strings) {
    size_t i = open + 1;
    int names = 0;
    bool comma = false;  // a comma stands before the next name
    for (SkipBlank(i, close); i < close; SkipBlank(i, close)) {
      const Tok k = tokens_[i].kind;
      const bool name = k == Tok::Ident || (strings && k == Tok::String);
      if (name && (names == 0 || (list && (!strings || comma)))) {
        ++names;
        comma = false;
      } else if (k == Tok::Comma && strings && names > 0 && !comma) {
        comma = true;
      } else {
        AddAt(record, i, Fault(), Fill(msg::kBadSelector, Text(i), ""));
        return;
      }
      ++i;
    }
    if (names == 0 || comma) {
      AddAt(record, open, Fault(), Fill(msg::kBadSelector, Source(open, std::min(close + 1, tokens_.size())), ""));
    }
  }

  // An+B, "odd", "even", then optionally "of <selector list>".
  void Nth(size_t record, size_t b, size_t e) {
    size_t of = b;
    while (of < e && !(tokens_[of].kind == Tok::Ident && LowerAscii(Text(of)) == "of")) ++of;
    std::string expr;
    for (size_t i = b; i < of; ++i) {
      if (!Blank(i)) expr += LowerAscii(Text(i));
    }
    if (of < e) SelectorList(record, of + 1, e, 0);
    auto digits = [](std::string_view s) {
      return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    bool ok = expr == "odd" || expr == "even";
    if (!ok) {
      std::string_view s = expr;
      if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
      const size_t nPos = s.find('n');
      if (nPos == std::string_view::npos) {
        ok = digits(s);
      } else {
        const std::string_view a = s.substr(0, nPos);
        std::string_view rest = s.substr(nPos + 1);
        ok = a.empty() || digits(a);
        if (ok && !rest.empty()) {
          ok = (rest[0] == '+' || rest[0] == '-') && digits(rest.substr(1));
        }
      }
    }
    if (!ok && b < of) {
      const Token& first = tokens_[b];
      Add(record, first.begin, tokens_[of - 1].end - first.begin, Fault(), Fill(msg::kBadNth, expr, ""));
    }
  }

  // ---- at-rules ----

  void AtRule(size_t& i, size_t end, BlockKind parent) {
    const size_t at = i;
    const std::string written(Text(at));
    const std::string name = LowerAscii(written);
    // The prelude runs to a ";" or "{" outside brackets, or to the block's end.
    size_t k = i + 1;
    while (k < end && tokens_[k].kind != Tok::Semicolon && tokens_[k].kind != Tok::LeftCurly) k = After(k);
    k = std::min(k, end);
    const bool block = k < end && tokens_[k].kind == Tok::LeftCurly;
    const size_t close = block ? std::min(match_[k], tokens_.size()) : k;
    const std::string prelude = TrimmedSource(at, k);
    const size_t record = NewRecord(
        at, k, tokens_[at].begin,
        (close < tokens_.size() ? tokens_[close].end : static_cast<uint32_t>(workText_.size())) - tokens_[at].begin);
    i = block ? std::min(close + 1, tokens_.size()) : std::min(k + 1, end);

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
      seenNamespace_ = true;
      size_t p = at + 1;
      SkipBlank(p, k);
      if (p < k && tokens_[p].kind == Tok::Ident) namespaces_.insert(std::string(Text(p)));
      return;
    }
    if (bare == "@supports") SupportsCondition(record, at, at + 1, k);
    if (bare == "@container") {
      ContainerPrelude(record, at + 1, k);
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
    const bool guards = baseline_ && bare == "@supports";
    if (guards) baseline_->EnterSupports(workText_, tokens_, at + 1, k);
    size_t b = k + 1;
    if (bare == "@media" || bare == "@supports" || bare == "@layer" || bare == "@container" || bare == "@scope" ||
        bare == "@starting-style" || bare == "@document") {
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
      Declarations(record, b, close, parent == BlockKind::Page ? BlockKind::Page : BlockKind::Descriptors,
                   parent == BlockKind::Page ? "@page" : bare);
    } else {
      Declarations(record, b, close, BlockKind::Style, "");
    }
    if (guards) baseline_->LeaveSupports();
  }

  // The blocks of @font-feature-values (@swash, @styleset, ...) name
  // feature values freely, each one or more integers from 0 up; beside them
  // stands its one descriptor, font-display.
  void FeatureValueBlocks(size_t record, size_t b, size_t close) {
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

  void FeatureValues(size_t record, size_t b, size_t e) {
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
          const bool integer = tokens_[v].kind == Tok::Number && !number.empty() &&
                               std::all_of(number.begin() + (number[0] == '+' ? 1 : 0), number.end(),
                                           [](char c) { return c >= '0' && c <= '9'; });
          if (!integer) {
            AddAt(record, v, vkError, Fill(msg::kInvalidValue, number, Text(b)));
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

  // "not (a)", "(a) and (b) and ...", "(a) or (b) or ..."; each part in
  // brackets or a function (selector(), font-format(), ...). What stands in
  // the brackets is free: an unknown property there is what the rule asks.
  void SupportsCondition(size_t record, size_t at, size_t b, size_t e) {
    const auto bad = [&](size_t i) { AddAt(record, i, vkError, Fill(msg::kBadCondition, Text(i), Text(at))); };
    const auto inParens = [&](size_t& i) {
      SkipBlank(i, e);
      if (i >= e || (tokens_[i].kind != Tok::LeftParen && tokens_[i].kind != Tok::Function)) {
        if (i < e) bad(i);
        if (i >= e) AddAt(record, at, vkError, Fill(msg::kBadCondition, "", Text(at)));
        return false;
      }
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
      if (i < e) bad(i);
      return;
    }
    if (!inParens(i)) return;
    std::string joiner;
    for (;;) {
      SkipBlank(i, e);
      if (i >= e) return;
      const std::string word = tokens_[i].kind == Tok::Ident ? LowerAscii(Text(i)) : std::string();
      if ((word != "and" && word != "or") || (!joiner.empty() && word != joiner)) {
        bad(i);
        return;
      }
      joiner = word;
      ++i;
      if (!inParens(i)) return;
    }
  }

  // "@layer a, b.c;" names one or more layers; "@layer a {" one or none.
  void LayerNames(size_t record, size_t at, size_t b, size_t e, bool block) {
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
        if (i >= e || tokens_[i].kind != Tok::Ident || current::IsCssWideKeyword(LowerAscii(Text(i)))) {
          AddAt(record, i < e ? i : at, vkError, Fill(msg::kBadLayerName, i < e ? Text(i) : "", ""));
          return;
        }
        ++i;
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

  // Media types and features; a feature the specifications do not define
  // is an error, a value a feature cannot take too.
  void MediaQueryList(size_t record, size_t b, size_t e) {
    bool typed = false;  // the query named its media type ("screen and print" names two)
    for (size_t i = b; i < e; i = After(i)) {
      const Tok k = tokens_[i].kind;
      if (k == Tok::LeftParen) {
        MediaInParens(record, i);
      } else if (k == Tok::Comma) {
        typed = false;
      } else if (k == Tok::Ident && !container_) {
        const std::string word = LowerAscii(Text(i));
        if (word == "and" || word == "not" || word == "only" || word == "or" || word == "layer") continue;
        if (typed) {
          AddAt(record, i, vkError, Fill(msg::kBadCondition, Text(i), "@media"));
          return;
        }
        typed = true;
      }
    }
  }

  // "@container [name] condition": a name may not be a keyword of the
  // condition or "none", and the condition follows it without "and".
  void ContainerPrelude(size_t record, size_t b, size_t e) {
    size_t i = b;
    SkipBlank(i, e);
    if (i >= e || tokens_[i].kind != Tok::Ident) return;
    const std::string name = LowerAscii(Text(i));
    if (name == "not") return;
    if (name == "none" || name == "and" || name == "or" || current::IsCssWideKeyword(name)) {
      AddAt(record, i, vkError, Fill(msg::kBadCondition, Text(i), "@container"));
      return;
    }
    ++i;
    SkipBlank(i, e);
    if (i < e && tokens_[i].kind == Tok::Ident && LowerAscii(Text(i)) != "not") {
      AddAt(record, i, vkError, Fill(msg::kBadCondition, Text(i), "@container"));
    }
  }

  void MediaInParens(size_t record, size_t open) {
    if (Deep(open)) return;
    const size_t close = std::min(match_[open], tokens_.size());
    size_t i = open + 1;
    SkipBlank(i, close);
    if (i >= close) return;
    if (tokens_[i].kind == Tok::LeftParen || (tokens_[i].kind == Tok::Ident && LowerAscii(Text(i)) == "not")) {
      for (size_t j = i; j < close; j = After(j)) {
        if (tokens_[j].kind == Tok::LeftParen) MediaInParens(record, j);
      }
      return;
    }
    // A plain "(name: value)" or "(name)", else a range with comparisons.
    size_t colon = i + 1;
    SkipBlank(colon, close);
    if (tokens_[i].kind == Tok::Ident && (colon == close || tokens_[colon].kind == Tok::Colon)) {
      MediaFeature(record, i, false, colon == close ? close : colon + 1, close);
      return;
    }
    MediaRange(record, i, close);
  }

  // "(400px <= width < 700px)", "(width >= 40em)", "(1/1 < aspect-ratio)":
  // values on either side of a range feature, at most two comparisons, and
  // two of them pointing the same way.
  void MediaRange(size_t record, size_t b, size_t close) {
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
    if (ops.size() == 2 && (ops[0] == "=" || ops[1] == "=" || ops[0][0] != ops[1][0])) {
      AddAt(record, opTokens[1], vkError, Fill(msg::kBadCondition, ops[1], rule));
      return;
    }
    const size_t nameTok = featureAt(parts[featurePart]);
    const std::string written(Text(nameTok));
    const std::string name = LowerAscii(written);
    const current::SyntaxNode* syntax =
        container_ ? defs_.DescriptorSyntax("@container", name) : defs_.MediaFeatureSyntax(name);
    const bool range = container_ ? (syntax && syntax->kind == current::SyntaxKind::Type &&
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
        AddAt(record, opTokens[k == 0 ? 0 : k - 1], vkError,
              Fill(msg::kBadCondition, ops[k == 0 ? 0 : k - 1], rule));
        return;
      }
      if (syntax && !FeatureValue(record, *syntax, vb, ve, written)) return;
    }
  }

  // The features of the query being read: a container's are its size and
  // state, a medium's those of media queries.
  bool KnownFeature(const std::string& name) const {
    return container_ ? defs_.DescriptorSyntax("@container", name) != nullptr : defs_.MediaFeatures().count(name) != 0;
  }

  void ContainerFeature(size_t record, size_t nameTok, bool range, size_t vb, size_t ve) {
    const std::string written(Text(nameTok));
    const std::string name = LowerAscii(written);
    if (IsVendorPrefixed(name)) return;
    std::string feature = name;
    const current::SyntaxNode* syntax = defs_.DescriptorSyntax("@container", feature);
    if (!syntax && !range && (name.starts_with("min-") || name.starts_with("max-"))) {
      feature = name.substr(4);
      syntax = defs_.DescriptorSyntax("@container", feature);
    }
    if (!syntax) {
      Said text = Fill(msg::kUnknownContainerFeature, written, "");
      const bool prefixed = !range && (name.starts_with("min-") || name.starts_with("max-"));
      std::string hint = Suggest(std::string_view(name).substr(prefixed ? 4 : 0), defs_.DescriptorNames("@container"),
                                 [](const std::string& f) { return std::string_view(f); });
      if (prefixed && !hint.empty()) hint = name.substr(0, 4) + hint;
      if (!hint.empty()) text += ". Did you mean " + QuoteForMessage(hint) + "?";
      AddAt(record, nameTok, vkError, text);
      return;
    }
    if (!range) FeatureValue(record, *syntax, vb, ve, written);
  }

  // The value of a media or container feature from b to e; false when it
  // was reported.
  bool FeatureValue(size_t record, const current::SyntaxNode& syntax, size_t b, size_t e, const std::string& feature) {
    SkipBlank(b, e);
    while (e > b && Blank(e - 1)) --e;
    if (b >= e) return true;
    const current::ComponentList value = current::BuildComponents(workText_, tokens_, static_cast<uint32_t>(b),
                                                                  static_cast<uint32_t>(e));
    if (value.unbalanced || value.tooDeep) return true;
    const current::MatchResult r = current::MatchValue(defs_, syntax, workText_, value);
    undecided_ += r.undecided;
    if (r.ok || r.endedEarly) return true;
    const std::string bad(workText_.substr(r.errorBegin, r.errorEnd - r.errorBegin));
    Add(record, r.errorBegin, r.errorEnd - r.errorBegin, vkError,
        Fill(container_ ? msg::kBadContainerValue : msg::kBadMediaValue, bad, feature));
    return false;
  }

  void MediaFeature(size_t record, size_t nameTok, bool range, size_t vb, size_t ve) {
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
      if (it != features.end() && !it->second.range) it = features.end();
    }
    if (it == features.end()) {
      Said text = Fill(msg::kUnknownMediaFeature, written, "");
      std::string hint;
      if (!range && (name.starts_with("min-") || name.starts_with("max-"))) {
        std::vector<std::string> ranged;
        for (const auto& [f, info] : features) {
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
    Baseline(record, [&](auto& w, auto& hits) { w.MediaFeature(tokens_[nameTok], feature, hits); });
    if (range) return;
    if (const current::SyntaxNode* syntax = defs_.MediaFeatureSyntax(feature)) {
      FeatureValue(record, *syntax, vb, ve, written);
    }
  }

  std::string_view text_;
  std::string_view workText_;  // the text, or ownText_ where faults were blanked
  std::string ownText_;
  const Definitions& defs_;
  current::BaselineWatch* baseline_;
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

}  // namespace

CssCheck ValidateCurrentCss(std::string_view text, bool is_markup, const Definitions& defs) {
  return ValidateCurrentCss(text, is_markup, defs, nullptr, BaselineTarget{BaselineTarget::Off, 0});
}

CssCheck ValidateCurrentCss(std::string_view text, bool is_markup, const Definitions& defs,
                            const current::BaselineTable* baseline, const BaselineTarget& target) {
  CssCheck check;
  bool anyMessage = false;
  auto checkBlock = [&](std::string_view css, int offset) {
    check.NoContent = false;
    std::optional<current::BaselineWatch> watch;
    if (baseline && target.kind != BaselineTarget::Off) watch.emplace(*baseline, target);
    Pass pass(css, defs, !is_markup, watch ? &*watch : nullptr);
    pass.Run();
    anyMessage = pass.HadMessages() || anyMessage;
    check.Undecided += pass.Undecided();
    auto& records = pass.Records();
    // The results list reads records last first, as the classic pass leaves them.
    for (auto r = records.rbegin(); r != records.rend(); ++r) {
      if (r->Messages.empty()) continue;
      r->StartPos += offset;
      for (auto& m : r->Messages) m.Pos += offset;
      check.Results.push_back(std::move(*r));
    }
  };
  if (is_markup) {
    TMarkupBlock block;
    for (int pos = 1; FindMarkupBlock(text, pos, "style", block); pos = block.BlockEnd) {
      BlankStyleWrappers(block.Content);
      if (!Trim(block.Content).empty()) checkBlock(block.Content, block.ContentPos - 1);
    }
  } else if (!Trim(text).empty()) {
    checkBlock(text, 0);
  }
  if (!check.NoContent && !anyMessage) {
    TCSSVldtnRslt summary;
    TVldtnMsg m;
    m.Kind = vkInformation;
    m.Text = msg::kSummary;
    summary.Messages.push_back(m);
    check.Results.assign(1, summary);
  }
  return check;
}

CssCheck ValidateCurrentCss(std::string_view text, bool is_markup, const std::string& defs_folder,
                            const BaselineTarget& target) {
  std::string folder = defs_folder;
  if (folder.empty() || folder.front() != '/') folder = ProgramFolder() + folder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  Definitions defs;
  defs.Load(folder + kCurrentLevelName + ".ini");
  current::BaselineTable baseline;
  if (target.kind != BaselineTarget::Off) baseline.Load(folder + kBaselineFileName);
  return ValidateCurrentCss(text, is_markup, defs, &baseline, target);
}

}  // namespace stylora
