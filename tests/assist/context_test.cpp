// The caret's token context over the shipped rule sets: a table of texts
// with the caret marked "|" and the replaced range's start "^", analysed in a
// style sheet and again inside a style element of a page; the token probe at
// line breaks and across lines; positions that count characters, not bytes.
#include "assist/context.h"

#include <gtest/gtest.h>

#include <string>

#include "shipped_rules.h"

namespace stylora {
namespace {

const TRuleSet& Css() { return test_data::ShippedCss(); }
const TRuleSet& Html() { return test_data::ShippedHtml(); }

// The number of characters in a UTF-8 text.
int Chars(const std::string& s) {
  int n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// A text with its markers taken out: the caret offset and column, and the
// marked start (0 when unmarked), all in characters.
struct Marked {
  std::string text;
  int caret = 0;
  int column = 0;
  int start = 0;
};

Marked Parse(const std::string& marked) {
  Marked m;
  for (char c : marked) {
    if (c == '|') {
      m.caret = Chars(m.text);
    } else if (c == '^') {
      m.start = Chars(m.text) + 1;
    } else {
      m.text += c;
    }
  }
  const std::string before = m.text.substr(0, static_cast<size_t>(m.caret));
  const size_t nl = before.find_last_of("\r\n");
  m.column = Chars(nl == std::string::npos ? before : before.substr(nl + 1));
  return m;
}

struct Case {
  const char* name;
  const char* text;
  bool explicit_request;
  bool found;
  int kind;
  int length;
  int form;
  int selection = 0;
  int beyond = 0;  // columns the caret stands beyond its line's end
};

const Case kCases[] = {
    {"empty line of an auto-closed block", "p {\r\n  |^\r\n}\r\n", false, true, 1, 0, 0},
    {"between the braces", "p {|^}", true, true, 1, 0, 0},
    {"partial name on its own line", "p {\r\n  ^col|\r\n}", true, true, 1, 3, 0},
    {"inside a name followed by a colon", "p { ^col|or: red }", true, true, 1, 5, 2},
    {"just before the colon", "p { ^color|: red }", true, true, 1, 5, 2},
    {"directly before a semicolon", "p { col|^; }", true, true, 1, 0, 3},
    {"a blank before the semicolon", "p { ^col| ; }", true, true, 1, 3, 3},
    {"in a value", "p { color: ^re|d }", true, true, 2, 3, 2},
    {"inside a comment", "p { /* co|lor */ }", true, false, 0, 0, 2},
    {"in a selector", "p| {", true, false, 0, 0, 2},
    {"automatic request after a semicolon", "p { color: red;| }", false, false, 0, 0, 2},
    {"the shortcut after a semicolon", "p { color: red;|^ }", true, true, 1, 0, 0},
    {"between a semicolon and the closing brace", "p { color: red;|^}", true, true, 1, 0, 0},
    {"a comment before the name", "p { /* note */ ^col|\r\n}", true, true, 1, 3, 0},
    {"a selected name", "p {\r\n  |^col\r\n}", true, true, 1, 3, 0, 3},
    {"beyond the end of the line", "p {\r\n  |^\r\n}\r\n", true, true, 1, 0, 0, 0, 3},
    {"characters of several bytes before", "/* \xC3\xA9\xE4\xB8\xAD */\r\np {\r\n  ^col|\r\n}", true, true, 1, 3, 0},
    {"blanks only", "  |  ", true, false, 0, 0, 2},
    {"at the very end of the text", "p {\r\n  col|", true, false, 0, 0, 2},
    {"selector level inside a media block", "@media (min-width: 1px) {\r\n  |\r\n}", true, false, 0, 0, 2},
    {"a block inside a media block", "@media (min-width: 1px) {\r\n  p {\r\n    |^\r\n  }\r\n}", true, true, 1, 0, 0},
    {"after an import", "@import url(a.css);\r\n|", true, false, 0, 0, 2},
};

void Check(const Case& c, const TRuleSet& rules, const std::string& prefix, const std::string& suffix,
           const std::string& where) {
  Marked m = Parse(c.text);
  const int shift = Chars(prefix);
  const std::string text = prefix + m.text + suffix;
  TContextText t(text, rules);
  TContextAnalysis analysis(t);
  // Every prefix ends with a line break, so the caret's column stays.
  const TCaretPlace caret{m.caret + shift, m.column + c.beyond, c.selection};
  const CompletionContext r = analysis.FindCompletionContext(caret, c.explicit_request);
  const std::string label = std::string(c.name) + " (" + where + ")";
  EXPECT_EQ(r.found, c.found) << label;
  EXPECT_EQ(r.beyondEnd, c.beyond) << label;
  if (!c.found) return;
  EXPECT_EQ(r.kind, c.kind) << label;
  EXPECT_EQ(r.start, m.start + shift) << label;
  EXPECT_EQ(r.length, c.length) << label;
  EXPECT_EQ(r.form, c.form) << label;
}

TEST(FindCompletionContext, InAStyleSheet) {
  for (const Case& c : kCases) Check(c, Css(), "", "", "sheet");
}

TEST(FindCompletionContext, InsideAStyleElementOfAPage) {
  const std::string head = "<html><head>\r\n<style type=\"text/css\">\r\n";
  const std::string tail = "\r\n</style></head>\r\n<body><p>Text</p></body></html>\r\n";
  for (const Case& c : kCases) {
    // A page always has text around its style sheet, so an all-blank or
    // end-of-text case means something else there.
    if (std::string(c.name) == "blanks only" || std::string(c.name) == "at the very end of the text") continue;
    Check(c, Html(), head, tail, "page");
  }
}

TEST(FindCompletionContext, NothingOutsideStyleElements) {
  const char* texts[] = {
      "<html><body><p>co|lor</p></body></html>",
      "<html><body>|\r\n</body></html>",
      "<html><head><style>p { color: red }</style></head><body><p>x {|}</p></body></html>",
      "<html><head><script>var a = {|};</script></head></html>",
  };
  for (const char* marked : texts) {
    const Marked m = Parse(marked);
    TContextText t(m.text, Html());
    TContextAnalysis analysis(t);
    EXPECT_FALSE(analysis.FindCompletionContext({m.caret, m.column, 0}, true).found) << marked;
  }
}

TEST(ContextText, TokensAtLineBreaksAndAcrossLines) {
  // A comment opened on the first line runs on over the second.
  const std::string text = "p { /* a\r\n b */ color: red; }\r\n\r\nq";
  TContextText t(text, Css());
  struct Probe {
    int position;
    const char* token;
  };
  // clang-format off
  const Probe probes[] = {
      {0, "tnone"},
      {-3, "tnone"},
      {1, "tcssselector"},
      {3, "tcssbracket"},
      {5, "tcsscomment"},
      {9, "tcsscomment"},   // the CR inside the comment
      {10, "tcsscomment"},  // its LF
      {12, "tcsscomment"},
      {17, "tcssresword"},
      {22, "tcsssymbol"},
      {24, "tcssvalue"},
      {29, "tcssbracket"},
      {30, "tcsssymbol"},  // the line break after "}": a blank there
      {31, "tcsssymbol"},
      {32, "tcsssymbol"},  // the empty line
      {34, "tcssselector"},
      {35, "tcsssymbol"},  // past the end of the text
  };
  // clang-format on
  for (const Probe& p : probes) EXPECT_EQ(t.TokenAt(p.position), p.token) << "position " << p.position;
  EXPECT_EQ(t.LineStartTokenAt(12), "tcsscomment");
  EXPECT_EQ(t.LineStartTokenAt(1), "tcsssymbol");
}

TEST(ContextText, PositionsCountCharacters) {
  // "a", e-acute (2 bytes), a CJK character (3 bytes), a line break, "b".
  const std::string text = "a\xC3\xA9\xE4\xB8\xAD\r\nb";
  TContextText t(text, Css());
  EXPECT_EQ(t.Length(), 6);
  const int bytes[] = {0, 1, 3, 6, 7, 8, 9};
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(t.ByteOf(i), bytes[i - 1]) << i;
  // Backward from the end, and byte offsets inside a character.
  for (int i = 7; i >= 1; --i) EXPECT_EQ(t.ByteOf(i), bytes[i - 1]) << i;
  EXPECT_EQ(t.PositionOfByte(4), 3);
  EXPECT_EQ(t.PositionOfByte(8), 6);
  EXPECT_EQ(t.PositionOfByte(100), 7);
  EXPECT_EQ(t.PositionOfByte(7), 5);  // back from the end
  EXPECT_EQ(t.PositionOfByte(5), 3);
  EXPECT_EQ(t.PositionOfByte(0), 1);
  EXPECT_EQ(t.At(2), U'\u00E9');
  EXPECT_EQ(t.At(3), U'\u4E2D');
  EXPECT_EQ(t.At(6), U'b');
  EXPECT_EQ(t.At(7), U'\0');
  EXPECT_EQ(t.At(0), U'\0');
  EXPECT_EQ(t.LineLengthAt(2), 3);
  EXPECT_EQ(t.LineLengthAt(5), 3);  // on the line break
  EXPECT_EQ(t.LineLengthAt(6), 1);
}

TEST(ContextText, StartStatesFromTheEditor) {
  // An editor that has coloured its lines hands over their states; here the
  // second line is said to start inside a comment.
  const std::string text = "x\r\ncolor: red }";
  const int in_comment = Css().StateIndex("scsscomment4");
  int asked = -1;
  TContextText t(text, Css(), [&](int line_start) {
    asked = line_start;
    return in_comment;
  });
  EXPECT_EQ(t.TokenAt(4), "tcsscomment");
  EXPECT_EQ(asked, 3);
}

TEST(ContextAnalysis, PercentAndSlashAfterANumberCountAsCss) {
  const std::string text = "p { width: 50%; font: 1em/2 serif }";
  TContextText t(text, Css());
  TContextAnalysis analysis(t);
  const int percent = static_cast<int>(text.find('%')) + 1;
  const int slash = static_cast<int>(text.find('/')) + 1;
  EXPECT_EQ(analysis.CssTokenAt(percent), t.TokenAt(percent - 1));
  EXPECT_EQ(analysis.CssTokenAt(slash), t.TokenAt(slash - 1));
  EXPECT_FALSE(analysis.Stopped());
}

TEST(ContextAnalysis, PropertyNameAtSkipsCommentsBeforeIt) {
  struct Row {
    const char* text;
    bool property;
  };
  const Row rows[] = {
      {"p { color|: red }", true},
      {"p { a: b; /* one */ /* two */ color| }", true},
      {"p { a: b /* x */ color| }", false},
      {"p color| { }", false},
  };
  for (const Row& row : rows) {
    const Marked m = Parse(row.text);
    TContextText t(m.text, Css());
    TContextAnalysis analysis(t);
    EXPECT_EQ(analysis.IsPropertyNameAt(m.caret), row.property) << row.text;
    EXPECT_EQ(analysis.Result().start, static_cast<int>(m.text.find("color")) + 1) << row.text;
  }
}

}  // namespace
}  // namespace stylora
