#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "checker/current/currentpass.h"
#include "live/assist.h"
#include "live/diagnostics.h"
#include "live/formatting.h"
#include "live/positions.h"

namespace stylora::live {
namespace {

LiveSettings Settings() {
  LiveSettings s;
  s.defsFolder = std::string(STYLORA_CSSDEFS_DIR) + "/";
  return s;
}

// A sheet with one of everything the service answers about.
const char* const kSheet =
    ".card {\n"                       // 0
    "  colr: red;\n"                  // 1  misspelt property
    "  backdrop-filter: blur(4px);\n" // 2  Baseline 2024, newly available
    "  display: blok;\n"              // 3  misspelt keyword
    "  --accent: #c00;\n"             // 4
    "  backgr\n"                      // 5  half-typed
    "}\n"                             // 6
    "a { color: red background: blue }\n";  // 7  ";" missing

const Diagnostic* Find(const std::vector<Diagnostic>& all, std::string_view rule, int line) {
  for (const auto& d : all) {
    if (d.rule == rule && d.range.start.line == line) return &d;
  }
  return nullptr;
}

TEST(LineTable, CountsUtf16UnitsAndEveryLineBreak) {
  // "é" is two bytes and one unit, "𝒜" four bytes and two units.
  const std::string text = "a\xC3\xA9z\r\n\xF0\x9D\x92\x9C" "b\rc\nd";
  const LineTable t(text);
  EXPECT_EQ(t.LineCount(), 4);
  struct Case { const char* name; size_t offset; LspPosition at; };
  const Case cases[] = {
      {"after a two-byte character", 3, {0, 2}},
      {"on the CR of CR LF", 4, {0, 3}},
      {"on the LF of CR LF", 5, {0, 3}},
      {"after a surrogate pair", 10, {1, 2}},
      {"after a lone CR", 12, {2, 0}},
      {"the end", text.size(), {3, 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(t.PositionOf(c.offset), c.at) << c.name;
  }
  struct Back { const char* name; LspPosition at; size_t offset; };
  const Back backs[] = {
      {"a column past the line's end", {0, 99}, 4},
      {"inside a surrogate pair", {1, 1}, 6},
      {"a line past the last", {9, 0}, text.size()},
      {"after the pair", {1, 2}, 10},
  };
  for (const auto& b : backs) {
    EXPECT_EQ(t.OffsetOf(b.at), b.offset) << b.name;
  }
}

TEST(LineTable, AnswersTheSameInAnyOrder) {
  // One long line with wide characters, then short ones: the remembered
  // answer must not leak into a place before it or onto another line.
  std::string text;
  for (int i = 0; i < 40; ++i) text += i % 3 ? "a\xC3\xA9" : "\xF0\x9D\x92\x9C;";
  text += "\r\nb\xC3\xA9\nc";
  const LineTable fresh(text);
  std::vector<LspPosition> want;
  for (size_t i = 0; i <= text.size(); ++i) want.push_back(LineTable(text).PositionOf(i));
  const LineTable ascending(text);
  for (size_t i = 0; i <= text.size(); ++i) ASSERT_EQ(ascending.PositionOf(i), want[i]) << "ascending, at " << i;
  const LineTable descending(text);
  for (size_t i = text.size() + 1; i-- > 0;) ASSERT_EQ(descending.PositionOf(i), want[i]) << "descending, at " << i;
  const LineTable jumping(text);
  for (size_t k = 0; k <= text.size(); ++k) {
    const size_t i = (k * 37) % (text.size() + 1);
    ASSERT_EQ(jumping.PositionOf(i), want[i]) << "jumping, at " << i;
    ASSERT_EQ(jumping.PlaceOf(i).offset, fresh.OffsetOf(want[i])) << "byte offset, at " << i;
  }
}

TEST(LiveText, AppliesIncrementalEdits) {
  LiveText doc("a {\n  colr: red;\n}\n");
  doc.Replace({{1, 2}, {1, 6}}, "color");
  EXPECT_EQ(doc.Text(), "a {\n  color: red;\n}\n");
  doc.Replace({{2, 1}, {2, 1}}, "\nb { }");
  EXPECT_EQ(doc.Text(), "a {\n  color: red;\n}\nb { }\n");
  // A start after the end is taken as the end: nothing is lost.
  doc.Replace({{1, 9}, {1, 2}}, "x");
  EXPECT_EQ(doc.Text(), "a {\n  xcolor: red;\n}\nb { }\n");
  EXPECT_EQ(doc.Lines().LineCount(), 5);
}

TEST(LiveText, FindsTheSameLinesAfterAnEditAsAFreshReading) {
  // Edits that split or join a CR LF, at both ends of the text and across
  // lines, against a table made from the whole text.
  const std::string pieces[] = {"", "\r", "\n", "\r\n", "a", "b\rc", "\n\n", "x\r\ny"};
  const std::string start = "ab\r\ncd\ref\n\ngh\r";
  unsigned seed = 7;
  const auto next = [&seed](size_t n) {
    seed = seed * 1103515245u + 12345u;
    return n == 0 ? size_t{0} : static_cast<size_t>((seed >> 8) % n);
  };
  LiveText doc(start);
  for (int round = 0; round < 2000; ++round) {
    const LineTable fresh(doc.Text());
    const LspPosition a = fresh.PositionOf(next(doc.Text().size() + 1));
    const LspPosition b = fresh.PositionOf(next(doc.Text().size() + 1));
    const std::string& with = pieces[next(std::size(pieces))];
    doc.Replace({std::min(a, b), std::max(a, b)}, with);
    ASSERT_EQ(doc.Lines().Starts(), LineTable(doc.Text()).Starts()) << "round " << round;
    if (doc.Text().size() > 64) doc.SetText(start);
  }
}

TEST(LiveText, KeepsItsLinesWhenCopiedOrMoved) {
  // Short texts live inside the string itself: a table left on the old one
  // would read another text.
  for (const std::string& text : {std::string("a\n\xC3\xA9" "b"), std::string(300, 'x') + "\n\xC3\xA9" "b"}) {
    LiveText original(text);
    const LiveText copied(original);
    LiveText assigned;
    assigned = copied;
    const LiveText moved(std::move(original));
    LiveText moveAssigned;
    moveAssigned = LiveText(text);
    const LiveText* const docs[] = {&copied, &assigned, &moved, &moveAssigned};
    for (const LiveText* doc : docs) {
      EXPECT_EQ(doc->Text(), text);
      EXPECT_EQ(doc->Lines().LineCount(), 2);
      EXPECT_EQ(doc->Lines().PositionOf(text.size()), (LspPosition{1, 2}));
      EXPECT_EQ(doc->Lines().OffsetOf({1, 1}), text.size() - 1);
    }
    original.Replace({{0, 0}, {0, 0}}, "z");  // a moved-from document is still one
    EXPECT_EQ(original.Text(), "z");
  }
}

TEST(Diagnose, GivesRulesRangesAndFixes) {
  const auto all = Diagnose(kSheet, false, Settings());
  const Diagnostic* property = Find(all, "unknown-property", 1);
  ASSERT_NE(property, nullptr);
  EXPECT_EQ(property->severity, Severity::Error);
  EXPECT_EQ(property->range, (LspRange{{1, 2}, {1, 6}}));
  ASSERT_TRUE(property->fix);
  EXPECT_EQ(property->fix->edit, (TextEdit{{{1, 2}, {1, 6}}, "color"}));

  const Diagnostic* baseline = Find(all, "baseline", 2);
  ASSERT_NE(baseline, nullptr);
  EXPECT_EQ(baseline->severity, Severity::Warning);
  EXPECT_NE(baseline->message.find("newly available"), std::string::npos) << baseline->message;
  EXPECT_FALSE(baseline->fix);

  const Diagnostic* keyword = Find(all, "invalid-value", 3);
  ASSERT_NE(keyword, nullptr);
  ASSERT_TRUE(keyword->fix);
  EXPECT_EQ(keyword->fix->edit, (TextEdit{{{3, 11}, {3, 15}}, "block"}));

  const Diagnostic* semicolon = Find(all, "missing-semicolon", 7);
  ASSERT_NE(semicolon, nullptr);
  ASSERT_TRUE(semicolon->fix);
  EXPECT_EQ(semicolon->fix->edit, (TextEdit{{{7, 14}, {7, 14}}, ";"}));

  // In the order of the text.
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](const Diagnostic& a, const Diagnostic& b) {
    return a.range.start < b.range.start;
  }));
  EXPECT_EQ(FixesIn(all, {{1, 3}, {1, 3}}).size(), 1u);
  EXPECT_TRUE(FixesIn(all, {{0, 0}, {0, 1}}).empty());
}

TEST(Diagnose, GivesByteOffsetsOfTheTextAsGiven) {
  // The check sees CR LF everywhere; the offsets must be the editor's own.
  const std::string lf = std::string(kSheet) + "b { colr: \xC3\xA9; display: blok }";
  std::string crlf;
  std::string cr;
  for (char c : lf) {
    crlf += c == '\n' ? "\r\n" : std::string(1, c);
    cr += c == '\n' ? '\r' : c;
  }
  struct Case { const char* name; std::string text; };
  const Case cases[] = {{"LF", lf}, {"CR LF", crlf}, {"CR", cr}, {"mixed", "a{colr:red}\r\nb{colr:red}\nc{colr:red"}};
  for (const auto& c : cases) {
    const LineTable lines(c.text);
    const auto all = Diagnose(c.text, false, Settings());
    ASSERT_FALSE(all.empty()) << c.name;
    int fixes = 0;
    for (const Diagnostic& d : all) {
      EXPECT_EQ(d.begin, lines.OffsetOf(d.range.start)) << c.name << ": " << d.message;
      EXPECT_EQ(d.end, lines.OffsetOf(d.range.end)) << c.name << ": " << d.message;
      if (!d.fix) continue;
      ++fixes;
      EXPECT_EQ(d.fix->begin, lines.OffsetOf(d.fix->edit.range.start)) << c.name << ": " << d.fix->title;
      EXPECT_EQ(d.fix->end, lines.OffsetOf(d.fix->edit.range.end)) << c.name << ": " << d.fix->title;
    }
    EXPECT_GT(fixes, 0) << c.name;
  }
}

TEST(Diagnose, FollowsSettingsAndPages) {
  LiveSettings s = Settings();
  s.rules["unknown-property"] = RuleSeverity::Off;
  s.baseline.kind = BaselineTarget::Off;
  const auto quiet = Diagnose(kSheet, false, s);
  EXPECT_EQ(Find(quiet, "unknown-property", 1), nullptr);
  EXPECT_EQ(Find(quiet, "baseline", 2), nullptr);
  EXPECT_NE(Find(quiet, "invalid-value", 3), nullptr);

  // Places in a page are places in the page; CR LF counts as one break.
  const std::string page = "<html>\r\n<style>\r\np { colr: red }\r\n</style>\r\n";
  const auto inPage = Diagnose(page, true, Settings());
  const Diagnostic* d = Find(inPage, "unknown-property", 2);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->range, (LspRange{{2, 4}, {2, 8}}));

