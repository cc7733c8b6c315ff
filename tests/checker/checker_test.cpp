/*
 * Runs the CSS checker over small sheets and pages and compares its messages with literal lists,
 * so an extra, missing, misplaced or reworded message fails a case. Check flattens the results of
 * ValidateCss into Line values, which the table-driven tests compare whole, except for the extreme
 * inputs, where the first message is enough. TokenTests goes below that level and calls the
 * number, colour and url checks of CheckPass directly, while GrammarItems queries the Definitions
 * behind them. Expectations depend on the definition files under kDefs and the families in kFonts,
 * so a change to either can move results here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "checker/checkpass.h"
#include "checker/validcss.h"
#include "text/textfiles.h"

namespace stylora {
namespace {

const std::string kDefs = std::string(STYLORA_TEST_DATA) + "/checker/defs/";
// Takes the place of the fonts installed on the machine, so font-family results do not vary with
// where the tests run. Foo is unknown because it is absent here.
const FixedFonts kFonts({"Arial", "Times New Roman", "DejaVu Sans"});

// One line of the results list: records last to first, messages in order.
struct Line {
  uint8_t kind;
  // Counts bytes from 1, with CR and LF as one each: after a ten-byte comment and a line break,
  // the next selector is at 13. The summary line uses 0.
  int pos;
  std::string text;
  std::string selector;
  bool operator==(const Line&) const = default;
};

// Googletest finds this through the namespace of Line and prints it on a mismatch. Without the int
// cast the uint8_t kind would come out as a raw character.
std::ostream& operator<<(std::ostream& os, const Line& l) {
  return os << "{" << int(l.kind) << ", " << l.pos << ", \"" << l.text << "\", [" << l.selector << "]}";
}

// For a page whose first style block holds an empty rule a and whose second holds an empty rule b,
// the records are stored a, b and the lines come out b, a. Messages within one record keep their
// order.
std::vector<Line> Check(std::string_view text, bool markup = false, std::string spec = "Test") {
  const TCSSVldtnRslts results = ValidateCss(text, spec, markup, kDefs, kFonts).Results;
  std::vector<Line> lines;
  for (auto r = results.rbegin(); r != results.rend(); ++r) {
    for (const auto& m : r->Messages) lines.push_back({m.Kind, m.Pos, m.Text, r->Selector});
  }
  return lines;
}

// A sheet without findings still yields this one line, so success is compared with kClean and not
// with an empty list. Once there is a warning or an error, the summary is gone.
const Line kClean{vkInformation, 0, "0 errors, 0 warnings", ""};

TEST(ValidateCss, RulesAndDeclarations) {
  struct Case {
    const char* name;
    std::string css;
    std::vector<Line> lines;
  };
  // The data url and escaped backslash cases put a faulty rule b after the construct under test:
  // the error at 60 shows that the ; and , inside the url did not end the value and that scanning
  // went on at the right place. A repeated property is reported at its second occurrence, 13, and
  // the third adds nothing. An empty property name leaves one message for the rule: the bluee
  // before it goes unmentioned.
  const Case cases[] = {
      {"clean sheet", "a{color:red}", {kClean}},
      {"empty block", "a{}", {{vkWarning, 1, "Empty block for selector \"a\"", "a"}}},
      {"word without colon", "a{color}", {{vkWarning, 3, "Test does not support property \"color\"", "a"}}},
      {"trailing word after a declaration", "a{color:red;foo}", {kClean}},
      {"selector redeclared",
       "a{color:red} a{color:blue}",
       {{vkWarning, 14, "Selector \"a\" redeclared", "a"}}},
      {"property three times, reported once",
       "a{color:red;color:red;color:blue}",
       {{vkWarning, 13, "Property \"color\" is defined in \"a\" more than once", "a"}}},
      {"duplicates compare with case", "a{color:red;COLOR:red}", {kClean}},
      {"unknown property", "p{bogus:1}", {{vkWarning, 3, "Test does not support property \"bogus\"", "p"}}},
      {"invalid property name", "p{*zoom:1}", {{vkError, 3, "Invalid property name \"*zoom\"", "p"}}},
      {"comment before a property", "a{/* c */color:red}", {kClean}},
      {"comment stays in a selector",
       "a /* x */ b{}",
       {{vkWarning, 1, "Empty block for selector \"a /* x */ b\"", "a /* x */ b"}}},
      {"comment before a selector", "/* head */\r\na{}", {{vkWarning, 13, "Empty block for selector \"a\"", "a"}}},
      {"empty property name mutes the rule",
       "a{color:bluee;:red} b{color:red}",
       {{vkError, 15, "Parsing error in block \"a\"", "a"}}},
      {"url with a colon is skipped whole", "a{background:url(http://x/y.png)}", {kClean}},
      {"unquoted data url with ; and ,",
       "a{background:url(data:image/png;base64,iVBORw0K)}\r\nb{color:bluee}",
       {{vkError, 60, "\"bluee\" is not a valid value for \"color\"", "b"}}},
      {"escaped backslash closes the string",
       "a{content:\"\\\\\"}\r\nb{color:bluee}",
       {{vkError, 26, "\"bluee\" is not a valid value for \"color\"", "b"}}},
      {"media list with comma", "@media screen, print { a{color:red} }", {kClean}},
      {"media types without comma",
       "@media screen print { a{color:red} }",
       {{vkError, 1,
         "The media rule \"@media screen print\" has media types that are not recognized or they are not "
         "specified at all",
         "@media screen print"}}},
      {"empty media list",
       "@media { a{color:red} }",
       {{vkError, 1,
         "The media rule \"@media\" has media types that are not recognized or they are not specified at all",
         "@media"}}},
      {"media list ending in a comma",
       "@media screen, { a{color:red} }",
       {{vkError, 1,
         "The media rule \"@media screen,\" has media types that are not recognized or they are not specified "
         "at all",
         "@media screen,"}}},
      {"unlisted media type",
       "@media paper { a{color:red} }",
       {{vkError, 1,
         "The media rule \"@media paper\" has media types that are not recognized or they are not specified at "
         "all",
         "@media paper"}}},
      {"statement before a rule is skipped", "@import url(a.css);\r\na{}", {{vkWarning, 22, "Empty block for selector \"a\"", "a"}}},
      {"charset and stray semicolons between rules",
       "@charset \"utf-8\"; a{color:red}; b{}",
       {{vkWarning, 33, "Empty block for selector \"b\"", "b"}}},
      {"placeholders are not searched in inserted text",
       "p{bogus-XY:1}",
       {{vkWarning, 3, "Test does not support property \"bogus-XY\"", "p"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Check(c.css), c.lines) << c.name;
}

// A fatal error is the only line left for the sheet. In the case with semicolons between rules,
// the empty rule b would otherwise give a warning of its own.
TEST(ValidateCss, FatalErrorsReplaceThePass) {
  struct Case {
    const char* name;
    std::string css;
    Line line;
  };
  const std::string braces = "The number of open braces does not match the number of close braces";
  // The position depends on the kind of error: the rule's opening brace for a doubled semicolon
  // inside it (2, not 13), the previous closing brace for semicolons between rules (12), the start
  // of the property for a second colon (3), and the quote itself for an open string (11). The
  // message joins a selector split over two lines, while the selector field keeps the line break.
  const Case cases[] = {
      {"double semicolon", "a{color:red;;}", {vkError, 2, "Parsing error: too many semicolons found", "a"}},
      {"semicolon for a name", "b{color:red} a{;}", {vkError, 15, "Parsing error: too many semicolons found", "a"}},
      {"semicolons between rules", "a{color:red};; b{}", {vkError, 12, "Parsing error: too many semicolons found", "a"}},
      {"colon inside a value", "a{color:c:d}", {vkError, 3, "Parsing error in block \"a\"", "a"}},
      {"selector named after the rule that is dropped",
       "b{color:red}\r\n.menu > a:hover,\r\n.menu > a:focus{color:red:blue}",
       {vkError, 49, "Parsing error in block \".menu > a:hover,.menu > a:focus\"", ".menu > a:hover,\r\n.menu > a:focus"}},
      {"closing brace first", "}", {vkError, 1, "The closing brace can not appear before opening brace", ""}},
      {"nested block", "a{b{}}", {vkError, 2, braces, "a"}},
      {"block left open", "x{color:red} a{color:red", {vkError, 15, braces, "a"}},
      {"unterminated string",
       "a{content:\"x}",
       {vkError, 11,
        "Missing quatation mark. This is usually caused by failing to add a close quote to the end of a "
        "font-family declaration that contains an open quote",
        "a"}},
      {"url that cannot be read", "a{background:url(a b}", {vkError, 14, "Parsing error in block \"a\"", "a"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Check(c.css), std::vector<Line>{c.line}) << c.name;
}

// Only the start of the first message is compared, since some messages can echo very long values.
// A checker that recursed once per brace could exhaust the stack on the first case.
TEST(ValidateCss, HostileInputGetsAVerdict) {
  struct Case {
    const char* name;
    std::string css;
    int pos;
    std::string text_start;
  };
  const std::string braces = "The number of open braces";
  // The NUL case passes its length because construction from a plain literal would stop at the
  // first NUL; 15 is the 14 characters written plus the literal's own terminator, so the text also
  // ends in a NUL. In the nested @media case, 27 is the inner opening brace.
  const Case cases[] = {
      {"100,000 open braces", std::string(100000, '{'), 1, braces},
      {"100,000 close braces", std::string(100000, '}'), 1, "The closing brace can not appear"},
      {"quote open at the end", "a{content:\"", 11, "Missing quatation mark"},
      {"url( open at the end", "a{background:url(", 14, "Parsing error in block"},
      {"comment open at the end", "a{color:red/*", 2, braces},
      {"NUL counts as a blank", std::string("a{\0color:\0red}", 15), 0, "0 errors, 0 warnings"},
      {"a value of slashes", "a{font:" + std::string(50000, '/') + "}", 8, "There might be parsing problems"},
      {"a long run of blanks", "a{color:" + std::string(200000, ' ') + "x}", 200009, "\"x\" is not a valid value"},
      {"bytes that are not UTF-8", "\xff\xfe{\xc3:\xa9}", 4, "Invalid property name"},
      {"@media inside @media", "@media screen{@media print{a{}}}", 27, braces},
      {"commas only", "a{color:" + std::string(50000, ',') + "}", 9, "\",,,,"},
  };
  for (const auto& c : cases) {
    const auto lines = Check(c.css);
    ASSERT_FALSE(lines.empty()) << c.name;
    EXPECT_EQ(lines[0].pos, c.pos) << c.name;
    EXPECT_EQ(lines[0].text.substr(0, c.text_start.size()), c.text_start) << c.name;
  }
}

TEST(ValidateCss, Values) {
  struct Case {
    const char* name;
    std::string css;
    std::vector<Line> lines;
  };
  // An empty value is placed at the character that ends it: the closing brace at 9, or the
  // semicolon at 16 after a comment. Neighbouring rejected words share one message at the first of
  // them. An out-of-range colour part is a warning at that number, 13 in rgb(300,0,0), and the
  // colour itself still passes. A single unknown family is reported in lower case, foo for Foo,
  // whereas Times New Romann keeps its capitals.
  const Case cases[] = {
      {"empty value", "a{color:}", {{vkWarning, 9, "Value for \"color\" is empty", "a"}}},
      {"only a comment", "a{color:/* x */;}", {{vkWarning, 16, "Value for \"color\" is empty", "a"}}},
      {"rejected word", "a{color:bluee}", {{vkError, 9, "\"bluee\" is not a valid value for \"color\"", "a"}}},
      {"rejected run is one message",
       "a{color:bluee greenn}",
       {{vkError, 9, "\"bluee greenn\" is not a valid value for \"color\"", "a"}}},
      {"upper case is matched in lower case", "a{COLOR:RED}", {kClean}},
      {"rejected token is reported in lower case",
       "a{color:REDD}",
       {{vkError, 9, "\"redd\" is not a valid value for \"color\"", "a"}}},
      {"inherit everywhere", "a{color:inherit}", {kClean}},
      {"important", "a{color:red !important}", {kClean}},
      {"important with a blank", "a{color:red ! important}", {kClean}},
      {"word after important",
       "a{color:red !important xy}",
       {{vkError, 13, "\"!important xy\" is not a valid value for \"color\"", "a"}}},
      {"font shorthand with slash", "a{font:12px/1.5 Arial}", {kClean}},
      {"doubled slash",
       "a{font:12px//1.5 Arial}",
       {{vkWarning, 8, "There might be parsing problems within property's \"font\" values. Character \"/\" might be abused",
         "a"}}},
      {"unknown family", "a{font-family:Foo}", {{vkWarning, 15, "Unknown font name \"foo\", possible spelling error", "a"}}},
      {"quoted and listed families", "a{font-family:'Times New Roman', Arial, serif}", {kClean}},
      {"misspelt multi-word family is one message",
       "a{font-family:Times New Romann}",
       {{vkWarning, 15, "Unknown font name \"Times New Romann\", possible spelling error", "a"}}},
      {"string value", "a{content:\"x\" open-quote}", {kClean}},
      {"quoted invalid value keeps its quotes",
       "a{color:'red'}",
       {{vkError, 9, "'red' is not a valid value for \"color\"", "a"}}},
      {"comment inside a value", "a{color:red /* x */}", {kClean}},
      {"colour out of range",
       "a{color:rgb(300,0,0)}",
       {{vkWarning, 13, "Invalid value range for property \"color\"", "a"}}},
      {"colour followed by a comma",
       "a{color:red,}",
       {{vkError, 9, "\"red\" is not a valid value for \"color\"", "a"}}},
      {"counter", "a{content:counter(item)}", {kClean}},
      {"counter with a list style", "a{content:counter(item, upper-roman)}", {kClean}},
      {"nested counters", "a{content:counters(item, \". \") counters(item, '.', decimal)}", {kClean}},
      {"counter name must be an identifier",
       "a{content:counter(1x)}",
       {{vkError, 11, "\"counter(1x)\" is not a valid value for \"content\"", "a"}}},
      {"counter list", "a{counter-reset:chapter 1 section}", {kClean}},
      {"counter list without a name",
       "a{counter-reset:1}",
       {{vkWarning, 17,
         "There might be parsing problems within property's \"counter-reset\" values. Only integers can be "
         "specified",
         "a"}}},
      {"counter list with a fraction",
       "a{counter-increment:chapter 1.5}",
       {{vkWarning, 21,
         "There might be parsing problems within property's \"counter-increment\" values. Only integers can be "
         "specified",
         "a"}}},
      {"time and angle", "a{pause:20ms; azimuth:-45deg}", {kClean}},
      {"time takes whole numbers only",
       "a{pause:1.5s}",
       {{vkError, 9, "\"1.5s\" is not a valid value for \"pause\"", "a"}}},
      {"no grammar: only built-ins pass",
       "a{nogrammar:inherit;nogrammar:x}",
       {{vkWarning, 21, "Property \"nogrammar\" is defined in \"a\" more than once", "a"},
        {vkError, 31, "\"x\" is not a valid value for \"nogrammar\"", "a"}}},
      {"cyclic types end", "a{left:y; margin:0}", {kClean}},
      {"unit not directly after the number",
       "a{margin:12 px}",
       {{vkError, 10, "\"12 px\" is not a valid value for \"margin\"", "a"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Check(c.css), c.lines) << c.name;
}

TEST(ValidateCss, Pages) {
  // Pages without a style element and pages whose style elements are blank count alike: NoContent
  // is set and Results stays empty, without the summary line that a clean sheet gets.
  for (const std::string page : {"", "<html><p>no style</p></html>", "<style> \r\n </style><style></style>"}) {
    const CssCheck check = ValidateCss(page, "Test", true, kDefs, kFonts);
    EXPECT_TRUE(check.NoContent) << page;
    EXPECT_TRUE(check.Results.empty()) << page;
  }
  EXPECT_TRUE(ValidateCss(" \r\n", "Test", false, kDefs, kFonts).NoContent);

  struct Case {
    const char* name;
    std::string page;
    std::vector<Line> lines;
  };
  // Positions refer to the page: the opening style tag takes seven characters, so the first
  // selector is at 8 and the one in the second block at 34. Comment and CDATA wrappers are blanked
  // without shifting what follows, which is why bluee is found at 22 and 29. A fatal error
  // replaces the messages of its own block only.
  const Case cases[] = {
      {"clean page", "<style>a{color:red}</style>", {kClean}},
      {"positions count from the start of the page",
       "<style>a{}</style><p>x</p><style>b{}</style>",
       {{vkWarning, 34, "Empty block for selector \"b\"", "b"}, {vkWarning, 8, "Empty block for selector \"a\"", "a"}}},
      {"comment wrapper is blanked",
       "<style><!--\r\na{color:bluee}\r\n--></style>",
       {{vkError, 22, "\"bluee\" is not a valid value for \"color\"", "a"}}},
      {"CDATA wrapper is blanked",
       "<style>/*<![CDATA[*/a{color:bluee}/*]]>*/</style>",
       {{vkError, 29, "\"bluee\" is not a valid value for \"color\"", "a"}}},
      {"fatal error in the second block keeps the first",
       "<style>a{}</style><style>}</style>",
       {{vkError, 26, "The closing brace can not appear before opening brace", ""},
        {vkWarning, 8, "Empty block for selector \"a\"", "a"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Check(c.page, true), c.lines) << c.name;
}

// The spec name selects the definitions and is also the name shown in the messages. Definitions
// that cannot be read do not stop the check.
TEST(ValidateCss, DefinitionFiles) {
  // Units are compared as written, and the value is lower-cased first: a unit
  // listed in upper case never matches.
  EXPECT_EQ(Check("a{width:12px;width:1em}", false, "Second"),
            (std::vector<Line>{{vkError, 9, "\"12px\" is not a valid value for \"width\"", "a"},
                               {vkWarning, 14, "Property \"width\" is defined in \"a\" more than once", "a"},
                               {vkError, 20, "\"1em\" is not a valid value for \"width\"", "a"}}));

  // No definition file: nothing is known, every declaration is unsupported.
  EXPECT_EQ(Check("a{color:red}", false, "Nonexistent X"),
            (std::vector<Line>{{vkWarning, 3, "Nonexistent X does not support property \"color\"", "a"}}));
  // A folder where the file should be is unreadable and checks the same way.
  EXPECT_EQ(Check("a{color:red}", false, "."),
            (std::vector<Line>{{vkWarning, 3, ". does not support property \"color\"", "a"}}));
}

// The definition files shipped with the program check the sample sheets of
// their level clean.
TEST(ShippedDefinitions, LevelSamplesCheckClean) {
  const std::string defs = std::string(STYLORA_TEST_DATA) + "/../data/cssdefs/";
  const std::string samples = std::string(STYLORA_TEST_DATA) + "/checker/samples/";
  // An empty font list keeps the outcome from depending on any installed family.
  const FixedFonts no_fonts({});
  struct Case {
    const char* sample;
    const char* level;
  };
  // The 2.1 sample runs twice, since CSS General has to accept it as well as its own sample.
  const Case cases[] = {{"level1.css", "CSS Level 1"},
                        {"level2.css", "CSS Level 2"},
                        {"level21.css", "CSS Level 2.1"},
                        {"general.css", "CSS General"},
                        {"level21.css", "CSS General"}};
  for (const auto& c : cases) {
    const CssCheck check = ValidateCss(ReadFileText(samples + c.sample), c.level, false, defs, no_fonts);
    EXPECT_FALSE(check.NoContent) << c.sample;
    const TCSSVldtnRslts& results = check.Results;
    std::vector<Line> lines;
    // The same walk as in Check, which cannot be reused because it is tied to kDefs and kFonts.
    for (auto r = results.rbegin(); r != results.rend(); ++r) {
      for (const auto& m : r->Messages) lines.push_back({m.Kind, m.Pos, m.Text, r->Selector});
    }
    EXPECT_EQ(lines, std::vector<Line>{kClean}) << c.sample << " against " << c.level;
  }
}

// Text that already opens with a single or double quote is left as it is; leading blanks are
// skipped in looking for that quote but kept in the result. Other text is wrapped in double
// quotes, even when empty.
TEST(QuoteForMessage, Quotes) {
  EXPECT_EQ(QuoteForMessage("color"), "\"color\"");
  EXPECT_EQ(QuoteForMessage("'Arial'"), "'Arial'");
  EXPECT_EQ(QuoteForMessage("  \"x\""), "  \"x\"");
  EXPECT_EQ(QuoteForMessage(""), "\"\"");
}

TEST(IsCssIdentifier, Names) {
  struct Case {
    const char* s;
    bool hyphen;
    bool ok;
  };
  // The flag concerns a leading hyphen only: x1-_ passes with it off. With it on, one hyphen
  // before a letter passes, while -5x, - and --x fail. A backslash may stand before the letter b,
  // but not before a colon.
  const Case cases[] = {{"color", true, true},       {"-moz-opacity", true, true}, {"-moz-opacity", false, false},
                        {"*zoom", true, false},      {"-5x", true, false},         {"_x", false, true},
                        {"a\\:b", true, false},      {"a\\b", true, true},         {"", true, false},
                        {"-", true, false},          {"--x", true, false},         {"x1-_", false, true}};
  for (const auto& c : cases) EXPECT_EQ(IsCssIdentifier(c.s, c.hyphen), c.ok) << c.s;
}

// The token tests, on their own.
class TokenTests : public ::testing::Test {
 protected:
  // The sheet is empty because the tests hand their text straight to the token checks. Googletest
  // builds a new fixture for each test, so nothing carries over between them.
  TokenTests() : defs_(kDefs + "Test.ini", kFonts), messages_(checker::BuildMessageTable("Test")), pass_("", defs_, messages_) {}
  checker::Definitions defs_;
  checker::MessageTable messages_;
  // Has to stay declared after defs_ and messages_: members are initialised in declaration order,
  // and its constructor is given both.
  checker::CheckPass pass_;
};

TEST_F(TokenTests, Numbers) {
  const std::string lengths = "em|ex|px|in|cm|mm|pt|pc";
  struct Case {
    const char* v;
    const char* kind;
    std::string units;
    bool ok;
    int consumed;
  };
  // On success consumed is the 1-based position of the next unread character, blanks skipped: 12px
  // gives 5, and "7 ,x" gives 3, the comma. On failure it stays 0. A unit must touch the number
  // and match in case; with a unit list given, only zero may go without one. True does not prove
  // that digits were read, as px and % pass on their own.
  const Case cases[] = {
      {"12px", "<length>", lengths, true, 5},   {"1.5em", "<length>", lengths, true, 6},
      {".5em", "<length>", lengths, true, 5},   {"-3px", "<length>", lengths, true, 5},
      {"12 px", "<length>", lengths, false, 0}, {"0", "<length>", lengths, true, 2},
      {"0px", "<length>", lengths, true, 2},    {"px", "<length>", lengths, true, 3},
      {"5", "<length>", lengths, false, 0},     {"5", "<length>", "", true, 2},
      {"12px", "<length>", "PX", false, 0},     {"1.", "<number>", "", false, 0},
      {"1.5 x", "<number>", "", true, 5},       {"7,", "<number>", "", true, 2},
      {"7 ,x", "<number>", "", true, 3},        {"50%", "<percentage>", "", true, 4},
      {"50 %", "<percentage>", "", false, 0},   {"%", "<percentage>", "", true, 2},
      {"90deg", "<angle>", "deg|grad|rad", true, 6},
  };
  for (const auto& c : cases) {
    std::string number;
    int consumed = 0;
    EXPECT_EQ(pass_.CheckNumber(c.v, "+-", number, c.kind, c.units, false, false, consumed), c.ok) << c.v;
    EXPECT_EQ(consumed, c.consumed) << c.v;
  }
  std::string number;
  int consumed = 0;
  EXPECT_TRUE(pass_.CheckNumber(".5", "+-", number, "<number>", "", false, false, consumed));
  // The number comes back normalised, with a zero put before a leading point.
  EXPECT_EQ(number, "0.5");
  EXPECT_FALSE(pass_.CheckNumber("+5s", "+", number, "<frequency>", "ms|s", true, false, consumed) &&
               pass_.CheckNumber("-5s", "+", number, "<frequency>", "ms|s", true, false, consumed));
}

TEST_F(TokenTests, Colours) {
  struct Case {
    const char* v;
    bool ok;
    size_t ranges;
  };
  // A part outside 0 to 255 does not make the colour invalid; it is collected in ranges, three
  // times for rgb(300,-1,256). Fractions, percentages mixed with plain numbers and too few parts
  // are refused. So is red with a comma after it, in line with the error the Values test expects
  // there.
  const Case cases[] = {{"#fff", true, 0},           {"#a0b0c0", true, 0},        {"#ff", false, 0},
                        {"#ffff", false, 0},         {"#ggg", false, 0},          {"red", true, 0},
                        {"red,", false, 0},          {"orange", false, 0},        {"rgb(255, 0, 0)", true, 0},
                        {"rgb(100%,0%,0%)", true, 0}, {"rgb(300,0,0)", true, 1},  {"rgb(300,-1,256)", true, 3},
                        {"rgb(1.5,0,0)", false, 0},  {"rgb(100%,0,0)", false, 0}, {"rgb(1,2)", false, 0},
                        {"rgb(1,2,3", false, 0}};
  for (const auto& c : cases) {
    int consumed = 0;
    std::vector<std::pair<int, int>> ranges;
    EXPECT_EQ(pass_.CheckColor(10, c.v, consumed, ranges), c.ok) << c.v;
    EXPECT_EQ(ranges.size(), c.ranges) << c.v;
    if (c.ok) {
      EXPECT_EQ(consumed, static_cast<int>(std::string_view(c.v).size()) + 1) << c.v;
    }
  }
  int consumed = 0;
  std::vector<std::pair<int, int>> ranges;
  ASSERT_TRUE(pass_.CheckColor(10, "rgb(0, 300,0)", consumed, ranges));
  // Each entry is the position and length of the offending number. The first argument, 10, is
  // where the token starts, and 300 sits 7 characters in, giving 17 and 3.
  EXPECT_EQ(ranges, (std::vector<std::pair<int, int>>{{17, 3}}));
}

TEST_F(TokenTests, Urls) {
  struct Case {
    const char* v;
    bool strict_ok;
    bool lenient_ok;
  };
  // Strict and lenient differ on blanks in an unquoted address: strict takes one after the
  // parenthesis but not two, and none inside unless escaped. Both refuse unescaped inner
  // parentheses, text after the closing quote and a missing close, and both accept an empty
  // address.
  const Case cases[] = {
      {"url(a.png)", true, true},          {"url( a.png )", true, true},     {"url(\"a b.png\")", true, true},
      {"url('a.png' )", true, true},       {"url(a\\ b.png)", true, true},   {"url(a b.png)", false, true},
      {"url(\"a\" b)", false, false},      {"url  (a.png)", true, true},     {"url(  a.png)", false, true},
      {"url(a(b).png)", false, false},     {"url(a\\(b\\).png)", true, true}, {"url(a.png", false, false},
      {"uri(a.png)", false, false},        {"url()", true, true},     {"url(data:a/b;base64,AA)", true, true},
  };
  for (const auto& c : cases) {
    int consumed = 0;
    int end = 0;
    EXPECT_EQ(pass_.CheckUrl(c.v, consumed, true, end, 0), c.strict_ok) << c.v;
    consumed = 0;
    EXPECT_EQ(pass_.CheckUrl(c.v, consumed, false, end, 0), c.lenient_ok) << c.v;
    if (c.lenient_ok) {
      // One past the closing parenthesis, counted from 1: url(a.png) has ten characters and gives
      // 11.
      EXPECT_EQ(end, static_cast<int>(std::string_view(c.v).size()) + 1) << c.v;
    }
  }
}

TEST(Definitions, GrammarItems) {
  checker::Definitions defs(kDefs + "Test.ini", kFonts);
  auto items = [&](const char* property) {
    // Sorted so that the comparison does not depend on the order in which Items returns them.
    std::vector<std::string> v = defs.Grammar(property).Items();
    std::sort(v.begin(), v.end());
    return v;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(items("list-style"), (V{"circle", "decimal", "disc", "inside", "outside", "square", "upper-roman"}));
  EXPECT_EQ(items("list-style-type"), (V{"circle", "disc"}));
  EXPECT_EQ(items("font-weight"), (V{"bold", "bolder", "lighter"}));
  EXPECT_EQ(items("LEFT"), (V{"auto", "x", "y"}));
  // A property without a grammar has one empty item, not zero items.
  EXPECT_EQ(items("nogrammar"), (V{""}));
  // Installed families are allowed items of a <font> grammar.
  EXPECT_EQ(items("font-family"), (V{"<font>"}));
  // Contains matches installed families regardless of case, while Items shows only the font
  // placeholder. The grammar of font-size does not admit families, so arial is refused there.
  EXPECT_TRUE(defs.Grammar("font-family").Contains("times new roman"));
  EXPECT_TRUE(defs.Grammar("font-family").Contains("Arial"));
  EXPECT_FALSE(defs.Grammar("font-family").Contains("helvetica"));
  EXPECT_FALSE(defs.Grammar("font-size").Contains("arial"));
  EXPECT_TRUE(defs.IsKnownProperty("Color"));
  EXPECT_FALSE(defs.IsKnownProperty("colour"));
}

}  // namespace
}  // namespace stylora
