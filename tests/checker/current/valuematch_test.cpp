/*
 * Checks CSS value matching from end to end: a value string is tokenized, its tokens are grouped
 * into components, and these are matched against a grammar. The first group of tests parses small
 * grammars written in the test and runs them through MatchText with an unloaded Definitions, so it
 * needs no data file. The second group goes through RunProperty, which names a property and takes
 * its grammar from definitions loaded once and shared through Current(). Both helpers reduce the
 * result to an Outcome, and the tables of cases compare that with what each row expects.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "checker/current/definitions.h"
#include "checker/current/valuematch.h"
#include "checker/current/valuesyntax.h"
#include "tokenizer.h"

namespace stylora::current {
namespace {

// What a table row is compared with, flattened to plain strings so the tests need no token
// offsets. When tokenized is false the other fields keep their defaults and say nothing about the
// matcher.
struct Outcome {
  bool ok = false;
  std::string at;  // the text of the component the value fails at
  std::vector<std::string> expected;
  // Starts true and is cleared only when Tokenize fails. Since ok is false in that case too, a row
  // that expects a refusal would pass without the matcher having run if the tests did not assert
  // this flag first.
  bool tokenized = true;
};

// Matches a value against a grammar the caller has already parsed. The same value string goes to
// Tokenize, BuildComponents and MatchValue, because the error offsets that come back are used as
// positions in it.
Outcome MatchText(const Definitions& defs, const SyntaxNode& syntax, const std::string& value) {
  Outcome o;
  std::vector<cssformat::Token> tokens;
  cssformat::SyntaxError error;
  if (!cssformat::Tokenize(value, tokens, error)) {
    o.tokenized = false;
    return o;
  }
  // The range 0 to tokens.size() covers the whole value. An empty value is passed on as well,
  // which the rows with "" rely on.
  const ComponentList list = BuildComponents(value, tokens, 0, static_cast<uint32_t>(tokens.size()));
  const MatchResult r = MatchValue(defs, syntax, value, list);
  o.ok = r.ok;
  o.at = value.substr(r.errorBegin, r.errorEnd - r.errorBegin);
  o.expected = r.expectedKeywords;
  return o;
}

// Same steps as MatchText, but the grammar is chosen by property name inside MatchPropertyValue,
// so defs must be loaded for properties such as "margin" to be found.
Outcome RunProperty(const Definitions& defs, const std::string& property, const std::string& value) {
  Outcome o;
  std::vector<cssformat::Token> tokens;
  cssformat::SyntaxError error;
  if (!cssformat::Tokenize(value, tokens, error)) {
    o.tokenized = false;
    return o;
  }
  const ComponentList list = BuildComponents(value, tokens, 0, static_cast<uint32_t>(tokens.size()));
  const MatchResult r = MatchPropertyValue(defs, property, value, list);
  o.ok = r.ok;
  // errorEnd is one past the last character. For "opacity 15px linear" failing at the time, begin
  // is 8 and end is 12, so substr(8, 4) gives "15px". Equal offsets give an empty string.
  o.at = value.substr(r.errorBegin, r.errorEnd - r.errorBegin);
  o.expected = r.expectedKeywords;
  return o;
}

// The combinators and multipliers, each against values it must take and
// values it must refuse, on small grammars of this test's own.
TEST(ValueSyntax, CombinatorsAndMultipliers) {
  struct Case {
    const char* name;
    std::string syntax;
    std::string value;
    bool ok;
  };
  // Fields are filled in the order name, syntax, value, ok. In the backtracking row, a* first
  // takes all three a's of "a a a b", then has to give one back so that the plain a can match
  // before b. In the comma rows, "a , b?" accepts "a" because the comma goes away with the omitted
  // b, while "a , b" refuses "a b" because both neighbours are present. Quoted '[' is a literal
  // bracket in the value; unquoted [ ] only groups.
  const Case cases[] = {
      {"juxtaposition in order", "a b", "a b", true},
      {"juxtaposition out of order", "a b", "b a", false},
      {"juxtaposition missing part", "a b", "a", false},
      {"&& any order", "a && b", "b a", true},
      {"&& needs both", "a && b", "a", false},
      {"&& each once", "a && b", "a b a", false},
      {"|| one of them", "a || b || c", "c", true},
      {"|| several in any order", "a || b || c", "c a", true},
      {"|| none is not enough", "a || b", "", false},
      {"|| each once", "a || b", "a a", false},
      {"| exactly one", "a | b", "b", true},
      {"| not two", "a | b", "a b", false},
      {"precedence: juxtaposition binds tighter than |", "a b | c", "c", true},
      {"precedence: && binds tighter than ||", "a && b || c", "c a b", true},
      {"brackets group", "[ a | b ] c", "b c", true},
      {"? optional present", "a b?", "a b", true},
      {"? optional absent", "a b?", "a", true},
      {"? at most one", "a b?", "a b b", false},
      {"* zero", "a b*", "a", true},
      {"* many", "a b*", "a b b b", true},
      {"+ needs one", "a b+", "a", false},
      {"+ many", "a b+", "a b b", true},
      {"# comma list", "a#", "a, a, a", true},
      {"# refuses blanks for commas", "a#", "a a", false},
      {"# refuses a trailing comma", "a#", "a,", false},
      {"{A} exact count", "a{2}", "a a", true},
      {"{A} too few", "a{2}", "a", false},
      {"{A,B} in range", "a{1,3}", "a a a", true},
      {"{A,B} too many", "a{1,3}", "a a a a", false},
      {"{A,} open ended", "a{2,}", "a a a a a", true},
      {"#{A,B} comma list with count", "a#{2,3}", "a, a", true},
      {"#{A,B} too long", "a#{2,3}", "a, a, a, a", false},
      {"! group must not be empty", "[ a? b? ]!", "", false},
      {"! group with one part", "[ a? b? ]!", "b", true},
      {"multiplier on a group", "[ a b ]{2}", "a b a b", true},
      {"backtracking over a greedy repeat", "a* a b", "a a a b", true},
      {"keywords ignore case", "auto", "AUTO", true},
      {"literal slash", "<number> / <number>", "16 / 9", true},
      {"literal slash missing", "<number> / <number>", "16 9", false},
      {"comma dropped with an omitted optional", "a , b?", "a", true},
      {"comma kept when both present", "a , b?", "a, b", true},
      {"comma not dropped between present parts", "a , b", "a b", false},
      {"function with arguments", "f( <number>#{2} )", "f(1, 2)", true},
      {"function with wrong argument count", "f( <number>#{2} )", "f(1)", false},
      {"function name ignores case", "f( <number> )", "F(1)", true},
      {"other function", "f( <number> )", "g(1)", false},
      {"bracket block", "'[' <custom-ident>* ']'", "[a b]", true},
      {"parenthesised block", "( <number> )", "(1)", true},
  };
  // Never loaded: types such as <number> and <custom-ident> in these grammars have to match
  // without any definitions file.
  Definitions defs;
  for (const auto& c : cases) {
    std::string error;
    const auto syntax = ParseValueSyntax(c.syntax, error);
    // Has to be an ASSERT because syntax is dereferenced below. It ends the whole test at the
    // first grammar that does not parse, whereas the EXPECT on the outcome lets the remaining rows
    // run.
    ASSERT_TRUE(syntax) << c.name << ": " << error;
    const Outcome o = MatchText(defs, *syntax, c.value);
    ASSERT_TRUE(o.tokenized) << c.name;
    EXPECT_EQ(o.ok, c.ok) << c.name;
  }
}

TEST(ValueSyntax, RefusesWhatItCannotRead) {
  // Each text stops too early: an open group, type, count, function or quote, and a | with no
  // right-hand side.
  const char* bad[] = {"[ a b", "<length", "a{2", "a |", "f( a", "'a"};
  for (const char* text : bad) {
    // Declared inside the loop so that a message left by one text cannot satisfy the non-empty
    // check for the next.
    std::string error;
    EXPECT_FALSE(ParseValueSyntax(text, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

// The types the matcher reads from tokens, with ranges and math functions.
TEST(ValueSyntax, BasicTypes) {
  struct Case {
    const char* name;
    std::string syntax;
    std::string value;
    bool ok;
  };
  // The bytes \xE2\x88\x9E are the UTF-8 infinity sign, so "[0,∞]" means no upper bound; escapes
  // keep the source independent of file encoding. The calc rows follow units through the
  // arithmetic: 10px / 5px cancels to a number, 2px * 3px is a squared length and no <length>, and
  // 0 + 1px adds a number to a length, so it is refused although a bare 0 is accepted as a length.
  const Case cases[] = {
      {"length", "<length>", "12px", true},
      {"length in new viewport units", "<length>", "100dvh", true},
      {"unitless zero is a length", "<length>", "0", true},
      {"unitless non-zero is no length", "<length>", "12", false},
      {"unknown unit", "<length>", "12pz", false},
      {"time is no length", "<length>", "2s", false},
      {"range refuses negatives", "<length [0,\xE2\x88\x9E]>", "-10px", false},
      {"range takes zero", "<length [0,\xE2\x88\x9E]>", "0px", true},
      {"percentage", "<percentage>", "50%", true},
      {"length-percentage takes both", "<length-percentage>", "50%", true},
      {"number", "<number>", "-1.5e3", true},
      {"integer", "<integer>", "3", true},
      {"integer refuses fractions", "<integer>", "3.5", false},
      {"integer range", "<integer [1,\xE2\x88\x9E]>", "0", false},
      {"angle", "<angle>", "0.25turn", true},
      {"time", "<time>", "200ms", true},
      {"frequency", "<frequency>", "1khz", true},
      {"resolution", "<resolution>", "2dppx", true},
      {"flex", "<flex>", "1fr", true},
      {"string", "<string>", "\"x\"", true},
      {"url token", "<url>", "url(a.png)", true},
      {"url function", "<url>", "url(\"a.png\")", true},
      {"custom-ident", "<custom-ident>", "slide-in", true},
      {"custom-ident refuses a CSS-wide keyword", "<custom-ident>", "inherit", false},
      {"dashed-ident", "<dashed-ident>", "--brand", true},
      {"dashed-ident needs the dashes", "<dashed-ident>", "brand", false},
      {"hex colour of six", "<hex-color>", "#a0b1c2", true},
      {"hex colour of four", "<hex-color>", "#abcd", true},
      {"hex colour of five", "<hex-color>", "#abcde", false},
      {"hex colour with a non-hex digit", "<hex-color>", "#abg", false},
      {"calc of lengths", "<length>", "calc(1px + 2em)", true},
      {"calc mixing length and time", "<length>", "calc(1px + 2s)", false},
      {"calc of percent into length-percentage", "<length-percentage>", "calc(100% - 10px)", true},
      {"calc of percent refused for a pure length", "<length>", "calc(100% - 10px)", false},
      {"calc with product", "<length>", "calc(2 * 3px)", true},
      {"calc of length times length", "<length>", "calc(2px * 3px)", false},
      {"calc division back to a number", "<number>", "calc(10px / 5px)", true},
      {"unitless zero in calc is a number", "<length>", "calc(0 + 1px)", false},
      {"min of lengths", "<length>", "min(10px, 5vw)", true},
      {"max of mixed types", "<length>", "max(10px, 5s)", false},
      {"clamp", "<length-percentage>", "clamp(1rem, 2.5vw, 2rem)", true},
      {"clamp needs three", "<length>", "clamp(1rem, 2rem)", false},
      {"round with a strategy", "<length>", "round(up, 10px, 3px)", true},
      {"trigonometry gives a number", "<number>", "sin(45deg)", true},
      {"atan gives an angle", "<angle>", "atan(1)", true},
      {"nested math", "<length>", "calc(max(1px, 2px) * (3 + 1))", true},
      {"var() inside calc takes any type", "<length>", "calc(var(--x) * 2)", true},
  };
  // Left empty here too, so units, ranges and math functions are tested apart from the loaded
  // property data.
  Definitions defs;
  for (const auto& c : cases) {
    std::string error;
    const auto syntax = ParseValueSyntax(c.syntax, error);
    ASSERT_TRUE(syntax) << c.name << ": " << error;
    const Outcome o = MatchText(defs, *syntax, c.value);
    ASSERT_TRUE(o.tokenized) << c.name;
    EXPECT_EQ(o.ok, c.ok) << c.name;
  }
}

// Loads the definitions on the first call and hands the same object to later callers, which keeps
// the file from being read for every row. The reference stays good until the program exits.
const Definitions& Current() {
  static const Definitions defs = [] {
    Definitions d;
    // EXPECT rather than ASSERT, since ASSERT returns without a value and would not compile in a
    // lambda that returns Definitions. A failed load is reported in whichever test calls Current()
    // first, and the rows after it then fail as well.
    EXPECT_TRUE(d.Load(std::string(STYLORA_CSSDEFS_DIR) + "/CSS Current.ini"));
    return d;
  }();
  return defs;
}

// Real property values against the generated definitions: what browsers
// take must pass, the mistakes the level exists for must not.
TEST(PropertyValues, AgainstTheGeneratedDefinitions) {
  struct Case {
    const char* name;
    std::string property;
    std::string value;
    bool ok;
    std::string at;  // where a refused value fails
  };
  // The last field shows how finely a failure is located. A calc with mixed types is reported as
  // the whole "calc(1px + 2s)", not as the inner 2s, and "inherit 1px" fails at the keyword rather
  // than at what follows it.
  const Case cases[] = {
      {"margin of four", "margin", "10px 10px 10px 10px", true, ""},
      {"margin of five", "margin", "10px 10px 10px 10px 10px", false, "10px"},
      {"negative width", "width", "-10px", false, "-10px"},
      {"width calc", "width", "calc(100% - 2rem)", true, ""},
      {"width calc mixing types", "width", "calc(1px + 2s)", false, "calc(1px + 2s)"},
      {"display keyword", "display", "inline-flex", true, ""},
      {"display two keywords", "display", "block flow-root", true, ""},
      {"display misspelt", "display", "blok", false, "blok"},
      {"named colour", "color", "rebeccapurple", true, ""},
      {"rgba with commas", "color", "rgba(0, 0, 0, 0.5)", true, ""},
      {"rgb with slash alpha", "color", "rgb(0 0 0 / 50%)", true, ""},
      {"hsl", "color", "hsl(120deg 100% 50%)", true, ""},
      {"color-mix", "color", "color-mix(in srgb, red 50%, blue)", true, ""},
      {"currentColor", "color", "currentColor", true, ""},
      {"bad colour word", "color", "redd", false, "redd"},
      {"bad hex colour", "color", "#ggg", false, "#ggg"},
      {"custom property takes anything", "--x", "{ a: b } 1px !", true, ""},
      {"var() alone", "color", "var(--brand)", true, ""},
      {"var() with fallback", "margin", "var(--m, 1px 2px)", true, ""},
      {"var() without a dashed name", "color", "var(brand)", false, "var(brand)"},
      {"CSS-wide keyword", "width", "inherit", true, ""},
      {"CSS-wide keyword with more", "width", "inherit 1px", false, "inherit"},
      {"shadow list", "box-shadow", "0 1px 2px rgba(0,0,0,.2), inset 0 0 0 1px #fff", true, ""},
      {"transform list", "transform", "translate(-50%, -50%) rotate(45deg) scale(1.1)", true, ""},
      {"unitless zero angle in rotate", "transform", "rotate(0)", true, ""},
      {"gradient", "background-image", "linear-gradient(to right, #fff 0%, #000 100%)", true, ""},
      {"background shorthand", "background", "url(a.png) no-repeat center / cover, #fff", true, ""},
      {"font shorthand", "font", "italic bold 12px/1.5 \"Helvetica Neue\", Arial, sans-serif", true, ""},
      {"grid template with line names", "grid-template-columns", "[full-start] minmax(1rem, 1fr) [full-end]", true, ""},
      {"grid repeat", "grid-template-columns", "repeat(auto-fill, minmax(200px, 1fr))", true, ""},
      {"transition", "transition", "opacity .15s linear, transform .3s ease-out", true, ""},
      {"transition with a bad time", "transition", "opacity 15px linear", false, "15px"},
      {"animation", "animation", "spin 1s infinite linear", true, ""},
      {"flex", "flex", "1 1 0%", true, ""},
      {"empty value", "color", "", false, ""},
      {"z-index integer", "z-index", "10", true, ""},
      {"z-index fraction", "z-index", "1.5", false, "1.5"},
  };
  for (const auto& c : cases) {
    const Outcome o = RunProperty(Current(), c.property, c.value);
    ASSERT_TRUE(o.tokenized) << c.name;
    EXPECT_EQ(o.ok, c.ok) << c.name;
    // The position is compared only for refused rows that name one. The empty colour value has no
    // text to point at, so its row leaves the field empty and checks the refusal alone.
    if (!c.ok && !c.at.empty()) {
      EXPECT_EQ(o.at, c.at) << c.name;
    }
  }
}

TEST(PropertyValues, NamesTheKeywordsExpectedWhereTheValueFails) {
  const Outcome o = RunProperty(Current(), "text-align", "centre");
  // Stops here if the value is accepted, as the failing text and the expected keywords are only of
  // interest after a refusal.
  ASSERT_FALSE(o.ok);
  EXPECT_EQ(o.at, "centre");
  // Searches for one keyword instead of comparing the full list, so the test does not depend on
  // the order or number of keywords the definitions give for text-align.
  EXPECT_NE(std::find(o.expected.begin(), o.expected.end(), "center"), o.expected.end());
}

}  // namespace
}  // namespace stylora::current