  // A clean sheet has nothing to say, not even its summary.
  EXPECT_TRUE(Diagnose("a { color: red }", false, Settings()).empty());
  // An unclosed block at the very end stays inside the text.
  const auto open = Diagnose("a { color: red", false, Settings());
  ASSERT_FALSE(open.empty());
  EXPECT_LE(open.back().range.end, (LspPosition{0, 14}));
}

std::vector<std::string> Labels(const Completions& c) {
  std::vector<std::string> out;
  for (const auto& i : c.items) out.push_back(i.label);
  return out;
}

bool Has(const Completions& c, std::string_view label) {
  return std::any_of(c.items.begin(), c.items.end(), [&](const CompletionItem& i) { return i.label == label; });
}

TEST(CompleteAt, OffersNamesWhereADeclarationBegins) {
  const Completions half = CompleteAt(LiveText(kSheet), false, {5, 8}, Settings());
  EXPECT_EQ(half.replace, (LspRange{{5, 2}, {5, 8}}));
  ASSERT_TRUE(Has(half, "background-color"));
  const auto it = std::find_if(half.items.begin(), half.items.end(),
                               [](const CompletionItem& i) { return i.label == "background-color"; });
  EXPECT_EQ(it->kind, CompletionItem::Property);
  EXPECT_EQ(it->insert, "background-color: ");
  EXPECT_EQ(it->snippet, "background-color: $0;");
  // Standard names come before the prefixed ones.
  const auto standard = std::find_if(half.items.begin(), half.items.end(),
                                     [](const CompletionItem& i) { return i.label == "width"; });
  const auto prefixed = std::find_if(half.items.begin(), half.items.end(),
                                     [](const CompletionItem& i) { return i.label.starts_with("-webkit-"); });
  ASSERT_NE(prefixed, half.items.end());
  EXPECT_LT(standard - half.items.begin(), prefixed - half.items.begin());

  struct Case { const char* name; std::string text; LspPosition at; bool names; };
  const Case cases[] = {
      {"in a nested rule", "a {\n  color: red;\n  &:hover { bo }\n}", {2, 14}, true},
      {"in @media inside a rule", "a { @media print { wi } }", {0, 21}, true},
      {"after a semicolon", "a { color: red; }", {0, 16}, true},
      {"in a selector", "a { color: red }\nbo", {1, 2}, false},
      {"in a comment", "a { /* bo */ }", {0, 9}, false},
      {"in @media at the top", "@media print { bo }", {0, 17}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Has(CompleteAt(LiveText(c.text), false, c.at, Settings()), "border"), c.names) << c.name;
  }
  // A name with its colon written already is only the name.
  const Completions before = CompleteAt(LiveText("a { wid: 1px }"), false, {0, 7}, Settings());
  ASSERT_TRUE(Has(before, "width"));
  EXPECT_EQ(std::find_if(before.items.begin(), before.items.end(),
                         [](const CompletionItem& i) { return i.label == "width"; })->insert,
            "width");
  // @font-face takes descriptors.
  const Completions face = CompleteAt(LiveText("@font-face { font-d }"), false, {0, 19}, Settings());
  EXPECT_TRUE(Has(face, "font-display"));
  EXPECT_FALSE(Has(face, "color"));
}

