/*
 * Runs short style sheets through ValidateCurrentCss with a small hand-built Baseline table and a
 * target, and compares the messages that come back by kind, line, column and text. Defs() and
 * Table() build their shared read-only objects on first use, and Messages() flattens one check
 * into a single list in text order, which the expectations are written against. Further tests
 * cover guards written in the sheet, the target settings, the parsing of target text and the
 * generated table on disk. The last test uses neither fixture: it passes the definition folder, so
 * the table has to be found there.
 */
#include "checker/current/baseline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "checker/current/currentpass.h"
#include "checker/current/definitions.h"

namespace stylora {
namespace {

using current::BaselineFeature;
using current::BaselineTable;

// The definitions are loaded once, by the initialiser of the local static, and shared by the tests
// that follow. EXPECT_TRUE is used because the ASSERT macros return without a value and so cannot
// stand in a lambda that returns the object. A failed load is therefore recorded against the test
// that asked first, and the load is not tried again.
const current::Definitions& Defs() {
  static const current::Definitions defs = [] {
    current::Definitions d;
    EXPECT_TRUE(d.Load(std::string(STYLORA_CSSDEFS_DIR) + "/CSS Current.ini"));
    return d;
  }();
  return defs;
}

// A feature as the data writes it, neither discouraged nor replaced.
BaselineFeature Feature(BaselineFeature::Status status, int year, const char* name) {
  // Only three fields are set here. The discouraged flag and the replacement text rely on the
  // defaults of BaselineFeature, which have to be false and empty for the rows built this way;
  // rows that need them, such as "clip", spell out all five values in braces.
  BaselineFeature f;
  f.status = status;
  f.year = year;
  f.name = name;
  return f;
}

// A small table with one feature of each kind and status; names as the
// web-features data writes them.
const BaselineTable& Table() {
  // Each row has a section, a key, a second key and the feature. The second key is the value or
  // descriptor that belongs to the first, and stays empty in the sections that need one name only.
  // Rows of limited availability carry the year 0, since they have none to compare.
  static const BaselineTable table = [] {
    BaselineTable t;
    const BaselineFeature widely2015 = Feature(BaselineFeature::Widely, 2015, "display");
    t.Add(BaselineTable::Properties, "display", "", widely2015);
    // The value has its own row beside the one for its property, so "display: block" stays quiet
    // while "display: contents" warns, and the warning stands at the value.
    t.Add(BaselineTable::Values, "display", "contents", Feature(BaselineFeature::Newly, 2023, "display: contents"));
    t.Add(BaselineTable::Properties, "text-wrap", "", Feature(BaselineFeature::Widely, 2019, "text-wrap"));
    t.Add(BaselineTable::Values, "text-wrap", "balance", Feature(BaselineFeature::Newly, 2024, "text-wrap: balance"));
    t.Add(BaselineTable::Values, "text-wrap", "pretty", Feature(BaselineFeature::Limited, 0, "text-wrap: pretty"));
    // The property and its value "alias" carry the same feature name but a different status. The
    // expectations rest on that: the alias is quiet at the default target, yet reported as limited
    // under "newly" and under a year.
    t.Add(BaselineTable::Properties, "cursor", "", Feature(BaselineFeature::Widely, 2021, "Cursor styles"));
    t.Add(BaselineTable::Values, "cursor", "alias", Feature(BaselineFeature::Limited, 0, "Cursor styles"));
    // There is no row for the property itself, only for this family name. Whether it warns depends
    // on its place in the list: "math, serif" has a fallback after it and is quiet, "serif, math"
    // is reported.
    t.Add(BaselineTable::Values, "font-family", "math", Feature(BaselineFeature::Newly, 2026, "Math font family"));
    // The key "*" stands for any property, which is how "color: revert-layer" finds this row
    // although none exists for "color".
    t.Add(BaselineTable::Values, "*", "revert-layer", Feature(BaselineFeature::Newly, 2022, "Cascade layers"));
    // The open parenthesis in the second key marks the function, so it does not collide with the
    // keyword of the same name in the next row. "width: fit-content" then finds the widely
    // available row and "width: fit-content(9px)" the limited one.
    t.Add(BaselineTable::Values, "width", "fit-content(", Feature(BaselineFeature::Limited, 0, "fit-content()"));
    t.Add(BaselineTable::Values, "width", "fit-content", Feature(BaselineFeature::Widely, 2015, "fit-content"));
    // This key is not a name a sheet contains. It is reached by the form of the query: "(width >=
    // 40em)" warns at the comparison sign, and "(min-width: 40em)" asks for the same thing without
    // touching it.
    t.Add(BaselineTable::Media, "range_syntax", "", Feature(BaselineFeature::Newly, 2023, "Media query range syntax"));
    // A margin box is listed as an at-rule under its own name, with no mention of the "@page" that
    // has to surround it.
    t.Add(BaselineTable::AtRules, "@top-center", "", Feature(BaselineFeature::Limited, 0, "Page setup"));
    // The query function is filed as a descriptor of its at-rule, again with the open parenthesis;
    // the message writes it as "style()" and adds the feature name.
    t.Add(BaselineTable::Descriptors, "@container", "style(", Feature(BaselineFeature::Newly, 2026, "Container style queries"));
    t.Add(BaselineTable::Media, "display-mode", "", Feature(BaselineFeature::Widely, 2020, "display-mode media query"));
    // A media feature value has no second key: feature and value are joined with a colon and a
    // space in the first. The more exact row decides, so "fullscreen" is reported as limited while
    // "browser" falls back to the widely available row above.
    t.Add(BaselineTable::Media, "display-mode: fullscreen", "", Feature(BaselineFeature::Limited, 0, "display-mode media query"));
    // The replacement text holds its own quotation marks because it goes into the message as it
    // is: "clip": deprecated; use "clip-path". The row is widely available since 2015, which shows
    // that being discouraged outweighs the status.
    t.Add(BaselineTable::Properties, "clip", "", {BaselineFeature::Widely, 2015, "clip", true, "\"clip-path\""});
    // With an empty replacement the message ends after "deprecated" instead of naming something to
    // use.
    t.Add(BaselineTable::Values, "word-break", "break-word",
          {BaselineFeature::Limited, 0, "word-break: break-word", true, ""});
    t.Add(BaselineTable::Properties, "backdrop-filter", "", Feature(BaselineFeature::Newly, 2024, "backdrop-filter"));
    // Property and value both belong to one feature here. The declaration "user-select: none"
    // matches both rows but may give a single warning, at the property.
    t.Add(BaselineTable::Properties, "user-select", "", Feature(BaselineFeature::Limited, 0, "user-select"));
    t.Add(BaselineTable::Values, "user-select", "none", Feature(BaselineFeature::Limited, 0, "user-select"));
    t.Add(BaselineTable::AtRules, "@scope", "", Feature(BaselineFeature::Limited, 0, "@scope"));
    t.Add(BaselineTable::AtRules, "@media", "", Feature(BaselineFeature::Widely, 2015, "@media"));
    t.Add(BaselineTable::Selectors, "has", "", Feature(BaselineFeature::Widely, 2023, ":has()"));
    // The parentheses in the key separate ":host(.on)" from plain ":host", which has its own,
    // widely available row below.
    t.Add(BaselineTable::Selectors, "host()", "", Feature(BaselineFeature::Newly, 2025, ":host()"));
    t.Add(BaselineTable::Selectors, "host", "", Feature(BaselineFeature::Widely, 2020, ":host"));
    t.Add(BaselineTable::Selectors, "&", "", Feature(BaselineFeature::Widely, 2023, "Nesting"));
    t.Add(BaselineTable::Functions, "light-dark", "", Feature(BaselineFeature::Newly, 2024, "light-dark()"));
    // The feature covers more than this unit and has a name of its own, so the message gives both:
    // "rcap" (Root font units). Where the name already is what the sheet writes, as with
    // "light-dark()", it appears once.
    t.Add(BaselineTable::Units, "rcap", "", Feature(BaselineFeature::Newly, 2026, "Root font units"));
    t.Add(BaselineTable::Media, "prefers-reduced-data", "", Feature(BaselineFeature::Limited, 0, "prefers-reduced-data"));
    t.Add(BaselineTable::AtRules, "@property", "", Feature(BaselineFeature::Newly, 2024, "@property"));
    // This row shares its feature with the at-rule above. Using the descriptor is part of using
    // "@property", so the sheet gets one warning at the at-rule and none at "syntax".
    t.Add(BaselineTable::Descriptors, "@property", "syntax", Feature(BaselineFeature::Newly, 2024, "@property"));
    t.Add(BaselineTable::Descriptors, "@font-face", "size-adjust",
          Feature(BaselineFeature::Newly, 2024, "Font metric overrides"));
    return t;
  }();
  return table;
}

// One expected message. The defaulted comparison covers all four fields, so whole vectors can be
// compared with a single EXPECT_EQ, and a wrong column fails just as a wrong text does.
struct Found {
  uint8_t kind;
  int line;
  int column;
  std::string text;
  bool operator==(const Found&) const = default;
};

// GoogleTest finds this operator by argument lookup and uses it to print a mismatch readably. The
// kind is a uint8_t, which a stream would write as a character, hence the conversion to int.
std::ostream& operator<<(std::ostream& os, const Found& f) {
  return os << "{" << int(f.kind) << ", " << f.line << ":" << f.column << ", \"" << f.text << "\"}";
}

// Every error and warning with its line and column, in the order of the text.
std::vector<Found> Messages(const std::string& css, const BaselineTarget& target) {
  // The second argument says that the text is a plain sheet and not a page with markup.
  const CssCheck check = ValidateCurrentCss(css, false, Defs(), &Table(), target);
  std::vector<std::pair<int, Found>> all;
  for (const auto& r : check.Results) {
    for (const auto& m : r.Messages) {
      // Information messages, such as the summary of a sheet without faults, are no finding and
      // would spoil the comparison with an empty list.
      if (m.Kind == vkInformation) continue;
      int line = 1, column = 1;
      for (int i = 0; i < m.Pos - 1 && i < static_cast<int>(css.size()); ++i) {
        column = css[i] == '\n' ? 1 : column + 1;
        line += css[i] == '\n';
      }
      all.push_back({m.Pos, {m.Kind, line, column, m.Text}});
    }
  }
  // Only positions are compared, since Found has no ordering. The sort is stable so that messages
  // at the same position keep the order in which the checker gave them.
  std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Found> out;
  for (auto& [pos, f] : all) out.push_back(std::move(f));
  return out;
}

// The default target is the strictest about newly available features: it accepts only what is
// widely available, the same as the setting "widely" in EachTargetSetting.
const BaselineTarget kWidely{};

TEST(Baseline, WarnsAtEachFeatureNotWidelyAvailable) {
  struct Case {
    const char* name;
    std::string css;
    std::vector<Found> expected;
  };
  // Each row lists all the messages its sheet may give, so a surplus one fails as well; an empty
  // list means the sheet must stay quiet. The column is that of the part that carries the feature:
  // in "a { color: light-dark(" it is 12, the start of the function name, and in "x-a:host(.on)"
  // it is 4, the colon.
  const Case cases[] = {
      {"newly available value",
       "h1 {\n  text-wrap: balance;\n}",
       {{vkWarning, 2, 14, "\"text-wrap: balance\": Baseline 2024, newly available; not yet widely available"}}},
      {"limited at-rule",
       "@scope (.card) {\n  img { display: block }\n}",
       {{vkWarning, 1, 1, "\"@scope\": limited availability"}}},
      {"limited value", "p { text-wrap: pretty }", {{vkWarning, 1, 16, "\"text-wrap: pretty\": limited availability"}}},
      {"widely available selector, property and at-rule", "@media print { a:has(b) { display: block } }", {}},
      {"value feature at the value, not at the property",
       "a { display: block }\nb { display: contents }",
       {{vkWarning, 2, 14, "\"display: contents\": Baseline 2023, newly available; not yet widely available"}}},
      {"keyword case does not matter",
       "b { DISPLAY: Contents }",
       {{vkWarning, 1, 14, "\"display: contents\": Baseline 2023, newly available; not yet widely available"}}},
      {"function at its name, also nested",
       "a { color: light-dark(#000, #fff); background: linear-gradient(light-dark(red, blue), red) }",
       {{vkWarning, 1, 12, "\"light-dark()\": Baseline 2024, newly available; not yet widely available"},
        {vkWarning, 1, 64, "\"light-dark()\": Baseline 2024, newly available; not yet widely available"}}},
      {"unit of a dimension",
       "a { margin-top: 2rcap; width: 2cap }",
       {{vkWarning, 1, 17, "\"rcap\" (Root font units): Baseline 2026, newly available; not yet widely available"}}},
      {"functional pseudo-class apart from the plain one",
       "x-a:host(.on) { color: red }\nx-b:host { color: red }",
       {{vkWarning, 1, 4, "\":host()\": Baseline 2025, newly available; not yet widely available"}}},
      {"media feature",
       "@media (prefers-reduced-data: reduce) { a { color: red } }",
       {{vkWarning, 1, 9, "\"prefers-reduced-data\": limited availability"}}},
      {"descriptor",
       "@font-face { font-family: X; src: url(x.woff2); size-adjust: 90% }",
       {{vkWarning, 1, 49, "\"@font-face size-adjust\" (Font metric overrides): Baseline 2024, newly available; not yet widely available"}}},
      {"descriptor of the at-rule's own feature is part of its use",
       "@property --x { syntax: \"<length>\"; inherits: false; initial-value: 0px }",
       {{vkWarning, 1, 1, "\"@property\": Baseline 2024, newly available; not yet widely available"}}},
      {"property of a nested rule",
       ".a { & .b { backdrop-filter: blur(2px) } }",
       {{vkWarning, 1, 13, "\"backdrop-filter\": Baseline 2024, newly available; not yet widely available"}}},
      // Prefixed names are that browser's own, warned about as such, never
      // taken for the standard feature.
      {"vendor-prefixed property, value and pseudo-element",
       "a { -webkit-backdrop-filter: blur(2px); display: -webkit-box }\na::-webkit-scrollbar { width: 0 }",
       {{vkWarning, 1, 5,
         "Vendor-prefixed property \"-webkit-backdrop-filter\"; the standard property is \"backdrop-filter\""},
        {vkWarning, 1, 50, "Vendor-prefixed value \"-webkit-box\" for \"display\""},
        {vkWarning, 2, 2, "Vendor-prefixed pseudo-class or pseudo-element \"::-webkit-scrollbar\""}}},
      {"vendor-prefixed at-rule",
       "@-webkit-keyframes spin { to { color: red } }",
       {{vkWarning, 1, 1, "Vendor-prefixed at-rule \"@-webkit-keyframes\"; the standard at-rule is \"@keyframes\""}}},
      {"one declaration is one use of a feature",
       "a { user-select: none }",
       {{vkWarning, 1, 5, "\"user-select\": limited availability"}}},
      {"cursor keywords stay quiet at the default line", "a { cursor: alias }", {}},
      {"a CSS-wide keyword whatever the property", "a { color: revert-layer }",
       {{vkWarning, 1, 12, "\"revert-layer\" (Cascade layers): Baseline 2022, newly available; not yet widely available"}}},
      {"a function apart from the keyword of its name", "a { width: fit-content }\nb { width: fit-content(9px) }",
       {{vkWarning, 2, 12, "\"fit-content()\": limited availability"}}},
      {"the range form of a media query", "@media (width >= 40em) { a { color: red } }\n@media (min-width: 40em) { }",
       {{vkWarning, 1, 15, "\"Media query range syntax\": Baseline 2023, newly available; not yet widely available"}}},
      {"a query function of @container", "@container card (width > 1px) and style(--x: 1) { a { color: red } }",
       {{vkWarning, 1, 35, "\"style()\" (Container style queries): Baseline 2026, newly available; not yet widely "
                           "available"}}},
      {"a media feature value of its own",
       "@media (display-mode: fullscreen) { a { color: red } }\n@media (display-mode: browser) { }",
       {{vkWarning, 1, 23, "\"display-mode: fullscreen\" (display-mode media query): limited availability"}}},
      {"a margin box of @page", "@page { @top-center { content: \"x\" } }",
       {{vkWarning, 1, 9, "\"@top-center\" (Page setup): limited availability"}}},
      {"deprecated features say so, with what to use, however widely available",
       "a { clip: rect(0, 0, 0, 0); word-break: break-word }",
       {{vkWarning, 1, 5, "\"clip\": deprecated; use \"clip-path\""},
        {vkWarning, 1, 41, "\"word-break: break-word\": deprecated"}}},
      {"a font family with a fallback after it is covered", "a { font-family: math, serif }", {}},
      {"the last font family has none",
       "a { font-family: serif, math }",
       {{vkWarning, 1, 25, "\"font-family: math\" (Math font family): Baseline 2026, newly available; not yet widely "
                           "available"}}},
      {"invalid value keeps its error beside the warning",
       "h1 { text-wrap: balance banana }",
       {{vkWarning, 1, 17, "\"text-wrap: balance\": Baseline 2024, newly available; not yet widely available"},
        {vkError, 1, 25, "\"banana\" is not a valid value for \"text-wrap\": too many values"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Messages(c.css, kWidely), c.expected) << c.name;
}

// A use the sheet guards itself needs no warning; a guard for another
// feature, a negated test or a fallback in another rule guards nothing.
TEST(Baseline, GuardsOfTheSheet) {
  // The warning is compared in full, so a change of its wording has to be made here too; otherwise
  // the rows that expect one warning would count none.
  const std::string balance = "\"text-wrap: balance\": Baseline 2024, newly available; not yet widely available";
  struct Case {
    const char* name;
    std::string css;
    int warnings;
  };
  // The rows come in pairs that differ in one detail. A fallback counts only if it stands earlier
  // in the same rule and sets the same property, because a browser that drops the later
  // declaration then keeps the earlier one. A vendor-prefixed form counts as such a fallback, but
  // what follows the prefix must be the exact property name: "-webkit-x-text-wrap" leaves
  // "x-text-wrap" and guards nothing.
  const Case cases[] = {
      {"inside @supports of the feature", "@supports (text-wrap: balance) { h1 { text-wrap: balance } }", 0},
      {"inside @supports of it among others",
       "@supports (display: grid) and (text-wrap: balance) { h1 { text-wrap: balance } }", 0},
      {"nested @supports",
       "@supports (text-wrap: balance) { @media print { @supports (display: grid) {"
       " h1 { text-wrap: balance } } } }",
       0},
      {"after the @supports block", "@supports (text-wrap: balance) { h1 { color: red } }\nh2 { text-wrap: balance }",
       1},
      {"inside @supports of another feature", "@supports (display: grid) { h1 { text-wrap: balance } }", 1},
      {"inside @supports not", "@supports not (text-wrap: balance) { h1 { text-wrap: balance } }", 1},
      {"selector() guards the pseudo-class", "@supports selector(:host(.on)) { x-a:host(.on) { color: red } }", 0},
      {"fallback declaration before it", "h1 { text-wrap: wrap; text-wrap: balance }", 0},
      {"fallback declaration after it", "h1 { text-wrap: balance; text-wrap: wrap }", 1},
      {"fallback of the same property in another rule", "h1 { text-wrap: wrap }\nh1 { text-wrap: balance }", 1},
      {"declaration of another property before it", "h1 { white-space: normal; text-wrap: balance }", 1},
      {"vendor-prefixed form before it", "h1 { -webkit-text-wrap: balance; text-wrap: balance }", 0},
      {"vendor-prefixed form in a nested rule before it", "h1 { a { -webkit-text-wrap: balance } text-wrap: balance }",
       1},
      {"vendor-prefixed form of a longer name", "h1 { -webkit-x-text-wrap: balance; text-wrap: balance }", 1},
  };
  for (const auto& c : cases) {
    const auto found = Messages(c.css, kWidely);
    // One row is about ":host()" and not about "text-wrap", so the count takes both warnings.
    const auto n = std::count_if(found.begin(), found.end(), [&](const Found& f) {
      return f.text == balance || f.text.starts_with("\":host()\"");
    });
    EXPECT_EQ(n, c.warnings) << c.name;
    // Rows that use a prefixed property as the fallback get a warning about the prefix itself,
    // which is expected and counted apart.
    const auto vendor = std::count_if(found.begin(), found.end(),
                                      [](const Found& f) { return f.text.starts_with("Vendor-prefixed property"); });
    // The two counts must add up to everything reported. With "-webkit-text-wrap: balance;
    // text-wrap: balance" that is 0 + 1 = 1, and any other message, for instance one about a
    // repeated property, would break the sum.
    EXPECT_EQ(found.size(), static_cast<size_t>(n + vendor)) << c.name << ": nothing but the Baseline warnings";
  }
}

TEST(Baseline, EachTargetSetting) {
  // Limited, newly 2024, widely since 2023 (nesting), widely since 2015.
  const std::string css = "p { text-wrap: pretty }\nh1 { text-wrap: balance }\n.a { & b { color: red } }\n"
                          "@media print { a { display: block } }\na { cursor: alias }";
  struct Case {
    const char* target;
    std::vector<std::string> expected;
  };
  // A year is an inclusive limit: "text-wrap: balance" of 2024 passes under "2024" and is reported
  // under "2023". Under "2022" even nesting is reported, although it is widely available, because
  // a year target looks at when a feature arrived and not at how long ago that was. The
  // declaration "display: block" of 2015 is older than each year tried.
  const Case cases[] = {
      {"widely",
       {"\"text-wrap: pretty\": limited availability",
        "\"text-wrap: balance\": Baseline 2024, newly available; not yet widely available"}},
      {"newly", {"\"text-wrap: pretty\": limited availability", "\"cursor: alias\" (Cursor styles): limited availability"}},
      {"2024", {"\"text-wrap: pretty\": limited availability", "\"cursor: alias\" (Cursor styles): limited availability"}},
      {"2023",
       {"\"text-wrap: pretty\": limited availability",
        "\"text-wrap: balance\": Baseline 2024, newly available; newer than Baseline 2023",
        "\"cursor: alias\" (Cursor styles): limited availability"}},
      {"2022",
       {"\"text-wrap: pretty\": limited availability",
        "\"text-wrap: balance\": Baseline 2024, newly available; newer than Baseline 2022",
        "\"Nesting\": Baseline 2023, widely available; newer than Baseline 2022",
        "\"cursor: alias\" (Cursor styles): limited availability"}},
      {"off", {}},
  };
  for (const auto& c : cases) {
    BaselineTarget target;
    // The assertion ends the test if the setting is not understood, since the sheet would
    // otherwise be judged by the default target and give misleading differences.
    ASSERT_TRUE(ParseBaselineTarget(c.target, target)) << c.target;
    std::vector<std::string> texts;
    // Only the texts are kept; the positions are checked in WarnsAtEachFeatureNotWidelyAvailable.
    for (const auto& f : Messages(css, target)) texts.push_back(f.text);
    EXPECT_EQ(texts, c.expected) << c.target;
  }
}

TEST(Baseline, TargetText) {
  struct Case {
    const char* text;
    bool ok;
    BaselineTarget target;
  };
  // The words are accepted in any mix of case, but not shortened: "wide" is refused. A year with
  // two or five digits or with a sign is refused as well, and so is empty text.
  const Case cases[] = {
      {"widely", true, {BaselineTarget::Widely, 0}},
      {"Newly", true, {BaselineTarget::Newly, 0}},
      {"OFF", true, {BaselineTarget::Off, 0}},
      {"2023", true, {BaselineTarget::Year, 2023}},
      {"", false, {}},
      {"23", false, {}},
      {"20230", false, {}},
      {"-2023", false, {}},
      {"wide", false, {}},
  };
  for (const auto& c : cases) {
    // The target starts as "newly" and not as the default, so a refused text that reset the target
    // would be noticed.
    BaselineTarget target{BaselineTarget::Newly, 0};
    EXPECT_EQ(ParseBaselineTarget(c.text, target), c.ok) << c.text;
    if (!c.ok) {
      // The extra parentheses keep the comma inside the braces from being read as a separator of
      // macro arguments.
      EXPECT_EQ(target, (BaselineTarget{BaselineTarget::Newly, 0})) << c.text << ": left as it was";
      continue;
    }
    EXPECT_EQ(target, c.target) << c.text;
    // Writing the target as text and reading it again must give the same target. The targets are
    // compared and not the texts, because "OFF" need not come back in capitals.
    BaselineTarget back;
    ASSERT_TRUE(ParseBaselineTarget(BaselineTargetText(target), back)) << c.text;
    EXPECT_EQ(back, target) << c.text;
  }
}

// The committed table as the generator wrote it: read the same way the
// check reads it, with the names and years of the package.
TEST(Baseline, CommittedTable) {
  BaselineTable table;
  ASSERT_TRUE(table.Load(std::string(STYLORA_CSSDEFS_DIR) + "/" + kBaselineFileName));
  // Just the length of the date is checked, so newly generated data with a later date still
  // passes.
  EXPECT_EQ(table.DataDate().size(), 10u);
  struct Case {
    BaselineTable::Section section;
    const char* key;
    const char* second;
    const char* name;
    int year;
  };
  // There is one row for each section used in this file except Properties, which "clip" covers
  // below. Names and years are those of the committed data, so a regenerated table that changes
  // them needs these rows changed with it. A key may belong to a feature with a wider name, as
  // "oklch" does.
  const Case cases[] = {
      {BaselineTable::Values, "text-wrap", "balance", "text-wrap: balance", 2024},
      {BaselineTable::Selectors, "has", "", ":has()", 2023},
      {BaselineTable::Functions, "oklch", "", "Oklab and OkLCh", 2023},
      {BaselineTable::Units, "dvh", "", "Small, large, and dynamic viewport units", 2022},
      {BaselineTable::AtRules, "@container", "", "Container queries (size)", 2023},
      {BaselineTable::Media, "prefers-color-scheme", "", "prefers-color-scheme media query", 2020},
      {BaselineTable::Descriptors, "@font-face", "font-display", "font-display", 2020},
  };
  for (const auto& c : cases) {
    const BaselineFeature* f = table.Find(c.section, c.key, c.second);
    // Find returns a null pointer for a key that is not in the table, so the test has to stop here
    // before the feature is read.
    ASSERT_NE(f, nullptr) << c.key << " " << c.second;
    EXPECT_EQ(f->name, c.name) << c.key;
    EXPECT_EQ(f->year, c.year) << c.key;
  }
  // Keys that are grammar or behaviour notes, not names a sheet writes.
  EXPECT_EQ(table.Find(BaselineTable::Selectors, "child"), nullptr);
  EXPECT_EQ(table.Find(BaselineTable::Values, "align-self", "context_position_absolute"), nullptr);
  // A keyword of a type is no function of that name.
  EXPECT_EQ(table.Find(BaselineTable::Functions, "inherit"), nullptr);
  // What the data discourages, with the features it names instead.
  const BaselineFeature* clip = table.Find(BaselineTable::Properties, "clip");
  ASSERT_NE(clip, nullptr);
  EXPECT_TRUE(clip->discouraged);
  EXPECT_EQ(clip->instead, "\"clip-path\"");
  EXPECT_FALSE(table.Find(BaselineTable::Properties, "clip-path")->discouraged);
  // A file that cannot be found makes Load return false, which a caller can tell from an empty
  // table.
  EXPECT_FALSE(BaselineTable().Load(std::string(STYLORA_CSSDEFS_DIR) + "/no such file.ini"));
}

// Through the folder: the table is found beside the level's definitions.
TEST(Baseline, ReadFromTheDefinitionFolder) {
  const std::string css = "@scope (.card) { img { color: red } }";
  const auto count = [&](const BaselineTarget& target) {
    size_t n = 0;
    // This overload takes the folder as a string in place of loaded definitions and a table.
    // Results is a member of the returned temporary, which the range-for keeps alive until the
    // loop ends.
    for (const auto& r : ValidateCurrentCss(css, false, std::string(STYLORA_CSSDEFS_DIR), target).Results) {
      // Matching only the start of the text leaves open whether the data calls the feature limited
      // or newly available.
      n += std::count_if(r.Messages.begin(), r.Messages.end(),
                         [](const TVldtnMsg& m) { return m.Text.starts_with("\"@scope\": "); });
    }
    return n;
  };
  // This holds as long as the committed data keeps "@scope" below widely available; once it moves
  // up, another feature has to take its place in the sheet.
  EXPECT_EQ(count(BaselineTarget{}), 1u);
  EXPECT_EQ(count(BaselineTarget{BaselineTarget::Off, 0}), 0u);
}

}  // namespace
}  // namespace stylora
