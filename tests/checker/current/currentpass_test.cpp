/*
 * Checks what ValidateCurrentCss reports when it is given the definitions but no Baseline table:
 * faults with their kind, line and text, the rule name of each message, very deep or long input,
 * and valid sheets that must stay quiet. Messages() carries most of the tests by turning one check
 * into a list in text order without the information messages. Most tests are tables of small
 * sheets, where a failure names its row. The last two read real sheets from a corpus folder, first
 * as they are and then with faults inserted at known lines, and are skipped when the folder holds
 * none.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "checker/current/currentpass.h"
#include "checker/current/definitions.h"
#include "text/lines.h"

namespace stylora {
namespace {

// The definitions are read from disk at the first call and reused by every later one, so the
// hundred or so small sheets below do not each pay for a load. Callers get a const reference and
// cannot change what the next test sees.
const current::Definitions& Defs() {
  static const current::Definitions defs = [] {
    current::Definitions d;
    EXPECT_TRUE(d.Load(std::string(STYLORA_CSSDEFS_DIR) + "/CSS Current.ini"));
    return d;
  }();
  return defs;
}

// Unlike a full position, a finding here has only its line, which keeps the tables short. Two
// messages on the same line are told apart by their order, so the expected lists have to follow
// the text from left to right.
struct Found {
  uint8_t kind;
  int line;
  std::string text;
  bool operator==(const Found&) const = default;
};

// Used by GoogleTest when a comparison fails and by PrintToString below; without it a finding
// would be shown as raw bytes. The conversion to int keeps the kind from being written as a
// character.
std::ostream& operator<<(std::ostream& os, const Found& f) {
  return os << "{" << int(f.kind) << ", line " << f.line << ", \"" << f.text << "\"}";
}

// Every error and warning with its line, in the order of the text.
std::vector<Found> Messages(const std::string& css, bool markup = false) {
  // The flag for markup is passed through: when it is true the text is a page and the sheets are
  // taken from its style elements. Positions then still refer to the whole page, which is why the
  // index below is built from the same text.
  const CssCheck check = ValidateCurrentCss(css, markup, Defs());
  // The index is built once for the text and asked once for each message. Counting line breaks
  // from the start for each message would grow with the square of the size on sheets like the one
  // with 12,000 broken strings.
  const LineIndex lines(css);
  std::vector<std::pair<int, Found>> all;
  for (const auto& r : check.Results) {
    for (const auto& m : r.Messages) {
      // A sheet without faults still gets a summary, "0 errors, 0 warnings". It has to be left out
      // here, or AcceptsValidCss could not expect an empty list.
      if (m.Kind == vkInformation) continue;
      all.push_back({m.Pos, {m.Kind, lines.At(m.Pos).line, m.Text}});
    }
  }
  // Messages arrive grouped by result and have to be merged into one order. The comparison looks
  // at the position alone, and the stable sort leaves messages at equal positions as they came.
  std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Found> out;
  for (auto& [pos, f] : all) out.push_back(std::move(f));
  return out;
}

// One fault per sheet: the message, its kind and its line. The messages
// after a fault show that reading went on past it.
TEST(CurrentLevel, ReportsEachFaultAtItsPlace) {
  struct Case {
    const char* name;
    std::string css;
    std::vector<Found> expected;
  };
  const Case cases[] = {
      {"misspelt property with a suggestion",
       "a {\n  colr: red;\n}",
       {{vkError, 2, "Unknown property \"colr\". Did you mean \"color\"?"}}},
      {"bad keyword with a suggestion",
       "a {\n  display: blok;\n}",
       {{vkError, 2, "\"blok\" is not a valid value for \"display\"; did you mean \"block\"?"}}},
      {"too many values",
       "a { margin: 1px 1px 1px 1px 1px }",
       {{vkError, 1, "\"1px\" is not a valid value for \"margin\": too many values"}}},
      {"negative width", "a { width: -10px }", {{vkError, 1, "\"-10px\" is not a valid value for \"width\""}}},
      {"math types mixed",
       "a { width: calc(1px + 2s) }",
       {{vkError, 1, "\"calc(1px + 2s)\" is not a valid value for \"width\""}}},
      {"missing semicolon",
       "a {\n  display: block\n  color: red;\n}",
       {{vkError, 2, "Missing \";\" before \"color\""}}},
      {"stray closing brace",
       "a { color: red }\n}\nb { colr: red }",
       {{vkError, 2, "The closing brace \"}\" has no open block"},
        {vkError, 3, "Unknown property \"colr\". Did you mean \"color\"?"}}},
      {"declaration outside any block",
       "color: red;\na { colr: red }",
       {{vkError, 1, "Declaration of \"color\" outside any block"},
        {vkError, 2, "Unknown property \"colr\". Did you mean \"color\"?"}}},
      // As in a browser, the declaration runs on to the next ";" and is dropped.
      {"string broken by a line break",
       "a {\n  content: \"abc;\n  color: red;\n}\nb { colr: red }",
       {{vkError, 2, "The string is broken by a line break"},
        {vkError, 5, "Unknown property \"colr\". Did you mean \"color\"?"}}},
      {"string broken where the value starts",
       "a { content: \"abc\n}\nb { colr: red }",
       {{vkError, 1, "The string is broken by a line break"},
        {vkError, 3, "Unknown property \"colr\". Did you mean \"color\"?"}}},
      {"unclosed comment", "a { color: red }\n/* open", {{vkError, 2, "The comment is not closed"}}},
      {"unclosed block", "a { color: red;\n", {{vkError, 1, "The block is not closed: \"}\" is missing"}}},
      {"unclosed parenthesis", "a { width: calc(1px + 2px }", {{vkError, 1, "\"calc(\" is not closed"}}},
      {"unknown pseudo-class",
       "a:hovr { color: red }",
       {{vkError, 1, "Unknown pseudo-class \":hovr\". Did you mean \":hover\"?"}}},
      {"unknown pseudo-element",
       "a::befor { color: red }",
       {{vkError, 1, "Unknown pseudo-element \"::befor\". Did you mean \"::before\"?"}}},
      {"bad An+B", "li:nth-child(2x+1) { color: red }", {{vkError, 1, "\"2x+1\" is not a valid An+B expression"}}},
      {"unknown at-rule",
       "@medai screen { a { color: red } }",
       {{vkError, 1, "Unknown at-rule \"@medai\". Did you mean \"@media\"?"}}},
      {"unknown media feature",
       "@media (min-widht: 10px) { a { color: red } }",
       {{vkError, 1, "Unknown media feature \"min-widht\". Did you mean \"min-width\"?"}}},
      {"bad media feature value",
       "@media (orientation: sideways) { a { color: red } }",
       {{vkError, 1, "\"sideways\" is not a valid value for the media feature \"orientation\""}}},
      {"unknown descriptor",
       "@font-face { font-family: x; src: url(x.woff2); font-dispaly: swap }",
       {{vkError, 1, "Unknown descriptor \"font-dispaly\" in \"@font-face\". Did you mean \"font-display\"?"}}},
      {"late import",
       "a { color: red }\n@import url(x.css);",
       {{vkError, 2, "\"@import\" after other rules is ignored"}}},
      {"bad keyframe selector",
       "@keyframes k { middle { opacity: 0 } }",
       {{vkError, 1, "\"middle\" is not a keyframe selector"}}},
      {"ill-formed var()",
       "a { color: var(brand) }",
       {{vkError, 1, "\"var(brand)\" is not a valid value for \"color\""}}},
      {"empty value", "a { color: ; }", {{vkError, 1, "Value for \"color\" is empty"}}},
      {"vendor-prefixed property",
       "a { -webkit-transition: none }",
       {{vkWarning, 1, "Vendor-prefixed property \"-webkit-transition\"; the standard property is \"transition\""}}},
      {"vendor-prefixed value",
       "a { display: -webkit-box }",
       {{vkWarning, 1, "Vendor-prefixed value \"-webkit-box\" for \"display\""}}},
      {"vendor-prefixed at-rule",
       "@-webkit-keyframes k { from { opacity: 0 } }",
       {{vkWarning, 1, "Vendor-prefixed at-rule \"@-webkit-keyframes\"; the standard at-rule is \"@keyframes\""}}},
      {"star hack", "a { *zoom: 1 }", {{vkWarning, 1, "Internet Explorer hack \"*zoom\", ignored by other browsers"}}},
      {"underscore hack",
       "a { _height: 1px }",
       {{vkWarning, 1, "Internet Explorer hack \"_height: 1px\", ignored by other browsers"}}},
      {"backslash nine hack",
       "a { width: 10px\\9 }",
       {{vkWarning, 1, "Internet Explorer hack \"width: 10px\\9\", ignored by other browsers"}}},
      {"same value twice",
       "a { width: 1px; width: 1px }",
       {{vkWarning, 1, "Property \"width\" is defined in \"a\" more than once"}}},
      {"same kind again further down",
       "a { display: block; color: red; display: inline-block }",
       {{vkWarning, 1, "Property \"display\" is defined in \"a\" more than once"}}},
      {"important in keyframes",
       "@keyframes k { from { opacity: 0 !important } }",
       {{vkWarning, 1, "!important inside @keyframes is ignored"}}},
      {"empty rule", "a { }", {{vkWarning, 1, "Empty block for selector \"a\""}}},
      {"two combinators in a row", "a > > b { color: red }", {{vkError, 1, "\">\" is not valid in a selector"}}},
      {"a combinator opening a top-level selector",
       "+ a { color: red }",
       {{vkError, 1, "\"+\" is not valid in a selector"}}},
      {"a selector ending with a combinator", "a ~ { color: red }", {{vkError, 1, "The selector ends with \"~\""}}},
      {"an empty selector in a list", "a, , b { color: red }", {{vkError, 1, "Empty selector before \",\""}}},
      {"a list ending with its comma", "a,\nb, { color: red }", {{vkError, 2, "The selector ends with \",\""}}},
      {"pseudo-class arguments that name things",
       "a:dir(ltr rtl) { color: red }\na:lang(en,) { color: red }\na::part() { color: red }\na:state(1x) { color: red }",
       {{vkError, 1, "\"rtl\" is not valid in a selector"},
        {vkError, 2, "\"lang(en,)\" is not valid in a selector"},
        {vkError, 3, "\"part()\" is not valid in a selector"},
        {vkError, 4, "\"1x\" is not valid in a selector"}}},
      {"font feature values",
       "@font-feature-values Bixa {\n @swash { fancy: 1.5 }\n @bogus { x: 1 }\n}",
       {{vkError, 2, "\"1.5\" is not a valid value for \"fancy\""}, {vkError, 3, "Unknown at-rule \"@bogus\""}}},
      {"a vendor's pseudo-classes after its pseudo-element are that vendor's",
       "::-webkit-scrollbar-button:vertical:start:decrement { display: none }\na:vertical { color: red }",
       {{vkWarning, 1, "Vendor-prefixed pseudo-class or pseudo-element \"::-webkit-scrollbar-button\""},
        {vkError, 2, "Unknown pseudo-class \":vertical\""}}},
      {"unicode ranges that are none",
       "@font-face { font-family: X; src: url(x.woff);\n unicode-range: U+0-7F, U+XYZ;\n unicode-range: U+4?5 }\n"
       "@font-face { font-family: Y; src: url(y.woff);\n unicode-range: U+00FF-0000, U+110000 }",
       {{vkError, 2, "\"U+XYZ\" is not a valid value for \"unicode-range\""},
        {vkError, 3, "\"U+4?5\" is not a valid value for \"unicode-range\""},
        {vkError, 5, "\"U+00FF-0000\" is not a valid value for \"unicode-range\""}}},
      {"a keyword of the property taken as a name",
       "a { counter-reset: none 1 }\na { will-change: auto, transform }\na { transition-property: all, none }",
       {{vkError, 1, "\"1\" is not a valid value for \"counter-reset\": unexpected after \"none\""},
        {vkError, 2, "\",\" is not a valid value for \"will-change\": unexpected after \"auto\""},
        {vkError, 3, "\"none\" is not a valid value for \"transition-property\""}}},
      {"media ranges",
       "@media (400px <= width >= 700px) { a { color: red } }\n@media (width <= red) { a { color: red } }\n"
       "@media (hover < 1) { a { color: red } }\n@media (width <) { a { color: red } }\n"
       "@media (400px <= widht <= 700px) { a { color: red } }\n"
       "@container (100px < inline-size < 1000px) and (orientation > 1) { a { color: red } }",
       {{vkError, 1, "\">=\" is not valid in the condition of \"@media\""},
        {vkError, 2, "\"red\" is not a valid value for the media feature \"width\""},
        {vkError, 3, "\"hover\" is not valid in the condition of \"@media\""},
        {vkError, 4, "\"<\" is not valid in the condition of \"@media\""},
        {vkError, 5, "Unknown media feature \"widht\". Did you mean \"width\"?"},
        {vkError, 6, "\"orientation\" is not valid in the condition of \"@container\""}}},
      {"undeclared namespace prefix", "foo|a { color: red }", {{vkError, 1, "Undeclared namespace prefix \"foo\""}}},
      {"supports condition without brackets",
       "@supports display: grid { a { color: red } }",
       {{vkError, 1, "\"display\" is not valid in the condition of \"@supports\""}}},
      {"supports mixing and with or",
       "@supports (a: b) and\n(c: d) or (e: f) { a { color: red } }",
       {{vkError, 2, "\"or\" is not valid in the condition of \"@supports\""}}},
      {"layer names without a comma",
       "@layer base components;",
       {{vkError, 1, "\"components\" is not a valid layer name"}}},
      {"two layer names before a block",
       "@layer a, b { p { color: red } }",
       {{vkError, 1, "\"b\" is not a valid layer name"}}},
      {"property syntax with an unknown type",
       "@property --x {\n syntax: \"<lenth>\"; inherits: false; initial-value: 0px }",
       {{vkError, 2, "\"<lenth>\" is not a valid value for \"syntax\""}}},
      {"charset after a rule",
       "a { color: red }\n@charset \"utf-8\";",
       {{vkError, 2, "\"@charset\" is ignored unless it opens the style sheet"}}},
      {"namespace after a rule",
       "a { color: red }\n@namespace svg url(http://www.w3.org/2000/svg);",
       {{vkError, 2, "\"@namespace\" after other rules is ignored"}}},
      {"unknown container feature",
       "@container card (min-widht: 400px) { a { color: red } }",
       {{vkError, 1, "Unknown container feature \"min-widht\". Did you mean \"min-width\"?"}}},
      {"bad container feature value",
       "@container (orientation: wide) { a { color: red } }",
       {{vkError, 1, "\"wide\" is not a valid value for the container feature \"orientation\""}}},
      {"unknown media feature of an import",
       "@import url(x.css) screen and (hover: maybe);",
       {{vkError, 1, "\"maybe\" is not a valid value for the media feature \"hover\""}}},
      {"import after namespace",
       "@namespace url(http://www.w3.org/1999/xhtml);\n@import url(x.css);",
       {{vkError, 2, "\"@import\" after other rules is ignored"}}},
  };
  for (const auto& c : cases) {
    const auto found = Messages(c.css);
    // The assertion stops the test when the lengths differ, because the loop below uses one index
    // for both lists and would read past the end of the shorter one. All findings are printed,
    // since the count alone would not show which message is missing or extra.
    ASSERT_EQ(found.size(), c.expected.size()) << c.name << ": " << ::testing::PrintToString(found);
    for (size_t i = 0; i < found.size(); ++i) {
      // Kind, line and text are compared one by one, so the output shows directly which of them
      // differs.
      EXPECT_EQ(found[i].kind, c.expected[i].kind) << c.name;
      EXPECT_EQ(found[i].line, c.expected[i].line) << c.name;
      EXPECT_EQ(found[i].text, c.expected[i].text) << c.name;
    }
  }
}

// Every broken string of a sheet full of them, each once at its own line.
TEST(CurrentLevel, ReportsEveryBrokenString) {
  std::string css;
  // The number is high enough that work repeated from the start of the sheet for each broken
  // string would show in the running time.
  constexpr int kRules = 12000;
  // Each rule takes two lines. The line break ends the string, and the brace on the next line
  // still closes the rule, so a fault does not spill over into the rule after it. The number gives
  // each rule its own selector.
  for (int i = 0; i < kRules; ++i) css += "a" + std::to_string(i) + " { content: \"broken\n}\n";
  const auto found = Messages(css);
  // The loop below indexes the findings up to kRules, so the test must not go on with fewer.
  ASSERT_EQ(found.size(), size_t{kRules});
  for (int i = 0; i < kRules; ++i) {
    EXPECT_EQ(found[i].line, 2 * i + 1);
    EXPECT_EQ(found[i].text, "The string is broken by a line break");
  }
}

// Joins the given number of copies, with the separator between them and none at the end: "serif"
// three times with ", " gives "serif, serif, serif". Zero copies give an empty string. The opening
// and closing halves of nested input are built by separate calls, so their counts have to be kept
// equal by the caller.
std::string Repeated(std::string_view piece, int times, std::string_view separator = "") {
  std::string out;
  for (int i = 0; i < times; ++i) {
    if (i > 0) out += separator;
    out += piece;
  }
  return out;
}

// What browsers drop that once passed: each gets its message.
TEST(CurrentLevel, ReportsWhatBrowsersDrop) {
  struct Case {
    const char* name;
    std::string css;
    std::vector<Found> expected;
  };
  // Some rows turn on small rules. In the areas "a b" "b b" the cells of "b" span two rows and two
  // columns, but the first cell of that square is "a", so it is no rectangle. Inside ":is()" and
  // ":where()" an unknown name is only a warning, because the rest of the list still applies;
  // inside ":not()" it is an error. The blame falls on the first token too many: "margin" takes
  // four lengths, so the fifth is named, and "display" takes two keywords, so "grid" is.
  const Case cases[] = {
      {"@position-try holds placing properties only",
       "@position-try --x { inset-area: top; colr: red; color: red; top: anchor(bottom) }",
       {{vkError, 1, "Unknown property \"inset-area\""},
        {vkError, 1, "Unknown property \"colr\". Did you mean \"color\"?"},
        {vkError, 1, "\"color\" is not allowed in \"@position-try\""}}},
      {"area rows of different lengths", "a { grid-template-areas: \"a b\" \"c\" }",
       {{vkError, 1, "The rows of \"grid-template-areas\" have different numbers of columns"}}},
      {"an area that is no rectangle", "a { grid-template-areas: \"a b\" \"b b\" }",
       {{vkError, 1, "The area \"b\" is not a rectangle"}}},
      {"areas that are rectangles", "a { grid-template-areas: \"a a .\" \"a a .\" \". . b\" }", {}},
      {"IE hacks alike",
       "a { width: 7ch\\0; height: 1px\\0/; behavior: url(x.htc) }",
       {{vkWarning, 1, "Internet Explorer hack \"width: 7ch\\0\", ignored by other browsers"},
        {vkWarning, 1, "Internet Explorer hack \"height: 1px\\0/\", ignored by other browsers"},
        {vkWarning, 1, "Internet Explorer hack \"behavior: url(x.htc)\", ignored by other browsers"}}},
      {"a declaration run into a value var() let pass", "a { color: var(--a) padding: 0 }",
       {{vkWarning, 1, "Missing \";\" before \"padding\"?"}}},
      {"keyframe past 100%", "@keyframes k { 150% { color: red } }",
       {{vkError, 1, "\"150%\" is not a keyframe selector"}}},
      {"min-/max- feature without a value", "@media (min-width: 10px) and (max-width) { }",
       {{vkError, 1, "\"max-width\" is not valid in the condition of \"@media\""}}},
      {"two media types", "@media screen and print { }",
       {{vkError, 1, "\"print\" is not valid in the condition of \"@media\""}}},
      {"another engine's media feature", "@media (-ms-high-contrast: none) { }",
       {{vkWarning, 1, "Vendor-prefixed media feature \"-ms-high-contrast\""}}},
      {"container named none", "@container none (min-width: 10px) { }",
       {{vkError, 1, "\"none\" is not valid in the condition of \"@container\""}}},
      {"container name then and", "@container card and (min-width: 10px) { }",
       {{vkError, 1, "\"and\" is not valid in the condition of \"@container\""}}},
      {"a forgiving list drops only its bad selector", ":is(.a, ::bogus-el), :where(.b, :bogus-pc) { color: red }",
       {{vkWarning, 1, "Unknown pseudo-element \"::bogus-el\""}, {vkWarning, 1, "Unknown pseudo-class \":bogus-pc\""}}},
      {"no far-fetched suggestion", ":not(:bogus) { color: red; border: 1px solid solid }",
       {{vkError, 1, "Unknown pseudo-class \":bogus\""},
        {vkError, 1, "\"solid\" is not a valid value for \"border\": too many values"}}},
      {"blame: the first token the value cannot take",
       "a { margin: 1px 2px 3px 4px 5px }\na { color: red & }\na { display: block flex grid }\na { color: red !importnt }",
       {{vkError, 1, "\"5px\" is not a valid value for \"margin\": too many values"},
        {vkError, 2, "\"&\" is not a valid value for \"color\": unexpected after \"red\""},
        {vkError, 3, "\"grid\" is not a valid value for \"display\": too many values"},
        {vkError, 4, "\"!importnt\" is not a priority; did you mean \"!important\"?"}}},
      {"a legacy alias takes its standard's values and its vendor's: the prefix warning only",
       "a { -webkit-background-clip: text; -webkit-mask-composite: source-in, xor }",
       {{vkWarning, 1, "Vendor-prefixed property \"-webkit-background-clip\"; the standard property is \"background-clip\""},
        {vkWarning, 1, "Vendor-prefixed property \"-webkit-mask-composite\"; the standard property is \"mask-composite\""}}},
      {"a swapped pair of letters is one slip", "@media (widht > 1px) { }",
       {{vkError, 1, "Unknown media feature \"widht\". Did you mean \"width\"?"}}},
  };
  // Whole lists are compared, so kind, line, text, order and number all have to agree, and the
  // loop goes on to the next row after a failure.
  for (const auto& c : cases) EXPECT_EQ(Messages(c.css), c.expected) << c.name;
}

// Each kind of message carries the name users configure it by.
TEST(CurrentLevel, NamesEachKindOfMessage) {
  // Each sheet is written to cause exactly one message, so its rule name can be tied to that fault
  // alone. Two rows share "syntax-error": a misspelt priority and a closing brace without a block.
  // These names are matched letter by letter, and a renamed rule has to be changed here as well.
  const std::pair<const char*, const char*> cases[] = {
      {"a { colr: red }", "unknown-property"},
      {"a { display: blok }", "invalid-value"},
      {"a { color: red !importnt }", "syntax-error"},
      {"a { -webkit-box-flex: 1 }", "vendor-prefix"},
      {"a { *zoom: 1 }", "ie-hack"},
      {"a { color: red; color: red }", "duplicate-property"},
      {"a { }", "empty-rule"},
      {"a { display: block\n color: red }", "missing-semicolon"},
      {"@frobnicate x;", "unknown-at-rule"},
      {"a:hovr { color: red }", "unknown-pseudo"},
      {"a > > b { color: red }", "invalid-selector"},
      {"@media (min-widht: 1px) { }", "unknown-media-feature"},
      {"@font-face { font-wieght: bold }", "unknown-descriptor"},
      {"@layer a b;", "invalid-prelude"},
      {"@keyframes k { 50% { color: red !important } }", "important-in-wrong-place"},
      {"a { color: red", "unclosed-block"},
      {"a { content: \"x\n}", "unclosed-string"},
      {"a { color: red } /* x", "unclosed-comment"},
      {"a { color: red } }", "syntax-error"},
  };
  for (const auto& [css, rule] : cases) {
    // The views are compared after the loop, when the results they were taken from are gone. Rule
    // therefore has to refer to text that outlives a check, such as a string literal; an owned
    // string in the message would leave these views dangling.
    std::vector<std::string_view> rules;
    for (const auto& r : ValidateCurrentCss(css, false, Defs()).Results) {
      // Nothing is filtered by kind here, so an information message beside the fault would make
      // the row fail too.
      for (const auto& m : r.Messages) rules.push_back(m.Rule);
    }
    EXPECT_EQ(rules, std::vector<std::string_view>{rule}) << css;
  }
}

// Input nested past every walk's reach, or lists far longer than real
// sheets hold: one message where the nesting gives up, and a verdict on the
// lists as on short ones. Each row once crashed the checker or judged wrong;
// they run under the sanitizers too, whose stack frames are the largest.
TEST(CurrentLevel, DeepAndLongInput) {
  // The limit is part of the message, so changing the depth the checker allows means changing this
  // text and perhaps the row with 200 levels, which has to stay below it.
  const std::string tooDeep = " is nested too deeply: more than 256 levels";
  struct Case {
    const char* name;
    std::string css;
    std::vector<Found> expected;
  };
  // The nesting rows go from 1,000 to 48,000 levels, far past the limit of 256, and expect one
  // error that names the token where the nesting is given up: "calc(" for a function, "is(" for
  // the pseudo-class, and a bare "(" where "not" and the parenthesis are separated by a space. The
  // 200 nested "@media" blocks must still be read in full. In the long lists an entry at the very
  // end decides: after 5,000 valid shadows, "1px red 1px red" fails because a colour stands
  // between its lengths.
  const Case cases[] = {
      {"nested blocks", Repeated("a{", 8500) + Repeated("}", 8500), {{vkError, 1, "\"{\"" + tooDeep}}},
      {"nested style rules", ".a{" + Repeated("&:hover{", 1000) + "color:red" + Repeated("}", 1001),
       {{vkError, 1, "\"{\"" + tooDeep}}},
      {"nested at-rules", Repeated("@media screen{", 1000) + "a{color:red}" + Repeated("}", 1000),
       {{vkError, 1, "\"{\"" + tooDeep}}},
      {"nested calc()", "a{width:" + Repeated("calc(", 18000) + "1px" + Repeated(")", 18000) + "}",
       {{vkError, 1, "\"calc(\"" + tooDeep}}},
      {"nested var() fallbacks", "a{color:" + Repeated("var(--a,", 48000) + "red" + Repeated(")", 48000) + "}",
       {{vkError, 1, "\"var(\"" + tooDeep}}},
      {"nested :is()", Repeated(":is(", 20000) + "a" + Repeated(")", 20000) + "{color:red}",
       {{vkError, 1, "\"is(\"" + tooDeep}}},
      {"nested @supports conditions",
       "@supports " + Repeated("not (", 20000) + "display:grid" + Repeated(")", 20000) + "{a{color:red}}",
       {{vkError, 1, "\"(\"" + tooDeep}}},
      {"nested media conditions", "@media " + Repeated("(", 20000) + "width>1px" + Repeated(")", 20000) + "{}",
       {{vkError, 1, "\"(\"" + tooDeep}}},
      {"deep but within reach", Repeated("@media screen{", 200) + "a{color:red}" + Repeated("}", 200), {}},
      {"53k words in one family name", "a{font-family:" + Repeated("w", 53000, " ") + "}", {}},
      {"53k family names", "a{font-family:" + Repeated("f", 53000, ", ") + "}", {}},
      {"53k area strings", "a{grid-template-areas:" + Repeated("\"a\"", 53000, " ") + "}", {}},
      {"50k transitions", "a{transition:" + Repeated("opacity 1s ease 0s", 50000, ", ") + "}", {}},
      {"30 grid tracks", "a{grid-template-columns:" + Repeated("1fr", 30, " ") + "}", {}},
      {"70 font families", "a{font-family:" + Repeated("serif", 70, ", ") + "}", {}},
      {"120 transition properties", "a{transition-property:" + Repeated("opacity", 120, ", ") + "}", {}},
      {"the last of ten transitions wrong", "a{transition:" + Repeated("opacity 1s ease", 9, ", ") + ", opacity 1s bogus}",
       {{vkError, 1, "\"bogus\" is not a valid value for \"transition\": unexpected after \"1s\""}}},
      {"the last of 5,000 shadows wrong", "a{box-shadow:" + Repeated("1px 1px red", 5000, ", ") + ", 1px red 1px red}",
       {{vkError, 1, "\"red\" is not a valid value for \"box-shadow\""}}},
  };
  // On failure only the name of the row is added, not the sheet, which can be several hundred
  // thousand characters long.
  for (const auto& c : cases) EXPECT_EQ(Messages(c.css), c.expected) << c.name;
}

// Valid sheets, one per at-rule and per kind of value: not a single message.
TEST(CurrentLevel, AcceptsValidCss) {
  // There is no field for expected messages, because each of these sheets has to give none, not
  // even a warning.
  struct Case {
    const char* name;
    std::string css;
  };
  // Many rows are the valid twin of a fault tested above. An empty custom property is fine while
  // "color: ;" is not, and ":is(, a, , b)" may hold empty entries that a plain selector list may
  // not. A selector may open with a combinator inside a rule but not at the top level. "@charset",
  // "@import" and "@namespace" pass in this order and fail when they come after other rules. The
  // pairs such as "font-size: 16px; font-size: 1rem" are taken as a fallback and its better form,
  // whereas the same value twice is reported as a repetition.
  const Case cases[] = {
      {"custom properties and var()", ":root { --gap: 1rem; --empty:; } a { margin: var(--gap) calc(var(--gap) * 2) }"},
      {"fallback pair of units", "a { font-size: 16px; font-size: 1rem }"},
      {"fallback pair of keywords", "a { text-align: left; text-align: start }"},
      {"fallback pair of functions", "a { background: #fff; background: linear-gradient(#fff, #000) }"},
      {"colours", "a { color: rgb(0 0 0 / .5); background-color: hsla(0, 0%, 0%, .2); border-color: #abcd }"},
      {"math functions", "a { width: clamp(1rem, 2.5vw + 1rem, 3rem); height: min(100%, 50vh) }"},
      {"CSS-wide keyword", "a { color: inherit; margin: revert-layer }"},
      {"comments between list items",
       "a { font-family: a, /* c */ b; transition: opacity 1s, /* c */ color 2s; box-shadow: 0 0 1px red, /* c */ 0 0 "
       "2px blue }"},
      {"relative colours",
       "a { color: rgb(from red r g b); background: oklch(from var(--x) calc(l + .1) c h); "
       "border-color: hsl(from #fff h s calc(l - 10%) / alpha) }"},
      {"calc-size()", "a { width: calc-size(auto, size * 2); height: calc-size(fit-content, size + 1rem) }"},
      {"contrast-color()", "a { color: contrast-color(red) }"},
      {"anchor() in logical insets", "a { inset-inline-start: anchor(--a start); inset-block-end: anchor(end) }"},
      {"custom functions", "a { width: --double(10px); color: --shade(red, 2) }"},
      {"today's spelling of anchor keywords", "a { position-visibility: anchors-visible }"},
      {"the device posture media feature", "@media (device-posture: folded) { a { color: red } }"},
      {"important", "a { color: red !important; width: 1px ! important }"},
      {"selectors", "a > b + c ~ d, e:not(.x, #y):is(p, q) :where(r)::before, s:has(> t), u:nth-child(2n+1 of .v), "
                    "w:nth-last-of-type(-n + 3), [data-x], [lang|=en], [href$=\".pdf\" i], x::selection, *|y {"
                    " color: red }"},
      {"legacy pseudo-elements with one colon", "a:before, a:after, p:first-line, p:first-letter { content: \"\" }"},
      {"nesting",
       ".card { color: red; &:hover { color: blue } .title { margin: 0 } @media (width > 40em) { padding: 0 } }"},
      {"media queries",
       "@media screen and (min-width: 768px) and (max-width: 1024px), print and (orientation: landscape) "
       "{ a { color: red } } @media (400px <= width <= 700px) { a { color: red } } "
       "@media (prefers-reduced-motion: reduce) { a { transition: none } } "
       "@media not all and (hover: hover) { a { color: red } }"},
      {"supports", "@supports (display: grid) and (not (display: inline-grid)) { a { display: grid } }"},
      {"import", "@charset \"utf-8\";\n@import url(\"x.css\") layer(base) supports(display: grid) screen;\n"
                 "@namespace svg url(http://www.w3.org/2000/svg);"},
      {"layer", "@layer base, components; @layer base { a { color: red } }"},
      {"container", ".c { container: card / inline-size } @container card (min-width: 400px) { a { color: red } }"},
      {"font-face",
       "@font-face { font-family: \"X\"; src: url(x.woff2) format(\"woff2\"), url(x.woff) format(\"woff\"); "
       "font-display: swap; font-weight: 100 900; unicode-range: U+0000-00FF, U+0131 }"},
      {"keyframes",
       "@keyframes spin { from { transform: rotate(0deg) } 50%, 75% { opacity: .5 } to { transform: rotate(1turn) } }"},
      {"page", "@page :first { margin: 1in; size: A4 landscape; @top-center { content: \"x\" } }"},
      {"property", "@property --angle { syntax: \"<angle>\"; inherits: false; initial-value: 0deg }"},
      {"counter-style", "@counter-style thumbs { system: cyclic; symbols: \"A\" \"B\"; suffix: \" \" }"},
      {"font-palette-values", "@font-palette-values --x { font-family: Bixa; base-palette: 1 }"},
      {"scope and starting-style", "@scope (.card) to (.content) { img { border: 0 } } "
                                   "@starting-style { a { opacity: 0 } }"},
      {"view-transition", "@view-transition { navigation: auto }"},
      {"relative selectors", ".a { > b { color: red } + c { color: red } } a:has(> img, + p ~ q) { color: red }"},
      {"pseudo-classes that name things",
       "a:dir(rtl), a:lang(de, \"*-CH\", fr-BE), a::part(label icon), a:state(checked), ::highlight(found), "
       ":current(p, li) { color: red }"},
      {"font feature values",
       "@font-feature-values Font One, Bixa { font-display: swap; @styleset { nice-style: 12; alt: 1 2 } "
       "@character-variant { cv: 2 1 } @swash { fancy: 1 } }"},
      {"unicode ranges",
       "@font-face { font-family: X; src: url(x.woff); unicode-range: U+0000-00FF, u+1e00-1eff, U+4??, U+10FFFF, "
       "U+0-7F, U+A5 }"},
      {"names beside the property's keywords",
       "a { counter-reset: none; counter-increment: list-item 2 section; animation-name: none, fade; "
       "list-style-type: none; container-name: sidebar main; page: auto; will-change: transform, opacity; "
       "transition-property: opacity, transform }"},
      {"media ranges",
       "@media (400px <= width <= 700px) and (1/1 < aspect-ratio) and (resolution < infinite), (width = 600px), "
       "(30em > height), (-webkit-foo > 1) { a { color: red } }"},
      {"forgiving lists", ":is(, a, , b) :where(c,) { color: red }"},
      {"namespaces", "@namespace svg url(http://www.w3.org/2000/svg);\nsvg|a, *|b, |c, [svg|href] { color: red }"},
      {"supports conditions",
       "@supports not (display: grid) { a { color: red } } @supports selector(:has(a)) or (-webkit-x: y) "
       "{ a { color: red } } @supports ((a: b) or (c: d)) and (not (e: f)) and font-tech(color-COLRv1) "
       "{ a { color: red } }"},
      {"container queries",
       "@container card (min-width: 400px) and (orientation: landscape) and style(--x: 1) { a { color: red } } "
       "@container (400px < inline-size <= 800px) { a { color: red } } @container not (max-height: 3em) "
       "{ a { color: red } } @container scroll-state(stuck: top) { a { color: red } }"},
      {"layer names", "@layer a.b, c; @layer { a { color: red } } @layer x.y { a { color: red } }"},
      {"property syntaxes",
       "@property --a { syntax: \"*\"; inherits: true } @property --b { syntax: '<length>+ | auto | <color>#'; "
       "inherits: false; initial-value: 1px } @property --c { syntax: \"<transform-list>\"; inherits: false; "
       "initial-value: scale(1) }"},
      {"grid", "a { grid-template-areas: \"a b\" \"c d\"; grid-template-columns: repeat(3, minmax(0, 1fr)); "
               "grid-area: 1 / 1 / span 2 / 3 }"},
      {"shadows and transforms", "a { box-shadow: 0 0 0 .25rem rgba(13,110,253,.25), inset 0 1px 2px #000; "
                                 "transform: translate3d(0, -50%, 0) scale(.9) }"},
      {"animation shorthand list", "a { animation: spin 1s linear infinite, fade .2s ease-in 1 both }"},
  };
  for (const auto& c : cases) {
    // Comparing with an empty list, and not just testing for emptiness, makes a failure print the
    // messages that should not be there.
    EXPECT_EQ(Messages(c.css), std::vector<Found>{}) << c.name;
  }
}