TEST(CompleteAt, OffersTheValuesOfTheGrammar) {
  const Completions display = CompleteAt(LiveText(kSheet), false, {3, 13}, Settings());
  EXPECT_EQ(display.replace, (LspRange{{3, 11}, {3, 13}}));
  for (const char* k : {"block", "flex", "grid", "none", "inherit"}) EXPECT_TRUE(Has(display, k)) << k;
  EXPECT_TRUE(Has(display, "var(--accent)"));
  EXPECT_FALSE(Has(display, "red"));

  const Completions color = CompleteAt(LiveText("a { color:  }"), false, {0, 11}, Settings());
  for (const char* k : {"red", "currentcolor", "rgb()", "color-mix()"}) EXPECT_TRUE(Has(color, k)) << k;
  const auto rgb = std::find_if(color.items.begin(), color.items.end(),
                                [](const CompletionItem& i) { return i.label == "rgb()"; });
  EXPECT_EQ(rgb->kind, CompletionItem::Function);
  EXPECT_EQ(rgb->snippet, "rgb($1)");
  // A function's arguments are not values of the property.
  EXPECT_FALSE(Has(color, "from"));

  // Inside var(): the custom properties themselves.
  const Completions inVar = CompleteAt(LiveText("a { --gap: 1px; margin: var(-- }"), false, {0, 30}, Settings());
  EXPECT_EQ(Labels(inVar), std::vector<std::string>{"--gap"});
  // An unknown property has no values to offer.
  EXPECT_TRUE(CompleteAt(LiveText("a { colr: r }"), false, {0, 11}, Settings()).items.empty());
}

