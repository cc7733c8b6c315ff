#include "text/displaybreaks.h"

#include <gtest/gtest.h>

namespace stylora {
namespace {

// The text with "|" where DisplayBreakPlaces puts a break, with small limits
// so that the cases stay readable.
std::string Marked(std::string_view text, size_t long_line = 10, size_t segment = 1000) {
  return InsertDisplayBreaks(text, DisplayBreakPlaces(text, long_line, segment));
}

TEST(DisplayBreakPlaces, BreaksLongLinesAfterRulesOnly) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"rules", "a{b:c}d{e:f}g{h:i}", "a{b:c}\nd{e:f}\ng{h:i}"},
      {"short line untouched", "a{b}c{d}", "a{b}c{d}"},
      {"only the long line", "a{b}c{d}\r\na{b:c}d{e:f}g{}\r\nx{}y{}", "a{b}c{d}\r\na{b:c}\nd{e:f}\ng{}\r\nx{}y{}"},
      {"none before a line end", "a{b:c}d{e:f}}\r\n", "a{b:c}\nd{e:f}\n}\r\n"},
      {"nested blocks", "@media x{a{b:c}d{e:f}}g{}", "@media x{a{b:c}\nd{e:f}\n}\ng{}"},
      {"not in a string", "a{b:\"}}}}\"}c{d:'}'}e{}", "a{b:\"}}}}\"}\nc{d:'}'}\ne{}"},
      {"escaped quote in a string", "a{b:\"\\\"}\"}c{d:e}f{}", "a{b:\"\\\"}\"}\nc{d:e}\nf{}"},
      {"not in a comment", "/*}}}}*/a{b:c}d{}e{}", "/*}}}}*/a{b:c}\nd{}\ne{}"},
      {"not in url()", "a{b:url(x}}}}y)}c{}d{}", "a{b:url(x}}}}y)}\nc{}\nd{}"},
      {"quoted url with a parenthesis", "a{b:URL(\"x)}\")}c{}d{}", "a{b:URL(\"x)}\")}\nc{}\nd{}"},
      {"another function's name ending in url", "a{b:myurl(x}c{}d{}", "a{b:myurl(x}\nc{}\nd{}"},
      {"unclosed comment", "a{b:c}/*d{}e{}f{}", "a{b:c}\n/*d{}e{}f{}"},
      {"escaped brace in code", "a\\}{b:c}d{}e{}", "a\\}{b:c}\nd{}\ne{}"},
      {"lone CR ends a line", "a{b:c}d{e:f}\rg{}", "a{b:c}\nd{e:f}\rg{}"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Marked(c.text), c.shown) << c.name;
}

TEST(DisplayBreakPlaces, BreaksALongBlockAfterItsDeclarations) {
  const std::string text = "a{b:1;c:2;d:3;e:4;f:5}g{}";
  EXPECT_EQ(Marked(text, 10, 8), "a{b:1;c:2;\nd:3;e:4;\nf:5}\ng{}");
  // A string or url() holds no break however long the line grows.
  EXPECT_EQ(Marked("a{b:\"1;2;3;4;5;6;7;8;9\"}", 10, 4), "a{b:\"1;2;3;4;5;6;7;8;9\"}");
}

TEST(DisplayBreaks, MapsBetweenEditorAndDocument) {
  // Document "ab}cd}ef" shown as "ab}\ncd}\nef": breaks at editor 3 and 7.
  const DisplayBreaks breaks({3, 7});
  struct Case {
    size_t editor;
    size_t document;
  };
  const Case to_document[] = {{0, 0}, {2, 2}, {3, 3}, {4, 3}, {6, 5}, {7, 6}, {8, 6}, {10, 8}};
  for (const auto& c : to_document) EXPECT_EQ(breaks.ToDocument(c.editor), c.document) << c.editor;
  // A document offset lands on its character, past a break in front of it.
  const Case from_document[] = {{0, 0}, {2, 2}, {4, 3}, {6, 5}, {8, 6}, {10, 8}};
  for (const auto& c : from_document) EXPECT_EQ(breaks.FromDocument(c.document), c.editor) << c.document;
  EXPECT_TRUE(breaks.IsBreak(3));
  EXPECT_FALSE(breaks.IsBreak(4));
  EXPECT_EQ(breaks.Strip("ab}\ncd}\nef"), "ab}cd}ef");
  EXPECT_EQ(breaks.Strip("}\ncd}\ne", 2), "}cd}e");
  EXPECT_EQ(breaks.Strip("\nc", 3), "c");
  EXPECT_EQ(breaks.Strip("cd", 4), "cd");
}

