/*
 * Splits long lines for display and translates between the split text and the original.
 * DisplayBreakPlaces picks offsets in the document and InsertDisplayBreaks puts a "\n" at each,
 * after which a DisplayBreaks holds where those characters stand in the editor. The two scales
 * differ: the break for place k, counted from 0, stands at places[k] + k. The position list must
 * stay ascending and free of duplicates, because the lookups are binary searches, and each edit of
 * the editor's text has to be reported to keep it true.
 */
#include "text/displaybreaks.h"

#include <algorithm>

namespace stylora {

namespace {

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// Whether `text` holds "url(" (in any case) ending at `at`, the "(".
bool UrlOpensAt(std::string_view text, size_t at) {
  if (at < 3) return false;
  // Setting bit 0x20 folds case: "U" (0x55) becomes "u" (0x75).
  const auto lower = [&](size_t i) { return static_cast<char>(text[i] | 0x20); };
  if (lower(at - 3) != 'u' || lower(at - 2) != 'r' || lower(at - 1) != 'l') return false;
  // Part of a longer name ("xurl(") is a function of another name.
  if (at == 3) return true;
  const auto c = static_cast<unsigned char>(text[at - 4]);
  return !(c == '-' || c == '_' || c >= 0x80 || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'));
}

}  // namespace

std::vector<size_t> DisplayBreakPlaces(std::string_view text, size_t long_line, size_t segment) {
  std::vector<size_t> places;
  enum class State { Code, Comment, String, Url, UrlString };
  State state = State::Code;
  char quote = 0;
  bool long_here = false;   // the line being read is long
  size_t line_end = 0;      // where it ends
  size_t shown_start = 0;   // where the line on the screen starts
  for (size_t i = 0; i < text.size(); ++i) {
    if (i == 0 || IsLineEnd(text[i - 1])) {
      line_end = i;
      while (line_end < text.size() && !IsLineEnd(text[line_end])) ++line_end;
      // Measured once per line of the document; shown_start, in contrast, moves on at each break
      // placed within it.
      long_here = line_end - i > long_line;
      shown_start = i;
    }
    const char c = text[i];
    switch (state) {
      case State::Comment:
        if (c == '*' && i + 1 < text.size() && text[i + 1] == '/') {
          ++i;
          state = State::Code;
        }
        continue;
      case State::String:
      case State::UrlString:
        if (c == '\\') {
          if (i + 1 < text.size() && !IsLineEnd(text[i + 1])) ++i;
        } else if (c == quote || IsLineEnd(c)) {
          // A quoted string inside url( returns to Url, so a ")" within the quotes does not end
          // the url.
          state = state == State::String ? State::Code : State::Url;
        }
        continue;
      case State::Url:
        if (c == '\\') {
          if (i + 1 < text.size()) ++i;
        } else if (c == '"' || c == '\'') {
          quote = c;
          state = State::UrlString;
        } else if (c == ')') {
          state = State::Code;
        }
        continue;
      case State::Code:
        break;
    }
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      state = State::Comment;
      ++i;
    } else if (c == '"' || c == '\'') {
      quote = c;
      state = State::String;
    } else if (c == '\\') {
      if (i + 1 < text.size() && !IsLineEnd(text[i + 1])) ++i;
    } else if (c == '(' && UrlOpensAt(text, i)) {
      state = State::Url;
    } else if (long_here && (c == '}' || (c == ';' && i + 1 - shown_start >= segment)) && i + 1 < line_end) {
      // A "}" breaks however short the shown line is. With a segment of 200, a ";" breaks as the
      // 200th byte of the shown line but not as the 199th. At the end of a line nothing is added.
      places.push_back(i + 1);
      shown_start = i + 1;
    }
  }
  return places;
}

// "a}b}c" with places 2 and 4 becomes "a}\nb}\nc", whose breaks stand at 2 and 5.
std::string InsertDisplayBreaks(std::string_view text, const std::vector<size_t>& places) {
  std::string shown;
  shown.reserve(text.size() + places.size());
  size_t from = 0;
  for (const size_t at : places) {
    shown.append(text.substr(from, at - from));
    shown += '\n';
    from = at;
  }
  shown.append(text.substr(from));
  return shown;
}

DisplayBreaks::DisplayBreaks(std::vector<size_t> breaks) : breaks_(std::move(breaks)) {}

std::vector<size_t> DisplayBreaks::Within(size_t from, size_t to) const {
  std::vector<size_t> within;
  for (auto b = std::lower_bound(breaks_.begin(), breaks_.end(), from); b != breaks_.end() && *b < to; ++b)
    within.push_back(*b - from);
  return within;
}

void DisplayBreaks::Inserted(size_t position, size_t length) {
  if (breaks_.empty() || length == 0) return;
  // A break exactly at the position moves too: 3 bytes inserted at 2 turn breaks 2 and 5 into 5
  // and 8.
  auto b = std::lower_bound(breaks_.begin(), breaks_.end(), position);
  if (b == breaks_.end()) return;
  for (; b != breaks_.end(); ++b) *b += length;
}

void DisplayBreaks::Deleted(size_t position, size_t length) {
  if (breaks_.empty() || length == 0) return;
  const auto first = std::lower_bound(breaks_.begin(), breaks_.end(), position);
  if (first == breaks_.end()) return;
  // Deleting 4 bytes at 3 from breaks 2, 5 and 9 drops 5 and moves 9 to 5. The shift comes before
  // the erase, which would invalidate last.
  const auto last = std::lower_bound(first, breaks_.end(), position + length);
  for (auto b = last; b != breaks_.end(); ++b) *b -= length;
  breaks_.erase(first, last);
}

// Moves no later break, so the inserted character must also be reported through Inserted, and
// before this call, or the new break would be shifted as well.
void DisplayBreaks::Add(size_t position) {
  const auto at = std::lower_bound(breaks_.begin(), breaks_.end(), position);
  if (at != breaks_.end() && *at == position) return;
  breaks_.insert(at, position);
}

bool DisplayBreaks::IsBreak(size_t position) const {
  return std::binary_search(breaks_.begin(), breaks_.end(), position);
}

size_t DisplayBreaks::Before(size_t position) const {
  // A break at the position itself is not counted, so with a break at 2, positions 2 and 3 both
  // map to document offset 2.
  return static_cast<size_t>(std::lower_bound(breaks_.begin(), breaks_.end(), position) - breaks_.begin());
}

size_t DisplayBreaks::FromDocument(size_t offset) const {
  // Break i stands in front of document offset breaks_[i] - i, which never
  // falls as i grows: the breaks in front of `offset` or at it are the first
  // ones up to the first standing further on.
  size_t low = 0;
  size_t high = breaks_.size();
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (breaks_[middle] - middle <= offset) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  // With breaks at 2 and 5, which stand before offsets 2 and 4, offset 3 gives 4 and offset 4
  // gives 6.
  return offset + low;
}

std::string DisplayBreaks::Strip(std::string_view text, size_t from) const {
  std::string document;
  document.reserve(text.size());
  StripTo(document, text, from);
  return document;
}

void DisplayBreaks::StripTo(std::string& document, std::string_view text, size_t from) const {
  size_t done = 0;  // of `text`
  for (auto b = std::lower_bound(breaks_.begin(), breaks_.end(), from);
       b != breaks_.end() && *b < from + text.size(); ++b) {
    // Breaks are told by position, not by character, so real line ends of the document are kept.
    // With breaks 2 and 5, "\nb}" from 2 yields "b}".
    const size_t at = *b - from;
    document.append(text.substr(done, at - done));
    done = at + 1;
  }
  document.append(text.substr(done));
}

}  // namespace stylora