// The tokens a document keeps between requests belong to its text as it
// is now: an edit, a new text or a copy never answers from older ones.
TEST(CompleteAt, ReadsTheTextAsItIsAfterEveryChange) {
  LiveText doc("a { color:  }");
  EXPECT_TRUE(Has(CompleteAt(doc, false, {0, 11}, Settings()), "red"));
  doc.Replace({{0, 4}, {0, 9}}, "display");
  const Completions display = CompleteAt(doc, false, {0, 13}, Settings());
  EXPECT_TRUE(Has(display, "flex"));
  EXPECT_FALSE(Has(display, "red"));
  const auto hover = HoverAt(doc, false, {0, 5}, Settings());
  ASSERT_TRUE(hover);
  EXPECT_NE(hover->markdown.find("display"), std::string::npos);

  LiveText copy = doc;
  copy.Replace({{0, 4}, {0, 11}}, "--x: 1; color");
  EXPECT_TRUE(Has(CompleteAt(copy, false, {0, 19}, Settings()), "var(--x)"));
  EXPECT_TRUE(Has(CompleteAt(doc, false, {0, 13}, Settings()), "flex"));
  doc.SetText("b { position:  }");
  EXPECT_TRUE(Has(CompleteAt(doc, false, {0, 14}, Settings()), "absolute"));
  doc = copy;
  EXPECT_TRUE(Has(CompleteAt(doc, false, {0, 19}, Settings()), "var(--x)"));
}

