// The two rule sets as the program ships them (data/highlight/), read through
// the rule reader, and tables of lines tokenized by them. A row gives the
// line, the state it starts in, the spans as (token, text) in order, which
// must cover the line without gaps, and the state the next line starts in.
#include "assist/rules.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "shipped_rules.h"

namespace stylora {
namespace {

using Spans = std::vector<std::pair<std::string, std::string>>;

const TRuleSet& Css() { return test_data::ShippedCss(); }
const TRuleSet& Html() { return test_data::ShippedHtml(); }

// Joins the spans into one string, so that a failed comparison prints both lists in full. The
// brackets make blanks visible: a token tcsssymbol over one blank becomes "tcsssymbol[ ] ".
std::string Show(const Spans& spans) {
  std::ostringstream out;
  for (const auto& [token, text] : spans) out << token << "[" << text << "] ";
  return out.str();
}

// States and tokens are given by name, so a row doesn't depend on their numbers. The spans hold
// only text; Check works out the offsets from their order.
struct Row {
  const char* name;
  std::string text;
  const char* start;
  Spans spans;
  const char* end;
};

// Runs one row through both forms of HighlightLine, the list of spans and the byte per character,
// and requires them to agree.
void Check(const TRuleSet& rules, const Row& row) {
  SCOPED_TRACE(row.name);
  // An unknown state name gives a negative index. The ASSERT then leaves only this function, so
  // the caller's loop still goes on with its other rows.
  const int start = rules.StateIndex(row.start);
  ASSERT_GE(start, 0) << row.start;
  std::vector<TTokenSpan> spans;
  const int end = rules.HighlightLine(row.text, start, spans);
  Spans got;
  // Holds the offset at which the next span must begin. For "body {" the spans are 0+4, 4+1 and
  // 5+1, so it moves through 4 and 5 to 6, the size of the line.
  int at = 0;
  for (const TTokenSpan& s : spans) {
    EXPECT_EQ(s.offset, at) << "a gap or an overlap";
    EXPECT_GT(s.length, 0);
    got.emplace_back(rules.TokenName(s.token), row.text.substr(s.offset, s.length));
    at = s.offset + s.length;
  }
  // The loop can't notice a tail that no span takes, so the last end is compared with the size. An
  // empty line has no spans and passes with 0.
  EXPECT_EQ(at, static_cast<int>(row.text.size())) << "the spans do not cover the line";
  EXPECT_EQ(Show(got), Show(row.spans));
  EXPECT_EQ(rules.StateName(end), row.end);

  // The byte form gives the same tokens.
  std::vector<uint8_t> bytes(row.text.size(), 255);
  // The buffer needs one byte for each byte of the line. It starts out filled with 255 so that a
  // byte left unwritten shows up; with zeros it would look like token 0, which is tnone in the CSS
  // set.
  EXPECT_EQ(rules.HighlightLine(row.text, start, bytes.data()), end);
  // The spans were just checked to cover the line, so going through them compares each byte of the
  // buffer.
  for (const TTokenSpan& s : spans)
    for (int i = s.offset; i < s.offset + s.length; ++i) EXPECT_EQ(bytes[i], s.token);
}

TEST(RuleSets, CssSetIsThePartsSet) {
  const TRuleSet& css = Css();
  // The streamed message is evaluated only when the check fails, that is, when the list has an
  // entry, so front() isn't called on an empty list.
  EXPECT_TRUE(css.Problems().empty()) << css.Problems().front();
  const std::vector<std::string> states = {"scssnormal",   "scssstring1",  "scssstring2",  "scsscomment1", "scsscomment2",
                                           "scsscomment3", "scsscomment4", "scsscomment5", "scsscomment6", "scssstyle",
                                           "scssvalue",    "scssimport",   "scssmedia",    "scssurl"};
  // An ASSERT and not an EXPECT: with fewer states than names the loop below would ask for an
  // index out of range. The order matters too, since a state's number is its place in this list.
  ASSERT_EQ(css.StateCount(), static_cast<int>(states.size()));
  for (size_t i = 0; i < states.size(); ++i) EXPECT_EQ(css.StateName(static_cast<int>(i)), states[i]);
  const std::vector<std::string> tokens = {"tnone",        "tcssstring",  "tcsscomment", "tcssinteger",
                                           "tcssfloat",    "tcssresword", "tcssbracket", "tcssselector",
                                           "tcssproperty", "tcssvalue",   "tcsssymbol",  "tcssimport",
                                           "tcssmedia",    "turl",        "twhitespace", "tcsscustom"};
  // The same guard for the tokens. Their numbers are what HighlightLine writes into spans and
  // bytes, so a changed order changes its output even when the names stay the same.
  ASSERT_EQ(css.TokenCount(), static_cast<int>(tokens.size()));
  for (size_t i = 0; i < tokens.size(); ++i) EXPECT_EQ(css.TokenName(static_cast<int>(i)), tokens[i]);
  EXPECT_EQ(css.Delimiters(), ";.,:'\"{}[]()?!@#$%^&*-+=|\\/");
}

// The keyword rules between two marker lines.
std::vector<std::string> Between(const TRuleSet& rules, const std::string& begin, const std::string& end) {
  // Takes the lines after the first marker as they stand, without the markers and without empty
  // lines. A missing begin marker gives an empty list, while a missing end marker lets the list
  // run to the last line.
  std::vector<std::string> inside;
  bool in = false;
  for (const std::string& line : rules.Lines()) {
    if (line == begin) {
      in = true;
    } else if (line == end) {
      // Stops at the first end marker, even if no begin marker came before it.
      break;
    } else if (in && !line.empty()) {
      inside.push_back(line);
    }
  }
  return inside;
}

TEST(RuleSets, KeywordListsHaveThePartsLengths) {
  // Both sets carry the CSS keyword list, so the same markers must enclose the same number of
  // rules in each.
  EXPECT_EQ(Between(Css(), "//@@@CSS", "//CSS@@@").size(), 122u);
  EXPECT_EQ(Between(Html(), "//@@@CSS", "//CSS@@@").size(), 122u);
  // Shows the four fields of a rule: the state it belongs to, the pattern or quoted keyword, the
  // state that follows, and the token.
  EXPECT_EQ(Between(Css(), "//@@@CSS", "//CSS@@@").front(), "scssstyle 'azimuth' scssstyle tcssresword");
  EXPECT_EQ(Between(Html(), "//@@@HTM", "//HTM@@@").size(), 91u);
  // These rules are counted by the start of their text. The prefix is tested at the beginning of
  // the line, so "snormal &" doesn't count a rule of scssnormal, and the quote in the script
  // prefix limits that count to keywords.
  int entities = 0, script_words = 0, marquee = 0;
  for (const std::string& line : Html().Lines()) {
    if (line.starts_with("snormal &")) ++entities;
    if (line.starts_with("sjsnormal '")) ++script_words;
    // Compares the whole line, so a marquee rule with another next state or token wouldn't be
    // counted.
    if (line == "stagname 'marquee' shtmltag tresword") ++marquee;
  }
  EXPECT_EQ(entities, 130);
  EXPECT_EQ(script_words, 35);
  EXPECT_EQ(marquee, 1);
}

TEST(RuleSets, HtmlSetIsThePartsSetPlusTheServerScriptNames) {
  const TRuleSet& html = Html();
  // 35 states in four groups: the markup states have numbers 0 to 14, the style sheet states 15 to
  // 28, the script states 29 to 33, and shtmlasp has 34. The names below are taken at the start of
  // each group, so a state added or lost in an earlier group shows as a shift.
  EXPECT_EQ(html.StateCount(), 15 + 14 + 5 + 1);
  EXPECT_EQ(html.StateName(0), "snormal");
  EXPECT_EQ(html.StateName(15), "scssnormal");
  EXPECT_EQ(html.StateName(29), "sjsnormal");
  EXPECT_EQ(html.StateName(34), "shtmlasp");
  // The 35 tokens are grouped likewise: 0 to 13, 14 to 25, 26 to 32, then one each at 33 and 34.
  // The names checked here are those at the ends of the groups.
  EXPECT_EQ(html.TokenCount(), 14 + 12 + 7 + 1 + 1);
  EXPECT_EQ(html.TokenName(13), "tXMLinstr");
  EXPECT_EQ(html.TokenName(25), "tcssmedia");
  EXPECT_EQ(html.TokenName(32), "tjssymbol");
  EXPECT_EQ(html.TokenName(33), "tcsscustom");
  EXPECT_EQ(html.TokenName(34), "thtmlasp");
  // Exactly the two names the server-script rules use undeclared.
  ASSERT_EQ(html.Problems().size(), 2u);
  // An undeclared name is reported but still taken into the set: shtmlasp and thtmlasp each got
  // the last number, 34, above.
  EXPECT_NE(html.Problems()[0].find("\"shtmlasp\" is not declared"), std::string::npos) << html.Problems()[0];
  EXPECT_NE(html.Problems()[1].find("\"thtmlasp\" is not declared"), std::string::npos) << html.Problems()[1];
  // Differs from the delimiters of the CSS set only by the added < and >.
  EXPECT_EQ(html.Delimiters(), ";.,:'\"{}[]()<>?!@#$%^&*-+=|\\/");
}

// Blocks far deeper than any sheet's, on one line and a line each: the depth
// saturates, and once the braces are closed the next rule is coloured as at
// the top again.
TEST(RuleSets, NestingDepthIsBounded) {
  const TRuleSet& css = Css();
  for (const bool lines : {false, true}) {
    SCOPED_TRACE(lines ? "a line each" : "one line");
    std::vector<std::string> text;
    std::string one;
    // With a line each, every pass appends a new string and writes to it; otherwise all passes
    // write to the same one, which ends up with 300 * 3 + 300 = 1200 bytes.
    for (int i = 0; i < 300; ++i) (lines ? text.emplace_back() : one) += "a {";
    for (int i = 0; i < 300; ++i) (lines ? text.emplace_back() : one) += "}";
    // In the form with a line each this string is still empty, so it only adds an empty line at
    // the top level. The text then has 602 lines, against 2 in the other form.
    text.push_back(one);
    text.push_back("b { top: 0 }");
    std::vector<TTokenSpan> spans;
    int state = 0;
    // Each line starts in the state the line before returned, which is the only thing carried from
    // line to line. The spans are replaced on each call, so after the loop they belong to the last
    // line.
    for (const std::string& line : text) state = css.HighlightLine(line, state, spans);
    EXPECT_EQ(css.StateName(state), "scssnormal");
    // The number is compared as well as the name: the state must be exactly the one StateIndex
    // gives, with nothing left over from the 300 blocks.
    EXPECT_EQ(state, css.StateIndex("scssnormal"));
    // Protects the reads up to spans[4] below.
    ASSERT_GE(spans.size(), 5u);
    // The last line splits into "b", a blank, "{", a blank and "top", so the even places hold the
    // selector, the bracket and the known property.
    EXPECT_EQ(css.TokenName(spans[0].token), "tcssselector");
    EXPECT_EQ(css.TokenName(spans[2].token), "tcssbracket");
    EXPECT_EQ(css.TokenName(spans[4].token), "tcssresword");
  }
}

TEST(RuleSets, ReaderReportsWhatItCannotRead) {
  const TRuleSet rules({"//comment", "State=a", "Token=tnone", "Token=tx", "", "a x", "a [x a tx", "a x a tx",
                        "  State=b  ", "b 'kw' a tx", "State=a"});
  // The repeated State=a adds no third state.
  EXPECT_EQ(rules.StateCount(), 2);
  // The declaration has blanks on both sides, and they aren't part of the name.
  EXPECT_EQ(rules.StateName(1), "b");
  ASSERT_EQ(rules.Problems().size(), 3u);
  EXPECT_NE(rules.Problems()[0].find("line 11: state \"a\" is declared twice"), std::string::npos);
  EXPECT_NE(rules.Problems()[1].find("line 6: not a rule of four fields"), std::string::npos);
  EXPECT_NE(rules.Problems()[2].find("line 7: pattern [x"), std::string::npos);
  std::vector<TTokenSpan> spans;
  EXPECT_EQ(rules.HighlightLine("xx", 0, spans), 0);
  EXPECT_EQ(spans, (std::vector<TTokenSpan>{{1, 0, 1}, {1, 1, 1}}));
  // A keyword of state b, and a state out of range taken as the first.
  EXPECT_EQ(rules.HighlightLine("KW", 1, spans), 0);
  // A span is written as token, offset, length. The keyword is declared as 'kw' and matches "KW"
  // as one span of two bytes, after which its rule leads to state a, number 0.
  EXPECT_EQ(spans, (std::vector<TTokenSpan>{{1, 0, 2}}));
  // With two states, 7 is out of range; the x is then taken by the rule of state a, which stays in
  // state 0.
  EXPECT_EQ(rules.HighlightLine("x", 7, spans), 0);
}

TEST(RuleSets, AnEmptySetColoursNothing) {
  const TRuleSet empty;
  std::vector<TTokenSpan> spans;
  // With no states at all the number passed in is ignored and 0 returned, and the whole line
  // becomes a single span of token 0.
  EXPECT_EQ(empty.HighlightLine("a { }", 3, spans), 0);
  EXPECT_EQ(spans, (std::vector<TTokenSpan>{{0, 0, 5}}));
  EXPECT_EQ(empty.HighlightLine("", 0, spans), 0);
  // An empty line has no spans, and the call must also clear the one left by the call before.
  EXPECT_TRUE(spans.empty());
}

TEST(RuleSets, SplitLinesAsAListIsSetFromAText) {
  // Each of the three line endings ends one line, and \r\n counts as one ending, not two.
  EXPECT_EQ(SplitLines("a\r\nb\rc\nd"), (std::vector<std::string>{"a", "b", "c", "d"}));
  // A break at the end closes the last line and doesn't start another, so one line comes back.
  EXPECT_EQ(SplitLines("a\r\n"), (std::vector<std::string>{"a"}));
  // The first break ends "a" and the second ends an empty line, which is kept.
  EXPECT_EQ(SplitLines("a\r\n\r\n"), (std::vector<std::string>{"a", ""}));
  // An empty text gives no lines, not one empty line.
  EXPECT_TRUE(SplitLines("").empty());
}

TEST(CssSet, Tokens) {
  // The start state decides how the same text is read: "color" is a known property in scssstyle,
  // but a bare word in scssnormal is a selector. In the block rows a colon leads on to scssvalue
  // and a semicolon back to scssstyle, so "COLOR:Red" ends in the value and "color: red;" in the
  // block. A string left open ends with its line, while a comment left open carries on in
  // scsscomment2. A comment returns to the state it interrupted, which is why it is tried from the
  // top level, a block and a value.
  const Row rows[] = {
      {"a selector and its block", "body {", "scssnormal",
       {{"tcssselector", "body"}, {"tcsssymbol", " "}, {"tcssbracket", "{"}}, "scssstyle"},
      {"a known property and a value", "  color: red;", "scssstyle",
       {{"tcsssymbol", "  "}, {"tcssresword", "color"}, {"tcsssymbol", ":"}, {"tcsssymbol", " "},
        {"tcssvalue", "red"}, {"tcsssymbol", ";"}}, "scssstyle"},
      {"a known property without regard to case", "COLOR:Red", "scssstyle",
       {{"tcssresword", "COLOR"}, {"tcsssymbol", ":"}, {"tcssvalue", "Red"}}, "scssvalue"},
      {"a misspelt property is unknown", "colr: red", "scssstyle",
       {{"tcssproperty", "colr"}, {"tcsssymbol", ":"}, {"tcsssymbol", " "}, {"tcssvalue", "red"}}, "scssvalue"},
      {"a keyword is the whole name, hyphens included", "font-size-x:1", "scssstyle",
       {{"tcssproperty", "font-size-x"}, {"tcsssymbol", ":"}, {"tcssinteger", "1"}}, "scssvalue"},
      {"a vendor prefix is not in the built-in list", "-webkit-box-flex:1", "scssstyle",
       {{"tcsssymbol", "-"}, {"tcssproperty", "webkit-box-flex"}, {"tcsssymbol", ":"}, {"tcssinteger", "1"}},
       "scssvalue"},
      {"a custom property is its own token", "--pico-color:#fff", "scssstyle",
       {{"tcsscustom", "--pico-color"}, {"tcsssymbol", ":"}, {"tcssinteger", "#fff"}}, "scssvalue"},
      {"and so is its use in a value", "var(--a-b)", "scssvalue",
       {{"tcssvalue", "var"}, {"tcsssymbol", "("}, {"tcsscustom", "--a-b"}, {"tcsssymbol", ")"}}, "scssvalue"},
      {"one hyphen is no custom property", "-x:1", "scssstyle",
       {{"tcsssymbol", "-"}, {"tcssproperty", "x"}, {"tcsssymbol", ":"}, {"tcssinteger", "1"}}, "scssvalue"},
      {"an unclosed string ends at the end of the line", "color: \"abc", "scssstyle",
       {{"tcssresword", "color"}, {"tcsssymbol", ":"}, {"tcsssymbol", " "}, {"tcssstring", "\""},
        {"tcssstring", "abc"}}, "scssvalue"},
      {"an empty line inside a string", "", "scssstring1", {}, "scssvalue"},
      {"a doubled quote stays inside", "\"a\"\"b\";", "scssvalue",
       {{"tcssstring", "\""}, {"tcssstring", "a"}, {"tcssstring", "\"\""}, {"tcssstring", "b"},
        {"tcssstring", "\""}, {"tcsssymbol", ";"}}, "scssstyle"},
      {"a single-quoted string", "'it''s'", "scssvalue",
       {{"tcssstring", "'"}, {"tcssstring", "it"}, {"tcssstring", "''"}, {"tcssstring", "s"},
        {"tcssstring", "'"}}, "scssvalue"},
      {"an unclosed comment", "a /* x", "scssnormal",
       {{"tcssselector", "a"}, {"tcsssymbol", " "}, {"tcsscomment", "/*"}, {"tcsscomment", " x"}}, "scsscomment2"},
      {"the comment goes on over the next line", "still * on", "scsscomment2",
       {{"tcsscomment", "still "}, {"tcsscomment", "* "}, {"tcsscomment", "on"}}, "scsscomment2"},
      {"and ends", "more **/ b", "scsscomment2",
       {{"tcsscomment", "more "}, {"tcsscomment", "**/"}, {"tcsssymbol", " "}, {"tcssselector", "b"}},
       "scssnormal"},
      {"a star that ends a line stays in the comment", "/**", "scssnormal",
       {{"tcsscomment", "/*"}, {"tcsscomment", "*"}}, "scsscomment2"},
      {"so does a lone one", "*", "scsscomment2", {{"tcsscomment", "*"}}, "scsscomment2"},
      {"a comment in a block returns to the block", "/* x */color", "scssstyle",
       {{"tcsscomment", "/*"}, {"tcsscomment", " x "}, {"tcsscomment", "*/"}, {"tcssresword", "color"}}, "scssstyle"},
      {"a comment right after a semicolon", ";/*x*/", "scssstyle",
       {{"tcsssymbol", ";"}, {"tcsscomment", "/*"}, {"tcsscomment", "x"}, {"tcsscomment", "*/"}}, "scssstyle"},
      {"a comment in a value returns to the value", "1/**/2", "scssvalue",
       {{"tcssinteger", "1"}, {"tcsscomment", "/*"}, {"tcsscomment", "*/"}, {"tcssinteger", "2"}}, "scssvalue"},
      {"markup comment marks between rules", "<!-- a -->", "scssnormal",
       {{"tcsscomment", "<!--"}, {"tcsssymbol", " "}, {"tcssselector", "a"}, {"tcsssymbol", " "},
        {"tcsscomment", "-->"}}, "scssnormal"},
      {"markup comment marks in a block", "<!-- color -->", "scssstyle",
       {{"tcsscomment", "<!--"}, {"tcsssymbol", " "}, {"tcssresword", "color"}, {"tcsssymbol", " "},
        {"tcsscomment", "-->"}}, "scssstyle"},
      {"markup comment marks in a value", "red-->", "scssvalue",
       {{"tcssvalue", "red"}, {"tcsscomment", "-->"}}, "scssvalue"},
      {"numbers and units", "0 1.5em -2px 10%", "scssvalue",
       {{"tcssinteger", "0"}, {"tcsssymbol", " "}, {"tcssfloat", "1.5"}, {"tcssvalue", "em"}, {"tcsssymbol", " "},
        {"tcsssymbol", "-"}, {"tcssinteger", "2"}, {"tcssvalue", "px"}, {"tcsssymbol", " "},
        {"tcssinteger", "10"}, {"tnone", "%"}}, "scssvalue"},
      {"a fraction without a leading digit", ".5s", "scssvalue", {{"tcssfloat", ".5"}, {"tcssvalue", "s"}},
       "scssvalue"},
      {"exponents", "1e3 2E-4", "scssvalue",
       {{"tcssfloat", "1e3"}, {"tcsssymbol", " "}, {"tcssfloat", "2E-4"}}, "scssvalue"},
      {"hexadecimal colours in either case", "#fff #0D6EFD", "scssvalue",
       {{"tcssinteger", "#fff"}, {"tcsssymbol", " "}, {"tcssinteger", "#0D6EFD"}}, "scssvalue"},
      {"an address", "url(a/b.png) no-repeat", "scssvalue",
       {{"tcssvalue", "url("}, {"tcssvalue", "a/b.png"}, {"tcssvalue", ")"}, {"tcsssymbol", " "},
        {"tcssvalue", "no-repeat"}}, "scssvalue"},
      {"a function is a value and symbols", "rgba(0,0,0,.5)", "scssvalue",
       {{"tcssvalue", "rgba"}, {"tcsssymbol", "("}, {"tcssinteger", "0"}, {"tcsssymbol", ","}, {"tcssinteger", "0"},
        {"tcsssymbol", ","}, {"tcssinteger", "0"}, {"tcsssymbol", ","}, {"tcssfloat", ".5"}, {"tcsssymbol", ")"}},
       "scssvalue"},
      {"a block that closes after a value", "red}", "scssvalue", {{"tcssvalue", "red"}, {"tcssbracket", "}"}},
       "scssnormal"},
      {"an import with its semicolon", "@import url(x.css);", "scssnormal",
       {{"tcssimport", "@import"}, {"tcssimport", " url(x.css)"}, {"tcssimport", ";"}}, "scssnormal"},
      {"an import without one ends with the line", "@import 'x'", "scssnormal",
       {{"tcssimport", "@import"}, {"tcssimport", " 'x'"}}, "scssnormal"},
      {"a media rule", "@media (max-width: 600px) {", "scssnormal",
       {{"tcssmedia", "@media"}, {"tcssmedia", " (max-width: 600px) "}, {"tcssmedia", "{"}}, "scssnormal"},
      {"the end of a media rule", "}", "scssnormal", {{"tcssmedia", "}"}}, "scssnormal"},
      {"selectors with classes, ids and combinators", ".a > #b:hover", "scssnormal",
       {{"tcssselector", "."}, {"tcssselector", "a"}, {"tcsssymbol", " "}, {"tcssselector", ">"},
        {"tcsssymbol", " "}, {"tcssselector", "#"}, {"tcssselector", "b"}, {"tcssselector", ":"},
        {"tcssselector", "hover"}}, "scssnormal"},
      {"what no rule takes is Default, one character or a word with its blanks", "a, [x=1]", "scssnormal",
       {{"tcssselector", "a"}, {"tnone", ","}, {"tcsssymbol", " "}, {"tnone", "["}, {"tcssselector", "x"},
        {"tnone", "="}, {"tnone", "1"}, {"tnone", "]"}}, "scssnormal"},
      {"a tab in a block", "\tcolor", "scssstyle", {{"tnone", "\t"}, {"tcssresword", "color"}}, "scssstyle"},
      {"a minified rule", ".a{color:red;margin:0}", "scssnormal",
       {{"tcssselector", "."}, {"tcssselector", "a"}, {"tcssbracket", "{"}, {"tcssresword", "color"},
        {"tcsssymbol", ":"}, {"tcssvalue", "red"}, {"tcsssymbol", ";"}, {"tcssresword", "margin"},
        {"tcsssymbol", ":"}, {"tcssinteger", "0"}, {"tcssbracket", "}"}}, "scssnormal"},
      {"bytes of UTF-8 stay together", "\"\xc3\xa9\"", "scssvalue",
       {{"tcssstring", "\""}, {"tcssstring", "\xc3\xa9"}, {"tcssstring", "\""}}, "scssvalue"},
  };
  for (const Row& row : rows) Check(Css(), row);
}

// The marked form keeps the tokens and the end state, and marks every other
// span of a run of one token, so that no two neighbouring spans look alike;
// a bracket stays unmarked (brace matching compares the styles of the two).
TEST(CssSet, ApartMarksAlternateWithinARunOfOneToken) {
  struct Case {
    const char* name;
    std::string line;
    const char* marked;  // "1" under every marked byte
  };
  // In the first row ".", "btn", "-", "primary", ":" and "hover" are six spans of one token, so
  // the second, fourth and sixth are marked: 0 111 0 1111111 0 11111. The "{" has another token
  // and starts unmarked. In the last row "((" and "))" are neighbours of one token and would
  // alternate if they weren't brackets.
  const Case cases[] = {
      {"selector pieces", ".btn-primary:hover{", "0111011111110111110"},
      {"different tokens stay unmarked", "a{color:red}", "000000000000"},
      {"brackets of one token", "a{b:f((1))}", "00000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both forms write one byte for each byte of the line, so the buffers are sized from it.
    std::vector<uint8_t> plain(c.line.size()), apart(c.line.size());
    const int state = Css().StateIndex("scssnormal");
    // Marking must not affect the tokenizing, so both calls return the same state.
    EXPECT_EQ(Css().HighlightLine(c.line, state, plain.data()), Css().HighlightLineApart(c.line, state, apart.data()));
    std::string marks;
    for (size_t i = 0; i < c.line.size(); ++i) {
      // The mark is a bit added to the token number. Taking it off must give the plain byte, so a
      // token number can't use that bit itself.
      EXPECT_EQ(apart[i] & ~TRuleSet::kApartMark, plain[i]) << "byte " << i;
      marks += (apart[i] & TRuleSet::kApartMark) != 0 ? '1' : '0';
    }
    EXPECT_EQ(marks, c.marked);
  }
}

TEST(HtmlSet, Tokens) {
  // One set colours markup, style sheets and scripts, and the state says which is being read. The
  // ">" that ends a style tag leads to scssnormal, from where the CSS rules apply, and "</style>"
  // leads back to snormal, even within one line. In an unquoted attribute value the slash belongs
  // to the value, so "50/" is one string, while in "<br />" it is a symbol. In the script row the
  // escaped quote is a span of its own and doesn't end the string.
  const Row rows[] = {
      {"a tag, an attribute, text and an entity", "<p class=\"x\">Hi &amp; bye</p>", "snormal",
       {{"tsymbol", "<"}, {"tresword", "p"}, {"tsymbol", " "}, {"tident", "class"}, {"tsymbol", "="},
        {"tstring", "\""}, {"tstring", "x"}, {"tstring", "\""}, {"tsymbol", ">"}, {"tnone", "Hi "},
        {"tentity", "&amp;"}, {"twhitespace", " "}, {"tnone", "bye"}, {"tsymbol", "<"}, {"tsymbol", "/"},
        {"tresword", "p"}, {"tsymbol", ">"}}, "snormal"},
      {"an unknown tag", "<foo>", "snormal", {{"tsymbol", "<"}, {"tunknown", "foo"}, {"tsymbol", ">"}}, "snormal"},
      {"a tag name without regard to case, and marquee", "<MARQUEE>", "snormal",
       {{"tsymbol", "<"}, {"tresword", "MARQUEE"}, {"tsymbol", ">"}}, "snormal"},
      {"an unquoted value and a closing slash", "<td width=50/>", "snormal",
       {{"tsymbol", "<"}, {"tresword", "td"}, {"tsymbol", " "}, {"tident", "width"}, {"tsymbol", "="},
        {"tstring", "50/"}, {"tsymbol", ">"}}, "snormal"},
      {"a self-closing tag", "<br />", "snormal",
       {{"tsymbol", "<"}, {"tresword", "br"}, {"tsymbol", " "}, {"tsymbol", "/"}, {"tsymbol", ">"}}, "snormal"},
      {"a numeric character reference", "&#160;", "snormal", {{"tentity", "&#160;"}}, "snormal"},
      {"a comment", "<!-- a - b -->", "snormal",
       {{"tcomment", "<!--"}, {"tcomment", " a "}, {"tcomment", "- "}, {"tcomment", "b "}, {"tcomment", "-->"}},
       "snormal"},
      {"a comment that goes on", "<!-- a", "snormal", {{"tcomment", "<!--"}, {"tcomment", " a"}}, "scomment1"},
      {"a document type", "<!DOCTYPE html PUBLIC \"x\">", "snormal",
       {{"tdoctype", "<!DOCTYPE"}, {"tdoctype", " html PUBLIC "}, {"tdoctype", "\""}, {"tdoctype", "x"},
        {"tdoctype", "\""}, {"tdoctype", ">"}}, "snormal"},
      {"a document type in lower case", "<!doctype html>", "snormal",
       {{"tdoctype", "<!doctype"}, {"tdoctype", " html"}, {"tdoctype", ">"}}, "snormal"},
      {"an XML processing instruction", "<?xml version=\"1.0\"?>", "snormal",
       {{"tXMLinstr", "<?xml"}, {"tXMLinstr", " version="}, {"tXMLinstr", "\""}, {"tXMLinstr", "1.0"},
        {"tXMLinstr", "\""}, {"tXMLinstr", "?"}, {"tXMLinstr", ">"}}, "snormal"},
      {"a server-script block, by the names its rules declare", "<% a %> b", "snormal",
       {{"thtmlasp", "<%"}, {"thtmlasp", " a "}, {"thtmlasp", "%>"}, {"twhitespace", " "}, {"tnone", "b"}},
       "snormal"},
      {"a style element begins", "<style type=\"text/css\">", "snormal",
       {{"thtmlstyle", "<style"}, {"thtmlstyle", " type="}, {"thtmlstyle", "\""}, {"thtmlstyle", "text/css"},
        {"thtmlstyle", "\""}, {"thtmlstyle", ">"}}, "scssnormal"},
      {"a style sheet inside", "p { color: red }", "scssnormal",
       {{"tcssselector", "p"}, {"tcsssymbol", " "}, {"tcssbracket", "{"}, {"tcsssymbol", " "},
        {"tcssresword", "color"}, {"tcsssymbol", ":"}, {"tcsssymbol", " "}, {"tcssvalue", "red"},
        {"tcsssymbol", " "}, {"tcssbracket", "}"}}, "scssnormal"},
      {"a style element on one line", "<style>p{x:1}</style>", "snormal",
       {{"thtmlstyle", "<style"}, {"thtmlstyle", ">"}, {"tcssselector", "p"}, {"tcssbracket", "{"},
        {"tcssproperty", "x"}, {"tcsssymbol", ":"}, {"tcssinteger", "1"}, {"tcssbracket", "}"},
        {"thtmlstyle", "</style>"}}, "snormal"},
      {"the end of a style element inside a string", "\"abc</style><p>", "scssvalue",
       {{"tcssstring", "\""}, {"tcssstring", "abc"}, {"thtmlstyle", "</style>"}, {"tsymbol", "<"},
        {"tresword", "p"}, {"tsymbol", ">"}}, "snormal"},
      {"the end of a style element inside a comment", "/* x </style>", "scssnormal",
       {{"tcsscomment", "/*"}, {"tcsscomment", " x "}, {"thtmlstyle", "</style>"}}, "snormal"},
      {"comment marks in the style sheet of a page", "<!--", "scssnormal", {{"tcsscomment", "<!--"}}, "scssnormal"},
      {"a script", "<script>var x = 'it\\'s';</script>", "snormal",
       {{"thtmlscript", "<script"}, {"thtmlscript", ">"}, {"tjsresword", "var"}, {"twhitespace", " "},
        {"tjsident", "x"}, {"twhitespace", " "}, {"tjssymbol", "="}, {"twhitespace", " "}, {"tjsstring", "'"},
        {"tjsstring", "it"}, {"tjsstring", "\\'"}, {"tjsstring", "s"}, {"tjsstring", "'"}, {"tjssymbol", ";"},
        {"thtmlscript", "</script>"}}, "snormal"},
      {"script numbers", "0x1F 3.14 1e5 42", "sjsnormal",
       {{"tjsinteger", "0x1F"}, {"twhitespace", " "}, {"tjsfloat", "3.14"}, {"twhitespace", " "},
        {"tjsfloat", "1e5"}, {"twhitespace", " "}, {"tjsinteger", "42"}}, "sjsnormal"},
      {"a script line comment ends with the line", "f(); // note", "sjsnormal",
       {{"tjsident", "f"}, {"tjssymbol", "("}, {"tjssymbol", ")"}, {"tjssymbol", ";"}, {"twhitespace", " "},
        {"tjscomment", "//"}, {"tjscomment", " note"}}, "sjsnormal"},
      {"a script block comment goes on", "/* a", "sjsnormal", {{"tjscomment", "/*"}, {"tjscomment", " a"}},
       "sjscomment2"},
      {"an unclosed script string ends with the line", "\"a", "sjsnormal",
       {{"tjsstring", "\""}, {"tjsstring", "a"}}, "sjsnormal"},
  };
  // Check puts the row's name in its trace, so a failure names the row that caused it.
  for (const Row& row : rows) Check(Html(), row);
}

TEST(HtmlSet, EndOfStyleLeavesEveryStyleSheetState) {
  // In HTML the closing tag ends a style element whatever the sheet has open, so it must win
  // inside strings and comments too. Were one of these states to miss it, the rest of the page
  // would be coloured as CSS.
  for (const char* state : {"scssnormal", "scssstyle", "scssvalue", "scsscomment1", "scsscomment2", "scsscomment3",
                            "scsscomment4", "scsscomment5", "scsscomment6", "scssstring1", "scssstring2"}) {
    // The state's name serves both as the name of the row and as its start state. The tag must be
    // a single span, not be split into symbols and a word.
    Check(Html(), {state, "</style>", state, {{"thtmlstyle", "</style>"}}, "snormal"});
    // Tag names in HTML have no case, so the upper-case form must end the element as well.
    Check(Html(), {state, "</STYLE>", state, {{"thtmlstyle", "</STYLE>"}}, "snormal"});
  }
}

}  // namespace
}  // namespace stylora
