// Golden cases for the layout options: each names the option it exercises,
// starts from the panel's defaults and changes only what the case is about.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "format.h"
#include "tree_compare.h"

namespace {

using cssformat::Format;
using cssformat::Options;

// Options are written with C++20 designated initialisers: fields left out keep their defaults, and
// those given must follow the order in which Options declares them, or the table does not compile.
struct Golden {
  const char* name;
  Options options;
  std::string input;
  std::string expected;
};

// Formats twice with the same options. ASSERT needs a void function and returns only from here, so
// a case that is refused does not keep the caller's loop from the next one.
void ExpectGolden(const Golden& c) {
  const cssformat::Result r = Format(c.input, c.options);
  ASSERT_TRUE(r.ok) << c.name << ": " << r.message;
  EXPECT_EQ(r.text, c.expected) << c.name;
  // Every golden output is a fixed point of its own options.
  const cssformat::Result again = Format(r.text, c.options);
  ASSERT_TRUE(again.ok) << c.name << ": " << again.message;
  // Compared with the first run's text and not with expected, so a wrong layout is reported once
  // and this line speaks only of stability.
  EXPECT_EQ(again.text, r.text) << c.name << " (second run)";
}

// On one line the first rule takes 28 characters and the second 18, so a limit of 20 parts them.
const std::string kTwoRules = "a{color:red;margin:0}\nb{color:blue}";

TEST(FormatLayout, RuleFormatAndIndentation) {
  // BlockIndent is the length a rule on one line must stay below, indentation included: "b {
  // color: blue; }" has 18 characters and two more as indentation inside @media, so 20 breaks it
  // and 21 lets it fit. The ééé row is 21 characters but 24 bytes, and fits under 22. The first
  // line break in the source sets the output's style, LF if there is none. Where the mark's bytes
  // belong to the text, a real mark is put before them, or the next run would take them for one.
  const Golden cases[] = {
      {"multiple lines", {}, kTwoRules,
       "a {\n  color: red;\n  margin: 0;\n}\n\nb {\n  color: blue;\n}\n"},
      {"single line", {.RuleFormat = cssformat::RuleFormat::SingleLine}, kTwoRules, "a { color: red; margin: 0; }\n\nb { color: blue; }\n"},
      {"single line only below the limit", {.BlockIndent = 20, .RuleFormat = cssformat::RuleFormat::SingleLineIfShort}, kTwoRules,
       "a {\n  color: red;\n  margin: 0;\n}\n\nb { color: blue; }\n"},
      {"limit counts the indentation: exactly at the limit breaks", {.BlockIndent = 20, .RuleFormat = cssformat::RuleFormat::SingleLineIfShort},
       "@media x{b{color:blue}}", "@media x {\n  b {\n    color: blue;\n  }\n}\n"},
      {"limit counts the indentation: one below fits", {.BlockIndent = 21, .RuleFormat = cssformat::RuleFormat::SingleLineIfShort},
       "@media x{b{color:blue}}", "@media x {\n  b { color: blue; }\n}\n"},
      {"limit counts characters, not bytes", {.BlockIndent = 22, .RuleFormat = cssformat::RuleFormat::SingleLineIfShort}, "b{content:'ééé'}",
       "b { content: 'ééé'; }\n"},
      {"single line keeps blocks holding rules open", {.RuleFormat = cssformat::RuleFormat::SingleLine}, "a{color:red;&:hover{color:blue}}",
       "a {\n  color: red;\n  &:hover { color: blue; }\n}\n"},
      {"empty block", {}, "a{}", "a {\n}\n"},
      {"empty block on one line", {.RuleFormat = cssformat::RuleFormat::SingleLine}, "a{}", "a { }\n"},
      {"four spaces", {.IndCharCnt = 4}, "a{b:c}", "a {\n    b: c;\n}\n"},
      {"one tab per level", {.IndCharCnt = 1, .IndentCharacter = '\t'}, "@media x{a{b:c}}",
       "@media x {\n\ta {\n\t\tb: c;\n\t}\n}\n"},
      {"no indentation", {.IndCharCnt = 0}, "a{b:c}", "a {\nb: c;\n}\n"},
      {"an indent character that is no whitespace indents with blanks", {.IndCharCnt = 1, .IndentCharacter = 'x'},
       "a{b:c}", "a {\n b: c;\n}\n"},
      {"nested rules indent one level more", {}, ".a{color:red;.b &{x:y}}",
       ".a {\n  color: red;\n  .b & {\n    x: y;\n  }\n}\n"},
      {"line breaks follow a CR LF source", {}, "a{b:c}\r\nd{e:f}",
       "a {\r\n  b: c;\r\n}\r\n\r\nd {\r\n  e: f;\r\n}\r\n"},
      {"a line break inside an escape takes the output's style", {}, "x{}\na\\c\r\nb{}",
       "x {\n}\n\na\\c\nb {\n}\n"},
      {"a line break inside an address takes the output's style", {}, "x{}\na{b:url(\r\nc)}",
       "x {\n}\n\na {\n  b: url(\nc);\n}\n"},
      {"line breaks written as they came take the first one's style", {.KeepWs = true},
       "a,\r\nb,\nc,\rd/* x\n*/{e:f}", "a,\r\nb,\r\nc,\r\nd/* x\r\n*/ {\r\n  e: f;\r\n}\r\n"},
      {"byte order mark stays in front", {}, "\xEF\xBB\xBF@charset \"UTF-8\";a{b:c}",
       "\xEF\xBB\xBF@charset \"UTF-8\";\n\na {\n  b: c;\n}\n"},
      {"the same bytes inside the text are no mark", {}, "\n\xEF\xBB\xBF" "a{}", "\xEF\xBB\xBF\xEF\xBB\xBF" "a {\n}\n"},
      {"empty text", {}, "", ""},
      {"whitespace only", {}, " \r\n\t ", ""},
  };
  for (const auto& c : cases) ExpectGolden(c);
}

TEST(FormatLayout, BlankLines) {
  // BlankLineCount counts empty lines, so 2 gives three line breaks in a row. Between a
  // declaration and a nested rule there are none. A comment on the line of a finished declaration
  // or statement stays there, while one before a rule is tied to it with no empty line between. In
  // the dropped semicolon row the comment gets a line of its own, apart from the closing brace.
  // Lines holding only blanks count as empty for RemBlankLines.
  const Golden cases[] = {
      {"none between rules", {.BlankLineCount = 0}, kTwoRules,
       "a {\n  color: red;\n  margin: 0;\n}\nb {\n  color: blue;\n}\n"},
      {"two between rules", {.BlankLineCount = 2, .RuleFormat = cssformat::RuleFormat::SingleLine}, kTwoRules,
       "a { color: red; margin: 0; }\n\n\nb { color: blue; }\n"},
      {"between rules of a nested block too", {.RuleFormat = cssformat::RuleFormat::SingleLine}, "@media x{a{b:c}d{e:f}}",
       "@media x {\n  a { b: c; }\n\n  d { e: f; }\n}\n"},
      {"not between declarations and a nested rule", {.RuleFormat = cssformat::RuleFormat::SingleLine}, "a{b:c;d{e:f}g:h}",
       "a {\n  b: c;\n  d { e: f; }\n  g: h;\n}\n"},
      {"statement at-rules are rules", {}, "@import 'a';@import 'b';",
       "@import 'a';\n\n@import 'b';\n"},
      {"a comment goes with the rule after it", {.RuleFormat = cssformat::RuleFormat::SingleLine}, "a{b:c}/* d */e{f:g}",
       "a { b: c; }\n\n/* d */\ne { f: g; }\n"},
      {"a comment after a declaration stays on its line", {}, "a{b:c; /* d */\ne:f;/* g */\n/* h */}",
       "a {\n  b: c; /* d */\n  e: f; /* g */\n  /* h */\n}\n"},
      {"a comment after a dropped semicolon stays off the rule's line", {.RemExtraSemi = true},
       "a{b{c:d};/* e */}", "a {\n  b {\n    c: d\n  }\n\n  /* e */\n}\n"},
      {"a comment after a statement stays on its line", {}, "@import 'a'; /* b */\nc{}",
       "@import 'a'; /* b */\n\nc {\n}\n"},
      {"RemBlankLines wins over the count", {.RemBlankLines = true, .BlankLineCount = 3, .RuleFormat = cssformat::RuleFormat::SingleLine},
       kTwoRules, "a { color: red; margin: 0; }\nb { color: blue; }\n"},
      {"RemBlankLines empties lines kept by KeepWs", {.KeepWs = true, .RemBlankLines = true},
       "a,\n\n  \nb{c:d}", "a,\nb {\n  c: d;\n}\n"},
      {"RemBlankLines empties lines inside comments", {.RemBlankLines = true}, "/* a\n\n\nb */",
       "/* a\nb */\n"},
  };
  for (const auto& c : cases) ExpectGolden(c);
}

TEST(FormatLayout, Whitespace) {
  // RemWs has to keep blanks that carry meaning: ".b :hover" speaks of a descendant but ".b:hover"
  // does not, "and(" would be read as a function, and calc() needs blanks around its plus. Closing
  // up "< ! --b" would make the token "<!--". A colon is treated by its place: the blank before
  // :hover stays, those around the one in (display : grid) go. With RemWs, SingleLine and
  // BlankLineCount 0 together even the final line break goes; with a count of 1 it is back.
  const Golden cases[] = {
      {"runs become one blank", {}, "a  >\n b{margin:0\t\tauto}", "a > b {\n  margin: 0 auto;\n}\n"},
      {"a blank follows commas", {}, "a,b , c{font-family:x,y;color:rgb(1,2 ,3)}",
       "a, b, c {\n  font-family: x, y;\n  color: rgb(1, 2, 3);\n}\n"},
      {"KeepWs keeps selectors and values as written", {.KeepWs = true}, "a  >\n b{margin:0\t\tauto;x:a,b}",
       "a  >\n b {\n  margin: 0\t\tauto;\n  x: a,b;\n}\n"},
      {"RemWs drops blanks around punctuation", {.RemWs = true},
       "a , b > c ~ d + e{ color : red ! important ; margin : 0 auto }",
       "a,b>c~d+e{\n  color:red!important;\n  margin:0 auto;\n}\n"},
      {"RemWs keeps blanks that separate", {.RemWs = true},
       "a .b :hover{margin:0 -1px;width:calc(1px + 2px)}@media screen and (min-width: 1px){}",
       "a .b :hover{\n  margin:0 -1px;\n  width:calc(1px + 2px);\n}\n\n@media screen and (min-width:1px){\n}\n"},
      {"RemWs keeps the blank before a pseudo-class in a prelude", {.RemWs = true},
       "@supports selector(a :hover) and (display : grid){}",
       "@supports selector(a :hover) and (display:grid){\n}\n"},
      {"RemWs never writes a markup comment opener", {.RemWs = true}, "a{}< ! --b", "a{\n}\n< ! --b\n"},
      {"RemWs wins over KeepWs", {.KeepWs = true, .RemWs = true}, "a , b{ x : y  z }",
       "a,b{\n  x:y z;\n}\n"},
      {"fully compressed", {.BlankLineCount = 0, .RemExtraSemi = true, .RemWs = true, .RuleFormat = cssformat::RuleFormat::SingleLine},
       "a { color: red; }\nb { color: blue }\n@media x {\n  c { d: e }\n}\n",
       "a{color:red}b{color:blue}@media x{c{d:e}}"},
      {"compressed with blank lines keeps breaks", {.BlankLineCount = 1, .RemWs = true, .RuleFormat = cssformat::RuleFormat::SingleLine},
       "a{b:c}d{e:f}", "a{b:c;}\n\nd{e:f;}\n"},
  };
  for (const auto& c : cases) ExpectGolden(c);
}

TEST(FormatLayout, CommentsAndSemicolons) {
  const std::string commented = "/* a */a{color:/* b */red}/*! keep */";
  const Golden cases[] = {
      {"comments stay where they stood", {}, commented, "/* a */\na {\n  color: /* b */red;\n}\n\n/*! keep */\n"},
      {"comments dropped, licences kept", {.KeepComments = false}, commented, "a {\n  color: red;\n}\n\n/*! keep */\n"},
      {"a dropped comment that parted tokens leaves an empty one", {.KeepComments = false},
       "a/* x */b{c:d}", "a/**/b {\n  c: d;\n}\n"},
      {"a dropped comment between a type and a class leaves nothing", {.KeepComments = false},
       "a/* x */.b{c:d}", "a.b {\n  c: d;\n}\n"},
      {"every declaration ends with a semicolon", {}, "a{color:red;;margin:0}",
       "a {\n  color: red;;\n  margin: 0;\n}\n"},
      {"RemExtraSemi drops the last and the empty ones", {.RemExtraSemi = true}, "a{color:red;;margin:0;}",
       "a {\n  color: red;\n  margin: 0\n}\n"},
      {"RemExtraSemi keeps the one before a nested rule", {.RemExtraSemi = true}, "a{color:red;b{c:d;}}",
       "a {\n  color: red;\n  b {\n    c: d\n  }\n}\n"},
      {"RemExtraSemi keeps it before a trailing comment", {.RemExtraSemi = true, .RuleFormat = cssformat::RuleFormat::SingleLine},
       "a{b:c;/* d */}", "a { b: c; /* d */ }\n"},
      {"RemExtraSemi drops it before a dropped comment", {.RemExtraSemi = true, .KeepComments = false},
       "a{b:c;/* d */}", "a {\n  b: c\n}\n"},
      {"a blank after a hex escape is doubled to stay a blank", {.KeepComments = false}, "a{b:\\31/**/ x}",
       "a {\n  b: \\31  x;\n}\n"},
      {"a hex escape keeps its meaning without a semicolon", {.RemExtraSemi = true, .RuleFormat = cssformat::RuleFormat::SingleLine},
       "a{b:c\\9;}d{e:\\31 }", "a { b: c\\9 }\n\nd { e: \\31 }\n"},
  };
  for (const auto& c : cases) ExpectGolden(c);
}

TEST(FormatLayout, Case) {
  const std::string selector =
      "div.Foo#Bar>a:Hover::Before,[Data-X=Val i],SVG|Rect,:Not(P.X):Nth-Child(2n Of Li),::Part(Label){x:y}";
  const Golden cases[] = {
      {"selectors upper", {.SelectorCase = cssformat::Case::Upper}, selector,
       "DIV.Foo#Bar>A:HOVER::BEFORE, [DATA-X=Val i], SVG|RECT, :NOT(P.X):NTH-CHILD(2n OF LI), ::PART(Label) {\n"
       "  x: y;\n}\n"},
      {"selectors lower", {.SelectorCase = cssformat::Case::Lower}, selector,
       "div.Foo#Bar>a:hover::before, [data-x=Val i], SVG|rect, :not(p.X):nth-child(2n of li), ::part(Label) {\n"
       "  x: y;\n}\n"},
      {"selector case leaves at-rules and keyframes alone", {.SelectorCase = cssformat::Case::Lower},
       "@media SCREEN{A{b:c}}@keyframes K{FROM{b:c}}",
       "@media SCREEN {\n  a {\n    b: c;\n  }\n}\n\n@keyframes K {\n  FROM {\n    b: c;\n  }\n}\n"},
      {"SVG names keep their case", {.SelectorCase = cssformat::Case::Lower}, "linearGradient,svg [viewBox],DIV{x:y}",
       "linearGradient, svg [viewBox], div {\n  x: y;\n}\n"},
      {"feature names keep their case", {.RuleFormat = cssformat::RuleFormat::SingleLine, .PropCase = cssformat::Case::Upper},
       "@font-feature-values F{@swash{Fancy:1}font-display:swap}",
       "@font-feature-values F {\n  @swash { Fancy: 1; }\n  FONT-DISPLAY: swap;\n}\n"},
      {"properties upper, custom ones as written", {.PropCase = cssformat::Case::Upper}, "a{Color:Red;--My-Var:X;*zoom:1}",
       "a {\n  COLOR: Red;\n  --My-Var: X;\n  *ZOOM: 1;\n}\n"},
      {"properties lower", {.PropCase = cssformat::Case::Lower}, "@font-face{Font-Family:X}", "@font-face {\n  font-family: X;\n}\n"},
      {"a comment between the dot and a class name leaves it a class", {.SelectorCase = cssformat::Case::Lower}, "./**/Foo{x:y}",
       "./**/Foo {\n  x: y;\n}\n"},
      {"a comment before the bar leaves a namespace prefix one", {.SelectorCase = cssformat::Case::Lower}, "SVG/**/|Rect{x:y}",
       "SVG/**/|rect {\n  x: y;\n}\n"},
  };
  for (const auto& c : cases) ExpectGolden(c);
}

// Constructs whose text must come out as written, whatever the layout.
TEST(FormatLayout, KeepsWhatBrowsersRead) {
  // Custom property values lose the blanks at their ends but nothing inside: "1,2  3" gets no
  // blank after the comma and keeps two before the 3. The colon after progid gets no blank, unlike
  // the one after filter. CSS recognises an encoding declaration only as the exact bytes @charset,
  // one blank and a double quote, so RemWs must not close it up.
  const Golden cases[] = {
      {"custom property values byte for byte", {}, "a{--x:  {a:b;c:d}  ;--y:1,2  3}",
       "a {\n  --x: {a:b;c:d};\n  --y: 1,2  3;\n}\n"},
      {"unknown at-rule verbatim", {}, "@foo  bar{ a :b }", "@foo  bar{ a :b }\n"},
      {"hacks", {}, "a{*zoom:1;_height:1px;color:red\\9;filter:progid:DXImageTransform.Microsoft.Alpha(Opacity=80)}",
       "a {\n  *zoom: 1;\n  _height: 1px;\n  color: red\\9;\n  filter: progid:DXImageTransform.Microsoft.Alpha(Opacity=80);\n}\n"},
      {"markup comment tokens at the top", {}, "<!--a{b:c}-->", "<!--\na {\n  b: c;\n}\n-->\n"},
      {"text after the last rule", {}, "a{b:c} junk", "a {\n  b: c;\n}\njunk\n"},
      {"page margin boxes", {.RuleFormat = cssformat::RuleFormat::SingleLine}, "@page :first{margin:0;@top-left{content:'x'}}",
       "@page :first {\n  margin: 0;\n  @top-left { content: 'x'; }\n}\n"},
      {"layer statement and block", {.RuleFormat = cssformat::RuleFormat::SingleLine}, "@layer a,b;@layer a{p{x:y}}",
       "@layer a, b;\n\n@layer a {\n  p { x: y; }\n}\n"},
      {"charset keeps its blank", {.BlankLineCount = 0, .RemWs = true, .RuleFormat = cssformat::RuleFormat::SingleLine},
       "@charset \"UTF-8\";a{b:c}", "@charset \"UTF-8\";a{b:c;}"},
      {"stray closing brackets are ordinary tokens", {}, "a{b:c)]}", "a {\n  b: c)];\n}\n"},
  };
  for (const auto& c : cases) ExpectGolden(c);
}

// An empty custom property keeps one blank in every layout: some browsers
// read "--x:;" and "(--x:)" as invalid. A condition written without the
// blank stays so; a declaration gets it, or a line break after it would
// become one on the next run.
TEST(FormatLayout, EmptyCustomPropertyKeepsItsBlank) {
  const Options compressed{.BlankLineCount = 0, .RemExtraSemi = true, .RemWs = true, .RuleFormat = cssformat::RuleFormat::SingleLine};
  const Options singleLine{.RuleFormat = cssformat::RuleFormat::SingleLine};
  // Four ways to leave a custom property empty: a blank, blanks with a line break, nothing at all,
  // and a blank with no semicolon before the closing brace. The two conditions differ in the blank
  // after the colon.
  const std::string sheet = "a{--x: ;--y:  \n;--z:;--w: }@supports (--foo: ) and (--bar:){b{c:d}}";
  // Longer whitespace comes down to one blank. When RemExtraSemi drops the last semicolon, the
  // blank stands directly before the brace, as in "--w: }", or ends the line, as in the KeepWs
  // row; trimming line ends would lose it.
  const Golden cases[] = {
      {"multiple lines", {}, sheet,
       "a {\n  --x: ;\n  --y: ;\n  --z: ;\n  --w: ;\n}\n\n@supports (--foo: ) and (--bar:) {\n  b {\n    c: d;\n  }\n}\n"},
      {"single line", singleLine, sheet,
       "a { --x: ; --y: ; --z: ; --w: ; }\n\n@supports (--foo: ) and (--bar:) {\n  b { c: d; }\n}\n"},
      {"compressed", compressed, sheet, "a{--x: ;--y: ;--z: ;--w: }@supports (--foo: ) and (--bar:){b{c:d}}"},
      {"whitespace kept", {.KeepWs = true}, "a{--x:  ;}", "a {\n  --x: ;\n}\n"},
      {"last in its block, whitespace kept", {.KeepWs = true, .RemExtraSemi = true}, "a{--x:}", "a {\n  --x: \n}\n"},
  };
  for (const auto& c : cases) ExpectGolden(c);
}

// Places where writing the tokens as the layout wants would let them be read
// as others: a lone backslash escaping what follows, a dropped comment that
// kept two names apart, an escape swallowing the blank after it.
TEST(FormatLayout, TokensStayApart) {
  const Options compressed{.BlankLineCount = 0, .RemExtraSemi = true, .RemWs = true, .RuleFormat = cssformat::RuleFormat::SingleLine};
  const Golden cases[] = {
      {"a lone backslash ending a value keeps its line break", compressed, "a{b:c\\\n;d:e}",
       "a{b:c\\\n;d:e}"},
      {"a lone backslash ending a custom property keeps its line break", compressed, ".x{--v:a\\\n;w:1}",
       ".x{--v:a\\\n;w:1}"},
      {"a lone backslash ending an unknown at-rule keeps its line break", compressed, "a{@foo x\\\n}",
       "a{@foo x\\\n}"},
      {"a lone backslash before a name keeps its line break", compressed, "a{b:c\\\nd}", "a{b:c\\\nd}"},
      {"a name ending in an escaped blank keeps it", compressed, ".a\\ {x:y}", ".a\\ {x:y}"},
      {"a dropped comment that parted names leaves an empty one under KeepWs",
       {.KeepWs = true, .KeepComments = false}, "a/* x */b{c:d}", "a/**/b {\n  c: d;\n}\n"},
      {"a custom property ending in a hex escape drops the blank it swallowed", compressed, "a{--x:\\31 }",
       "a{--x:\\31}"},
      {"a line break inside a string takes the output's style", {}, "x{}\na{b:\"c\\\r\nd\"}",
       "x {\n}\n\na {\n  b: \"c\\\nd\";\n}\n"},
  };
  for (const auto& c : cases) ExpectGolden(c);
}

TEST(FormatLayout, OutOfRangeValuesAreClamped) {
  // The count of two billion comes down to 300 and the indent of -5 to 0. The unknown rule format
  // acts as multiple lines, and the unknown cases leave B and E as written.
  Options huge{.BlankLineCount = 2000000000,
               .IndCharCnt = -5,
               .RuleFormat = cssformat::RuleFormat{7},
               .SelectorCase = cssformat::Case{9},
               .PropCase = cssformat::Case{-1}};
  const cssformat::Result r = Format("a{B:c}d{E:f}", huge);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.text, "a {\nB: c;\n}\n" + std::string(300, '\n') + "d {\nE: f;\n}\n");
}

}  // namespace

