#include "live/positions.h"

#include <algorithm>

#include "live/context.h"
#include "text/lines.h"

namespace stylora::live {

namespace {

// The bytes of the UTF-8 sequence a lead byte opens; 1 for a byte that opens none.
size_t SequenceLength(unsigned char c) {
  if (c >= 0xF0 && c <= 0xF4) return 4;
  if (c >= 0xE0) return c <= 0xEF ? 3 : 1;
  if (c >= 0xC2) return 2;
  return 1;
}

bool Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the character at `i`: a sequence cut short counts its lead byte only.
size_t CharLength(std::string_view s, size_t i) {
  const size_t n = SequenceLength(static_cast<unsigned char>(s[i]));
  if (i + n > s.size()) return 1;
  for (size_t k = 1; k < n; ++k) {
    if (!Continuation(static_cast<unsigned char>(s[i + k]))) return 1;
  }
  return n;
}

}  // namespace

LineTable::LineTable(std::string_view text) : text_(text), starts_(LineStarts(text)) {}

size_t LineTable::LineEnd(int line) const {
  if (line < 0) return 0;
  const auto l = static_cast<size_t>(line);
  if (l >= starts_.size()) return text_.size();
  const size_t start = starts_[l];
  size_t end = l + 1 < starts_.size() ? starts_[l + 1] : text_.size();
  // Only a line followed by another ends in a break: LF, CR or CR LF.
  if (end > start && l + 1 < starts_.size() && text_[end - 1] == '\n') --end;
  if (end > start && l + 1 < starts_.size() && text_[end - 1] == '\r') --end;
  return end;
}

LineTable::Place LineTable::PlaceOf(size_t offset) const {
  offset = std::min(offset, text_.size());
  const auto it = std::upper_bound(starts_.begin(), starts_.end(), offset);
  const int line = static_cast<int>(it - starts_.begin()) - 1;
  const size_t end = std::min(offset, LineEnd(line));
  size_t i = starts_[static_cast<size_t>(line)];
  int units = 0;
  if (lastLine_ == line && lastAt_ <= end && lastAt_ >= i) {
    i = lastAt_;
    units = lastUnits_;
  }
  while (i < end) {
    const size_t n = CharLength(text_, i);
    if (i + n > end) break;  // inside a sequence: its start
    units += n == 4 ? 2 : 1;
    i += n;
  }
  lastLine_ = line;
  lastAt_ = i;
  lastUnits_ = units;
  return {{line, units}, i};
}

size_t LineTable::OffsetOf(LspPosition p) const {
  if (p.line < 0) return 0;
  if (static_cast<size_t>(p.line) >= starts_.size()) return text_.size();
  size_t i = starts_[static_cast<size_t>(p.line)];
  const size_t end = LineEnd(p.line);
  int units = 0;
  while (i < end && units < p.character) {
    const size_t n = CharLength(text_, i);
    const int u = n == 4 ? 2 : 1;
    if (units + u > p.character) break;
    units += u;
    i += n;
  }
  return i;
}

const CssTokens& LiveText::Tokens() const {
  if (!tokens_) tokens_ = std::make_shared<const CssTokens>(text_);
  return *tokens_;
}

LiveText& LiveText::operator=(const LiveText& other) {
  if (this != &other) {
    tokens_.reset();
    text_ = other.text_;
    lines_ = other.lines_;
    lines_.Rebind(text_);
  }
  return *this;
}

LiveText& LiveText::operator=(LiveText&& other) {
  if (this != &other) {
    tokens_.reset();
    text_ = std::move(other.text_);
    lines_ = std::move(other.lines_);
    lines_.Rebind(text_);
    other.SetText({});
  }
  return *this;
}

void LiveText::SetText(std::string text) {
  tokens_.reset();
  text_ = std::move(text);
  lines_ = LineTable(text_);
}

void LineTable::Replaced(std::string_view text, size_t begin, size_t oldEnd, size_t length) {
  // Whether a byte starts a line depends on the two bytes before it and on
  // itself: a start up to one byte before the change, or from two bytes after
  // it, stays one.
  const auto firstKept = std::lower_bound(starts_.begin(), starts_.end(), oldEnd + 2);
  const auto lastBefore = std::upper_bound(starts_.begin(), starts_.end(), begin == 0 ? 0 : begin - 1) - 1;
  const size_t from = *lastBefore;
  const bool toEnd = firstKept == starts_.end();
  const size_t to = toEnd ? text.size() : *firstKept - oldEnd + begin + length;
  std::vector<size_t> inner = LineStarts(text.substr(from, to - from));
  std::vector<size_t> starts(starts_.begin(), lastBefore + 1);
  starts.reserve(starts_.size() + inner.size());
  for (size_t k = 1; k < inner.size(); ++k) {
    if (!toEnd && inner[k] == to - from) break;  // the first start kept, added below
    starts.push_back(from + inner[k]);
  }
  for (auto it = firstKept; it != starts_.end(); ++it) starts.push_back(*it - oldEnd + begin + length);
  starts_ = std::move(starts);
  text_ = text;
  lastLine_ = -1;
}

void LiveText::Replace(const LspRange& range, std::string_view with) {
  const size_t end = lines_.OffsetOf(range.end);
  const size_t begin = std::min(lines_.OffsetOf(range.start), end);
  tokens_.reset();
  text_.replace(begin, end - begin, with);
  lines_.Replaced(text_, begin, end, with.size());
}

}  // namespace stylora::live
