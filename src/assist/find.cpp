/*
 * Literal search over bytes: both entry points reduce the request to a Folded pair of views and
 * run std::string_view searches on it. Without letter case those views show lowered copies;
 * lowering replaces A to Z one byte for one byte, so an offset found in a copy is equally an
 * offset in the caller's text. A whole-word request tests each candidate after it is found and
 * moves on from a rejected one.
 */
#include "assist/find.h"

#include <algorithm>
#include <string>

namespace stylora {

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

// The bytes of the character that begins at `at`.
int CharBytes(std::string_view text, int at) {
  const int n = static_cast<int>(text.size());
  if (at >= n) return 0;
  int end = at + 1;
  while (end < n && (static_cast<unsigned char>(text[static_cast<size_t>(end)]) & 0xC0) == 0x80) ++end;
  return end - at;
}

// A character of a CSS name: the bytes of non-ASCII characters count.
bool NameByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_' || b == '-' ||
         b >= 0x80;
}

// The text and pattern compared: lowered copies without case.
struct Folded {
  // When case is ignored the views below point into these strings, so a Folded has to stay where
  // it was built. With match_case the strings stay empty and the views keep showing the request's
  // text.
  std::string lowered_text, lowered_pattern;
  std::string_view text, pattern;
  explicit Folded(const TFindRequest& request) : text(request.text), pattern(request.pattern) {
    if (request.match_case) return;
    lowered_text = Lower(text);
    lowered_pattern = Lower(pattern);
    text = lowered_text;
    pattern = lowered_pattern;
  }
  bool WholeWordAt(size_t at) const {
    const size_t end = at + pattern.size();
    return (at == 0 || !NameByte(text[at - 1])) && (end >= text.size() || !NameByte(text[end]));
  }
};

}  // namespace

int FindNextMatch(const TFindRequest& request) {
  if (request.pattern.empty()) return -1;
  const Folded f(request);
  const std::string_view text = f.text, pattern = f.pattern;
  const int n = static_cast<int>(text.size());
  const int plen = static_cast<int>(pattern.size());
  size_t found = std::string_view::npos;
  if (request.up) {
    // Matches end at or before `limit`.
    int limit = request.selection_length > 0 ? request.selection_start
                                             : request.caret + CharBytes(text, std::max(request.caret, 0));
    limit = std::clamp(limit, 0, n);
    // The last start from which a match still ends by the limit: with limit 10 and a pattern of 3
    // bytes, rfind begins at 7. Without the test, a negative difference would become a huge
    // size_t.
    if (limit >= plen) found = text.rfind(pattern, static_cast<size_t>(limit - plen));
    // A rejected match at 0 ends the search, since found - 1 would wrap to npos and rfind would
    // start over from the end of the text.
    while (request.whole_word && found != std::string_view::npos && !f.WholeWordAt(found))
      found = found == 0 ? std::string_view::npos : text.rfind(pattern, found - 1);
  } else {
    int from = request.selection_length > 0 ? request.selection_start + request.selection_length : request.caret;
    from = std::clamp(from, 0, n);
    found = text.find(pattern, static_cast<size_t>(from));
    while (request.whole_word && found != std::string_view::npos && !f.WholeWordAt(found))
      found = text.find(pattern, found + 1);
  }
  return found == std::string_view::npos ? -1 : static_cast<int>(found);
}

std::vector<int> FindAllMatches(const TFindRequest& request) {
  std::vector<int> matches;
  // An empty pattern would be found at 0 and move the loop below on by 0 bytes for ever.
  if (request.pattern.empty()) return matches;
  const Folded f(request);
  size_t found = f.text.find(f.pattern);
  while (found != std::string_view::npos) {
    if (!request.whole_word || f.WholeWordAt(found)) {
      matches.push_back(static_cast<int>(found));
      found = f.text.find(f.pattern, found + f.pattern.size());
    } else {
      found = f.text.find(f.pattern, found + 1);
    }
  }
  return matches;
}

}  // namespace stylora
