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

}  // namespace

int FindNextMatch(const TFindRequest& request) {
  if (request.pattern.empty()) return -1;
  std::string lowered_text, lowered_pattern;
  std::string_view text = request.text, pattern = request.pattern;
  if (!request.match_case) {
    lowered_text = Lower(text);
    lowered_pattern = Lower(pattern);
    text = lowered_text;
    pattern = lowered_pattern;
  }
  const int n = static_cast<int>(text.size());
  const int plen = static_cast<int>(pattern.size());
  size_t found = std::string_view::npos;
  if (request.up) {
    // Matches end at or before `limit`.
    int limit = request.selection_length > 0 ? request.selection_start
                                             : request.caret + CharBytes(text, std::max(request.caret, 0));
    limit = std::clamp(limit, 0, n);
    if (limit >= plen) found = text.rfind(pattern, static_cast<size_t>(limit - plen));
  } else {
    int from = request.selection_length > 0 ? request.selection_start + request.selection_length : request.caret;
    from = std::clamp(from, 0, n);
    found = text.find(pattern, static_cast<size_t>(from));
  }
  return found == std::string_view::npos ? -1 : static_cast<int>(found);
}

}  // namespace stylora
