/*
 * Rewrites line breaks as CR LF and turns byte positions of a text into lines and columns.
 * Throughout, a CR is first checked for a following LF, so that the pair counts as one break.
 * LineIndex builds its table with LineStarts at the first At call, finds the line there by binary
 * search and counts characters for the column. At changes cached members although it is const, and
 * the index holds only a view, so the text must outlive it.
 */
#include "text/lines.h"

#include <algorithm>
#include <cstring>

#include "text/scan.h"

namespace stylora {

namespace {

template <typename Text>
Text Normalize(std::basic_string_view<typename Text::value_type> text) {
  using Char = typename Text::value_type;
  static constexpr Char kCrLf[] = {Char('\r'), Char('\n')};
  Text out;
  out.reserve(text.size() + text.size() / 16 + 2);
  // Runs without a line break are copied whole.
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const Char c = text[i];
    if (c != Char('\r') && c != Char('\n')) continue;
    out.append(text.data() + run, i - run);
    out.append(kCrLf, 2);
    // Steps over the LF of a pair, which would otherwise be written as a second break.
    if (c == Char('\r') && i + 1 < text.size() && text[i + 1] == Char('\n')) ++i;
    run = i + 1;
  }
  out.append(text.data() + run, text.size() - run);
  return out;
}

template <typename Char>
LineBreakStyle StyleOf(std::basic_string_view<Char> text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == Char('\n')) return lbLf;
    // A CR that is the text's last character counts as a lone one.
    if (text[i] == Char('\r')) return i + 1 < text.size() && text[i + 1] == Char('\n') ? lbCrLf : lbCr;
  }
  return lbLf;
}

}  // namespace

LineBreakStyle LineBreakStyleOf(std::u16string_view text) { return StyleOf(text); }
LineBreakStyle LineBreakStyleOf(std::string_view text) { return StyleOf(text); }

std::u16string NormalizeLineBreaks(std::u16string_view text) { return Normalize<std::u16string>(text); }
std::string NormalizeLineBreaks(std::string_view text) {
  // Bytes: memchr finds the breaks, and the runs between go out whole.
  std::string out;
  out.reserve(text.size() + text.size() / 16 + 2);
  const char* p = text.data();
  const char* const end = p + text.size();
  const char* nextLf = static_cast<const char*>(std::memchr(p, '\n', text.size()));
  const char* nextCr = static_cast<const char*>(std::memchr(p, '\r', text.size()));
  while (nextLf != nullptr || nextCr != nullptr) {
    // Takes the earlier of the two breaks; in a CR LF pair that is the CR.
    const char* at = nextCr == nullptr || (nextLf != nullptr && nextLf < nextCr) ? nextLf : nextCr;
    out.append(p, static_cast<size_t>(at - p));
    out.append("\r\n", 2);
    p = at + (*at == '\r' && at + 1 < end && at[1] == '\n' ? 2 : 1);
    // Searched again only once p has passed it, so a text without any CR is scanned for CR a
    // single time.
    if (nextLf != nullptr && nextLf < p) nextLf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    if (nextCr != nullptr && nextCr < p) nextCr = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(end - p)));
  }
  out.append(p, static_cast<size_t>(end - p));
  return out;
}

std::vector<size_t> LineStarts(std::string_view text) {
  std::vector<size_t> starts{0};
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  // Each LF is found by memchr, a CR LF counting once; a lone CR ends a line
  // too, and is looked for only inside the lines the LFs mark off.
  for (const char* from = begin; from < end;) {
    const char* lf = static_cast<const char*>(std::memchr(from, '\n', static_cast<size_t>(end - from)));
    const char* stop = lf ? lf : end;
    // Leaves the CR of a pair out of the search below. In "a\rb\r\nc" stop becomes 3, the lone CR
    // gives start 2 and the LF gives 5, so the result is {0, 2, 5}.
    if (lf && stop > from && stop[-1] == '\r') --stop;
    for (const char* cr = from; cr < stop;) {
      cr = static_cast<const char*>(std::memchr(cr, '\r', static_cast<size_t>(stop - cr)));
      if (!cr) break;
      ++cr;
      starts.push_back(static_cast<size_t>(cr - begin));
    }
    if (!lf) break;
    from = lf + 1;
    // A text that ends in a break gets a last start equal to its size: an empty final line.
    starts.push_back(static_cast<size_t>(from - begin));
  }
  return starts;
}

size_t CountCharacters(std::string_view utf8) {
  return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    // UTF-8 continuation bytes have the form 10xxxxxx.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

LineIndex::LineIndex(std::string_view utf8) : text_(utf8) {}

LineIndex::Place LineIndex::At(int pos) const {
  const int len = TextLength(text_);
  // Empty can only mean not built yet, since LineStarts returns at least the 0.
  if (starts_.empty()) starts_ = LineStarts(text_.substr(0, static_cast<size_t>(len)));
  const int offset = std::clamp(pos - 1, 0, len);
  const auto it = std::upper_bound(starts_.begin(), starts_.end(), static_cast<size_t>(offset)) - 1;
  Place place;
  place.line = static_cast<int>(it - starts_.begin()) + 1;
  int from = static_cast<int>(*it);
  if (last_.line == place.line && last_offset_ >= from && last_offset_ <= offset) {
    from = last_offset_;
    place.column = last_.column;
  }
  place.column += static_cast<int>(CountCharacters(text_.substr(static_cast<size_t>(from), static_cast<size_t>(offset - from))));
  last_offset_ = offset;
  last_ = place;
  return place;
}

}  // namespace stylora
