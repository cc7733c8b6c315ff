/*
 * Matches typed text against the completion list, builds the text inserted for a chosen name and
 * measures a line's indent. The functions keep no state and work byte by byte on their arguments.
 * Case is folded for ASCII letters only, so the bytes of other UTF-8 characters must match
 * exactly.
 */
#include "assist/completion.h"

#include <algorithm>

namespace stylora {

namespace {

bool Blank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && Blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && Blank(s.back())) s.remove_suffix(1);
  return s;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

}  // namespace

bool RequestAllowed(bool explicit_request, int key) { return explicit_request || key == kKeyEnter || key == kKeySpace; }

int FindStringInPopup(const std::vector<std::string>& items, std::string_view typed) {
  std::string wanted;
  for (char c : Trim(typed))
    if (c != '\'' && c != '"') wanted += Upper(c);
  // An empty prefix would match every item, so it is answered before the search.
  if (wanted.empty()) return -1;
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string_view item = Trim(items[i]);
    // std::equal takes no end for the item, so a shorter one must be skipped before it is read.
    if (item.size() < wanted.size()) continue;
    if (std::equal(wanted.begin(), wanted.end(), item.begin(), [](char w, char c) { return w == Upper(c); }))
      return static_cast<int>(i);
  }
  return -1;
}

std::string InsertionText(std::string_view item, int form, bool& follow_up) {
  if (item.substr(0, 6) == "#bool#") item.remove_prefix(6);
  std::string text(item);
  follow_up = false;
  switch (form) {
    case 0:
      text += ": ;";
      follow_up = true;
      break;
    case 1:
      text += ";";
      break;
    case 3:
      text += ": ";
      follow_up = true;
      break;
    default:
      break;
  }
  return text;
}

int LeadingBlanks(std::string_view line) {
  int n = 0;
  while (n < static_cast<int>(line.size()) && Blank(line[static_cast<size_t>(n)])) ++n;
  return n;
}

}  // namespace stylora
