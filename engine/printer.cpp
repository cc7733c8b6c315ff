#include "printer.h"

#include <algorithm>
#include <optional>

#include "ascii.h"

namespace cssformat {
namespace {

// Whitespace and case follow different rules in selectors, in values (and
// at-rule preludes) and in property names.
enum class Ctx { Selector, Value, Name };

constexpr int kMaxRepeat = 300;  // the panel's own limit for counts

int Clamp(int32_t v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

char ToCase(char c, Case mode) {
  if (mode == Case::Upper && c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
  if (mode == Case::Lower && c >= 'A' && c <= 'Z') return static_cast<char>(c + 32);
  return c;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Strings, bad urls and names can hold a line break behind a backslash or
// a hex escape; written through Raw() it takes the output's style.
bool HoldsEscapedBreak(std::string_view s) {
  return s.find('\\') != std::string_view::npos && s.find_first_of("\r\n") != std::string_view::npos;
}

bool IsNameToken(Tok k) {
  return k == Tok::Ident || k == Tok::Hash || k == Tok::AtKeyword || k == Tok::Dimension;
}

// The hex escape of `s` that reaches its end, if one does: how long the blank
// that closes it is (0 when the text ends in its digits). "\\ " is an
// escaped blank, not an escape closed by one.
std::optional<size_t> HexEscapeAtEnd(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      ++i;
      continue;
    }
    if (!IsHexDigit(s[i + 1])) {
      i += 2;
      continue;
    }
    size_t j = i + 1;
    while (j < s.size() && j < i + 7 && IsHexDigit(s[j])) ++j;
    size_t blank = 0;
    if (j < s.size() && IsBlank(s[j])) blank = (s[j] == '\r' && j + 1 < s.size() && s[j + 1] == '\n') ? 2 : 1;
    if (j + blank == s.size()) return blank;
    i = j + blank;
  }
  return std::nullopt;
}

// Length of the blank that a hex escape at the end of a name swallowed, 0
// when the name does not end so.
size_t HexEscapeBlank(std::string_view s) {
  const auto end = HexEscapeAtEnd(s);
  return end ? *end : 0;
}

// True when `s` ends inside a hex escape that a blank or hex digit written
// next would still belong to.
bool EndsInHexEscape(std::string_view s) {
  const auto end = HexEscapeAtEnd(s);
  return end && *end == 0;
}

// SVG and other XML names ("linearGradient", "viewBox") match only in their
// own case; a name that starts in lower case and has a capital later is
// taken for one of those and left as written.
bool CamelCase(std::string_view s) {
  if (s.empty() || s[0] < 'a' || s[0] > 'z') return false;
  return std::any_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Comments go unless kept; one that opens with "/*!" (a licence) always stays.
bool KeptComment(std::string_view comment, bool keepComments) {
  return keepComments || StartsWith(comment, "/*!");
}

bool IsLineBreakAt(std::string_view s, size_t i) { return s[i] == '\n' || s[i] == '\r'; }

// Pseudo-classes whose arguments are selectors again, so their names and
// element names obey the selector case; other arguments (":lang(en)",
// "::part(Label)", "::highlight(x)") are left as written.
bool SelectorArgument(std::string_view fn) {
  std::string lower;
  for (char c : fn.substr(0, fn.size() - 1)) lower += ToCase(c, Case::Lower);
  static constexpr std::string_view kNames[] = {
      "not", "is", "where", "has", "matches", "-webkit-any", "-moz-any", "any", "host",
      "host-context", "slotted", "cue", "nth-child", "nth-last-child", "nth-of-type",
      "nth-last-of-type", "current", "past", "future"};
  return std::find(std::begin(kNames), std::end(kNames), lower) != std::end(kNames);
}

class Printer {
 public:
  Printer(const Sheet& sheet, const Options& o) : s_(sheet), options_(o), t_(sheet.tokens), text_(sheet.text) {
    remWs_ = o.RemWs;
    keepWs_ = o.KeepWs && !o.RemWs;
    keepComments_ = o.KeepComments;
    remSemi_ = o.RemExtraSemi;
    remBlank_ = o.RemBlankLines;
    blank_ = o.RemBlankLines ? 0 : Clamp(o.BlankLineCount, 0, kMaxRepeat);
    // Anything but a TAB in the indent would be read as part of a selector.
    indent_.assign(Clamp(o.IndCharCnt, 0, kMaxRepeat), o.IndentCharacter == '\t' ? '\t' : ' ');
    ruleFormat_ = KnownOrUnchanged(o.RuleFormat);
    blockIndent_ = o.BlockIndent;
    selectorCase_ = KnownOrUnchanged(o.SelectorCase);
    propCase_ = KnownOrUnchanged(o.PropCase);
    compact_ = remWs_ && ruleFormat_ == RuleFormat::SingleLine && blank_ == 0;
    // Line breaks follow the source: the program hands us CR LF, scripts LF.
    const size_t lf = text_.find_first_of("\r\n");
    nl_ = lf != std::string_view::npos && text_[lf] == '\r' && lf + 1 < text_.size() && text_[lf + 1] == '\n'
              ? "\r\n"
              : "\n";
  }

  std::string Run() {
    out_.reserve(text_.size() + text_.size() / 4 + 64);
    Items(s_.items, 0);
    if (!out_.empty() && !compact_) out_ += nl_;
    return std::move(out_);
  }

  bool RunTo(const Writer& write) {
    write_ = &write;
    out_.reserve(std::min(text_.size() + text_.size() / 4 + 64, kPieceSize + kPieceSize / 4));
    Items(s_.items, 0);
    if (failed_) return false;
    if ((written_ || !out_.empty()) && !compact_) out_ += nl_;
    return Flush();
  }

 private:
  std::string_view Text(uint32_t i) const { return TokenText(text_, t_[i]); }
  std::string_view Text(const Token& t) const { return TokenText(text_, t); }
  bool IsDelim(uint32_t i, char c) const { return t_[i].kind == Tok::Delim && text_[t_[i].begin] == c; }

  bool KeepComment(const Token& t) const { return KeptComment(Text(t), keepComments_); }

  bool Printable(const Node& n) const { return Prints(s_, n, options_); }
  static bool Ruleish(const Node& n) {
    return n.kind == NodeKind::StyleRule || n.kind == NodeKind::AtRule;
  }
  static bool NestedRule(const Node& n) { return Ruleish(n) && n.hasBlock; }

  // Deep nesting under a wide indent could blow a small sheet up to
  // gigabytes; no line is indented further than this.
  static constexpr size_t kMaxIndent = 1024;

  void Indent(int level) {
    const size_t width = std::min(indent_.size() * static_cast<size_t>(level), kMaxIndent);
    out_.append(width, indent_.empty() ? ' ' : indent_[0]);
  }
  void NewLines(int blank) {
    out_ += nl_;
    for (int i = 0; i < blank; ++i) out_ += nl_;
  }

  // Source text such as comments and unknown at-rules goes out as written,
  // except that its line breaks take the output's style (browsers read CR LF,
  // CR and LF alike) and, when `squeeze` and RemBlankLines ask, blank lines go.
  void Raw(std::string_view s, bool squeeze = true) {
    size_t i = 0;
    while (i < s.size()) {
      const size_t lb = s.find_first_of("\r\n", i);
      if (lb == std::string_view::npos) {
        out_.append(s.substr(i));
        break;
      }
      out_.append(s.substr(i, lb - i));
      out_ += nl_;
      size_t j = lb + ((s[lb] == '\r' && lb + 1 < s.size() && s[lb + 1] == '\n') ? 2 : 1);
      // Lines holding only blanks after this break are dropped with their breaks.
      while (squeeze && remBlank_) {
        size_t k = j;
        while (k < s.size() && (s[k] == ' ' || s[k] == '\t' || s[k] == '\f')) ++k;
        if (k >= s.size() || !IsLineBreakAt(s, k)) break;
        j = k + ((s[k] == '\r' && k + 1 < s.size() && s[k + 1] == '\n') ? 2 : 1);
      }
      i = j;
    }
  }

  // Index of the last item written in a block: only a declaration there may
  // lose its ";" under RemExtraSemi. A comment after it keeps the ";", or the
  // comment would join the value when the output is read again.
  size_t LastPrinted(const std::vector<Node>& items) const {
    for (size_t k = items.size(); k-- > 0;) {
      if (items[k].kind == NodeKind::Empty || !Printable(items[k])) continue;
      return k;
    }
    return items.size();
  }

  // Hands what was written so far on; false when the writer failed.
  bool Flush() {
    if (!(*write_)(out_)) failed_ = true;
    written_ = written_ || !out_.empty();
    out_.clear();
    return !failed_;
  }

  // Items of a block (or the sheet) one per line at `level`.
  void Items(const std::vector<Node>& items, int level) {
    const size_t last = LastPrinted(items);
    const Node* prev = nullptr;
    for (size_t k = 0; k < items.size(); ++k) {
      const Node& n = items[k];
      if (!Printable(n)) continue;
      // Between top-level items nothing written refers back to what came
      // before, but for the count of trailing backslashes, whose parity a
      // flush keeps.
      if (level == 0 && write_ != nullptr && out_.size() >= kPieceSize && !Flush()) return;
      if (n.kind == NodeKind::Empty && prev != nullptr) {
        out_ += ';';  // kept on the line of what it follows
        continue;
      }
      // A comment stays beside what it followed only when that is still what
      // it follows in the output (the ";" it followed may have gone).
      if (prev != nullptr && !compact_ && n.kind == NodeKind::Comment && n.trailing && !prev->hasBlock &&
          prev->kind != NodeKind::Comment) {
        out_ += ' ';
        Raw(Text(n.begin));
        continue;  // the next item starts its line after the one this comment ends
      }
      if (prev != nullptr && !compact_) {
        const bool gap = Ruleish(*prev) && (Ruleish(n) || n.kind == NodeKind::Comment);
        NewLines(gap ? blank_ : 0);
      }
      if (!compact_) Indent(level);
      Item(n, level, k != last || !remSemi_);
      prev = &n;
    }
  }

  // Items of a block on the current line.
  void InlineItems(const std::vector<Node>& items, int level) {
    const size_t last = LastPrinted(items);
    bool first = true;
    for (size_t k = 0; k < items.size(); ++k) {
      const Node& n = items[k];
      if (!Printable(n)) continue;
      if (n.kind == NodeKind::Empty && !first) {
        out_ += ';';
        continue;
      }
      if (!remWs_) out_ += ' ';
      Item(n, level, k != last || !remSemi_);
      first = false;
    }
  }

  void Item(const Node& n, int level, bool semicolon) {
    switch (n.kind) {
      case NodeKind::Comment:
        Raw(Text(n.begin));
        break;
      case NodeKind::Cdo:
      case NodeKind::Cdc:
      case NodeKind::Empty:
        out_ += Text(n.begin);
        break;
      case NodeKind::Junk:
        Tokens(n.begin, n.end, Ctx::Value, Case::Unchanged);
        // At the top level ";" ends nothing, so none is added there.
        if (semicolon && level > 0) out_ += ';';
        break;
      case NodeKind::Declaration:
        Declaration(n, semicolon);
        break;
      case NodeKind::StyleRule:
        if (n.keyframe) {
          Tokens(n.begin, n.end, Ctx::Value, Case::Unchanged);
        } else {
          Tokens(n.begin, n.end, Ctx::Selector, selectorCase_);
        }
        Block(n, level);
        break;
      case NodeKind::AtRule:
        AtRule(n, level);
        break;
    }
  }

  void Declaration(const Node& n, bool semicolon) {
    Tokens(n.begin, n.end, Ctx::Name, n.custom || n.literalName ? Case::Unchanged : propCase_);
    out_ += ':';
    if (n.valueBegin < n.valueEnd) {
      const size_t mark = out_.size();
      if (!remWs_) out_ += ' ';
      const size_t before = out_.size();
      if (n.custom) {
        Raw(text_.substr(t_[n.valueBegin].begin, RawEnd(n.valueEnd - 1) - t_[n.valueBegin].begin), false);
        GuardBackslash();
      } else {
        Tokens(n.valueBegin, n.valueEnd, Ctx::Value, Case::Unchanged);
      }
      if (out_.size() == before) out_.resize(mark);
    }
    // Some browsers drop "--x:;" as invalid, so an empty custom property gets
    // one blank. Always: a line break the layout puts after it would be a
    // blank in its value on the next run.
    if (n.custom && out_.back() == ':') out_ += ' ';
    if (semicolon) out_ += ';';
  }

  void AtRule(const Node& n, int level) {
    if (n.verbatim) {
      // Written token by token: blank lines may go from whitespace and
      // comments, never from inside a token such as a bad url.
      const auto last = std::lower_bound(t_.begin(), t_.end(), n.srcEnd,
                                         [](const Token& t, uint32_t end) { return t.end < end; });
      const uint32_t lastIndex = static_cast<uint32_t>(last - t_.begin());
      for (uint32_t i = n.begin - 1; i <= lastIndex && i < t_.size(); ++i) {
        const Tok k = t_[i].kind;
        if (k == Tok::Whitespace || k == Tok::Comment) {
          Raw(Text(i));
        } else {
          Raw(text_.substr(t_[i].begin, (i == lastIndex ? RawEnd(i) : t_[i].end) - t_[i].begin), false);
        }
      }
      GuardBackslash();
      return;
    }
    const std::string_view keyword = Text(n.begin - 1);
    if (HoldsEscapedBreak(keyword)) {
      Raw(keyword, false);
    } else {
      out_ += keyword;
    }
    const size_t mark = out_.size();
    out_ += ' ';
    Tokens(n.begin, n.end, Ctx::Value, Case::Unchanged);
    if (out_.size() == mark + 1) out_.resize(mark);
    if (n.hasBlock) {
      Block(n, level);
    } else {
      out_ += ';';
    }
  }

  // Where source text written as is ends when token `last` closes it: without
  // the blank a final hex escape swallowed, as Tokens() writes names.
  uint32_t RawEnd(uint32_t last) const {
    const Token& t = t_[last];
    return IsNameToken(t.kind) && t.escaped ? t.end - static_cast<uint32_t>(HexEscapeBlank(Text(t))) : t.end;
  }

  // Characters (not bytes) since the last line break.
  size_t LineLength() const {
    const size_t lb = out_.find_last_of('\n');
    const size_t from = lb == std::string::npos ? 0 : lb + 1;
    size_t n = 0;
    for (size_t i = from; i < out_.size(); ++i) {
      if ((static_cast<unsigned char>(out_[i]) & 0xC0) != 0x80) ++n;
    }
    return n;
  }

  void Block(const Node& n, int level) {
    if (compact_) {
      out_ += '{';
      InlineItems(n.children, level + 1);
      out_ += '}';
      return;
    }
    const bool nested = std::any_of(n.children.begin(), n.children.end(), NestedRule);
    if (!nested && ruleFormat_ != RuleFormat::MultipleLines) {
      const size_t mark = out_.size();
      out_ += remWs_ ? "{" : " {";
      InlineItems(n.children, level + 1);
      out_ += remWs_ ? "}" : " }";
      if (ruleFormat_ == RuleFormat::SingleLine) return;
      const bool broken = out_.find_first_of("\r\n", mark) != std::string::npos;
      if (!broken && static_cast<int64_t>(LineLength()) < blockIndent_) return;
      out_.resize(mark);
    }
    out_ += remWs_ ? "{" : " {";
    const size_t mark = out_.size();
    out_ += nl_;
    const size_t inner = out_.size();
    Items(n.children, level + 1);
    if (out_.size() == inner) out_.resize(mark);
    out_ += nl_;
    Indent(level);
    out_ += '}';
  }

  // Whitespace around these may go under RemWs without changing a thing.
  bool Loose(uint32_t i, Ctx ctx, bool before) const {
    const Tok k = t_[i].kind;
    if (k == Tok::Comma) return true;
    if (before) {  // token i follows the whitespace
      if (k == Tok::RightParen || k == Tok::RightSquare) return true;
    } else {      // token i precedes it
      if (k == Tok::LeftParen || k == Tok::LeftSquare || k == Tok::Function) return true;
    }
    if (ctx == Ctx::Selector) return IsDelim(i, '>') || IsDelim(i, '+') || IsDelim(i, '~');
    // In a selector " :" is a descendant combinator; elsewhere it is not,
    // except in selector() of @supports, so a colon that opens a pseudo-class
    // ("a :hover") keeps the blank before it.
    if (k == Tok::Colon) {
      const bool pseudo = i + 1 < t_.size() && (t_[i + 1].kind == Tok::Ident || t_[i + 1].kind == Tok::Function ||
                                                t_[i + 1].kind == Tok::Colon);
      return !before || !pseudo;
    }
    return IsDelim(i, '!');
  }

  // "(--x: )" as @supports tests it: the blank is the whole value, and some
  // browsers read "(--x:)" as invalid.
  bool EmptyCustomValue(uint32_t prev, uint32_t i) const {
    if (t_[prev].kind != Tok::Colon || t_[i].kind != Tok::RightParen) return false;
    uint32_t name = prev;
    while (name > 0 && (t_[name - 1].kind == Tok::Whitespace || t_[name - 1].kind == Tok::Comment)) --name;
    if (name == 0 || t_[name - 1].kind != Tok::Ident) return false;
    const std::string_view s = Text(name - 1);
    return s.size() >= 2 && s[0] == '-' && s[1] == '-';
  }

  // The case mode for token i of a selector, tracking where names stand.
  struct SelectorState {
    std::vector<bool> args;  // per open bracket: do selector rules apply inside
    int attr = 0;            // 0 outside [], 1 before the attribute name, 2 after it
  };

  Case SelectorTokenCase(uint32_t i, uint32_t b, uint32_t e, SelectorState& st) const {
    const Tok k = t_[i].kind;
    const bool applies = st.args.empty() || st.args.back();
    // Comments are nothing to CSS: "./**/a" is a class.
    uint32_t before = i;
    while (before > b && t_[before - 1].kind == Tok::Comment) --before;
    uint32_t after = i + 1;
    while (after < e && t_[after].kind == Tok::Comment) ++after;
    const bool afterColon = before > b && t_[before - 1].kind == Tok::Colon;
    const bool afterDot = before > b && IsDelim(before - 1, '.');
    const bool prefixNext = after < e && IsDelim(after, '|') && !(after + 1 < e && IsDelim(after + 1, '='));
    switch (k) {
      case Tok::Function:
        st.args.push_back(applies && afterColon && SelectorArgument(Text(i)));
        return applies && afterColon ? selectorCase_ : Case::Unchanged;
      case Tok::LeftParen:
        st.args.push_back(false);
        return Case::Unchanged;
      case Tok::RightParen:
        if (!st.args.empty()) st.args.pop_back();
        return Case::Unchanged;
      case Tok::LeftSquare:
        if (applies) st.attr = 1;
        return Case::Unchanged;
      case Tok::RightSquare:
        st.attr = 0;
        return Case::Unchanged;
      case Tok::Ident:
        if (!applies || afterDot) return Case::Unchanged;  // class names keep their case everywhere
        if (st.attr == 1) {
          if (prefixNext || CamelCase(Text(i))) return Case::Unchanged;  // namespace prefix, or an SVG name
          st.attr = 2;
          return selectorCase_;
        }
        if (st.attr == 2) return Case::Unchanged;  // attribute value or its flag
        if (afterColon) return selectorCase_;
        if (prefixNext || CamelCase(Text(i))) return Case::Unchanged;
        return selectorCase_;
      default:
        return Case::Unchanged;
    }
  }

  // What lay between the last token written and the next one: blanks (their
  // text kept in raw_ when KeepWs asks) and comments that were dropped.
  struct Gap {
    bool blank = false;
    bool dropped = false;
  };

  // Writes tokens [b, e) re-spaced by the options, in `caseMode`
  // for the names the context allows.
  void Tokens(uint32_t b, uint32_t e, Ctx ctx, Case caseMode) {
    // Without blanks to keep and without a case to set, tokens that touch in
    // the source get nothing between them: a run of them goes out whole, and
    // so does a name or value that is one run.
    const bool runs = remWs_ && caseMode == Case::Unchanged;
    if (runs && b < e) {
      uint32_t k = b;
      while (k < e && WrittenAsIs(t_[k]) && (k == b || t_[k].begin == t_[k - 1].end)) ++k;
      if (k == e) {
        out_.append(text_.data() + t_[b].begin, t_[e - 1].end - t_[b].begin);
        GuardBackslash();
        return;
      }
    }
    SelectorState st;
    uint32_t prev = UINT32_MAX;
    Gap gap;
    raw_.clear();
    for (uint32_t i = b; i < e; ++i) {
      const Token& t = t_[i];
      if (IntoGap(t, gap)) continue;
      const size_t sepAt = out_.size();
      if (prev != UINT32_MAX) WriteSeparator(prev, i, ctx, gap);
      if (escapeEnd_) KeepEscapeClosed(sepAt, t);
      WriteToken(t, TokenCase(i, b, e, ctx, caseMode, st));
      prev = i;
      gap = {};
      raw_.clear();
      if (runs && WrittenAsIs(t)) {
        uint32_t k = i + 1;
        while (k < e && WrittenAsIs(t_[k]) && t_[k].begin == t_[k - 1].end) ++k;
        if (k > i + 1) {
          out_.append(text_.data() + t_[i + 1].begin, t_[k - 1].end - t_[i + 1].begin);
          prev = i = k - 1;
        }
      }
    }
    escapeEnd_ = false;
    GuardBackslash();
  }

  // A token that WriteToken writes as it stands and after which nothing is
  // written before a token that touches it: no blank, comment, url or
  // escape, and no lone backslash.
  bool WrittenAsIs(const Token& t) const {
    switch (t.kind) {
      case Tok::Whitespace:
      case Tok::Comment:
      case Tok::Url:
      case Tok::BadUrl:
        return false;
      case Tok::Delim:
        return !t.escaped && text_[t.begin] != '\\';
      default:
        return !t.escaped;
    }
  }

  // Blanks and comments that go are not written where they stand; they only
  // decide what separates the tokens around them. True when `t` is one.
  bool IntoGap(const Token& t, Gap& gap) {
    if (t.kind == Tok::Whitespace) {
      gap.blank = true;
      if (keepWs_) raw_ += Text(t);
      return true;
    }
    if (t.kind == Tok::Comment && !KeepComment(t)) {
      gap.dropped = true;
      return true;
    }
    return false;
  }

  // Writes what goes between token `prev` and token `i` after it: the kept
  // whitespace, one blank, none, or an empty comment where the tokens would
  // otherwise run together.
  void WriteSeparator(uint32_t prev, uint32_t i, Ctx ctx, const Gap& gap) {
    const Token& t = t_[i];
    if (IsDelim(prev, '\\')) {
      out_ += nl_;  // only a line break keeps a lone backslash from escaping what follows
    } else if (keepWs_) {
      if (gap.blank) {
        Raw(raw_);
      } else if (gap.dropped && NeedSeparator(text_, t_[prev], t)) {
        out_ += "/**/";
      }
    } else if (t.kind == Tok::Comma) {
      // no blank before a comma
    } else if (t_[prev].kind == Tok::Comma) {
      if (!remWs_) out_ += ' ';
    } else if (gap.blank) {
      if (!remWs_ || !(Loose(prev, ctx, false) || Loose(i, ctx, true)) || NeedSeparator(text_, t_[prev], t) ||
          EmptyCustomValue(prev, i)) {
        out_ += ' ';
      }
    } else if (gap.dropped && NeedSeparator(text_, t_[prev], t)) {
      // The comment kept these apart; a blank would change a selector.
      out_ += "/**/";
    }
  }

  // After a name that ended in a hex escape: the escape would swallow the
  // first blank of the separator written at `sepAt`, or take a following hex
  // digit for its own; its blank goes back in.
  void KeepEscapeClosed(size_t sepAt, const Token& next) {
    const bool blank = out_.size() > sepAt && (out_[sepAt] == ' ' || out_[sepAt] == '\t' ||
                                               out_[sepAt] == '\n' || out_[sepAt] == '\r' || out_[sepAt] == '\f');
    if (blank || (out_.size() == sepAt && IsHexDigit(text_[next.begin]))) out_.insert(sepAt, 1, ' ');
  }

  // The case mode for token i: in selectors as the selector's names allow,
  // in property names for identifiers only, elsewhere none.
  Case TokenCase(uint32_t i, uint32_t b, uint32_t e, Ctx ctx, Case caseMode, SelectorState& st) const {
    if (caseMode == Case::Unchanged) return Case::Unchanged;
    if (ctx == Ctx::Selector) return SelectorTokenCase(i, b, e, st);
    return ctx == Ctx::Name && t_[i].kind == Tok::Ident ? caseMode : Case::Unchanged;
  }

  // Writes one token in case `mode`.
  void WriteToken(const Token& t, Case mode) {
    std::string_view s = Text(t);
    // A name that ends in a hex escape may have swallowed one blank; it is
    // written without it so that the layout's own blank or line break
    // serves instead, the same on every run.
    // Either way the escape stays open: a blank written next would be
    // swallowed again, so a separating blank has to be doubled.
    escapeEnd_ = false;
    // Only a backslash lets a line break into a name or a string.
    const bool escaped = t.escaped;
    if (escaped && IsNameToken(t.kind)) {
      const size_t swallowed = HexEscapeBlank(s);
      s.remove_suffix(swallowed);
      escapeEnd_ = EndsInHexEscape(s);
    }
    if (t.kind == Tok::Comment) {
      Raw(s);
    } else if (t.kind == Tok::BadUrl || t.kind == Tok::Url ||
               (escaped && s.find_first_of("\r\n") != std::string_view::npos)) {
      Raw(s, false);
    } else if (mode == Case::Unchanged) {
      out_ += s;
    } else {
      for (char c : s) out_ += ToCase(c, mode);
    }
  }

  // What follows a lone backslash would be read as escaped, so a line break
  // goes between them, as in the source.
  void GuardBackslash() {
    size_t n = 0;
    while (n < out_.size() && out_[out_.size() - 1 - n] == '\\') ++n;
    if (n % 2 == 1) out_ += nl_;
  }

  static constexpr size_t kPieceSize = size_t{256} << 10;

  const Sheet& s_;
  const Options& options_;
  const Writer* write_ = nullptr;  // set: the output goes out in pieces
  bool written_ = false;           // a piece that was not empty went out
  bool failed_ = false;            // the writer refused a piece
  const TokenArray& t_;
  std::string_view text_;
  std::string out_;
  std::string raw_;
  std::string indent_;
  std::string_view nl_ = "\n";
  bool remWs_ = false, keepWs_ = false, keepComments_ = true, remSemi_ = false, remBlank_ = false;
  bool compact_ = false;
  bool escapeEnd_ = false;  // the last token written ended in a hex escape
  int blank_ = 1;
  RuleFormat ruleFormat_ = RuleFormat::MultipleLines;
  Case selectorCase_ = Case::Unchanged, propCase_ = Case::Unchanged;
  int64_t blockIndent_ = 60;
};

}  // namespace

std::string Print(const Sheet& sheet, const Options& options) { return Printer(sheet, options).Run(); }

bool Print(const Sheet& sheet, const Options& options, const Writer& write) {
  return Printer(sheet, options).RunTo(write);
}

bool Prints(const Sheet& sheet, const Node& n, const Options& options) {
  if (n.kind == NodeKind::Comment) return KeptComment(TokenText(sheet.text, sheet.tokens[n.begin]), options.KeepComments);
  if (n.kind == NodeKind::Empty) return !options.RemExtraSemi;
  return true;
}

}  // namespace cssformat
