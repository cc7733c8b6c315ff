// Find: a literal search in an editor's UTF-8 text, down from a place or up
// to it, with or without letter case (A to Z only), as a whole word or
// anywhere, never wrapping; and every match at once, for Replace All.
//
// Offsets are bytes. A valid UTF-8 pattern can only match at a character's
// first byte, so a match selects exactly the characters matched.
#pragma once

#include <string_view>
#include <vector>

namespace stylora {

struct TFindRequest {
  std::string_view text;
  std::string_view pattern;
  bool match_case = false;
  bool up = false;
  // The selection (byte offset and length) and the caret.
  int selection_start = 0;
  int selection_length = 0;
  int caret = 0;
  // Only a match with no name character (letter, digit, "_", "-" or any
  // non-ASCII character) right before or after it: "color" is no whole
  // word in "background-color".
  bool whole_word = false;
};

// The byte offset of the match, -1 when there is none (or the pattern is
// empty). Down: the first match from the end of the selection, or from the
// caret. Up: the last match that ends before the selection, or with no
// selection, by the end of the character just after the caret.
int FindNextMatch(const TFindRequest& request);

// The byte offsets of every match in the text from its start, left to right
// and not overlapping, by the case and whole-word options of `request` (its
// direction and places do not count).
std::vector<int> FindAllMatches(const TFindRequest& request);

}  // namespace stylora
