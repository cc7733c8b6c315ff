// Lines and columns of a text as people count them: 1-based, with columns in
// characters (a UTF-8 sequence is one), and CR LF, CR or LF ending a line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace stylora {

// Every line break (CR LF, lone CR, lone LF) written as CR LF, the editors' own.
std::u16string NormalizeLineBreaks(std::u16string_view text);
std::string NormalizeLineBreaks(std::string_view text);

// How a file writes its line breaks, as ConvertLineBreaks takes it.
enum LineBreakStyle : int { lbCrLf = 0, lbLf = 1, lbCr = 2 };
// The style of the text's first line break; LF, the convention here, for a
// text without one.
LineBreakStyle LineBreakStyleOf(std::u16string_view text);
LineBreakStyle LineBreakStyleOf(std::string_view text);

// The 0-based offset of each line's first byte: 0, then the offset after
// every line break (CR LF counting once, a lone CR or LF).
std::vector<size_t> LineStarts(std::string_view text);

// The characters of UTF-8 bytes: every byte that does not continue a sequence.
size_t CountCharacters(std::string_view utf8);

class LineIndex {
 public:
  explicit LineIndex(std::string_view utf8);
  struct Place {
    int line = 1;    // 1-based
    int column = 1;  // 1-based, in characters
  };
  // The place of the 1-based byte position `pos`; positions outside the text
  // are taken to its nearest end.
  Place At(int pos) const;

 private:
  std::string_view text_;
  // 0-based offset of each line's first byte, made at the first question.
  mutable std::vector<size_t> starts_;
  // The last answer: places asked in text order then cost one pass over a
  // long line instead of one per place.
  mutable int last_offset_ = 0;
  mutable Place last_;
};

}  // namespace stylora
