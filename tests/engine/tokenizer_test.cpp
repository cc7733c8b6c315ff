// The tokenizer loses nothing and cuts where CSS Syntax cuts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser.h"
#include "tokenizer.h"

namespace {

using cssformat::Tok;

// Checks the tokenizer from several sides: the kinds it cuts, the byte ranges it reports, the
// tokens a sheet hands back, and the pairs that need a separator between them. Kinds serves the
// first of these by reducing a text to its token kinds, leaving offsets to the later tests. It
// uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value, so
// after a failed Tokenize it still returns the kinds of whatever tokens were stored.
std::vector<Tok> Kinds(const std::string& text) {
  std::vector<cssformat::Token> tokens;
  cssformat::SyntaxError error;
  EXPECT_TRUE(cssformat::Tokenize(text, tokens, error)) << text << ": " << error.detail;
  std::vector<Tok> kinds;
  for (const auto& t : tokens) kinds.push_back(t.kind);
  return kinds;
}

TEST(Tokenizer, CutsLikeCssSyntax) {
  struct Case {
    const char* name;
    // A std::string with an explicit length can carry the NUL case; built from a plain literal,
    // `a\0b` would end after the `a`.
    std::string text;
    std::vector<Tok> kinds;
  };
  const Case cases[] = {
      {"dimension with an exponent", "1e3px", {Tok::Dimension}},
      {"number then ident when e has no digits", "1em", {Tok::Dimension}},
      {"signed numbers", "+.5 -1%", {Tok::Number, Tok::Whitespace, Tok::Percentage}},
      {"minus before a name is a name", "-moz-x --y", {Tok::Ident, Tok::Whitespace, Tok::Ident}},
      {"markup comment tokens", "<!-- -->", {Tok::Cdo, Tok::Whitespace, Tok::Cdc}},
      {"hash needs a name", "#a1 # ", {Tok::Hash, Tok::Whitespace, Tok::Delim, Tok::Whitespace}},
      {"at-keyword", "@media", {Tok::AtKeyword}},
      {"unquoted address is one token", "url( a.png )x", {Tok::Url, Tok::Ident}},
      {"quoted address is a function", "url('a')", {Tok::Function, Tok::String, Tok::RightParen}},
      {"bad address runs to its parenthesis", "url(a b)c", {Tok::BadUrl, Tok::Ident}},
      {"escape starts a name", "\\31 a", {Tok::Ident}},
      {"backslash before a line break is a delimiter", "\\\n", {Tok::Delim, Tok::Whitespace}},
      {"hack suffix stays in the name", "red\\9", {Tok::Ident}},
      {"comment", "a/* } */b", {Tok::Ident, Tok::Comment, Tok::Ident}},
      {"non-ASCII bytes are name characters", "\xC3\xA9t\xC3\xA9", {Tok::Ident}},
      {"NUL is a name character", std::string("a\0b", 3), {Tok::Ident}},
  };
  // Comparing whole vectors also catches extra or absent tokens: `1em` must give one Dimension,
  // not a Number followed by an Ident.
  for (const auto& c : cases) EXPECT_EQ(Kinds(c.text), c.kinds) << c.name;
}

TEST(Tokenizer, TokensCoverTheTextExactly) {
  const std::string text =
      "@import url(x.css);\r\n.a\\:b>c::before{content:\"\\\n\";--x:{a};width:calc(100% - 2px)!important}"
      " <!-- \xFF\xFE -->";
  std::vector<cssformat::Token> tokens;
  cssformat::SyntaxError error;
  ASSERT_TRUE(cssformat::Tokenize(text, tokens, error));
  std::string joined;
  // Holds the end of the previous token, so a gap or an overlap shows up at the first token that
  // does not start there.
  uint32_t expectedBegin = 0;
  for (const auto& t : tokens) {
    EXPECT_EQ(t.begin, expectedBegin);
    // An empty token would slip past the other checks, since it adds nothing to the joined text
    // and leaves the next expected start unchanged.
    EXPECT_LT(t.begin, t.end);
    joined += cssformat::TokenText(text, t);
    expectedBegin = t.end;
  }
  // The loop cannot notice text dropped after the last token; this comparison does.
  EXPECT_EQ(joined, text);
}

bool SameToken(const cssformat::Token& a, const cssformat::Token& b) {
  return a.kind == b.kind && a.escaped == b.escaped && a.begin == b.begin && a.end == b.end;
}

// A sheet keeps its tokens packed; each reads back as the tokenizer made it,
// also those added after the source and those with escapes.
TEST(Tokenizer, SheetTokensReadBackAsMade) {
  // The source ends in a line break and the added text starts with an escaped name, so no token
  // spans the seam and both can be tokenized in one go for comparison.
  const std::string source = "a\\:b{c:d\\9}/* x */@media (x){.\\31 a{--y:\\\"}}\r\n";
  const std::string added = "\\e9t\\E9  1px";
  std::vector<cssformat::Token> expected;
  cssformat::SyntaxError error;
  // Offsets here run on through both texts, so tokens of the added part must come back from the
  // sheet counted from the start of the source, not from zero.
  ASSERT_TRUE(cssformat::Tokenize(source + added, expected, error));
  cssformat::Sheet sheet;
  ASSERT_TRUE(cssformat::Parse(std::string_view(source), sheet, error)) << error.detail;
  cssformat::TokenRange range;
  ASSERT_TRUE(cssformat::AppendText(sheet, added, range));
  // The three are the name `\e9t\E9` with its closing blank, the other blank as Whitespace, and
  // `1px`.
  EXPECT_EQ(range.end - range.begin, 3u);  // the escape takes one blank of two
  EXPECT_EQ(range.end, sheet.tokens.size());
  ASSERT_EQ(sheet.tokens.size(), expected.size());
  size_t escaped = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(SameToken(sheet.tokens[i], expected[i])) << "token " << i;
    escaped += expected[i].escaped ? 1 : 0;
  }
  // The five are `a\:b`, `d\9`, `\31 a`, `\"` and the added name.
  EXPECT_EQ(escaped, 5u);  // the fixture shows both values of the flag
  // Iterating is a second way to read the tokens besides indexing, and the final count catches a
  // walk that stops early.
  size_t walked = 0;
  for (const cssformat::Token t : sheet.tokens) EXPECT_TRUE(SameToken(t, expected[walked++]));
  EXPECT_EQ(walked, expected.size());
}