TEST(HoverAt, ExplainsPropertiesAndValues) {
  struct Case { const char* name; LspPosition at; std::vector<std::string> says; };
  const Case cases[] = {
      {"a Baseline-newly property", {2, 5}, {"**backdrop-filter**", "Baseline 2024, newly available",
                                             "Warning at Baseline widely"}},
      {"a widely available property", {3, 4}, {"**display**", "display: [", "widely available"}},
      {"a value function", {2, 21}, {"**blur()** in backdrop-filter"}},
  };
  for (const auto& c : cases) {
    const auto h = HoverAt(LiveText(kSheet), false, c.at, Settings());
    ASSERT_TRUE(h) << c.name;
    for (const auto& s : c.says) EXPECT_NE(h->markdown.find(s), std::string::npos) << c.name << ":\n" << h->markdown;
  }
  const auto h = HoverAt(LiveText(kSheet), false, {2, 5}, Settings());
  EXPECT_EQ(h->range, (LspRange{{2, 2}, {2, 17}}));
  const auto value = HoverAt(LiveText("a { display: contents }"), false, {0, 15}, Settings());
  ASSERT_TRUE(value);
  EXPECT_NE(value->markdown.find("**contents** in display"), std::string::npos) << value->markdown;
  EXPECT_NE(value->markdown.find("web-features"), std::string::npos) << value->markdown;
  EXPECT_FALSE(HoverAt(LiveText(kSheet), false, {1, 3}, Settings()));  // an unknown name
  EXPECT_FALSE(HoverAt(LiveText(kSheet), false, {0, 2}, Settings()));  // a selector
}

TEST(FormatDocument, FormatsTheWholeTextOrItsLines) {
  if (!std::filesystem::exists(std::filesystem::path(STYLORA_BIN_DIR) / "libcssformat.so")) GTEST_SKIP();
  const auto whole = FormatDocument(LiveText("a{color:red}\nb{margin:0}\n"), false, FormatOptions{});
  ASSERT_TRUE(whole.ok) << whole.message;
  ASSERT_EQ(whole.edits.size(), 1u);
  EXPECT_EQ(whole.edits[0].range, (LspRange{{0, 0}, {2, 0}}));
  EXPECT_EQ(whole.edits[0].newText.find('\r'), std::string::npos);
  EXPECT_TRUE(whole.edits[0].newText.ends_with("}\n"));
  EXPECT_NE(whole.edits[0].newText.find("color: red"), std::string::npos) << whole.edits[0].newText;

  // Formatted once, the text has nothing more to change.
  const auto again = FormatDocument(LiveText(whole.edits[0].newText), false, FormatOptions{});
  ASSERT_TRUE(again.ok);
  EXPECT_TRUE(again.edits.empty());

  // A range: its whole lines, the rest untouched, indented as its first line.
  const std::string text = "a{color:red}\n  b{margin:0}\nc{top:0}\n";
  const auto range = FormatDocument(LiveText(text), false, FormatOptions{}, LspRange{{1, 4}, {1, 6}});
  ASSERT_TRUE(range.ok) << range.message;
  ASSERT_EQ(range.edits.size(), 1u);
  EXPECT_EQ(range.edits[0].range, (LspRange{{1, 0}, {1, 13}}));
  EXPECT_TRUE(range.edits[0].newText.starts_with("  b")) << range.edits[0].newText;

  // In a page, a range outside the style elements is no CSS to format.
  const std::string page = "<p>a{color:red}</p>\n<style>\nb{margin:0}\n</style>\n";
  EXPECT_FALSE(FormatDocument(LiveText(page), true, FormatOptions{}, LspRange{{0, 0}, {0, 5}}).ok);
  const auto inStyle = FormatDocument(LiveText(page), true, FormatOptions{}, LspRange{{2, 0}, {2, 3}});
  ASSERT_TRUE(inStyle.ok) << inStyle.message;
  ASSERT_EQ(inStyle.edits.size(), 1u);
  EXPECT_EQ(inStyle.edits[0].range, (LspRange{{2, 0}, {2, 11}}));

  // The engine's complaint comes back as the message.
  const auto broken = FormatDocument(LiveText("a{color:red"), false, FormatOptions{});
  EXPECT_FALSE(broken.ok);
  EXPECT_FALSE(broken.message.empty());
}

