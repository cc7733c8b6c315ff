// The editor-independent parts of completion and Find: matching the typed
// text, the inserted text per form, the soft tab and block indent, and the
// search with its reference offsets over UTF-8 bytes.
#include "assist/completion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assist/find.h"

namespace stylora {
namespace {

TEST(FindStringInPopup, MatchesTheTypedTextWithoutCaseOrQuotes) {
  const std::vector<std::string> items = {"background", "color", "column-count", " counter-reset", "Cursor"};
  struct Row {
    const char* typed;
    int index;
  };
  const Row rows[] = {
      {"col", 1}, {"COL", 1}, {"colu", 2}, {" col ", 1},   {"\"co'l", 1}, {"coun", 3},         {"cur", 4},
      {"", -1},   {"  ", -1}, {"\"'", -1}, {"colour", -1}, {"b", 0},      {"backgrounds", -1},
  };
  for (const Row& row : rows) EXPECT_EQ(FindStringInPopup(items, row.typed), row.index) << "[" << row.typed << "]";
  EXPECT_EQ(FindStringInPopup({}, "a"), -1);
}

TEST(InsertionText, FormsAndFollowUps) {
  struct Row {
    const char* item;
    int form;
    const char* text;
    bool follow_up;
  };
  const Row rows[] = {
      {"color", 0, "color: ;", true}, {"color", 1, "color;", false},        {"color", 2, "color", false},
      {"color", 3, "color: ", true},  {"#bool#hidden", 2, "hidden", false}, {"#bool#hidden", 0, "hidden: ;", true},
  };
  for (const Row& row : rows) {
    bool follow_up = !row.follow_up;
    EXPECT_EQ(InsertionText(row.item, row.form, follow_up), row.text) << row.item << " " << row.form;
    EXPECT_EQ(follow_up, row.follow_up) << row.item << " " << row.form;
  }
}

TEST(RequestAllowed, OnlyTheShortcutSpaceAndEnter) {
  EXPECT_TRUE(RequestAllowed(true, 'a'));
  EXPECT_TRUE(RequestAllowed(false, kKeySpace));
  EXPECT_TRUE(RequestAllowed(false, kKeyEnter));
  EXPECT_FALSE(RequestAllowed(false, 'a'));
  EXPECT_FALSE(RequestAllowed(false, ';'));
}

TEST(TypingAids, SoftTabAndIndent) {
  EXPECT_EQ(SoftTabWidth(0), 4);
  EXPECT_EQ(SoftTabWidth(5), 3);
  EXPECT_EQ(SoftTabWidth(8), 4);
  EXPECT_EQ(SoftTabWidth(11), 1);
  EXPECT_EQ(LeadingBlanks("    p {"), 4);
  EXPECT_EQ(LeadingBlanks("\t p"), 2);
  EXPECT_EQ(LeadingBlanks("   "), 3);
  EXPECT_EQ(LeadingBlanks("p"), 0);
}

TEST(FindNextMatch, ReferenceOffsetsDirectionsAndCase) {
  struct Row {
    const char* name;
    const char* text;
    const char* pattern;
    bool match_case;
    bool up;
    int sel_start, sel_length, caret;
    int found;
    // Whole words have no name character beside them; a hyphen joins a name.
    bool whole_word = false;
  };
  const Row rows[] = {
      {"down without case", "aXa", "xa", false, false, 0, 0, 0, 1},
      {"again from the match", "aXa", "xa", false, false, 1, 2, 3, -1},
      {"with case", "aXa", "xa", true, false, 0, 0, 0, -1},
      {"with case, same letters", "aXa", "Xa", true, false, 0, 0, 0, 1},
      {"only A to Z fold", "\xC3\x89t\xC3\xA9", "\xC3\xA9", false, false, 0, 0, 0, 3},
      {"up from a selection", "ab ab ab", "ab", false, true, 6, 2, 8, 3},
      {"up from the first match", "ab ab ab", "ab", false, true, 0, 2, 2, -1},
      {"up, caret inside the pattern", "ab", "ab", false, true, 0, 0, 1, 0},
      {"up, caret before the pattern", "ab", "ab", false, true, 0, 0, 0, -1},
      {"down from the caret", "ab ab", "ab", false, false, 0, 0, 1, 3},
      {"no wrap", "ab ab", "ab", false, false, 0, 0, 4, -1},
      {"after e-acute", "\xC3\xA9x", "x", false, false, 0, 0, 0, 2},
      {"after a CJK character", "\xE4\xB8\xADxy", "XY", false, false, 0, 0, 0, 3},
      {"up, caret before a CJK character", "a\xE4\xB8\xAD", "a\xE4\xB8\xAD", true, true, 0, 0, 1, 0},
      {"empty pattern", "abc", "", false, false, 0, 0, 0, -1},
      {"longer than the text", "ab", "abc", false, true, 0, 0, 2, -1},
      {"whole word, not in a hyphenated name", "background-color: red; color: red", "color", false, false, 0, 0, 0, 23,
       true},
      {"whole word up, not in a hyphenated name", "color: x; border-color: y", "color", false, true, 0, 0, 25, 0, true},
      {"whole word, digits and underscores join", "a1 a_ a", "a", false, false, 0, 0, 0, 6, true},
      {"whole word, non-ASCII joins", "\xC3\xA9" "x x", "x", false, false, 0, 0, 0, 4, true},
      {"whole word at both ends of the text", "red", "RED", false, false, 0, 0, 0, 0, true},
      {"whole word with case", "Red red", "red", true, false, 0, 0, 0, 4, true},
      {"whole word between punctuation", "(red),red;", "red", false, false, 0, 0, 2, 6, true},
      {"whole word, none", "reddish redder", "red", false, false, 0, 0, 0, -1, true},
  };
  for (const Row& row : rows) {
    TFindRequest request{row.text,      row.pattern, row.match_case, row.up, row.sel_start, row.sel_length,
                         row.caret, row.whole_word};
    EXPECT_EQ(FindNextMatch(request), row.found) << row.name;
  }
}

// Replace All's matches: from the start, none overlapping, by the options.
TEST(FindAllMatches, EveryMatchFromTheStart) {
  const auto all = [](const char* text, const char* pattern, bool match_case, bool whole_word) {
    return FindAllMatches(TFindRequest{text, pattern, match_case, true, 3, 1, 2, whole_word});
  };
  EXPECT_EQ(all("aaaa a-a", "aa", false, false), (std::vector<int>{0, 2}));
  EXPECT_EQ(all("aaaa a-a", "A", false, false), (std::vector<int>{0, 1, 2, 3, 5, 7}));
  EXPECT_EQ(all("aaaa a-a", "A", true, false), std::vector<int>{});
  EXPECT_EQ(all("(red),red; border-color: red", "red", false, true), (std::vector<int>{1, 6, 25}));
  EXPECT_EQ(all("color: x; border-color: y", "color", false, true), std::vector<int>{0});
  EXPECT_EQ(all("reddish", "red", false, true), std::vector<int>{});
  EXPECT_EQ(all("abc", "", false, false), std::vector<int>{});
}

}  // namespace
}  // namespace stylora
