#include "online/w3sheet.h"

#include <gtest/gtest.h>

namespace stylora {
namespace {

TEST(SheetOfPage, StyleContentInPlaceEverythingElseBlank) {
  struct Case {
    const char* name;
    std::string page;
    std::string sheet;
  };
  const Case cases[] = {
      {"one element, lines kept", "<p>\r\n<style>\r\na{}\r\n</style>x", "   \r\n       \r\na{}\r\n         "},
      {"two elements", "<style>a{}</style><style>b{}</style>", "       a{}               b{}        "},
      {"comment wrapper blanked", "<style><!--a{}--></style>", "           a{}           "},
      {"no style element", "<p>\nhi</p>\n", "   \n      \n"},
      {"multi-byte text outside becomes blanks", "\xC4\x8D<style>a{}</style>", "         a{}        "},
      {"LF and CR line breaks kept", "x\ny\rz<style>\nb{}</style>", " \n \r        \nb{}        "},
  };
  for (const auto& c : cases) EXPECT_EQ(SheetOfPage(c.page), c.sheet) << c.name;
}

TEST(FirstColumnOfLine, CountsCharactersToTheFirstNonBlank) {
  struct Case {
    const char* name;
    std::string text;
    int line;
    int column;
  };
  const Case cases[] = {
      {"first line", "a{}\r\n", 1, 1},
      {"indented second line", "a{\r\n  color: red }\r\n", 2, 3},
      {"tab counts one", "a{\n\tb:c}\n", 2, 2},
      {"CR line breaks", "a\rb\r  c", 3, 3},
      {"blank line", "a\r\n\r\nb", 2, 1},
      {"past the end", "a\r\nb\r\n", 4, 0},
      {"line zero", "a", 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(FirstColumnOfLine(c.text, c.line), c.column) << c.name;
}

TEST(FirstColumnsOfLines, EveryLineInOnePass) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<int> columns;
  };
  const Case cases[] = {
      {"mixed indents and a blank line", "a\r\n  b\r\n\r\n\tc", {1, 3, 1, 2}},
      {"empty text has one line", "", {1}},
      {"a final line break opens no line", "a\r\n", {1}},
      {"CR, LF and CR LF", "a\rb\nc\r\n d", {1, 1, 1, 2}},
  };
  for (const auto& c : cases) EXPECT_EQ(FirstColumnsOfLines(c.text), c.columns) << c.name;
}

}  // namespace
}  // namespace stylora
