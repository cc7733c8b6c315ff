// The colour list shipped beside the program and the reader that loads it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "colors.h"

namespace {

TEST(ColorList, ShippedListHoldsTheNamedColoursOfCssColor4) {
  std::ifstream in(CSSFORMAT_COLORS_PATH, std::ios::binary);
  ASSERT_TRUE(in) << CSSFORMAT_COLORS_PATH;
  std::stringstream ss;
  ss << in.rdbuf();
  const cssformat::ColorTable table = cssformat::ParseColorList(ss.str());
  EXPECT_EQ(table.size(), 148u);
  struct Case {
    const char* name;
    const char* hex;
  };
  // Spot checks across the table, including the synonyms and the late addition.
  const Case cases[] = {{"aliceblue", "#f0f8ff"},     {"rebeccapurple", "#663399"}, {"darkgoldenrod", "#b8860b"},
                        {"grey", "#808080"},          {"gray", "#808080"},          {"fuchsia", "#ff00ff"},
                        {"lightgoldenrodyellow", "#fafad2"}, {"yellowgreen", "#9acd32"}, {"mediumpurple", "#9370db"}};
  for (const auto& c : cases) {
    const auto it = table.find(c.name);
    ASSERT_NE(it, table.end()) << c.name;
    EXPECT_EQ(it->second, c.hex) << c.name;
  }
}

TEST(ColorList, ReaderSkipsWhatItCannotUse) {
  const cssformat::ColorTable table = cssformat::ParseColorList(
      "red=#ff0000\r\n"          // before any section
      "[Colors]\r\n"
      "  Navy = #000080  \r\n"   // blanks and case
      "; comment=#123456\r\n"
      "broken=#12345\r\n"
      "nohash=000000\r\n"
      "[other]\r\n"
      "white=#ffffff\r\n");
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table.at("navy"), "#000080");
}

}  // namespace