TEST(DisplayBreaks, AdjacentBreaksAndNone) {
  // A character deleted between two breaks leaves them side by side.
  const DisplayBreaks adjacent({1, 2});
  EXPECT_EQ(adjacent.ToDocument(3), 1u);
  EXPECT_EQ(adjacent.FromDocument(1), 3u);
  EXPECT_EQ(adjacent.Strip("a\n\nb"), "ab");
  const DisplayBreaks none;
  EXPECT_TRUE(none.Empty());
  EXPECT_EQ(none.FromDocument(5), 5u);
  EXPECT_EQ(none.ToDocument(5), 5u);
  EXPECT_EQ(none.Strip("a\nb"), "a\nb");
}

TEST(DisplayBreaks, RoundTripsAMinifiedSheet) {
  std::string sheet;
  for (int i = 0; i < 3000; ++i) sheet += ".c" + std::to_string(i) + "{color:red;content:\"}\"}";
  const std::vector<size_t> places = DisplayBreakPlaces(sheet);
  ASSERT_FALSE(places.empty());
  const std::string shown = InsertDisplayBreaks(sheet, places);
  std::vector<size_t> positions;
  for (size_t i = 0; i < places.size(); ++i) positions.push_back(places[i] + i);
  const DisplayBreaks breaks(positions);
  EXPECT_EQ(breaks.Strip(shown), sheet);
  for (size_t offset : {size_t{0}, size_t{17}, places[5], sheet.size() - 1}) {
    EXPECT_EQ(shown[breaks.FromDocument(offset)], sheet[offset]) << offset;
    EXPECT_EQ(breaks.ToDocument(breaks.FromDocument(offset)), offset);
  }
}

TEST(DisplayBreaks, FollowsEditsOfTheText) {
  // Breaks at 3 and 7 of "ab}\ncd}\nef".
  struct Case {
    const char* name;
    bool insert;
    size_t position;
    size_t length;
    std::vector<size_t> after;
  };
  const Case cases[] = {
      {"typed in front", true, 0, 2, {5, 9}},
      {"typed at a break goes before it", true, 3, 1, {4, 8}},
      {"typed after a break", true, 4, 1, {3, 8}},
      {"typed at the end", true, 10, 3, {3, 7}},
      {"deleted before", false, 0, 2, {1, 5}},
      {"deleted the break", false, 3, 1, {6}},
      {"deleted across both", false, 2, 6, {}},
      {"deleted after", false, 8, 2, {3, 7}},
  };
  for (const auto& c : cases) {
    DisplayBreaks breaks({3, 7});
    if (c.insert) {
      breaks.Inserted(c.position, c.length);
    } else {
      breaks.Deleted(c.position, c.length);
    }
    EXPECT_EQ(breaks.Positions(), c.after) << c.name;
    // The map follows at once: each document offset lands on the editor
    // position with as many breaks in front of it as the positions say.
    for (size_t offset = 0; offset < 12; ++offset) {
      size_t expected = offset;
      for (const size_t b : c.after)
        if (b <= expected) ++expected;
      EXPECT_EQ(breaks.FromDocument(offset), expected) << c.name << " at " << offset;
    }
  }
  DisplayBreaks breaks({3, 7});
  EXPECT_EQ(breaks.Within(2, 8), (std::vector<size_t>{1, 5}));
  EXPECT_EQ(breaks.Within(4, 7), std::vector<size_t>{});
  breaks.Add(5);
  breaks.Add(5);
  EXPECT_EQ(breaks.Positions(), (std::vector<size_t>{3, 5, 7}));
  EXPECT_EQ(breaks.ToDocument(8), 5u);
  EXPECT_EQ(breaks.FromDocument(4), 6u);
}

}  // namespace
}  // namespace stylora
