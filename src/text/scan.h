// Character-class scanning and searching over 8-bit texts with 1-based positions.
//
// Position 0 lies before the text and size()+1 after it; a character read
// outside the text is NUL. The run-taking functions move the position they are
// given to the first character they did not take and never fail: a start
// outside the range they accept gives an empty run and leaves it unchanged.
// Searches are case-sensitive on exact bytes and answer 0 for "not found".
// Texts longer than INT_MAX - 1 bytes are seen only up to that length.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/charset.h"

namespace stylora {

// Length of a text as a position, capped so that L + 1 still fits an int.
int TextLength(std::string_view text);

// Forward from pos (1 or more): the characters in `set`; pos ends after the run.
std::string TakeCharsIn(std::string_view text, const CharSet& set, int& pos);
// Forward from pos (1 or more): the characters not in `set`; pos ends after the run.
std::string TakeCharsUntil(std::string_view text, const CharSet& set, int& pos);
// As TakeCharsIn and TakeCharsUntil when only the position matters.
void SkipCharsIn(std::string_view text, const CharSet& set, int& pos);
void SkipCharsUntil(std::string_view text, const CharSet& set, int& pos);

// Backward from pos (0 to L), pos included: the characters in `set`, in text
// order; pos ends just before the run.
std::string TakeCharsInBack(std::string_view text, const CharSet& set, int& pos);
// Backward from pos (0 to L): the characters not in `set`; pos ends just before the run.
std::string TakeCharsUntilBack(std::string_view text, const CharSet& set, int& pos);

// Takes text from pos up to the earliest occurrence of any pattern (the first
// listed wins a tie). With include_match pos ends after the pattern, else on
// it. When nothing occurs pos becomes L (not L + 1) and the piece stops just
// before the last character. Empty patterns never match; a start below 1
// counts as 1.
std::string TakeUntilAnyOf(std::string_view text, const std::vector<std::string>& patterns,
                           bool include_match, int& pos);

char CharAt(std::string_view text, int pos);      // the character at pos
char CharAfter(std::string_view text, int pos);   // the character at pos + 1
char CharBefore(std::string_view text, int pos);  // the character at pos - 1

// First occurrence of the first `pattern_len` characters of `pattern` that
// starts at or after `start` and ends at or before `limit` (a limit beyond the
// text counts as L). 0 when pattern_len is below 1 or longer than the pattern,
// when limit < pattern_len, or when nothing occurs. A start below 1 is a
// programming error: throws std::invalid_argument("Assertion failure").
int PosFrom(std::string_view text, std::string_view pattern, int limit, int pattern_len, int start);
// First occurrence at or after start (a start below 1 counts as 1).
int SearchFrom(std::string_view text, std::string_view pattern, int start);
// Last occurrence, overlapping ones included ("aa" in "aaa" is at 2).
int LastPos(std::string_view text, std::string_view pattern);
// Last occurrence that ends at or before `limit`.
int LastPosUpTo(std::string_view text, std::string_view pattern, int limit);
// Non-overlapping occurrences counted left to right.
int CountOccurrences(std::string_view text, std::string_view pattern);

}  // namespace stylora
