// Find: a literal search in an editor's UTF-8 text, down from a place or up
// to it, with or without letter case (A to Z only), never wrapping.
//
// Offsets are bytes. A valid UTF-8 pattern can only match at a character's
// first byte, so a match selects exactly the characters matched.
#pragma once

#include <string_view>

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
};

// The byte offset of the match, -1 when there is none (or the pattern is
// empty). Down: the first match from the end of the selection, or from the
// caret. Up: the last match that ends before the selection, or with no
// selection, by the end of the character just after the caret.
int FindNextMatch(const TFindRequest& request);

}  // namespace stylora
