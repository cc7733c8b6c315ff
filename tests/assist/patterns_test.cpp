/*
 * Checks the small pattern language that TPattern compiles and matches against one line of text. A
 * match test follows one path: Compile fills a pattern and an error string, then Match returns how
 * many bytes the pattern takes at a position, with 0 standing for no match. Other tests look at
 * what compiling works out beforehand: the kind of the pattern, its literal text and the bytes it
 * can begin with. A barrier passed to Match marks positions after the first that a match may not
 * run over, and a null barrier leaves the line unrestricted.
 */
#include "assist/patterns.h"

#include <gtest/gtest.h>

#include <string>

namespace stylora {
namespace {

// The length of the match of `pattern` at `pos` of `text`, or -1 when the
// pattern does not compile.
int MatchOf(const std::string& pattern, const std::string& text, int pos = 0) {
  TPattern p;
  std::string error;
  // No row expects -1, so a pattern that fails to compile can't pass for one that compiles and
  // takes nothing, which gives 0.
  if (!TPattern::Compile(pattern, p, error)) return -1;
  return p.Match(text, pos, nullptr);
}

TEST(Patterns, MatchLengths) {
  struct Case {
    const char* name;
    const char* pattern;
    const char* text;
    int pos;
    int length;
  };
  // A hash with digits is a character by its decimal code, so #32* takes the 3 blanks of "   x".
  // In the float rows a braced part may be absent: "1.5e-3px" gives 1, .5, e, - and 3, six bytes,
  // and "2E10" has neither fraction nor sign and still gives 4. "1em" gives 0 because no digit
  // follows the e.
  const Case cases[] = {
      {"a plain character", "<", "<p>", 0, 1},
      {"plain text", "url(", "url(x)", 0, 4},
      {"letters without case", "url(", "URL(x)", 0, 4},
      {"plain text that does not match", "url(", "urn(x)", 0, 0},
      {"plain text longer than the rest", "</style>", "</sty", 0, 0},
      {"an escaped character", "\\{", "{", 0, 1},
      {"an escaped star", "/\\*", "/* x", 0, 2},
      {"an escaped bang", "<\\!--", "<!-- x", 0, 4},
      {"a character code", "#32*", "   x", 0, 3},
      {"a character code needs its character", "#32*", "\tx", 0, 0},
      {"a lone hash is a hash", "&\\#[0-9]*;", "&#160;", 0, 6},
      {"a class with ranges", "[a-z_A-Z][a-z_A-Z0-9]*", "h1, h2", 0, 2},
      {"a class that starts with a digit does not match", "[a-z_A-Z][a-z_A-Z0-9]*", "1h", 0, 0},
      {"a class of escapes", "[\\,\\(\\)\\-]", "-1px", 0, 1},
      {"a class with an escaped dash at the end", "[A-Z_a-z][0-9A-Z_a-z\\-]*", "font-size:", 0, 9},
      {"a class of brackets and bars", "[<>()\\[\\]\\{\\}\\.,=;&|]", "|x", 0, 1},
      {"a negated class, members introduced by ^", "[^\\>^\\'^\\\"^#32^\\=]*", "href=x", 0, 4},
      {"a negated class stops at a blank", "[^\\>^\\'^\\\"^#32^\\=]*", "a b", 0, 1},
      {"a negated class of letters and codes", "[^A-Z_a-z^\\}^\\:^#32^#9]*", ";;*a", 0, 3},
      {"a negated class stops at a tab", "[^A-Z_a-z^\\}^\\:^#32^#9]*", ";\t", 0, 1},
      {"a negated class takes bytes of UTF-8", "[^\\\"]*", "\xc3\xa9\"", 0, 2},
      {"a negated class without ^ separators", "[^)]*", "a b)", 0, 3},
      {"letters of a class without case", "\\#[0-9A-F]+", "#0d6efd;", 0, 7},
      {"plus needs one", "\\#[0-9A-F]+", "#;", 0, 0},
      {"a star may take nothing: no match", "[0-9]*", "px", 0, 0},
      {"star then a character", "[0-9]*\\.[0-9]*", "12.5em", 0, 4},
      {"star then a character, nothing before", "[0-9]*\\.[0-9]*", ".5em", 0, 2},
      {"a repeat gives back what the rest needs", "[\\-]*[^>]", "--", 0, 2},
      {"a repeat followed by its end", "[\\-]*>", "-->", 0, 3},
      {"stars and a slash", "[\\*]*/", "**/ x", 0, 3},
      {"a star and a non-slash", "\\*[^/]", "*/", 0, 0},
      {"hexadecimal with letters", "0X[0-9A-F]+", "0x1f;", 0, 4},
      {"a float with a fraction and an exponent", "[0-9]*{\\.[0-9]+}|e{[\\+\\-]}|[0-9]+", "1.5e-3px", 0, 6},
      {"a float with an exponent only", "[0-9]*{\\.[0-9]+}|e{[\\+\\-]}|[0-9]+", "2E10", 0, 4},
      {"a unit is no exponent", "[0-9]*{\\.[0-9]+}|e{[\\+\\-]}|[0-9]+", "1em", 0, 0},
      {"the script float", "[1-9][0-9]*{\\.[0-9]+}|e{[\\+\\-]}|[0-9]+", "1e5;", 0, 3},
      {"a match in the middle of a line", "\\}", "a }", 2, 1},
      {"no match past the end", "\\}", "a", 1, 0},
      {"a one-character class", "[\\:\\-\\+\\>\\*\\.]", ">", 0, 1},
      {"a negated class takes the line break", "\\*[^/]", "*", 0, 1},
      {"a negated class takes it once", "\\*[^/][^/]", "*", 0, 0},
      {"a class that is not negated does not", "\\*[a-z]", "*", 0, 0},
      {"a less-than ending a line in a string", "<[^?]", "<", 0, 1},
      {"dashes ending a line in a comment", "[\\-]*[^>]", "--", 0, 2},
  };
  // The end of the line can satisfy a negated class but adds nothing to the length: \*[^/] on "*"
  // returns 1, while a second [^/] finds nothing left to take and the result is 0.
  for (const Case& c : cases) EXPECT_EQ(MatchOf(c.pattern, c.text, c.pos), c.length) << c.name;
}

TEST(Patterns, Kinds) {
  struct Case {
    const char* pattern;
    TPattern::Kind kind;
  };
  // Escapes are resolved before the kind is chosen, so two escaped quotes are still a literal. In
  // these rows a run is a single class, a repeat, or one element followed by a repeat; \*[^/] ends
  // in a class without a repeat and is general.
  const Case cases[] = {
      {"url(", TPattern::Kind::kLiteral},       {"\\\"\\\"", TPattern::Kind::kLiteral},
      {"<\\!DOCTYPE", TPattern::Kind::kLiteral}, {"$", TPattern::Kind::kEndOfLine},
      {"#32*", TPattern::Kind::kRun},           {"[a-z_A-Z][a-z_A-Z0-9]*", TPattern::Kind::kRun},
      {"\\#[0-9A-F]+", TPattern::Kind::kRun},    {"[\\,\\(\\)\\-]", TPattern::Kind::kRun},
      {"\\*[^/]", TPattern::Kind::kGeneral},    {"[0-9]*\\.[0-9]*", TPattern::Kind::kGeneral},
  };
  for (const Case& c : cases) {
    TPattern p;
    std::string error;
    ASSERT_TRUE(TPattern::Compile(c.pattern, p, error)) << c.pattern << ": " << error;
    EXPECT_EQ(p.kind(), c.kind) << c.pattern;
  }
  TPattern p;
  std::string error;
  ASSERT_TRUE(TPattern::Compile("<\\!DOCTYPE", p, error));
  // The literal is kept with its escape removed and its letters in lower case, which goes with
  // matching letters in either case.
  EXPECT_EQ(p.Literal(), "<!doctype");
}

TEST(Patterns, FirstBytes) {
  TPattern p;
  std::string error;
  ASSERT_TRUE(TPattern::Compile("[0-9]*\\.[0-9]*", p, error));
  // The leading [0-9]* may take nothing, so the dot can begin a match as well as a digit.
  EXPECT_TRUE(p.First().Has('7'));
  EXPECT_TRUE(p.First().Has('.'));
  EXPECT_FALSE(p.First().Has('e'));
  // The same object is compiled again and must describe only the new pattern. Digits and fraction
  // may both be absent here, so the exponent letter can come first, in either case; a sign can
  // only follow it.
  ASSERT_TRUE(TPattern::Compile("[0-9]*{\\.[0-9]+}|e{[\\+\\-]}|[0-9]+", p, error));
  EXPECT_TRUE(p.First().Has('.'));
  EXPECT_TRUE(p.First().Has('E'));
  EXPECT_FALSE(p.First().Has('+'));
}

TEST(Patterns, ErrorsAreReported) {
  // Among these are unclosed and empty groups, a repeat with nothing to repeat, a repeat of a
  // repeat, a backslash with nothing after it, a code too large for a byte and a range that runs
  // backwards.
  const char* bad[] = {"", "[abc", "{a", "a}", "*a", "a**", "\\", "#300", "[z-a]", "[]", "{}"};
  for (const char* pattern : bad) {
    TPattern p;
    std::string error;
    EXPECT_FALSE(TPattern::Compile(pattern, p, error)) << pattern;
    EXPECT_FALSE(error.empty()) << pattern;
  }
}

// A barrier that blocks every position holding "!".
class BangBarrier : public TBarrier {
 public:
  // The set gets the same byte that Blocks tests, so the two agree on where the barrier stands.
  BangBarrier() { first.Add('!'); }
  // The index isn't checked, so pos must lie inside the line.
  bool Blocks(std::string_view line, int pos) const override { return line[pos] == '!'; }
};

TEST(Patterns, NoMatchRunsOverABarrier) {
  const BangBarrier barrier;
  struct Case {
    const char* pattern;
    const char* text;
    int length;
  };
  // In the third row the class itself contains "!", so without the barrier [a-z!]*[0-9] would take
  // all 4 bytes of "ab!1". With it the run must stop at "ab", no digit follows, and the result is
  // 0.
  const Case cases[] = {
      {"[^\\\"]*", "ab!cd", 2},           // a run ends before it
      {"[^\\\"]*", "!cd", 3},             // the first position is never blocked
      {"[a-z!]*[0-9]", "ab!1", 0},        // the general form fails when it would cross
      {"[a-z]!", "a!", 0},                // also a single class after the first position
      {"[0-9]*\\.[0-9]*", "1.5!5", 3},    // a run in the general form ends before it
  };
  for (const Case& c : cases) {
    TPattern p;
    std::string error;
    ASSERT_TRUE(TPattern::Compile(c.pattern, p, error)) << c.pattern;
    EXPECT_EQ(p.Match(c.text, 0, &barrier), c.length) << c.pattern << " on " << c.text;
  }
}

TEST(Patterns, LongRunsNeedNoDeepSearch) {
  // A repeat is one step of the search, however long the run it takes.
  TPattern p;
  std::string error;
  ASSERT_TRUE(TPattern::Compile("[\\-]*[^>]", p, error));
  const std::string dashes(1 << 20, '-');
  // 1 << 20 is 1,048,576 bytes, enough for a search that recursed once per byte to risk exhausting
  // the stack.
  EXPECT_EQ(p.Match(dashes, 0, nullptr), static_cast<int>(dashes.size()));
  ASSERT_TRUE(TPattern::Compile("[\\*]*/", p, error));
  const std::string stars(1 << 20, '*');
  // There is no slash in the text, so neither the full run nor any shorter one can be completed,
  // and the search has to fail without going deep.
  EXPECT_EQ(p.Match(stars, 0, nullptr), 0);
}

}  // namespace
}  // namespace stylora
