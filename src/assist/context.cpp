/*
 * Decides from the text around the caret whether a property name or a value is wanted there, which
 * span the insertion replaces and what must follow it. TContextText answers for characters and
 * highlighter tokens by character position, counted from 1, and caches its byte cursor, the states
 * of line starts and some highlighted lines. TContextAnalysis walks back from the caret over these
 * to classify the place, then forward to see what already follows. Its steps share the result r_
 * and the flag stop_, which FindCompletionContext resets at the start of a request.
 */
#include "assist/context.h"

#include <algorithm>

#include "text/charset.h"
#include "text/lines.h"

namespace stylora {

namespace {

bool Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
bool Break(char c) { return c == '\r' || c == '\n'; }

const std::string kNone = "tnone";
const std::string kEmpty;

const CharSet kBlank("\t\n\r ");
const CharSet kName = CharSet("-\\_") + CharSet::Range('0', '9') + CharSet::Range('A', 'Z') + CharSet::Range('a', 'z');
const CharSet kWord = kName + CharSet("#%().");
const CharSet kNameOrBlank = kName + kBlank;
const CharSet kWordEnd = kBlank + CharSet("\"',/:;{}");
const CharSet kStructure("\"'/:;{}");

// At gives 0 outside the text and 0 is in no set, so loops that run while In holds end at both
// ends of the text.
bool In(const CharSet& set, char32_t c) { return c != 0 && c < 128 && set.Contains(static_cast<char>(c)); }

bool StartsWithCss(const std::string& token) { return token.compare(0, 4, "tcss") == 0; }

}  // namespace

// ---- TContextText ----

TContextText::TContextText(std::string_view text, const TRuleSet& rules, StartState start_state)
    : text_(text), rules_(rules), start_state_(std::move(start_state)) {
  // Pairs of line start byte and highlighter state, in ascending order. This first entry means
  // back() can be read at any time.
  states_.emplace_back(0, 0);
}

// The characters that begin in bytes [from, to); the first byte of the text
// always begins one.
int TContextText::CountStarts(int from, int to) const {
  if (from >= to) return 0;
  int count = 0;
  // Counts even a stray continuation byte, so that the count agrees with ByteOf, where position 1
  // is byte 0.
  if (from == 0) {
    count = 1;
    from = 1;
  }
  return count + static_cast<int>(CountCharacters(text_.substr(static_cast<size_t>(from), static_cast<size_t>(to - from))));
}

int TContextText::Length() {
  if (length_ < 0) length_ = CountStarts(0, static_cast<int>(text_.size()));
  return length_;
}

// Moves the cached cursor to character i and returns its byte. A position past the end stops at
// the text's size: in "aéb" the positions 1, 2 and 3 are bytes 0, 1 and 3, while 4 and 9 both give
// 4.
int TContextText::ByteOf(int i) {
  const int n = static_cast<int>(text_.size());
  if (i < 1) i = 1;
  if (i == cursor_pos_) return cursor_byte_;
  // From the cursor, or from the start when that is nearer.
  if (i - 1 < std::abs(i - cursor_pos_)) {
    cursor_pos_ = 1;
    cursor_byte_ = 0;
  }
  while (cursor_pos_ < i && cursor_byte_ < n) {
    ++cursor_byte_;
    while (cursor_byte_ < n && Continuation(text_[cursor_byte_])) ++cursor_byte_;
    ++cursor_pos_;
  }
  while (cursor_pos_ > i) {
    --cursor_byte_;
    while (cursor_byte_ > 0 && Continuation(text_[cursor_byte_])) --cursor_byte_;
    --cursor_pos_;
  }
  return cursor_byte_;
}

int TContextText::PositionOfByte(int byte) {
  const int n = static_cast<int>(text_.size());
  if (byte >= n) {
    cursor_pos_ = Length() + 1;
    cursor_byte_ = n;
    return cursor_pos_;
  }
  if (byte <= 0) return 1;
  while (byte > 0 && Continuation(text_[static_cast<size_t>(byte)])) --byte;
  // Counted from the cursor or from the start, whichever is nearer.
  int pos;
  // No character begins at the end of the text, so a cursor standing there is one further position
  // to take off. In "ab" with the cursor at position 3, byte 2, byte 1 gives 3 - 0 - 1 = 2.
  if (byte < std::abs(byte - cursor_byte_))
    pos = CountStarts(0, byte + 1);
  else if (byte >= cursor_byte_)
    pos = cursor_pos_ + CountStarts(cursor_byte_ + 1, byte + 1);
  else
    pos = cursor_pos_ - CountStarts(byte + 1, std::min(cursor_byte_ + 1, n)) - (cursor_byte_ >= n ? 1 : 0);
  cursor_pos_ = pos;
  cursor_byte_ = byte;
  return pos;
}

char32_t TContextText::At(int i) {
  if (i < 1) return 0;
  const int n = static_cast<int>(text_.size());
  const int b = ByteOf(i);
  if (b >= n || cursor_pos_ != i) return 0;
  const auto c = static_cast<unsigned char>(text_[b]);
  if (c < 0x80) return c;
  // Anything beyond ASCII is in no set; its exact code only helps debugging.
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  char32_t code = c & (0x3F >> extra);
  for (int k = 1; k <= extra && b + k < n && Continuation(text_[b + k]); ++k)
    code = (code << 6) | (static_cast<unsigned char>(text_[b + k]) & 0x3F);
  return code;
}

int TContextText::LineEndOf(int byte) const {
  const int n = static_cast<int>(text_.size());
  if (byte >= n) return n;
  // The "\n" of a "\r\n" pair belongs to the line that its "\r" ends: in "a\r\nb" byte 2 gives 1,
  // not 2.
  if (text_[byte] == '\n' && byte > 0 && text_[byte - 1] == '\r') return byte - 1;
  while (byte < n && !Break(text_[byte])) ++byte;
  return byte;
}

// Needs an end found by LineEndOf; a byte between "\r" and "\n" would look like an empty line of
// its own.
int TContextText::LineStartOf(int end) const {
  while (end > 0 && !Break(text_[end - 1])) --end;
  return end;
}

int TContextText::LineLengthAt(int i) {
  const int end = LineEndOf(ByteOf(i));
  const int start = LineStartOf(end);
  int count = 0;
  for (int b = start; b < end; ++b) count += !Continuation(text_[static_cast<size_t>(b)]) || b == start;
  return count;
}

// The state depends on all lines before, so they are highlighted in order from the last known one
// and each start is kept. A later request for an earlier line is then only a look-up.
int TContextText::StateOfLineAt(int line_start) {
  // A text that is a view into a longer one may start inside a comment.
  if (start_state_) return start_state_(line_start);
  if (line_start <= 0) return 0;
  const auto known = std::lower_bound(states_.begin(), states_.end(), std::make_pair(line_start, -1));
  if (known != states_.end() && known->first == line_start) return known->second;
  const int n = static_cast<int>(text_.size());
  while (states_.back().first < line_start && states_.back().first < n) {
    const auto [start, state] = states_.back();
    const int end = LineEndOf(start);
    scratch_.resize(static_cast<size_t>(end - start) + 1);
    const int next_state = rules_.HighlightLine(text_.substr(start, end - start), state, scratch_.data());
    int next = end;
    if (next < n && text_[next] == '\r') ++next;
    if (next < n && text_[next] == '\n') ++next;
    // With no break character there is no next line to record. In "a{\r\nb" the recorded starts
    // are 0 and 4.
    if (next == end) break;  // the last line
    states_.emplace_back(next, next_state);
  }
  return states_.back().first == line_start ? states_.back().second : 0;
}

// Returns the cached line holding the byte, or highlights it into the entry used longest ago. The
// reference holds only until a later call reuses that entry.
TContextText::Line& TContextText::LineAt(int byte) {
  for (Line& line : lines_) {
    if (line.start < 0) continue;
    const bool inside = byte >= line.start && byte <= line.end;
    const bool crlf = byte == line.end + 1 && line.end < static_cast<int>(text_.size()) && text_[line.end] == '\r' &&
                      text_[byte] == '\n';
    if (inside || crlf) {
      line.use = ++clock_;
      return line;
    }
  }
  Line& line = *std::min_element(lines_.begin(), lines_.end(),
                                 [](const Line& a, const Line& b) { return a.use < b.use; });
  line.end = LineEndOf(byte);
  line.start = LineStartOf(line.end);
  line.state = StateOfLineAt(line.start);
  line.tokens.resize(static_cast<size_t>(line.end - line.start) + 1);
  rules_.HighlightLine(text_.substr(line.start, line.end - line.start), line.state, line.tokens.data());
  // -1 marks the token at the line's end as not yet worked out; TokenAt fills it in when first
  // asked.
  line.eol_token = -1;
  line.use = ++clock_;
  return line;
}

// Highlights the line with a blank added and returns that blank's token, which gives a token to a
// position where the line has no character. With at_start the blank stands alone, so only the
// state carried into the line counts.
int TContextText::BlankToken(const Line& line, bool at_start) {
  blank_line_.assign(at_start ? std::string_view() : text_.substr(line.start, line.end - line.start));
  blank_line_ += ' ';
  scratch_.resize(blank_line_.size());
  rules_.HighlightLine(blank_line_, line.state, scratch_.data());
  return scratch_.back();
}

const std::string& TContextText::TokenAt(int i) {
  if (i < 1) return kNone;
  const int byte = ByteOf(i);
  Line& line = LineAt(byte);
  int token;
  if (byte >= line.end) {
    if (line.eol_token < 0) line.eol_token = BlankToken(line, false);
    token = line.eol_token;
  } else {
    token = line.tokens[static_cast<size_t>(byte - line.start)];
  }
  return token < rules_.TokenCount() ? rules_.TokenName(token) : kEmpty;
}

const std::string& TContextText::LineStartTokenAt(int i) {
  const int token = BlankToken(LineAt(ByteOf(std::max(i, 1))), true);
  return token < rules_.TokenCount() ? rules_.TokenName(token) : kEmpty;
}

// ---- TContextAnalysis ----

namespace {

void BackOver(TContextText& t, const CharSet& set, int& i) {
  while (i > 0 && In(set, t.At(i))) --i;
}
void ForwardOver(TContextText& t, const CharSet& set, int& i) {
  while (In(set, t.At(i))) ++i;
}
void ForwardTo(TContextText& t, const CharSet& set, int& i) {
  if (i < 1) i = 1;
  while (i <= t.Length() && !In(set, t.At(i))) ++i;
}

}  // namespace

// A token whose name does not begin with "tcss" sets stop_, which stays set for the rest of the
// request; callers may therefore take several steps before testing it. A "%" or "/" is first given
// the token before it, looking two back when a "%" precedes.
const std::string& TContextAnalysis::CssTokenAt(int i) {
  const std::string& t = t_.TokenAt(i);
  if (StartsWithCss(t)) return t;
  const char32_t c = t_.At(i);
  if (c == '%' || c == '/') {
    const int j = t_.At(i - 1) == '%' ? i - 2 : i - 1;
    const std::string& before = t_.TokenAt(j);
    if (StartsWithCss(before)) return before;
  }
  stop_ = true;
  return kEmpty;
}

void TContextAnalysis::SkipCommentBack(int& i) {
  while (!stop_) {
    if (CssTokenAt(i) == "tcsscomment") {
      while (i > 0 && t_.At(i) != '*') --i;
      i -= 2;
      continue;
    }
    BackOver(t_, kBlank, i);
    // Another comment right before this one (after blanks) is passed over too.
    if (t_.At(i) == '/' && t_.TokenAt(i) == "tcsscomment") continue;
    if (t_.At(i - 1) != '/') break;
    --i;
  }
}

void TContextAnalysis::SkipCommentForward(int& i) {
  const int end = t_.Length() + 1;
  while (!stop_ && i <= end) {
    if (CssTokenAt(i) == "tcsscomment") {
      while (i < end && t_.At(i) != '*') ++i;
      i += 2;
      continue;
    }
    BackOver(t_, kBlank, i);
    if (t_.At(i - 1) != '/') break;
    --i;
  }
}

// A name counts as a property only when ";" or "{" stands before it, blanks and comments aside. In
// "a:hover" nothing precedes the "a", so the answer is false.
bool TContextAnalysis::IsPropertyNameAt(int i) {
  int j = i;
  if (t_.At(j) == ':') --j;
  if (In(kBlank, t_.At(j))) BackOver(t_, kBlank, j);
  const int name_end = j;
  BackOver(t_, kName, j);
  // Set before the answer is known and kept when it is false, so that FindValueContext can go on
  // with the start of a value word.
  if (r_.start == 0) r_.start = j + 1;
  BackOver(t_, kBlank, j);
  SkipCommentBack(j);
  BackOver(t_, kBlank, j);
  const char32_t c = t_.At(j);
  if (c != ';' && c != '{') return false;
  // Only for their effect on the stop flag.
  CssTokenAt(j);
  int k = name_end + 1;
  ForwardOver(t_, kName, k);
  CssTokenAt(k);
  return true;
}

bool TContextAnalysis::FindValueContext(int p) {
  int i = p;
  while (!stop_ && i > 0) {
    const std::string& token = CssTokenAt(i);
    if (stop_) return false;
    // Strings are passed over whole, so a ":" or ";" inside one decides nothing.
    if (token == "tcssstring") {
      if (r_.start == 0) r_.start = i + 1;
      while (i > 0 && t_.TokenAt(i) == "tcssstring") --i;
      continue;
    }
    if (token == "tcsscomment") {
      SkipCommentBack(i);
      continue;
    }
    const char32_t c = t_.At(i);
    if (c == ':') {
      int j = i - 1;
      BackOver(t_, kBlank, j);
      return IsPropertyNameAt(j) && !stop_;
    }
    if (c == '}' || c == ';' || c == '{') return false;
    // Only the blank or quote nearest to p sets the start. In "a{color: re" the blank at 9 makes
    // it 10, the "r", and the walk goes on to the ":" at 8.
    if ((In(kBlank, c) || c == '"' || c == '\'') && r_.start == 0) r_.start = i + 1;
    --i;
  }
  return false;
}

CompletionContext TContextAnalysis::FindCompletionContext(const TCaretPlace& caret, bool explicit_request) {
  r_ = CompletionContext{};
  stop_ = false;
  // Taken before the search fills r_, so a failed request returns no half-set start or length,
  // only beyondEnd.
  const CompletionContext none = r_;
  const int c = caret.offset;
  const int L = caret.selection;
  const int line_length = t_.LineLengthAt(c + 1);
  if (caret.column > line_length) r_.beyondEnd = caret.column - line_length;
  const auto not_found = [&] {
    CompletionContext result = none;
    result.beyondEnd = r_.beyondEnd;
    r_ = result;
    return r_;
  };

  const std::string_view bytes = t_.Bytes();
  if (std::all_of(bytes.begin(), bytes.end(), [](char ch) { return static_cast<unsigned char>(ch) <= ' '; }))
    return not_found();

  // The offset counts the characters before the caret, so a is the position right of it and a - 1
  // the one left of it.
  const int a = c + 1;
  const char32_t A = t_.At(a);
  const char32_t P = t_.At(a - 1);

  // The current word: only its tokens' effect on the stop flag counts.
  int word_start = a, word_end = a - 1;
  if (In(kWord, P)) {
    word_start = word_end = a - 1;
    while (In(kWord, t_.At(word_start - 1))) --word_start;
  }
  while (In(kWord, t_.At(word_end + 1))) ++word_end;
  if (word_end >= word_start) CssTokenAt(word_end);
  // Without a word, word_end is below word_start and the caret position itself is tested. A word
  // that opens the text tests position 0, whose token "tnone" sets the flag.
  CssTokenAt(word_end >= word_start ? word_start - 1 : a);

  if (!explicit_request && P == ';') return not_found();

  int p;
  // Chooses the position p to classify. A selection or a caret touching no word starts the
  // replaced range at the caret. A word followed by a blank is judged by its last character, since
  // the blank may have another token.
  if (L > 0) {
    r_.start = a;
    r_.length = L;
    p = a;
  } else if (!In(kWord, A) && !In(kWord, P)) {
    r_.start = a;
    p = a;
  } else if (In(kWord, P) && In(kBlank, A)) {
    p = a - 1;
  } else {
    p = a;
  }

  const std::string t = CssTokenAt(p);
  if (stop_ || t == "tcsscomment") return not_found();

  const char32_t at_p = t_.At(p);
  // The place found: 1 in a property name, 2 on the colon after it, 3 where a new name may begin,
  // 4 in a value, 0 undecided.
  int d = 0;
  if ((t == "tcssproperty" || t == "tcssresword") && IsPropertyNameAt(p)) {
    d = 1;
  } else if (t == "tcsssymbol" && at_p == ':' && IsPropertyNameAt(p)) {
    d = 2;
  } else if ((t == "tcsssymbol" && In(kBlank, at_p)) || (t == "tcssbracket" && at_p == '}') ||
             (t == "tcsssymbol" && at_p == ';')) {
    // A "}" or ";" at p lies right of the caret, so the walk back begins before it. In "a{ }" with
    // the caret before the "}", q goes from 3 to the "{" at 2 and a name may begin at 4.
    int q = p - ((t == "tcssbracket" || at_p == ';') ? 1 : 0);
    do {
      if (stop_) break;
      SkipCommentBack(q);
      BackOver(t_, kNameOrBlank, q);
      SkipCommentBack(q);
    } while (In(kNameOrBlank, t_.At(q)));
    // A "{" that opens a media block, or a ";" that ends an import, leaves
    // the caret where a selector belongs.
    const bool opens_declarations = (t_.At(q) == '{' || t_.At(q) == ';') && t_.TokenAt(q) != "tcssmedia" &&
                                    t_.TokenAt(q) != "tcssimport";
    if (!stop_ && opens_declarations) {
      d = 3;
      r_.start = p;
    }
  }
  if (stop_) return not_found();
  if (d == 0) {
    if (!FindValueContext(p) || stop_) return not_found();
    d = 4;
  }

  r_.found = true;
  r_.kind = d == 4 ? 2 : 1;
  // Form 2 adds nothing; values and a caret on the colon keep it.
  r_.form = 2;

  // Where the replaced word ends, and what follows it.
  int e = L == 0 ? r_.start + r_.length : p + L;
  ForwardTo(t_, kWordEnd, e);
  // A selection keeps its own length. Otherwise the range runs to the word's end, so a caret
  // inside "color" replaces the whole name.
  if (r_.length == 0) r_.length = e - r_.start;
  ForwardOver(t_, kBlank, e);
  // True when no structure character follows directly. The loop then looks for the next one beyond
  // strings and comments; if there is none, e passes the end and the form stays 2.
  const bool plain = !In(kStructure, t_.At(e));
  if (plain) {
    const int end = t_.Length();
    while (e <= end) {
      ++e;
      ForwardTo(t_, kStructure, e);
      if (e > end) break;
      const std::string& token = t_.TokenAt(e);
      if (token == "tcssstring") {
        while (e < end && t_.TokenAt(e + 1) == "tcssstring") ++e;
        continue;
      }
      if (token == "tcsscomment") {
        SkipCommentForward(e);
        continue;
      }
      break;
    }
  }

  if (e >= 1 && e <= t_.Length()) {
    const char32_t ch = t_.At(e);
    int r = e - 1;
    BackOver(t_, kBlank, r);
    e = r;
    BackOver(t_, kWord, r);
    BackOver(t_, kBlank, r);
    // The position just after the name. With the caret inside the name, "a{color:red}" keeps form
    // 2 as the colon is there, "a{col;}" gets 3 and "a{col}" gets 0.
    const int name_end = r_.start + r_.length;
    if (d == 1) {
      if (ch == ':')
        r_.form = name_end == r - 1 ? 0 : 2;
      else if (ch == ';')
        r_.form = 3;
      else if (ch == '}' && name_end >= r)
        r_.form = 0;
    } else if (d == 3) {
      // A ":" found past another word belongs to the next declaration, so the new name needs its
      // own ": ;". In "a{ color:red}" with the caret after the "{", the search passes "color" to
      // the ":" at 9 and gives form 0.
      if ((ch == ':' && plain) || ch == '}')
        r_.form = 0;
      else if (ch == ';')
        r_.form = 3;
    }
  }

  if (r_.start + r_.length >= t_.Length()) {
    // A name typed right after the last quote of the text.
    int quote = 0;
    const std::string_view text = t_.Bytes();
    const size_t last = text.find_last_of("\"'");
    // Without a quote in the text, quote stays 0 and the range is unchanged, since a found start
    // is at least 1.
    if (last != std::string_view::npos) quote = t_.PositionOfByte(static_cast<int>(last));
    if (r_.start == quote) {
      e = std::max(r_.start, p + L);
      ForwardOver(t_, kWord, e);
      r_.length = e - r_.start;
    }
  }
  return r_;
}

}  // namespace stylora
