/*
 * Splits CSS text into tokens in one forward pass, and decides which neighbouring tokens would
 * merge if written out side by side. Both Tokenize overloads go through TokenizeInto, which checks
 * the size and then runs a Lexer built for the caller's container. The lexer has one cursor, p_:
 * each call of Next picks a reader by the first byte, the reader moves the cursor past the token,
 * and Run stores the range between. A reader that cannot finish calls Fail, and Run then stops
 * without storing that token. NeedSeparator mirrors these reading rules, so a change to how tokens
 * are read usually needs a matching change there.
 */
#include "tokenizer.h"

namespace cssformat {
namespace {

inline bool IsNewline(unsigned char c) { return c == '\n' || c == '\r' || c == '\f'; }
inline bool IsWs(unsigned char c) { return c == ' ' || c == '\t' || IsNewline(c); }
inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool IsHex(unsigned char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Bytes of multi-byte UTF-8 sequences and NUL (read as U+FFFD) count as
// non-ASCII code points, which CSS lets into names.
constexpr bool NameStartByte(unsigned c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80 || c == 0;
}
// Both answers for each byte value are worked out at compile time, so a name test in the hot loops
// is a single load.
struct NameTable {
  bool start[256];
  bool name[256];
  constexpr NameTable() : start(), name() {
    for (unsigned c = 0; c < 256; ++c) {
      start[c] = NameStartByte(c);
      name[c] = start[c] || (c >= '0' && c <= '9') || c == '-';
    }
  }
};
constexpr NameTable kNames;
inline bool IsNameStart(unsigned char c) { return kNames.start[c]; }
inline bool IsName(unsigned char c) { return kNames.name[c]; }

template <typename Out>
class Lexer {
 public:
  // Text, output and error are held by view or reference and must outlive the lexer. Narrowing the
  // size to 32 bits relies on the limit TokenizeInto checks first.
  Lexer(std::string_view text, Out& out, SyntaxError& error)
      : s_(text), n_(static_cast<uint32_t>(text.size())), out_(out), error_(error) {}

  bool Run() {
    out_.clear();
    // Real style sheets hold one token per three to four bytes; reserving
    // more than that costs address space only, and no copy is ever made.
    out_.reserve(n_ / 2 + 16);
    while (p_ < n_) {
      const uint32_t start = p_;
      // The flag belongs to one token; the readers only ever set it, so it must be cleared here.
      escaped_ = false;
      const Tok kind = Next();
      if (failed_) return false;
      // The start is where the previous token ended; TokenArray depends on that, since it keeps no
      // separate ends.
      out_.push_back(Token{kind, escaped_, start, p_});
    }
    return true;
  }

 private:
  // Past the end this gives 0xFF, which the name tables accept as a name byte. Comparing with an
  // ASCII character is therefore fine without a check, but a name test needs In() first.
  unsigned char At(uint32_t i) const { return i < n_ ? static_cast<unsigned char>(s_[i]) : 0xFF; }
  bool In(uint32_t i) const { return i < n_; }

  // A backslash at the very end escapes nothing here (CSS Syntax reads it as
  // U+FFFD); kept as a lone delimiter it survives being written out again.
  bool ValidEscape(uint32_t i) const { return In(i) && s_[i] == '\\' && In(i + 1) && !IsNewline(At(i + 1)); }
  // A "-" alone is not enough: "-a", "--" and "-\61" start a name, "-1" does not.
  bool StartsIdent(uint32_t i) const {
    if (!In(i)) return false;
    const unsigned char c = At(i);
    if (c == '-') {
      return (In(i + 1) && (IsNameStart(At(i + 1)) || At(i + 1) == '-')) || ValidEscape(i + 1);
    }
    if (IsNameStart(c)) return true;
    return ValidEscape(i);
  }
  // Looks ahead without moving: "5", "+5", ".5" and "-.5" start a number; "+", "." and "+.a" do
  // not.
  bool StartsNumber(uint32_t i) const {
    if (!In(i)) return false;
    unsigned char c = At(i);
    if (c == '+' || c == '-') {
      ++i;
      c = At(i);
      if (!In(i)) return false;
    }
    if (IsDigit(c)) return true;
    return c == '.' && In(i + 1) && IsDigit(At(i + 1));
  }

  void ConsumeEscape() {  // p_ is after the backslash
    escaped_ = true;
    if (!In(p_)) return;
    if (IsHex(At(p_))) {
      for (int k = 0; k < 6 && In(p_) && IsHex(At(p_)); ++k) ++p_;
      // One blank after the hex digits belongs to the escape, with "\r\n" counting as one: in "\26
      // B" the escape ends before "B".
      if (In(p_) && IsWs(At(p_))) {
        if (At(p_) == '\r' && At(p_ + 1) == '\n') ++p_;
        ++p_;
      }
    } else {
      // One byte is enough even for a multi-byte character: its remaining bytes are 0x80 or above,
      // which the calling loops take as ordinary content.
      ++p_;
    }
  }
  void ConsumeName() {
    while (p_ < n_ && IsName(static_cast<unsigned char>(s_[p_]))) ++p_;  // the common case, no escapes
    while (In(p_)) {
      const unsigned char c = At(p_);
      if (IsName(c)) {
        ++p_;
      } else if (ValidEscape(p_)) {
        ++p_;
        ConsumeEscape();
      } else {
        break;
      }
    }
  }
  void ConsumeNumber() {
    if (At(p_) == '+' || At(p_) == '-') ++p_;
    while (In(p_) && IsDigit(At(p_))) ++p_;
    // The dot is taken only with a digit after it, so "1." is the number "1" and a delimiter.
    if (At(p_) == '.' && In(p_ + 1) && IsDigit(At(p_ + 1))) {
      p_ += 2;
      while (In(p_) && IsDigit(At(p_))) ++p_;
    }
    const unsigned char e = At(p_);
    if (In(p_) && (e == 'e' || e == 'E')) {
      // The exponent is tried on a copy of the cursor, because "e" may start a unit: "1e3" is one
      // number, while in "1em" the cursor stays at "e" and Numeric reads "em" as the unit.
      uint32_t q = p_ + 1;
      if (At(q) == '+' || At(q) == '-') ++q;
      if (In(q) && IsDigit(At(q))) {
        p_ = q;
        while (In(p_) && IsDigit(At(p_))) ++p_;
      }
    }
  }
  Tok Numeric() {
    ConsumeNumber();
    // "1-2" does not get a unit here, as "-2" starts no name; it becomes the numbers "1" and "-2".
    if (StartsIdent(p_)) {
      ConsumeName();
      return Tok::Dimension;
    }
    if (At(p_) == '%' && In(p_)) {
      ++p_;
      return Tok::Percentage;
    }
    return Tok::Number;
  }
  // The caller still returns some kind afterwards; Run sees failed_ and discards it.
  void Fail(const char* detail, uint32_t offset) {
    failed_ = true;
    error_.detail = detail;
    error_.offset = offset;
  }
  Tok String(unsigned char quote) {
    const uint32_t start = p_;
    ++p_;
    while (true) {
      if (!In(p_)) {
        Fail("string is not closed", start);
        return Tok::String;
      }
      const unsigned char c = At(p_);
      if (c == quote) {
        ++p_;
        return Tok::String;
      }
      if (IsNewline(c)) {
        Fail("string is broken by a line break", start);
        return Tok::String;
      }
      if (c == '\\') {
        escaped_ = true;
        ++p_;
        // A backslash as the last byte goes back to the top of the loop, which reports the open
        // string.
        if (!In(p_)) continue;
        if (IsNewline(At(p_))) {
          // Taking only the "\r" would leave the "\n" to be seen as an unescaped line break, and
          // the string would fail.
          if (At(p_) == '\r' && At(p_ + 1) == '\n') ++p_;
          ++p_;
        } else {
          ConsumeEscape();
        }
        continue;
      }
      ++p_;
    }
  }
  // After "url(": an unquoted address runs to ")"; anything a browser
  // refuses in it makes the rest, up to ")", one bad-url token.
  Tok UrlRest(uint32_t paren) {
    while (In(p_) && IsWs(At(p_))) ++p_;
    while (true) {
      if (!In(p_)) {
        Fail("\"(\" is not closed", paren);
        return Tok::Url;
      }
      const unsigned char c = At(p_);
      if (c == ')') {
        ++p_;
        return Tok::Url;
      }
      // Blanks may stand only before the ")"; "url(a b)" turns into a bad-url token at "b".
      if (IsWs(c)) {
        while (In(p_) && IsWs(At(p_))) ++p_;
        if (In(p_) && At(p_) == ')') {
          ++p_;
          return Tok::Url;
        }
        if (!In(p_)) continue;
        return BadUrlRest(paren);
      }
      if (c == '"' || c == '\'' || c == '(' || c < 0x09 || c == 0x0B || (c > 0x0D && c < 0x20) || c == 0x7F) {
        if (c == 0) {  // NUL reads as U+FFFD, a valid address character
          ++p_;
          continue;
        }
        return BadUrlRest(paren);
      }
      if (c == '\\') {
        if (ValidEscape(p_)) {
          ++p_;
          ConsumeEscape();
          continue;
        }
        return BadUrlRest(paren);
      }
      ++p_;
    }
  }
  // Only an unescaped ")" ends the token, so "\)" is stepped over and quotes or inner "(" have no
  // meaning. A bad URL is still a token; only the end of the text is an error.
  Tok BadUrlRest(uint32_t paren) {
    while (true) {
      if (!In(p_)) {
        Fail("\"(\" is not closed", paren);
        return Tok::BadUrl;
      }
      if (At(p_) == ')') {
        ++p_;
        return Tok::BadUrl;
      }
      if (ValidEscape(p_)) {
        ++p_;
        ConsumeEscape();
      } else {
        ++p_;
      }
    }
  }
  Tok IdentLike() {
    const uint32_t start = p_;
    ConsumeName();
    if (At(p_) == '(' && In(p_)) {
      const uint32_t paren = p_;
      ++p_;
      if (p_ - start == 4 && (s_[start] | 0x20) == 'u' && (s_[start + 1] | 0x20) == 'r' &&
          (s_[start + 2] | 0x20) == 'l') {
        // With a quoted address only "url(" is the token, and the blanks and the string follow as
        // tokens of their own. Otherwise the whole address, ")" included, is one Url token.
        uint32_t q = p_;
        while (In(q) && IsWs(At(q))) ++q;
        if (In(q) && (At(q) == '"' || At(q) == '\'')) return Tok::Function;
        return UrlRest(paren);
      }
      return Tok::Function;
    }
    return Tok::Ident;
  }

  Tok Next() {
    const unsigned char c = At(p_);
    if (IsWs(c)) {
      while (In(p_) && IsWs(At(p_))) ++p_;
      return Tok::Whitespace;
    }
    switch (c) {
      case '"':
      case '\'':
        return String(c);
      case '#':
        // Any name byte will do here, not just one that starts a name, so "#0c3" is a hash.
        if (In(p_ + 1) && (IsName(At(p_ + 1)) || ValidEscape(p_ + 1))) {
          ++p_;
          ConsumeName();
          return Tok::Hash;
        }
        ++p_;
        return Tok::Delim;
      case '(': ++p_; return Tok::LeftParen;
      case ')': ++p_; return Tok::RightParen;
      case '[': ++p_; return Tok::LeftSquare;
      case ']': ++p_; return Tok::RightSquare;
      case '{': ++p_; return Tok::LeftCurly;
      case '}': ++p_; return Tok::RightCurly;
      case ',': ++p_; return Tok::Comma;
      case ':': ++p_; return Tok::Colon;
      case ';': ++p_; return Tok::Semicolon;
      case '+':
      case '.':
        if (StartsNumber(p_)) return Numeric();
        ++p_;
        return Tok::Delim;
      case '-':
        if (StartsNumber(p_)) return Numeric();
        // Must come before the name test, since "--" starts a name and "-->" would be read as the
        // name "--" and a ">".
        if (At(p_ + 1) == '-' && At(p_ + 2) == '>' && In(p_ + 2)) {
          p_ += 3;
          return Tok::Cdc;
        }
        if (StartsIdent(p_)) return IdentLike();
        ++p_;
        return Tok::Delim;
      case '<':
        if (In(p_ + 3) && s_.substr(p_ + 1, 3) == "!--") {
          p_ += 4;
          return Tok::Cdo;
        }
        ++p_;
        return Tok::Delim;
      case '@':
        if (StartsIdent(p_ + 1)) {
          ++p_;
          ConsumeName();
          return Tok::AtKeyword;
        }
        ++p_;
        return Tok::Delim;
      case '/':
        if (At(p_ + 1) == '*' && In(p_ + 1)) {
          const uint32_t start = p_;
          const size_t close = s_.find("*/", p_ + 2);
          if (close == std::string_view::npos) {
            Fail("comment is not closed", start);
            p_ = n_;
            return Tok::Comment;
          }
          p_ = static_cast<uint32_t>(close) + 2;
          return Tok::Comment;
        }
        ++p_;
        return Tok::Delim;
      case '\\':
        if (ValidEscape(p_)) return IdentLike();
        ++p_;
        return Tok::Delim;
      default:
        break;
    }
    if (IsDigit(c)) return Numeric();
    if (IsNameStart(c)) return IdentLike();
    ++p_;
    return Tok::Delim;
  }

  std::string_view s_;
  uint32_t n_;
  uint32_t p_ = 0;
  bool failed_ = false;
  bool escaped_ = false;
  Out& out_;
  SyntaxError& error_;
};

bool IsDelim(std::string_view text, const Token& t, char c) {
  return t.kind == Tok::Delim && text[t.begin] == c;
}

template <typename Out>
bool TokenizeInto(std::string_view text, Out& out, SyntaxError& error) {
  // Offsets must fit the 29 bits a Token gives them. On this path the output is left as it was,
  // not cleared.
  if (text.size() > kMaxTextSize) {
    error.detail = "text is too large";
    error.offset = 0;
    return false;
  }
  return Lexer<Out>(text, out, error).Run();
}

}  // namespace

bool Tokenize(std::string_view text, std::vector<Token>& out, SyntaxError& error) {
  return TokenizeInto(text, out, error);
}

bool Tokenize(std::string_view text, TokenArray& out, SyntaxError& error) {
  return TokenizeInto(text, out, error);
}

// The pairs that CSS Syntax says must not touch when tokens are written out,
// widened by the few cases where the tokenizer would read further than one
// token (a "\" before a line break is harmless, before anything else it starts
// an escape).
bool NeedSeparator(std::string_view text, const Token& a, const Token& b) {
  // Neither token may be empty, as the first byte of `b` and the last byte of `a` are read. Both
  // must be ranges of the same `text`.
  const Tok bk = b.kind;
  const bool bIdentish = bk == Tok::Ident || bk == Tok::Function || bk == Tok::Url || bk == Tok::BadUrl;
  const bool bNumeric = bk == Tok::Number || bk == Tok::Percentage || bk == Tok::Dimension;
  const bool bMinus = IsDelim(text, b, '-');
  const char b0 = text[b.begin];
  if (IsDelim(text, a, '\\')) return true;
  if (a.kind == Tok::Delim && text[a.begin] == '/' && b0 == '*') return true;
  if (IsDelim(text, a, '<') && b0 == '!') return true;
  if (IsDelim(text, a, '!') && b0 == '-') return true;  // "<" "!" "--" would open "<!--"
  if (b0 == '>' && text[a.end - 1] == '-') return true;  // would close as "-->"
  switch (a.kind) {
    case Tok::Ident:
      // Only here does "(" matter: "a" and "(" would join into the function "a(".
      return bIdentish || bMinus || bNumeric || bk == Tok::Cdc || bk == Tok::LeftParen || b0 == '-' ||
             b0 == '\\';
    case Tok::AtKeyword:
    case Tok::Hash:
    case Tok::Dimension:
      return bIdentish || bMinus || bNumeric || bk == Tok::Cdc || b0 == '-' || b0 == '\\';
    case Tok::Number:
      // Covers what could extend a number: "1" before "%" becomes a percentage, before ".5" it
      // reads "1.5", and before "e3" an exponent.
      return bIdentish || bNumeric || IsDelim(text, b, '%') || b0 == '-' || b0 == '.' || b0 == '\\' ||
             b0 == 'e' || b0 == 'E';
    case Tok::Delim: {
      const char c = text[a.begin];
      if (c == '#' || c == '-')
        return bIdentish || bMinus || bNumeric || b0 == '-' || b0 == '\\' || (c == '-' && bk == Tok::Cdc);
      // Unlike after "#", a digit is harmless here: "#1" is a hash, but "@1" stays a delimiter and
      // a number.
      if (c == '@') return bIdentish || bMinus || bk == Tok::Cdc || b0 == '-' || b0 == '\\';
      // A "." alone after them is a class ("+.b"): a "." that starts a
      // number is part of a numeric token.
      if (c == '.' || c == '+') return bNumeric || (b0 >= '0' && b0 <= '9');
      return false;
    }
    // Strings, percentages and brackets, for example, end in a character that closes them, so what
    // follows starts afresh.
    default:
      return false;
  }
}

}  // namespace cssformat
