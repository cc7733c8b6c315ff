/*
 * Checks the text scanning helpers with tables of inputs and expected results. Positions are
 * 1-based ints, and 0 means not found in the searches. The taking functions receive their position
 * by reference and move it, so those tables compare both the returned piece and the position left
 * behind. One loop runs a whole table, which is why each row has a name that is streamed into the
 * failure message. The last test compares the search with std::string::find over many small
 * patterns.
 */
#include "text/scan.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace stylora {
namespace {

const CharSet kSpace(" ");
const CharSet kSemicolon(";");
// A set, not a sequence: either character alone ends a run. Going backward from 6 in "x\r\n
// <style>", the scan takes three spaces and stops on the LF at 3.
const CharSet kLineBreak("\r\n");

// Selects the function a row calls, so that one table can drive all four.
enum class Take { In, Until, InBack, UntilBack };

TEST(TakeChars, RunsAndPositions) {
  struct Case {
    const char* name;
    Take take;
    std::string text;
    CharSet set;
    int from;
    std::string run;
    // Position after the call: on the character that stopped the run, L+1 when a forward run used
    // up the text, 0 when a backward one did. A start outside the text is left as it was, so 99
    // stays 99.
    int pos;
  };
  const Case cases[] = {
      {"spaces forward from the start", Take::In, "  abc", kSpace, 1, "  ", 3},
      {"nothing to take forward", Take::In, "  abc", kSpace, 3, "", 3},
      {"until a missing stop runs to L+1", Take::Until, "abc", kSemicolon, 2, "bc", 4},
      {"until stops on the member", Take::Until, "ab;c", kSemicolon, 1, "ab", 3},
      {"forward start beyond the end", Take::In, "ab", kSpace, 3, "", 3},
      {"forward start far beyond the end", Take::Until, "ab", kSpace, 99, "", 99},
      {"forward start before the text", Take::In, "  ", kSpace, 0, "", 0},
      {"spaces backward", Take::InBack, "ab  ", kSpace, 4, "  ", 2},
      {"backward from 0", Take::InBack, "ab  ", kSpace, 0, "", 0},
      {"backward runs to the start", Take::InBack, "   ", kSpace, 3, "   ", 0},
      {"backward start beyond the end", Take::InBack, "ab  ", kSpace, 5, "", 5},
      {"until a line break backward", Take::UntilBack, "x\r\n   <style>", kLineBreak, 6, "   ", 3},
      {"empty text", Take::In, "", kSpace, 1, "", 1},
  };
  for (const auto& c : cases) {
    // The call moves its position argument and the row is const, so it works on a copy.
    int pos = c.from;
    std::string run;
    switch (c.take) {
      case Take::In: run = TakeCharsIn(c.text, c.set, pos); break;
      case Take::Until: run = TakeCharsUntil(c.text, c.set, pos); break;
      case Take::InBack: run = TakeCharsInBack(c.text, c.set, pos); break;
      case Take::UntilBack: run = TakeCharsUntilBack(c.text, c.set, pos); break;
    }
    EXPECT_EQ(run, c.run) << c.name;
    EXPECT_EQ(pos, c.pos) << c.name;
  }
}

TEST(TakeChars, NulIsAnOrdinaryCharacterInsideTheText) {
  // The explicit length is needed: built from the bare literal, the string would end at the NUL
  // and hold only "a". The set below needs its length of 1 for the same reason.
  const std::string text("a\0b", 3);
  int pos = 1;
  EXPECT_EQ(TakeCharsUntil(text, CharSet(std::string_view("\0", 1)), pos), "a");
  EXPECT_EQ(pos, 2);
}

TEST(TakeUntilAnyOf, StopsAtEarliestPattern) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> pats;
    // True puts the match into the piece and leaves the position after it; false leaves the
    // position on its first character. For "a?>b" from 1 that gives "a?>" and 4, or "a" and 2.
    bool include;
    int from;
    std::string piece;
    int pos;
  };
  // The earliest start wins, and list order only settles patterns that start at the same place.
  // Without a match the piece stops before the last character and the position rests on it:
  // "abcdef" from 2 gives "bcde" and 6. An empty pattern counts as no match.
  const Case cases[] = {
      {"match included", "a?>b", {"?>"}, true, 1, "a?>", 4},
      {"match excluded", "a?>b", {"?>"}, false, 1, "a", 2},
      {"no match stops before the last character", "abcdef", {"zz"}, true, 2, "bcde", 6},
      {"first listed wins a tie", "a-->", {"-->", "--"}, true, 1, "a-->", 5},
      {"tie the other way round", "a-->", {"--", "-->"}, true, 1, "a--", 4},
      {"earliest wins over list order", "x;y,z", {",", ";"}, false, 1, "x", 2},
      {"later pattern found earlier", "abXcdY", {"Y", "X"}, false, 1, "ab", 3},
      {"empty patterns never match", "abc", {"", "c"}, false, 1, "ab", 3},
      {"only empty patterns", "abc", {""}, true, 1, "ab", 3},
      {"start beyond the end", "abc", {"c"}, true, 9, "", 3},
      {"start before the text counts as 1", "abc", {"c"}, false, -4, "ab", 3},
      {"match at the start position", "?>", {"?>"}, true, 1, "?>", 3},
      {"empty text leaves the position", "", {"a"}, true, 5, "", 5},
      {"pattern longer than the text", "ab", {"abc"}, true, 1, "a", 2},
      {"match must start at or after the position", "?>a?>", {"?>"}, false, 2, ">a", 4},
  };
  for (const auto& c : cases) {
    int pos = c.from;
    EXPECT_EQ(TakeUntilAnyOf(c.text, c.pats, c.include, pos), c.piece) << c.name;
    EXPECT_EQ(pos, c.pos) << c.name;
  }
}