// Writing two tokens side by side must not make the tokenizer read others;
// where it would not, no separator is asked for either.
TEST(Tokenizer, SeparatorNeededWhenTokensWouldMerge) {
  struct Case {
    std::string a, b;
    bool need;
  };
  const Case cases[] = {{"a", "b", true},     {"1", "px", true},    {"a", "-b", true},  {"-", "1", true},
                        {"#a", "b", true},    {"/", "*", true},     {"--", ">", true},  {"@", "a", true},
                        {".", "5", true},     {"1", "2", true},     {"a", "(", true},   {"1px", "2", true},
                        {"a", ".", false},    {",", "a", false},    {"a", ":", false},  {"\"s\"", "a", false},
                        {"a", ">", false},    {")", "a", false},    {"1", "%", true},   {"a", "[", false},
                        {"!", "important", false}, {"\\", "a", true},  {"#", "a", true},
                        {"+", ".", false},    {"+", ".5", true},    {".", ".", false}};
  for (const auto& c : cases) {
    std::vector<cssformat::Token> ta, tb, joined;
    cssformat::SyntaxError error;
    ASSERT_TRUE(cssformat::Tokenize(c.a, ta, error));
    ASSERT_TRUE(cssformat::Tokenize(c.b, tb, error));
    // Each side must be exactly one token, which also makes the `[0]` reads below valid.
    ASSERT_EQ(ta.size(), 1u) << c.a;
    ASSERT_EQ(tb.size(), 1u) << c.b;
    const std::string both = c.a + c.b;
    cssformat::Token second = tb[0];
    // The second token was cut from its own text, so its range is shifted to point into the joined
    // one: for `1` and `px`, 0..2 becomes 1..3.
    second.begin += static_cast<uint32_t>(c.a.size());
    second.end += static_cast<uint32_t>(c.a.size());
    // The pair survives only if the joined text gives two tokens of the same kinds: `+` and `.`
    // do, while `+` and `.5` become one Number. A failed Tokenize counts as a merge, and the size
    // test comes before the indexing.
    const bool merges = !cssformat::Tokenize(both, joined, error) || joined.size() != 2 ||
                        joined[0].kind != ta[0].kind || joined[1].kind != tb[0].kind;
    // The table is checked against the tokenizer first, so a failure shows whether the row or
    // NeedSeparator disagrees.
    EXPECT_EQ(merges, c.need) << c.a << " " << c.b << ": the case itself is wrong";
    EXPECT_EQ(cssformat::NeedSeparator(both, ta[0], second), c.need) << c.a << " " << c.b;
  }
}

}  // namespace
