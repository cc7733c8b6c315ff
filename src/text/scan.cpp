/*
 * Scans and searches text by 1-based int positions, with 0 for "not found". The forward Skip and
 * Take functions share SkipForward, which leaves pos on the character that ended the run, so that
 * calls can be chained. Forward searches pass through PosFrom, which turns positions into the
 * 0-based half-open range that Horspool expects, while the LastPos functions rely on rfind.
 */
#include "text/scan.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <stdexcept>

namespace stylora {

namespace {

// Boyer-Moore-Horspool over hay[from, end): index of the first match that
// lies wholly inside the range, or npos.
size_t Horspool(std::string_view hay, size_t from, size_t end, std::string_view needle) {
  const size_t m = needle.size();
  // from > end is tested before the subtraction, which would wrap around in size_t.
  if (m == 0 || end > hay.size() || from > end || end - from < m) return std::string_view::npos;
  const char* base = hay.data();
  if (m == 1) {
    const void* hit = std::memchr(base + from, needle[0], end - from);
    return hit ? static_cast<const char*>(hit) - base : std::string_view::npos;
  }
  std::array<size_t, 256> shift;
  shift.fill(m);
  // The last byte is left out, so no shift is 0 and the search always advances. For "abc", 'a'
  // shifts by 2, 'b' by 1 and other bytes by 3.
  for (size_t i = 0; i + 1 < m; ++i) shift[static_cast<unsigned char>(needle[i])] = m - 1 - i;
  const char last = needle[m - 1];
  for (size_t i = from; i + m <= end;) {
    const char tail = base[i + m - 1];
    if (tail == last && std::memcmp(base + i, needle.data(), m - 1) == 0) return i;
    i += shift[static_cast<unsigned char>(tail)];
  }
  return std::string_view::npos;
}

template <bool kWanted>
void SkipForward(std::string_view text, const CharSet& set, int& pos) {
  const int len = TextLength(text);
  // A pos outside the text stays as it is, including the len + 1 that an earlier run to the end
  // leaves.
  if (pos < 1 || pos > len) return;
  while (pos <= len && set.Contains(text[pos - 1]) == kWanted) ++pos;
}

template <bool kWanted>
std::string TakeForward(std::string_view text, const CharSet& set, int& pos) {
  const int from = pos;
  SkipForward<kWanted>(text, set, pos);
  return pos > from ? std::string(text.substr(from - 1, pos - from)) : std::string();
}

// The run ends at pos itself, and pos moves to the character before it, or 0 at the text's start.
// Taking digits back from 4 in "ab12" returns "12" and leaves pos at 2.
template <bool kWanted>
std::string TakeBackward(std::string_view text, const CharSet& set, int& pos) {
  const int len = TextLength(text);
  if (pos < 0 || pos > len) return {};
  int i = pos;
  while (i >= 1 && set.Contains(text[i - 1]) == kWanted) --i;
  std::string run(text.substr(i, pos - i));
  pos = i;
  return run;
}

}  // namespace

int TextLength(std::string_view text) {
  // Capped one below INT_MAX so that the position just past the end still fits in an int.
  return static_cast<int>(std::min<size_t>(text.size(), INT_MAX - 1));
}

std::string TakeCharsIn(std::string_view text, const CharSet& set, int& pos) {
  return TakeForward<true>(text, set, pos);
}
std::string TakeCharsUntil(std::string_view text, const CharSet& set, int& pos) {
  return TakeForward<false>(text, set, pos);
}
void SkipCharsIn(std::string_view text, const CharSet& set, int& pos) { SkipForward<true>(text, set, pos); }
void SkipCharsUntil(std::string_view text, const CharSet& set, int& pos) { SkipForward<false>(text, set, pos); }
std::string TakeCharsInBack(std::string_view text, const CharSet& set, int& pos) {
  return TakeBackward<true>(text, set, pos);
}
std::string TakeCharsUntilBack(std::string_view text, const CharSet& set, int& pos) {
  return TakeBackward<false>(text, set, pos);
}

std::string TakeUntilAnyOf(std::string_view text, const std::vector<std::string>& patterns,
                           bool include_match, int& pos) {
  const int len = TextLength(text);
  if (len == 0) return {};
  const int entry = std::max(pos, 1);
  int best = 0;
  const std::string* winner = nullptr;
  size_t longest = 0;
  for (const auto& p : patterns) longest = std::max(longest, p.size());
  for (const auto& p : patterns) {
    if (p.empty()) continue;
    // Once an occurrence is known, a later pattern can only win by starting
    // before it, so the search need not run past best + longest.
    int limit = len;
    if (best > 0) limit = static_cast<int>(std::min<long long>(len, best - 1LL + longest));
    const int at = entry > len ? 0 : PosFrom(text, p, limit, static_cast<int>(p.size()), entry);
    // The strict comparison lets the pattern listed first win when two start at the same place.
    if (at > 0 && (best == 0 || at < best)) {
      best = at;
      winner = &p;
    }
  }
  if (best == 0) {
    // Without a match pos goes onto the last character, which is not returned: "abc" from 1 gives
    // "ab" and pos 3. From len + 1 this moves pos back, so looping callers must ensure their own
    // progress.
    pos = len;
  } else {
    pos = best + (include_match ? static_cast<int>(winner->size()) : 0);
  }
  if (pos <= entry) return {};
  return std::string(text.substr(entry - 1, pos - entry));
}

char CharAt(std::string_view text, int pos) {
  return pos >= 1 && pos <= TextLength(text) ? text[pos - 1] : '\0';
}
// Accepts pos 0, which gives the first character.
char CharAfter(std::string_view text, int pos) {
  return pos >= 0 && pos < TextLength(text) ? text[pos] : '\0';
}
// Accepts one past the end, which gives the last character.
char CharBefore(std::string_view text, int pos) {
  return pos > 1 && pos <= TextLength(text) + 1 ? text[pos - 2] : '\0';
}

int PosFrom(std::string_view text, std::string_view pattern, int limit, int pattern_len, int start) {
  if (start < 1) throw std::invalid_argument("Assertion failure");
  if (pattern_len <= 0 || static_cast<size_t>(pattern_len) > pattern.size()) return 0;
  // A match must end by `limit`, not merely start there. A negative limit returns 0 below, before
  // the cast to size_t.
  const int end = std::min(limit, TextLength(text));
  if (end < pattern_len) return 0;
  const size_t at = Horspool(text, static_cast<size_t>(start) - 1, static_cast<size_t>(end),
                             pattern.substr(0, pattern_len));
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

int SearchFrom(std::string_view text, std::string_view pattern, int start) {
  return PosFrom(text, pattern, TextLength(text), static_cast<int>(std::min<size_t>(pattern.size(), INT_MAX)),
                 std::max(start, 1));
}

int LastPos(std::string_view text, std::string_view pattern) {
  return LastPosUpTo(text, pattern, TextLength(text));
}

// As in PosFrom, the match must lie wholly within `limit`: "ab" in "abab" up to 3 gives 1, not 3.
int LastPosUpTo(std::string_view text, std::string_view pattern, int limit) {
  if (pattern.empty() || limit <= 0) return 0;
  const size_t at = text.substr(0, std::min(limit, TextLength(text))).rfind(pattern);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

int CountOccurrences(std::string_view text, std::string_view pattern) {
  if (text.empty() || pattern.empty()) return 0;
  int count = 0;
  // Resumes after the whole match, so overlapping ones are not counted: "aa" occurs once in "aaa".
  for (int at = SearchFrom(text, pattern, 1); at > 0;
       at = SearchFrom(text, pattern, at + static_cast<int>(pattern.size()))) {
    ++count;
  }
  return count;
}

}  // namespace stylora