// Everything a diagnostic says, to compare a re-check with a fresh check.
std::string Said(const std::vector<Diagnostic>& all) {
  std::string out;
  for (const Diagnostic& d : all) {
    out += std::to_string(d.range.start.line) + ":" + std::to_string(d.range.start.character) + "-" +
           std::to_string(d.range.end.line) + ":" + std::to_string(d.range.end.character) + " " +
           std::to_string(d.begin) + "+" + std::to_string(d.end - d.begin) + " " +
           std::to_string(static_cast<int>(d.severity)) + " " + d.rule + " " + d.message;
    if (d.fix) out += " => " + d.fix->edit.newText + "@" + std::to_string(d.fix->begin);
    out += "\n";
  }
  return out;
}

// A re-check takes the verdicts on untouched top-level rules from the check
// before; whatever the edit, it must say what a fresh check says. The edits
// follow each other on one document, so each case also starts from what the
// ones before left.
TEST(Rechecker, SaysWhatAFreshCheckSaysAfterEveryEdit) {
  const std::string sheet =
      "@charset \"utf-8\";\n"
      "@import url(a.css);\n"
      ".a { colr: red; color: blue }\n"
      ".b { display: blok }\n"
      ".a { colr: red; color: blue }\n"
      "@media (min-width: 40em) { .c { margin: 0 } .d { margin: auto auto auto auto auto } }\n"
      "@supports (display: grid) { .e { display: grid } }\n"
      ".f { backdrop-filter: blur(4px) }\n";
  struct Case {
    const char* name;
    const char* find;  // the edit goes where this text starts (after it with `after`)
    bool after;
    size_t remove;
    const char* insert;
  };
  const Case cases[] = {
      {"a letter typed in a name", "colr", true, 0, "x"},
      {"the letter taken back", "colrx", false, 5, "colr"},
      {"a rule before the @import", "@import", false, 0, ".z { color: red }\n"},
      {"that rule gone again", ".z {", false, 18, ""},
      {"a blank before @charset", "@charset", false, 0, " "},
      {"the blank gone", " @charset", false, 1, ""},
      {"a namespace declared", ".a {", false, 0, "@namespace svg url(http://www.w3.org/2000/svg);\n"},
      {"a selector with its prefix", ".b {", false, 0, "svg|rect { fill: red }\n"},
      {"a selector with another prefix", "svg|rect", false, 3, "math"},
      {"the namespace gone", "@namespace", false, 48, ""},
      {"a closing brace removed: two rules become one", "blok }", false, 6, "blok "},
      {"the brace back", "blok ", false, 5, "blok }"},
      {"a stray closing brace", ".f {", false, 0, "}\n"},
      {"a comment left open", ".f {", false, 0, "/* "},
      {"the comment closed", "/* ", true, 0, "*/"},
      {"a string left open", "color: blue }\n", true, 0, "\""},
      {"the string taken out", "}\n\"", false, 3, "}\n"},
      {"a declaration outside any block", ".f {", false, 0, "color: red;\n"},
      {"a rule without a block at the end", "blur(4px) }\n", true, 0, ".g"},
      {"a block left open at the end", ".g", true, 0, " { color: red"},
      {"an edit inside @media", "margin: 0", false, 9, "margin: zero"},
      {"an edit inside @supports", "display: grid }", false, 13, "display: gird"},
      {"the same rule twice", ".b {", false, 0, ".b { display: blok }\n"},
  };
  LiveSettings settings = Settings();
  settings.baseline.kind = BaselineTarget::Newly;
  LiveText doc(sheet);
  Rechecker checker;
  EXPECT_EQ(Said(checker.Diagnose(doc, false, settings)), Said(Diagnose(doc, false, settings)));
  for (const Case& c : cases) {
    const size_t at = doc.Text().find(c.find);
    ASSERT_NE(at, std::string::npos) << c.name;
    const size_t begin = at + (c.after ? std::strlen(c.find) : 0);
    doc.Replace(doc.Lines().RangeOf(begin, begin + c.remove), c.insert);
    const std::string fresh = Said(Diagnose(doc, false, settings));
    EXPECT_EQ(Said(checker.Diagnose(doc, false, settings)), fresh) << c.name << "\n" << doc.Text();
  }
  // Another Baseline line, and the same text as a page's style elements.
  settings.baseline.kind = BaselineTarget::Widely;
  EXPECT_EQ(Said(checker.Diagnose(doc, false, settings)), Said(Diagnose(doc, false, settings)));
  const std::string page = "<style>\n" + doc.Text() + "</style><p>x</p><style>.b { display: blok }</style>";
  EXPECT_EQ(Said(checker.Diagnose(page, true, settings)), Said(Diagnose(page, true, settings)));
  // Nested past the limit: the sheet is judged afresh, as a whole.
  const std::string deep = std::string(300, '(') + "\n" + doc.Text();
  EXPECT_EQ(Said(checker.Diagnose(deep, false, settings)), Said(Diagnose(deep, false, settings)));
}