TEST(TakeUntilAnyOf, ShortenedSearchGivesTheSameWinner) {
  // The second pattern only needs looking for before the first one's match;
  // an overlapping occurrence that starts earlier must still win.
  const std::string text = std::string(1000, 'x') + "abcd" + std::string(1000, 'y') + "bc";
  int pos = 1;
  TakeUntilAnyOf(text, {"cd", "abc"}, false, pos);
  // "cd" starts at 1003 and "abc" at 1001, but "abc" also ends at 1003. A search cut off right
  // before the first match would miss it.
  EXPECT_EQ(pos, 1001);
  pos = 1;
  TakeUntilAnyOf(text, {"d", "yy"}, true, pos);
  // "d" at 1004 beats "yy" at 1005; as the match is included, the position ends one past it.
  EXPECT_EQ(pos, 1005);
}

TEST(CharAccessors, NulOutsideTheText) {
  struct Case {
    const char* name;
    char (*fn)(std::string_view, int);
    int pos;
    char expected;
  };
  // Here L is 3. CharAfter reads position pos + 1 and CharBefore pos - 1, so 0 is a useful
  // argument for the first and L+1 = 4 for the second.
  const std::string text = "abc";
  const Case cases[] = {
      {"CharAt 0", CharAt, 0, '\0'},          {"CharAt 1", CharAt, 1, 'a'},
      {"CharAt L", CharAt, 3, 'c'},           {"CharAt L+1", CharAt, 4, '\0'},
      {"CharAt negative", CharAt, -1, '\0'},  {"CharAfter 0", CharAfter, 0, 'a'},
      {"CharAfter L-1", CharAfter, 2, 'c'},   {"CharAfter L", CharAfter, 3, '\0'},
      {"CharAfter -1", CharAfter, -1, '\0'},  {"CharBefore 1", CharBefore, 1, '\0'},
      {"CharBefore 2", CharBefore, 2, 'a'},   {"CharBefore L+1", CharBefore, 4, 'c'},
      {"CharBefore L+2", CharBefore, 5, '\0'}, {"CharBefore 0", CharBefore, 0, '\0'},
  };
  for (const auto& c : cases) EXPECT_EQ(c.fn(text, c.pos), c.expected) << c.name;
}

