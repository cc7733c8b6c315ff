// The scanning loop of a pass: rules, declarations, braces, @media, and the
// structural fatal errors.
#include <algorithm>

#include "checker/checkpass.h"
#include "text/scan.h"

namespace stylora::checker {

namespace {

// The length is given because the list begins with a null character, at which a plain C string
// would end.
const CharSet kCheckWhitespace(std::string_view("\0\t\n\f\r ", 6));
const CharSet kStops("\"'/;{}u");
// ":" stops the scan only inside a block; between rules it belongs to selectors such as "a:hover".
// The "u" is there to catch "url(".
const CharSet kStopsInBlock("\"'/;{}u:");
const CharSet kDeclarationStops("\"'/;{}");
const CharSet kBlockStops("\"'/{}");

const char* const kMediaTypes[] = {"all",        "braille", "embossed", "handheld", "print",
                                   "projection", "screen",  "speech",   "tty",      "tv"};

// Positions count from 1 and `to_excl` is not included: Slice("abcdef", 2, 4) is "bc". Bounds
// outside the text are clamped, and a reversed range gives an empty view.
std::string_view Slice(std::string_view s, int from, int to_excl) {
  if (from < 1) from = 1;
  const int len = TextLength(s);
  if (to_excl > len + 1) to_excl = len + 1;
  if (to_excl <= from) return {};
  return s.substr(from - 1, to_excl - from);
}

}  // namespace

// lower_ is text_ with its ASCII letters folded, so one position serves both: the scan runs on
// lower_, while names and values are cut from text_.
CheckPass::CheckPass(std::string_view text, Definitions& defs, const MessageTable& messages)
    : text_(text), lower_(LowerAscii(text)), len_(TextLength(text)), defs_(defs), messages_(messages),
      ws_(kCheckWhitespace) {}

void CheckPass::SkipWs(std::string_view s, int& pos) const { SkipCharsIn(s, ws_, pos); }

// Expects `pos` on the opening quote and leaves it past the closing one. `base` is added to
// reported positions when `s` is a slice of the sheet.
bool CheckPass::SkipQuoted(std::string_view s, int& pos, int base) {
  const char quote = CharAt(s, pos);
  const int open = pos;
  const CharSet stop(std::string_view(&quote, 1));
  ++pos;
  while (true) {
    SkipCharsUntil(s, stop, pos);
    if (pos > TextLength(s)) {
      ReportFatal(base + open, 1, MissingQuote);
      return false;
    }
    ++pos;  // past the quote, escaped or not
    // An odd run of backslashes escapes the quote; in "\\" the two are one
    // escaped backslash, and the quote closes the string.
    int backslashes = 0;
    while (CharAt(s, pos - 2 - backslashes) == '\\') ++backslashes;
    // In "a\"b" the quote at position 4 follows one backslash, so the search goes on; the one at 6
    // follows none and ends the string with `pos` at 7.
    if (backslashes % 2 == 0) return true;
  }
}

void CheckPass::SkipComment(std::string_view s, int& pos) const {
  pos += 2;  // the search for the end starts after "/*"
  static const std::vector<std::string> kEnd{"*/"};
  TakeUntilAnyOf(s, kEnd, true, pos);
}

std::string CheckPass::StripComments(std::string_view s, int base) {
  std::string out(s);
  const CharSet stops("\"'/");
  int pos = 1;
  const int len = TextLength(s);
  while (continue_) {
    SkipCharsUntil(s, stops, pos);
    if (pos > len) break;
    const char c = CharAt(s, pos);
    if (c == '/' && CharAfter(s, pos) == '*') {
      const int from = pos;
      SkipComment(s, pos);
      // An open comment is blanked up to the end, its last character excepted.
      std::fill(out.begin() + (from - 1), out.begin() + (pos - 1), ' ');
      if (pos <= from + 1) pos = from + 2;
    } else if (c == '/') {
      ++pos;
    } else if (!SkipQuoted(s, pos, base)) {
      break;
    }
  }
  return out;
}

void CheckPass::PushRecord(const TCSSVldtnRslt& record) {
  records_.push_back(record);
  selectors_.insert(record.Selector);
  // Flag 'a' marks a rule still open. open_ is the stack of such rules as indices into records_,
  // innermost last, and OnCloseBrace takes them off again.
  if (record.Flags.Has('a')) open_.push_back(static_cast<int>(records_.size()) - 1);
}

int CheckPass::FindOpenRule() const { return open_.empty() ? -1 : open_.back(); }

// Jumps from one stop character to the next and hands each to its handler. state_ says whether the
// text before it was a selector, a property name or a value, and the *_start_ marks say where that
// text began. A handler must move pos_ or change state_, or the loop would stand still.
void CheckPass::Run() {
  if (len_ == 0) return;
  pos_ = 1;
  SkipWs(lower_, pos_);
  pending_ = TCSSVldtnRslt{};
  pending_.StartPos = pos_;
  current_ = 0;
  state_ = State::BetweenRules;
  depth_ = 0;
  in_media_ = false;
  selector_start_ = property_start_ = pos_;

  while (continue_) {
    SkipCharsUntil(lower_, state_ == State::BetweenRules ? kStops : kStopsInBlock, pos_);
    const char c = CharAt(lower_, pos_);
    if (state_ != State::InValue) property_.clear();
    switch (c) {
      case '"':
      case '\'':
        SkipQuoted(lower_, pos_);
        break;
      case '/':
        if (CharAfter(lower_, pos_) == '*') {
          OnComment();
        } else {
          ++pos_;
        }
        break;
      case ':':
        OnColon();
        break;
      case ';':
        OnSemicolon();
        break;
      case 'u':
        if (state_ == State::InValue && lower_.compare(pos_ - 1, 4, "url(") == 0) {
          int consumed = 0;
          int end = 0;
          // The URL is taken as a whole because its contents may hold stop characters: the ":" in
          // url(data:...) would otherwise count as a second colon in the value. `end` counts from
          // 1 within the substring, so from position 10 an end of 9 leads to 18.
          if (CheckUrl(std::string_view(lower_).substr(pos_ - 1), consumed, false, end, pos_ - 1)) {
            pos_ += end - 1;
          } else {
            ReportFatal(pos_, len_ - pos_ + 1, BlockParseError, Current().Selector);
          }
        } else {
          ++pos_;
        }
        break;
      case '{':
        OnOpenBrace();
        break;
      case '}':
        OnCloseBrace();
        break;
      default:
        ++pos_;
        break;
    }
    if (!continue_) break;
    // One open brace is allowed outside @media and two inside, so "a{b{" fails at its second
    // brace. The test runs after each handler, once depth_ and in_media_ are up to date.
    if ((!in_media_ && (depth_ > 1 || depth_ < 0)) || (in_media_ && depth_ > 2)) {
      ReportFatal(last_brace_, 1, BraceMismatch);
    } else if (pos_ > len_) {
      if (depth_ != 0) ReportFatal(last_brace_, 1, BraceMismatch);
      break;
    }
  }
}

void CheckPass::OnComment() {
  SkipComment(lower_, pos_);
  SkipWs(lower_, pos_);
  int& mark = state_ == State::BetweenRules     ? selector_start_
              : state_ == State::InDeclarations ? property_start_
                                                : value_start_;
  // Comments before a selector, a property or a value are not part of it.
  if (nonblank_mark_ == &mark && nonblank_at_ == mark) return;
  if (Trim(StripComments(Slice(text_, mark, pos_), mark - 1)).empty()) {
    mark = pos_;
  } else {
    // Remembers that this stretch already holds real text. While the mark stays put, further
    // comments cannot make it blank again, so it need not be stripped anew for each one.
    nonblank_mark_ = &mark;
    nonblank_at_ = mark;
  }
}

void CheckPass::OnColon() {
  const int colon = pos_;
  pos_ = colon + 1;
  // A second colon in a value usually means a missing ";", as in "color:red width:1px". The
  // message reaches from the property's start to this colon.
  if (state_ == State::InValue) {
    ReportFatal(property_start_, pos_ - property_start_, BlockParseError, Current().Selector);
    return;
  }
  const std::string name(Trim(StripComments(Slice(text_, property_start_, colon), property_start_ - 1)));
  // StripComments may have met an unclosed quote and ended the pass; `name` would then be
  // incomplete.
  if (!continue_) return;
  TCSSVldtnRslt& r = Current();
  const int span = colon - property_start_;
  if (name.empty()) {
    r.Messages.clear();
    AddMessage(r, false, property_start_, span, BlockParseError, r.Selector);
    r.Flags.Add('n');
    SkipBlock();
  } else if (!IsCssIdentifier(name, true)) {
    AddMessage(r, false, property_start_, span, InvalidPropertyName, name);
    SkipDeclaration();
  } else if (!defs_.IsKnownProperty(name)) {
    AddMessage(r, false, property_start_, span, UnsupportedProperty, name);
    SkipDeclaration();
  } else {
    if (current_properties_.count(name) > 0) {
      // insert() succeeds once per name, so of three "color" declarations in one rule the second
      // is reported and the third is not.
      if (current_reported_.insert(name).second) {
        AddMessage(r, false, property_start_, span, DuplicateProperty, name, r.Selector);
        r.ReportedDuplicates.push_back(name);
      }
    } else {
      current_properties_.insert(name);
      r.Properties.push_back(name);
    }
    property_ = name;
    state_ = State::InValue;
    SkipWs(text_, pos_);
    value_start_ = pos_;
  }
}

void CheckPass::OnSemicolon() {
  // Inside a block a ";" must end a value. Both ";;" and "; ;" are fatal: the first by the
  // character before, the second because the state has already gone back to InDeclarations.
  if (CharBefore(text_, pos_) == ';' || state_ == State::InDeclarations) {
    ReportFatal(last_brace_, 1, TooManySemicolons);
    return;
  }
  if (state_ == State::InValue) {
    // Flag 'r' records that the rule had a declaration, so OnCloseBrace does not take it for an
    // empty block.
    Current().Flags.Add('r');
    CheckDeclarationValue(property_, Slice(text_, value_start_, pos_), pos_);
    ++pos_;
    SkipWs(text_, pos_);
    property_start_ = pos_;
    state_ = State::InDeclarations;
    return;
  }
  // Between rules a ";" ends a statement such as @import or @charset: it has
  // no record and the check goes on with the next rule.
  ++pos_;
  SkipWs(lower_, pos_);
  selector_start_ = pos_;
}

void CheckPass::OnOpenBrace() {
  ++depth_;
  const std::string sel(Trim(Slice(lower_, selector_start_, pos_)));
  switch (state_) {
    case State::BetweenRules: {
      pending_.Selector = sel;
      pending_.StartPos = selector_start_;
      pending_.Length = 0;
      pending_.Messages.clear();
      pending_.Properties.clear();
      pending_.ReportedDuplicates.clear();
      pending_.Flags.Clear();
      pending_.Flags.Add('a');
      // Must come before PushRecord, which adds the selector to selectors_; afterwards every rule
      // would look like a repetition.
      if (selectors_.count(sel) > 0) {
        AddMessage(pending_, false, selector_start_, static_cast<int>(sel.size()), SelectorRedeclared, sel);
      }
      PushRecord(pending_);
      current_ = static_cast<int>(records_.size()) - 1;
      current_properties_.clear();
      current_reported_.clear();
      last_brace_ = pos_;
      const int brace = pos_;
      ++pos_;
      // Cutting at 7 characters takes in the one after the name: "@media " trims to "@media",
      // while "@mediax" does not match.
      if (Trim(std::string_view(sel).substr(0, 7)) == "@media" && !in_media_) {
        CheckMediaTypes(records_[current_], brace);
        // state_ stays BetweenRules after an @media brace, so that the text inside is read as
        // selectors of further rules.
        in_media_ = true;
      } else {
        state_ = State::InDeclarations;
      }
      SkipWs(lower_, pos_);
      selector_start_ = property_start_ = pos_;
      break;
    }
    case State::InValue:
      // Read again as a brace inside a block; the depth test then fails.
      state_ = State::InDeclarations;
      selector_start_ = property_start_ = pos_;
      break;
    case State::InDeclarations:
      ++pos_;
      break;
  }
}

void CheckPass::OnCloseBrace() {
  last_brace_ = pos_;
  --depth_;
  if (depth_ < 0) {
    ReportFatal(last_brace_, 1, CloseBeforeOpen);
    return;
  }
  // The innermost open rule is the one this brace closes; inside @media the enclosing record stays
  // on the stack below it.
  const int open = FindOpenRule();
  if (open < 0) {
    continue_ = false;
    return;
  }
  open_.pop_back();
  TCSSVldtnRslt& r = records_[open];
  r.Flags.Remove('a');
  r.Flags.Add('c');
  r.Length = pos_ - pending_.StartPos + 1;
  switch (state_) {
    case State::InDeclarations:
      // Without a single declaration, leftover text is a property lacking its colon, as "color" in
      // "a{color}". If only blanks remain, the block is reported as empty.
      if (!r.Flags.Has('r')) {
        const std::string t(Trim(Slice(text_, property_start_, pos_)));
        if (!t.empty()) {
          AddMessage(r, false, property_start_, static_cast<int>(t.size()), UnsupportedProperty, t);
        } else {
          AddMessage(r, false, r.StartPos, r.Length, EmptyBlock, r.Selector);
        }
      }
      ++pos_;
      SkipWs(lower_, pos_);
      pending_.StartPos = pos_;
      break;
    case State::InValue:
      r.Flags.Add('r');
      // The last declaration of a block may go without a ";", so its value is checked here, up to
      // the brace.
      CheckDeclarationValue(property_, Slice(text_, value_start_, pos_), pos_);
      ++pos_;
      break;
    // Reached when the brace closes the @media block itself, since between its inner rules the
    // state is BetweenRules.
    case State::BetweenRules:
      ++pos_;
      break;
  }
  if (in_media_ && depth_ == 0) in_media_ = false;
  state_ = State::BetweenRules;
  SkipWs(lower_, pos_);
  selector_start_ = pos_;
}

// Leaves pos_ on the stop character it returns, so the caller decides whether to step over it. A
// null means the end of the text or a fatal error. `stops` has to contain the quotes and "/", or
// strings and comments would not be recognised.
char CheckPass::NextOutsideStrings(const CharSet& stops) {
  while (continue_) {
    SkipCharsUntil(lower_, stops, pos_);
    if (pos_ > len_) break;
    const char c = CharAt(lower_, pos_);
    if (c == '"' || c == '\'') {
      SkipQuoted(lower_, pos_);
    } else if (c == '/' && CharAfter(lower_, pos_) == '*') {
      const int from = pos_;
      SkipComment(lower_, pos_);
      if (pos_ <= from) pos_ = from + 1;
    } else if (c == '/') {
      ++pos_;
    } else {
      return c;
    }
  }
  return '\0';
}

void CheckPass::SkipDeclaration() {
  // Set for a refused declaration too. When the skip ends at a brace, property_start_ still points
  // at the refused text, and this flag keeps OnCloseBrace from reporting it a second time.
  Current().Flags.Add('r');
  if (NextOutsideStrings(kDeclarationStops) != ';') return;  // a brace is left for the loop
  ++pos_;
  SkipWs(lower_, pos_);
  property_start_ = pos_;
  state_ = State::InDeclarations;
}

void CheckPass::SkipBlock() {
  // Starts at 1 for the rule's own brace, already passed. For the rest "b{c}d}" the count goes 2,
  // 1, 0 and pos_ stays on the last brace, which Run then hands to OnCloseBrace.
  int count = 1;
  for (char c = NextOutsideStrings(kBlockStops); c != '\0'; c = NextOutsideStrings(kBlockStops)) {
    if (c == '{') {
      ++count;
    } else if (--count == 0) {
      return;  // on the block's own closing brace
    }
    ++pos_;
  }
}

void CheckPass::CheckMediaTypes(TCSSVldtnRslt& record, int brace_pos) {
  const std::string_view sel = record.Selector;
  auto error = [&] {
    AddMessage(record, false, record.StartPos, brace_pos - record.StartPos, UnknownMedia, sel);
  };
  if (sel.size() < 7 || Trim(sel.substr(6)).empty()) return error();
  const CharSet word_stops = ws_ + CharSet(",");
  const int len = TextLength(sel);
  // Position 7 is the first after the six characters of "@media", counted from 1.
  int p = 7;
  while (p <= len) {
    SkipWs(sel, p);
    const std::string word = TakeCharsUntil(sel, word_stops, p);
    if (std::find(std::begin(kMediaTypes), std::end(kMediaTypes), word) == std::end(kMediaTypes)) return error();
    SkipWs(sel, p);
    if (CharAt(sel, p) == ',') {
      ++p;
      SkipWs(sel, p);
      // A comma must be followed by another type. In "@media screen, tv" `p` is 16 of 17 here and
      // goes on; in "@media tv," it is past the end and is an error.
      if (p >= len) return error();
    } else if (p < len) {
      // After a type only a comma or the end may follow, so this check refuses a query such as
      // "screen and (color)".
      return error();
    }
  }
}

}  // namespace stylora::checker
