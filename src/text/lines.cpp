#include "text/lines.h"

#include <algorithm>

#include "text/scan.h"

namespace stylora {

namespace {

template <typename Text>
Text Normalize(std::basic_string_view<typename Text::value_type> text) {
  using Char = typename Text::value_type;
  Text out(text.size() * 2, Char(0));  // each character gives at most two
  Char* o = out.data();
  for (size_t i = 0; i < text.size(); ++i) {
    const Char c = text[i];
    if (c == Char('\r') || c == Char('\n')) {
      *o++ = Char('\r');
      *o++ = Char('\n');
      if (c == Char('\r') && i + 1 < text.size() && text[i + 1] == Char('\n')) ++i;
    } else {
      *o++ = c;
    }
  }
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

}  // namespace

std::u16string NormalizeLineBreaks(std::u16string_view text) { return Normalize<std::u16string>(text); }
std::string NormalizeLineBreaks(std::string_view text) { return Normalize<std::string>(text); }

LineIndex::LineIndex(std::string_view utf8) : text_(utf8) {
  starts_.push_back(0);
  const int len = TextLength(utf8);
  for (int i = 0; i < len; ++i) {
    const char c = utf8[i];
    if (c == '\n' || (c == '\r' && (i + 1 >= len || utf8[i + 1] != '\n'))) starts_.push_back(i + 1);
  }
}

LineIndex::Place LineIndex::At(int pos) const {
  const int len = TextLength(text_);
  const int offset = std::clamp(pos - 1, 0, len);
  const auto it = std::upper_bound(starts_.begin(), starts_.end(), offset) - 1;
  Place place;
  place.line = static_cast<int>(it - starts_.begin()) + 1;
  int from = *it;
  if (last_.line == place.line && last_offset_ >= from && last_offset_ <= offset) {
    from = last_offset_;
    place.column = last_.column;
  }
  for (int i = from; i < offset; ++i) {
    if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) ++place.column;
  }
  last_offset_ = offset;
  last_ = place;
  return place;
}

}  // namespace stylora