TEST(Search, Positions) {
  struct Case {
    const char* name;
    // Calculated while the table is being built, so a call that throws ends the test before any
    // row is compared.
    int got;
    int expected;
  };
  // PosFrom takes text, pattern, limit, pattern length and start. The limit bounds the end of a
  // match, not its start: "abc" at 4 in "abcabc" ends at 6, so limit 5 gives 0. LastPosUpTo
  // applies its limit the same way.
  const Case cases[] = {
      {"PosFrom within limit", PosFrom("abcabc", "abc", 6, 3, 2), 4},
      {"PosFrom match would end past limit", PosFrom("abcabc", "abc", 5, 3, 2), 0},
      {"PosFrom limit beyond L counts as L", PosFrom("abcabc", "abc", 99, 3, 2), 4},
      {"PosFrom prefix of the pattern", PosFrom("xxab", "abz", 4, 2, 1), 3},
      {"PosFrom zero length", PosFrom("abc", "a", 3, 0, 1), 0},
      {"PosFrom length beyond pattern", PosFrom("abc", "a", 3, 2, 1), 0},
      {"PosFrom limit below pattern length", PosFrom("abc", "ab", 1, 2, 1), 0},
      {"PosFrom start beyond the end", PosFrom("abc", "c", 3, 1, 9), 0},
      {"PosFrom one character", PosFrom("abcabc", "c", 6, 1, 4), 6},
      {"PosFrom compares exact case", PosFrom("ABCabc", "abc", 6, 3, 1), 4},
      {"PosFrom shift past partial match", PosFrom("aabaabaab", "aab", 9, 3, 2), 4},
      {"SearchFrom start below 1", SearchFrom("abc", "a", -3), 1},
      {"SearchFrom empty pattern", SearchFrom("abc", "", 1), 0},
      {"LastPos", LastPos("abcab", "ab"), 4},
      {"LastPos overlapping", LastPos("aaa", "aa"), 2},
      {"LastPos empty pattern", LastPos("aaa", ""), 0},
      {"LastPosUpTo", LastPosUpTo("abcab", "ab", 4), 1},
      {"LastPosUpTo limit 0", LastPosUpTo("abcab", "ab", 0), 0},
      {"LastPosUpTo limit beyond L", LastPosUpTo("abcab", "ab", 50), 4},
      {"CountOccurrences non-overlapping", CountOccurrences("aaaa", "aa"), 2},
      {"CountOccurrences odd run", CountOccurrences("aaaaa", "aa"), 2},
      {"CountOccurrences empty text", CountOccurrences("", "\n"), 0},
      {"CountOccurrences empty pattern", CountOccurrences("abc", ""), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
}

TEST(Search, PosFromRejectsStartBelowOne) {
  // SearchFrom treats a start of -3 as 1; PosFrom throws instead.
  EXPECT_THROW(PosFrom("abc", "a", 3, 1, 0), std::invalid_argument);
}

TEST(Search, HorspoolAgreesWithPlainSearch) {
  // Every pattern drawn from a small alphabet, at every start: the skip
  // table must never jump over a match.
  const std::string text = "abaabbabababbbaaabababbaabaaabbbabab";
  const std::string alphabet = "ab";
  for (int len = 1; len <= 5; ++len) {
    for (int bits = 0; bits < (1 << len); ++bits) {
      std::string pat;
      // Each bit picks one letter, lowest bit first: length 3 with bits 1 gives "baa". Lengths 1
      // to 5 make 62 patterns.
      for (int i = 0; i < len; ++i) pat += alphabet[(bits >> i) & 1];
      // The last start is one past the end, where nothing can match but the call must still be
      // valid.
      for (int start = 1; start <= static_cast<int>(text.size()) + 1; ++start) {
        // find counts from 0, hence start - 1 here and + 1 on its result below.
        const size_t want = text.find(pat, start - 1);
        EXPECT_EQ(SearchFrom(text, pat, start), want == std::string::npos ? 0 : static_cast<int>(want) + 1)
            << pat << " from " << start;
      }
    }
  }
}

}  // namespace
}  // namespace stylora
