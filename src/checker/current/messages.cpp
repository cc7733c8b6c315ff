/*
 * Recognises and strips vendor prefixes, and measures how far apart two spellings are so that
 * messages can suggest a name. A name without a prefix comes back unchanged, and the stripped one
 * is a view into the caller's text.
 */
#include "checker/current/messages.h"

#include <algorithm>
#include <vector>

namespace stylora::current {

bool IsVendorPrefixed(std::string_view name) {
  return name.size() > 2 && name[0] == '-' && name[1] != '-' && name.find('-', 1) != std::string_view::npos;
}

// "-webkit-transition" gives "transition".
std::string_view WithoutVendorPrefix(std::string_view name) {
  if (!IsVendorPrefixed(name)) return name;
  return name.substr(name.find('-', 1) + 1);
}

int EditDistance(std::string_view a, std::string_view b, int limit) {
  // Lengths that differ by more than the limit need that many insertions alone, so no table is
  // built.
  if (static_cast<int>(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > limit) {
    return limit + 1;
  }
  std::vector<int> before(b.size() + 1), prev(b.size() + 1), cur(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) prev[j] = static_cast<int>(j);
  int prevBest = 0;
  for (size_t i = 1; i <= a.size(); ++i) {
    cur[0] = static_cast<int>(i);
    int best = cur[0];
    for (size_t j = 1; j <= b.size(); ++j) {
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // For "widht" against "width" this turns two substitutions into one edit.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) cur[j] = std::min(cur[j], before[j - 2] + 1);
      best = std::min(best, cur[j]);
    }
    // A swap reaches back two rows: only two rows past the limit end it.
    if (best > limit && prevBest > limit) return limit + 1;
    prevBest = best;
    // Rotates the rows: `before` and `prev` move down one, and `cur` gets the oldest row to
    // overwrite.
    std::swap(before, prev);
    std::swap(prev, cur);
  }
  return std::min(prev[b.size()], limit + 1);
}

}  // namespace stylora::current