namespace {

// A small sheet must not grow without bound under a wide indent.
TEST(FormatLayout, IndentationIsBoundedPerLine) {
  // 200 open blocks stay within the 256 that are accepted. Unbounded, the deepest declaration
  // would be indented by 200 times 300, or 60000 characters, from a sheet of 1400 bytes.
  std::string css;
  for (int i = 0; i < 200; ++i) css += "a{b:c;";
  css += std::string(200, '}');
  const cssformat::Result r = cssformat::Format(css, {.IndCharCnt = 300});
  ASSERT_TRUE(r.ok) << r.message;
  size_t longest = 0, lineStart = 0;
  // Runs one step past the last character, so that a last line without a line break is measured
  // too.
  for (size_t i = 0; i <= r.text.size(); ++i) {
    if (i == r.text.size() || r.text[i] == '\n') {
      longest = std::max(longest, i - lineStart);
      lineStart = i + 1;
    }
  }
  EXPECT_GT(longest, 1000u);  // deep lines do reach the bound...
  // The 10 leaves room for the text after an indentation of 1024; "b: c;" takes 5. Four levels
  // already ask for 1200.
  EXPECT_LE(longest, 1024u + 10u);  // ...and stop there, "b: c;" included
}

}  // namespace

namespace {

// The large-text call hands its output over in pieces; joined, they are the
// text the whole-text call gives, whatever stands where a piece ends.
TEST(FormatInPieces, JoinedPiecesAreTheWholeOutput) {
  // Several megabytes of top-level items of every kind, so that pieces end
  // after each kind; a lone backslash ends some of them.
  std::string block =
      "a.b > c{color:RED;margin:0 0 0 0}/* after */\n"
      "/* comment */\r\n"
      "@media screen{d{e:f}}\n"
      "@unknown x{y}\n"
      ":root{--x: ;--y:{a:b}}\n"
      "g h{background:url(x.png) no-repeat;font:12px/1.5 serif}\n"
      "junk \\\n"
      "k{}\n";
  struct Case {
    const char* name;
    std::string css;
  };
  // Each copy gets a rule of its own: identical rules would leave one copy.
  std::string big;
  // Grows to at least 3 MiB, above the 2 MiB past which two or more pieces are demanded below.
  for (int k = 0; big.size() < (size_t{3} << 20); ++k) big += ".n" + std::to_string(k) + "{top:0}\n" + block;
  const Case cases[] = {
      {"line feeds", big},
      {"byte order mark", "\xEF\xBB\xBF" + big},
      {"carriage returns", [&] {
         // The CR LF in the block becomes two CRs here, that is, an empty line.
         std::string s = big;
         std::replace(s.begin(), s.end(), '\n', '\r');
         return s;
       }()},
      {"empty", ""},
      {"empty with a mark", "\xEF\xBB\xBF"},
  };
  // Defaults, then many options that drop or merge text, then whitespace kept with a length limit.
  // The pieces have to join up under each, also where the compressed set writes rules with no line
  // break between them.
  const Options sets[] = {
      {},
      {.RemBlankLines = true, .RemDupProperty = true, .CombineRules = true, .BlankLineCount = 0,
       .RemExtraSemi = true, .RemWs = true, .KeepComments = false, .MinimizeShort = true, .ShortMargin = true,
       .IndCharCnt = 0, .RuleFormat = cssformat::RuleFormat::SingleLine},
      {.KeepWs = true, .BlockIndent = 20, .RuleFormat = cssformat::RuleFormat::SingleLineIfShort},
  };
  for (const auto& c : cases) {
    for (size_t k = 0; k < std::size(sets); ++k) {
      const cssformat::Result whole = Format(c.css, sets[k]);
      ASSERT_TRUE(whole.ok) << c.name << " / set " << k << ": " << whole.message;
      std::string joined;
      int pieces = 0;
      const cssformat::Result r =
          Format(std::string(c.css), sets[k], {}, [&](std::string_view piece) {
            joined += piece;
            ++pieces;
            return true;
          });
      ASSERT_TRUE(r.ok) << c.name << " / set " << k;
      EXPECT_TRUE(r.text.empty()) << c.name << " / set " << k;
      EXPECT_EQ(joined, whole.text) << c.name << " / set " << k;
      // Without this, a call that hands everything over at once would pass. The empty cases are
      // too small for a demand on the number.
      if (c.css.size() > (size_t{2} << 20)) {
        EXPECT_GE(pieces, 2) << c.name << " / set " << k;
      }
    }
  }
}

TEST(FormatInPieces, FailuresWriteNothingOrStop) {
  // A sheet that does not parse: nothing is written, and the error is
  // placed as the whole-text call places it, a mark included.
  for (const std::string css : {"a{b:c}\n d{\"e\n}", "\xEF\xBB\xBF" "a{\"b\n}", "\xEF\xBB\xBF" "x\ny{"}) {
    const cssformat::Result whole = Format(css, {});
    bool wrote = false;
    // The assignment is also the return value, so the writer notes the call and accepts the piece.
    const cssformat::Result r = Format(std::string(css), {}, {}, [&](std::string_view) { return wrote = true; });
    EXPECT_FALSE(r.ok) << css;
    EXPECT_FALSE(wrote) << css;
    EXPECT_EQ(r.message, whole.message) << css;
    EXPECT_EQ(r.row, whole.row) << css;
    EXPECT_EQ(r.column, whole.column) << css;
  }
  // A writer that refuses a piece stops the formatting: not ok, no message.
  std::string big;
  while (big.size() < (size_t{3} << 20)) big += "a{b:c}\n";
  int pieces = 0;
  // Accepts the first piece and refuses the second. A count of exactly 2 afterwards shows that the
  // writer is not called again once it has refused; the sheet is at least 3 MiB so that a second
  // piece comes.
  const cssformat::Result r = Format(std::move(big), {}, {}, [&](std::string_view) { return ++pieces < 2; });
  EXPECT_FALSE(r.ok);
  // An empty message tells a stop by the writer from a parse error, which brings one.
  EXPECT_TRUE(r.message.empty());
  EXPECT_EQ(pieces, 2);
}

}  // namespace
