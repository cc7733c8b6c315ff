// Splits CSS text into the tokens of CSS Syntax Level 3, comments included,
// each with its byte range in the source; the token texts laid end to end give
// back the source exactly. A string broken by a line break, and a comment or
// string still open at the end, stop the tokenizer with a located error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cssformat {

enum class Tok : uint8_t {
  Ident, Function, AtKeyword, Hash, String, Url, BadUrl, Delim, Number,
  Percentage, Dimension, Whitespace, Cdo, Cdc, Colon, Semicolon, Comma,
  LeftSquare, RightSquare, LeftParen, RightParen, LeftCurly, RightCurly, Comment
};

// Texts are limited to offsets below this, so that a token packs into eight
// bytes: a large sheet holds a token per three to four bytes, and the token
// array is the largest thing the engine builds.
constexpr uint32_t kMaxTextSize = (uint32_t{1} << 29) - 1;

// Packed, the fields run on across their 32-bit units; read, the offsets are
// plain uint32_t values. Aligned to its size, a token is read and written a
// whole word at a time, not byte by byte.
struct __attribute__((packed, aligned(8))) Token {
  Tok kind : 5;
  bool escaped : 1;       // holds a backslash escape, the only way a line break gets into a name or string
  uint32_t begin : 29;    // byte offset of the first character
  uint32_t end : 29;      // byte offset after the last character
};
static_assert(sizeof(Token) == 8);

// A failure with the byte offset it concerns.
struct SyntaxError {
  std::string detail;
  uint32_t offset = 0;
};

// Fills `out` and returns true, or sets `error` and returns false (also for a
// text longer than kMaxTextSize).
bool Tokenize(std::string_view text, std::vector<Token>& out, SyntaxError& error);

inline std::string_view TokenText(std::string_view text, const Token& t) {
  return text.substr(t.begin, t.end - t.begin);
}

// True when `a` written directly before `b` would be read back as other tokens.
bool NeedSeparator(std::string_view text, const Token& a, const Token& b);

}  // namespace cssformat