// Findings in a page have to refer to the page and not to the style element they come from, or an
// editor would jump to the wrong place.
TEST(CurrentLevel, PagesKeepTheirPositions) {
  const std::string page = "<html><style>\na { colr: red }\n</style><style>b { width: -1px }</style></html>";
  const auto found = Messages(page, true);
  // Both findings are read by index next, so the test stops if there are not exactly two.
  ASSERT_EQ(found.size(), 2u) << ::testing::PrintToString(found);
  EXPECT_EQ(found[0].line, 2);
  EXPECT_EQ(found[1].line, 3);
  // The results are read directly because Messages() drops the summary that is being checked.
  const CssCheck clean = ValidateCurrentCss("a { color: red }", false, Defs());
  // A plain sheet gives one result even without a fault. The assertion protects the index, and
  // at(0) throws if that result holds no message, which the test framework reports as a failure.
  ASSERT_EQ(clean.Results.size(), 1u);
  EXPECT_EQ(clean.Results[0].Messages.at(0).Text, "0 errors, 0 warnings");
}

std::string CorpusDir() { return std::string(STYLORA_CORPUS_DIR); }

// Lists the sheets directly inside the corpus folder, without its subfolders, whose extension is
// exactly ".css". An empty list covers both a missing folder and one without sheets, and the tests
// below treat the two alike by skipping.
std::vector<std::string> CorpusSheets() {
  std::vector<std::string> files;
  // The iterator below throws for a folder that does not exist, so this has to be asked first.
  if (!std::filesystem::is_directory(CorpusDir())) return files;
  for (const auto& e : std::filesystem::directory_iterator(CorpusDir())) {
    if (e.path().extension() == ".css") files.push_back(e.path().string());
  }
  // A directory is listed in no particular order. Sorting makes the runs repeatable, which matters
  // to FindsTenInjectedFaults, where the position of a sheet in the list decides which faults it
  // gets.
  std::sort(files.begin(), files.end());
  return files;
}

