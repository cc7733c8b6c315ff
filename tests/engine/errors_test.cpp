// Text that does not close what it opens is refused with the place of the
// opening (or of the stray "}") as line and byte column.
#include <gtest/gtest.h>

#include <string>

#include "format.h"

namespace {

// Each row is formatted with default options, and the refusal is read back in four parts: ok,
// message, row and column. EXPECT rather than ASSERT lets the rest of the table run after a
// mismatch, so c.name is added to say which row failed.
TEST(FormatErrors, MessagesAndPositions) {
  struct Case {
    const char* name;
    std::string input;
    std::string message;
    // Counted from 1, and the same pair that stands in the message, so a new row has to state the
    // position twice.
    int row;
    int column;
  };
  const Case cases[] = {
      {"block open at the end", "a{color:red", "Parse error line 1:2: \"{\" is not closed", 1, 2},
      {"innermost open block", "@media x{a{b:c}b{", "Parse error line 1:17: \"{\" is not closed", 1, 17},
      {"stray closing brace", "a{}\n}", "Parse error line 2:1: \"}\" has no block to close", 2, 1},
      {"comment open at the end", "a{b:c}\n  /* x", "Parse error line 2:3: comment is not closed", 2, 3},
      {"string open at the end", "a{b:\"x}", "Parse error line 1:5: string is not closed", 1, 5},
      {"string broken by a line break", "a{b:'x\n'}", "Parse error line 1:5: string is broken by a line break", 1, 5},
      {"escaped line break continues a string", "a{b:'x\\\n'\n", "Parse error line 1:2: \"{\" is not closed", 1, 2},
      {"function open when the block closes", "a{b:f(x}", "Parse error line 1:6: \"(\" is not closed", 1, 6},
      {"parenthesis open in a prelude", "@media (x{a{}}", "Parse error line 1:8: \"(\" is not closed", 1, 8},
      {"bracket open in a selector", "a[x{b:c}", "Parse error line 1:2: \"[\" is not closed", 1, 2},
      {"address open at the end", "a{b:url(x", "Parse error line 1:8: \"(\" is not closed", 1, 8},
      {"CR LF lines", "a{}\r\nb{\r\n  c:d;\r\n", "Parse error line 2:2: \"{\" is not closed", 2, 2},
      {"lone CR lines", "a{}\rb{", "Parse error line 2:2: \"{\" is not closed", 2, 2},
      {"columns count bytes", "/* \xC3\xA9 */ a{", "Parse error line 1:11: \"{\" is not closed", 1, 11},
      {"byte order mark counts in the column", "\xEF\xBB\xBF" "a{", "Parse error line 1:5: \"{\" is not closed", 1, 5},
      {"nesting beyond reason", std::string(300, '{'), "Parse error line 1:257: blocks are nested too deeply", 1, 257},
  };
  for (const auto& c : cases) {
    const cssformat::Result r = cssformat::Format(c.input, {});
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_EQ(r.message, c.message) << c.name;
    EXPECT_EQ(r.row, c.row) << c.name;
    EXPECT_EQ(r.column, c.column) << c.name;
  }
}

}  // namespace
