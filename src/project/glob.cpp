#include "project/glob.h"

#include <algorithm>
#include <vector>

namespace stylora {

namespace {

// Whole-string match by dynamic programming over (pattern, path) prefixes,
// so that patterns full of stars cannot take exponential time.
bool MatchesWhole(std::string_view p, std::string_view s) {
  // can[j]: the pattern read so far matches the first j characters of s.
  std::vector<char> can(s.size() + 1, 0), next(s.size() + 1, 0);
  can[0] = 1;
  for (size_t i = 0; i < p.size();) {
    std::fill(next.begin(), next.end(), 0);
    if (p.substr(i, 3) == "**/") {
      // No folder at all ("a/**/b" matches "a/b"), or any run that ends a folder name.
      bool reached = false;
      for (size_t j = 0; j <= s.size(); ++j) {
        if (j > 0 && s[j - 1] == '/' && reached) next[j] = 1;
        if (can[j]) next[j] = 1, reached = true;
      }
      i += 3;
    } else if (p.substr(i, 2) == "**") {
      bool reached = false;
      for (size_t j = 0; j <= s.size(); ++j) next[j] = reached = reached || can[j];
      i += 2;
    } else if (p[i] == '*') {
      for (size_t j = 0; j <= s.size(); ++j) next[j] = can[j] || (j > 0 && next[j - 1] && s[j - 1] != '/');
      i += 1;
    } else {
      for (size_t j = 0; j < s.size(); ++j) {
        if (can[j] && (p[i] == '?' ? s[j] != '/' : p[i] == s[j])) next[j + 1] = 1;
      }
      i += 1;
    }
    can.swap(next);
  }
  return can[s.size()] != 0;
}

}  // namespace

bool GlobMatches(std::string_view pattern, std::string_view path) {
  if (pattern.starts_with('/')) return MatchesWhole(pattern.substr(1), path);
  if (pattern.find('/') != std::string_view::npos) return MatchesWhole(pattern, path);
  for (size_t from = 0;;) {
    if (MatchesWhole(pattern, path.substr(from))) return true;
    const size_t slash = path.find('/', from);
    if (slash == std::string_view::npos) return false;
    from = slash + 1;
  }
}

}  // namespace stylora