// Reads the bytes as they are; without binary mode some platforms would change line endings and
// with them the positions. A file that cannot be opened gives an empty string and no error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(CurrentLevel, NoErrorOnTheCorpus) {
  const auto files = CorpusSheets();
  // Skipping, as opposed to passing, keeps it visible in the test output that no real sheet was
  // examined.
  if (files.empty()) GTEST_SKIP() << "no corpus at " << CorpusDir() << ": the real-world sheets are kept outside the repository (see README)";
  for (const auto& file : files) {
    const std::string css = ReadFile(file);
    const auto found = Messages(css);
    std::vector<Found> errors;
    // Warnings are let through, because real sheets do use vendor prefixes and old hacks. An error
    // on one of these sheets counts as a wrong verdict of the checker.
    for (const auto& f : found) {
      if (f.kind == vkError) errors.push_back(f);
    }
    EXPECT_EQ(errors, std::vector<Found>{}) << file;
    // Every value of a real sheet gets a verdict within the matcher's budget.
    EXPECT_EQ(ValidateCurrentCss(css, false, Defs()).Undecided, 0) << file;
  }
}

// Ten faults injected into one copy of a real sheet: each is reported at its
// line, and nothing else is.
TEST(CurrentLevel, FindsTenInjectedFaults) {
  // One fault to insert. The text may span several lines but has no line break at its end, since
  // the merge adds one. The message is a part of the expected text and not the whole, so
  // suggestions at its end do not matter here.
  struct Mutation {
    const char* name;
    std::string lines;  // inserted; "{}" marks a place inside a rule, else between rules
    bool insideRule;
    std::string message;
  };
  // Each entry has to give exactly one error, at its first inserted line, and leave the rest of
  // the sheet readable. The broken string runs on to the next semicolon and so swallows the
  // declaration after it, which costs no second error. The stray brace is only for places between
  // rules; inside a rule it would simply close that rule.
  const Mutation mutations[] = {
      {"misspelt property", "  colr: red;", true, "Unknown property \"colr\""},
      {"bad keyword", "  display: blok;", true, "\"blok\" is not a valid value for \"display\""},
      {"bad unit", "  width: 10pz;", true, "\"10pz\" is not a valid value for \"width\""},
      {"bad colour", "  color: #ggg;", true, "\"#ggg\" is not a valid value for \"color\""},
      {"too many values", "  margin: 1px 1px 1px 1px 1px;", true, "is not a valid value for \"margin\""},
      {"negative width", "  width: -10px;", true, "\"-10px\" is not a valid value for \"width\""},
      {"missing semicolon", "  display: block\n  cursor: pointer;", true, "Missing \";\" before \"cursor\""},
      {"calc type mix", "  width: calc(1px + 2s);", true, "\"calc(1px + 2s)\" is not a valid value"},
      {"unknown pseudo-class", "a:hovr { color: red; }", false, "Unknown pseudo-class \":hovr\""},
      {"unknown at-rule", "@medai screen { a { color: red; } }", false, "Unknown at-rule \"@medai\""},
      {"bad media feature", "@media (min-widht: 10px) { a { color: red; } }", false,
       "Unknown media feature \"min-widht\""},
      {"stray brace", "}", false, "has no open block"},
      {"broken string", "  content: \"abc;", true, "The string is broken by a line break"},
  };
  const auto files = CorpusSheets();
  if (files.empty()) GTEST_SKIP() << "no corpus at " << CorpusDir() << ": the real-world sheets are kept outside the repository (see README)";
  const size_t count = std::size(mutations);
  // Counts the sheets that were actually used, not the files, so a sheet that is passed over does
  // not make the rotation leave out any faults.
  int round = 0;
  for (const auto& file : files) {
    const std::string original = ReadFile(file);
    std::vector<std::string> lines;
    {
      std::stringstream ss(original);
      // The line breaks are removed here and put back in the merge. A carriage return would stay
      // at the end of the line, so in a sheet with such line endings neither kind of place below
      // is recognised.
      for (std::string l; std::getline(ss, l);) lines.push_back(l);
    }
    // Places: the line after a rule's "{" (inside), or after a "}" that
    // ends a rule at the top level (between), found by counting braces.
    std::vector<size_t> inside, between;
    int depth = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string& l = lines[i];
      // The depth is brought up to date for the whole line before the tests below, so it is the
      // depth after that line: 1 behind an opening line of a top-level rule, 0 behind its closing
      // brace.
      for (char c : l) depth += c == '{' ? 1 : c == '}' ? -1 : 0;
      // The stored index is that of the following line, because the merge inserts before the line
      // with that index. A brace alone on its line at depth 0 means that the insertion falls
      // between two top-level blocks.
      if (depth == 0 && l == "}") between.push_back(i + 1);
      // Accepts a line that ends by opening a block at the top level and has no "@" in it.
      // At-rules are left out because a declaration placed directly inside "@media" or
      // "@font-face" would give other messages than the table expects. The test for an empty line
      // has to come before the first and last characters are read.
      if (depth == 1 && !l.empty() && l[0] != '@' && l.back() == '{' && l.find("@") == std::string::npos) {
        inside.push_back(i + 1);
      }
    }
    // Ten places are taken from these lists, and 20 entries are enough to keep them apart: the
    // formula below then picks the indexes 0, 2, 4 and so on up to 18.
    if (inside.size() < 20 || between.size() < 20) continue;
    // Ten mutations, rotating through the table from sheet to sheet, each at
    // its own place spread over the sheet.
    std::vector<std::pair<size_t, const Mutation*>> plan;
    for (size_t k = 0; k < 10; ++k) {
      // The table has 13 entries and each sheet takes ten in a row, so none is repeated within a
      // sheet. The first sheet gets entries 0 to 9, the second 10 to 12 and then 0 to 6, so two
      // sheets are enough to use them all.
      const Mutation& m = mutations[(round * 10 + k) % count];
      const auto& places = m.insideRule ? inside : between;
      // Spreads the picks evenly by taking the odd multiples of a 21st of the list. With 42 places
      // the first pick is 1 * 42 / 21 = 2 and the last 19 * 42 / 21 = 38, so the index stays
      // inside the list for any size. An entry keeps a pointer into the table, which lives as long
      // as the test.
      plan.push_back({places[(k * 2 + 1) * places.size() / 21], &m});
    }
    ++round;
    // The merge below goes through the sheet once from top to bottom, so the faults have to be in
    // the order of their places. The picks come from two separate lists and are not in that order
    // yet.
    std::sort(plan.begin(), plan.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string mutated;
    std::vector<std::pair<int, const Mutation*>> expected;
    size_t next = 0;
    int line = 1;
    // The loop takes one step more than there are lines, so that a place behind the last line is
    // also served.
    for (size_t i = 0; i <= lines.size(); ++i) {
      while (next < plan.size() && plan[next].first == i) {
        // The line is noted before the text is added, because the error is expected at the first
        // line of the fault.
        expected.push_back({line, plan[next].second});
        mutated += plan[next].second->lines + "\n";
        // A fault takes one line plus one for each line break inside it. The missing semicolon
        // spans two lines, so everything after it moves down by two.
        line += 1 +
                static_cast<int>(std::count(plan[next].second->lines.begin(), plan[next].second->lines.end(), '\n'));
        ++next;
      }
      // In the extra last step there is no original line left to copy.
      if (i < lines.size()) {
        mutated += lines[i] + "\n";
        ++line;
      }
    }
    std::vector<Found> errors;
    for (const auto& f : Messages(mutated)) {
      // The sheet may have warnings of its own, which say nothing about the inserted faults.
      // Errors can be taken as caused by them, since NoErrorOnTheCorpus expects none in the
      // untouched sheets.
      if (f.kind == vkError) errors.push_back(f);
    }
    // The equal count shows that no fault set off further errors; the search below shows that each
    // one was found. Neither check is enough alone, as a missed fault and a surplus error would
    // cancel out in the count.
    EXPECT_EQ(errors.size(), expected.size()) << file << ": " << ::testing::PrintToString(errors);
    for (const auto& [at, m] : expected) {
      const bool hit = std::any_of(errors.begin(), errors.end(), [&](const Found& f) {
        // The line must match exactly, while the text need only contain the expected part, such as
        // "Unknown property "colr"" without the suggestion that follows it.
        return f.line == at && f.text.find(m->message) != std::string::npos;
      });
      // A fault that was not found is named together with the line it was put on in the changed
      // sheet, not in the file on disk.
      EXPECT_TRUE(hit) << file << ": " << m->name << " at line " << at;
    }
  }
}

}  // namespace
}  // namespace stylora
