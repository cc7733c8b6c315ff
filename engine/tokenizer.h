// Splits CSS text into the tokens of CSS Syntax Level 3, comments included,
// each with its byte range in the source; the token texts laid end to end give
// back the source exactly. A string broken by a line break, and a comment or
// string still open at the end, stop the tokenizer with a located error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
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

// The tokens of a whole sheet in five bytes each instead of eight: tokens
// follow one another without a gap, so a token ends where the next begins and
// only the starts are kept (one more for the end of the last). A token is
// read out by value; a token put in must begin where the last one ended.
class TokenArray {
 public:
  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Token;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Token;

    const_iterator() = default;
    const_iterator(const TokenArray* a, size_t i) : a_(a), i_(i) {}
    Token operator*() const { return (*a_)[i_]; }
    Token operator[](difference_type k) const { return (*a_)[i_ + k]; }
    const_iterator& operator++() { ++i_; return *this; }
    const_iterator operator++(int) { const_iterator c = *this; ++i_; return c; }
    const_iterator& operator--() { --i_; return *this; }
    const_iterator operator--(int) { const_iterator c = *this; --i_; return c; }
    const_iterator& operator+=(difference_type k) { i_ += k; return *this; }
    const_iterator& operator-=(difference_type k) { i_ -= k; return *this; }
    friend const_iterator operator+(const_iterator it, difference_type k) { return it += k; }
    friend const_iterator operator+(difference_type k, const_iterator it) { return it += k; }
    friend const_iterator operator-(const_iterator it, difference_type k) { return it -= k; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
      return static_cast<difference_type>(a.i_) - static_cast<difference_type>(b.i_);
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.i_ == b.i_; }
    friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.i_ <=> b.i_; }

   private:
    const TokenArray* a_ = nullptr;
    size_t i_ = 0;
  };

  size_t size() const { return kinds_.size(); }
  bool empty() const { return kinds_.empty(); }
  // Built as the word the packed fields make (the first field in the low
  // bits), which costs a few shifts instead of a masked write per field.
  Token operator[](size_t i) const {
    const uint64_t word =
        uint64_t{kinds_[i]} | uint64_t{starts_[i]} << kBeginShift | uint64_t{starts_[i + 1]} << kEndShift;
    Token t;
    std::memcpy(&t, &word, sizeof t);
    return t;
  }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  void clear() {
    kinds_.clear();
    starts_.clear();
  }
  void reserve(size_t n) {
    kinds_.reserve(n);
    starts_.reserve(n + 1);
  }
  void push_back(const Token& t) {
    if (starts_.empty()) starts_.push_back(t.begin);
    kinds_.push_back(static_cast<uint8_t>(static_cast<uint8_t>(t.kind) | (t.escaped ? kEscaped : 0)));
    starts_.push_back(t.end);
  }
  // The end of the last token, where the next one must begin.
  uint32_t End() const { return starts_.empty() ? 0 : starts_.back(); }

 private:
  static constexpr uint8_t kEscaped = 0x20;  // the bit after the kind's five
  static constexpr unsigned kBeginShift = 6;
  static constexpr unsigned kEndShift = 35;
  std::vector<uint8_t> kinds_;    // the kind, and kEscaped
  std::vector<uint32_t> starts_;  // empty, or one more than kinds_
};

// A failure with the byte offset it concerns.
struct SyntaxError {
  std::string detail;
  uint32_t offset = 0;
};

// Fills `out` and returns true, or sets `error` and returns false (also for a
// text longer than kMaxTextSize).
bool Tokenize(std::string_view text, std::vector<Token>& out, SyntaxError& error);
bool Tokenize(std::string_view text, TokenArray& out, SyntaxError& error);

inline std::string_view TokenText(std::string_view text, const Token& t) {
  return text.substr(t.begin, t.end - t.begin);
}

// True when `a` written directly before `b` would be read back as other tokens.
bool NeedSeparator(std::string_view text, const Token& a, const Token& b);

}  // namespace cssformat