// Real sheets, edited where a pseudo-random walk lands, with the characters
// that change how a sheet reads.
TEST(Rechecker, SaysWhatAFreshCheckSaysOnRealSheets) {
  const LiveSettings settings = Settings();
  size_t sheets = 0;
  for (const char* name : {"bootstrap-5.3.9.css", "foundation-6.9.0.css", "animate-4.1.1.css", "normalize-8.0.1.css",
                           "github-markdown-5.9.0.css"}) {
    std::ifstream in(std::string(STYLORA_CORPUS_DIR) + "/" + name, std::ios::binary);
    std::stringstream buf;
    buf << in.rdbuf();
    if (buf.str().empty()) continue;
    ++sheets;
    LiveText doc(buf.str());
    Rechecker checker;
    checker.Diagnose(doc, false, settings);
    const char* const inserts[] = {"x", ";", "}", "{", ":", "/*", "*/", "\"", "@media print {", " "};
    uint32_t seed = 12345;
    for (int edit = 0; edit < 6; ++edit) {
      seed = seed * 1103515245u + 12345u;
      const size_t begin = (seed >> 8) % doc.Text().size();
      const char* insert = inserts[(seed >> 4) % std::size(inserts)];
      const size_t remove = (seed >> 20) % 3;
      doc.Replace(doc.Lines().RangeOf(begin, std::min(begin + remove, doc.Text().size())), insert);
      EXPECT_EQ(Said(checker.Diagnose(doc, false, settings)), Said(Diagnose(doc, false, settings)))
          << name << " after edit " << edit;
    }
  }
  if (sheets == 0) GTEST_SKIP() << "no corpus";
}

// The definitions are shared by every thread that checks: the window checks
// on a worker while its Check command checks on the main thread. Run under
// the sanitizers, this catches a memo written while another thread reads it
// only when the shared data were not frozen; the results must in any case
// be those of a check alone.
TEST(SharedDefinitions, CheckOnSeveralThreadsAtOnce) {
  std::ifstream in(std::string(STYLORA_CORPUS_DIR) + "/bootstrap-5.3.9.css", std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  const std::string sheet = buf.str().empty() ? std::string(kSheet) : buf.str();
  LiveSettings s = Settings();
  s.defsFolder = std::string(STYLORA_CSSDEFS_DIR) + "/../cssdefs/";  // a folder no other test has read
  const current::Definitions& defs = CurrentLevel(s.defsFolder, true).defs;
  EXPECT_TRUE(defs.Frozen());
  // Frozen, a check writes no memo: every name a grammar refers to is
  // looked up already.
  size_t unresolved = 0;
  for (const auto& [name, info] : defs.Properties()) {
    std::vector<const current::SyntaxNode*> todo{defs.PropertySyntax(name)};
    std::set<const current::SyntaxNode*> seen;
    while (!todo.empty()) {
      const current::SyntaxNode* n = todo.back();
      todo.pop_back();
      if (!n || !seen.insert(n).second) continue;
      const bool refers = n->kind == current::SyntaxKind::Type || n->kind == current::SyntaxKind::Property;
      if (refers && !n->resolved) ++unresolved;
      if (n->target) todo.push_back(n->target);
      for (const auto& child : n->children) todo.push_back(&child);
    }
  }
  EXPECT_EQ(unresolved, 0u);
  const auto alone = Diagnose(sheet, false, Settings());
  std::vector<std::vector<Diagnostic>> found(3);
  std::vector<std::thread> threads;
  for (auto& f : found) threads.emplace_back([&] { f = Diagnose(sheet, false, s); });
  for (auto& t : threads) t.join();
  for (const auto& f : found) {
    ASSERT_EQ(f.size(), alone.size());
    for (size_t i = 0; i < f.size(); ++i) EXPECT_EQ(f[i].message, alone[i].message);
  }
}

}  // namespace
}  // namespace stylora::live
