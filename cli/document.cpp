#include "document.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "text/ascii.h"
#include "text/lines.h"
#include "text/textfiles.h"

namespace stylora::cli {

namespace {

// The bytes a file in `encoding` spends on the UTF-8 text `s`: a UTF-8 file
// keeps its bytes as they are (even those that are no UTF-8), Windows-1252
// spends one per character, UTF-16 two per unit.
int FileBytes(std::string_view s, TextEncoding encoding) {
  if (encoding == encUtf8 || encoding == encUtf8Bom) return static_cast<int>(s.size());
  int n = 0;
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if ((b & 0xC0) == 0x80) continue;
    n += encoding == encAnsi ? 1 : b >= 0xF0 ? 4 : 2;
  }
  return n;
}

// Line starts of the file, counted through its decoded text (line breaks as
// the file writes them).
std::vector<int> FileLineStarts(std::string_view text, TextEncoding encoding) {
  const int mark = encoding == encUtf8Bom ? 3 : encoding == encUtf16Le || encoding == encUtf16Be ? 2 : 0;
  std::vector<int> starts{mark};
  int offset = mark;
  const std::vector<size_t> lines = LineStarts(text);
  for (size_t l = 1; l < lines.size(); ++l) {
    offset += FileBytes(text.substr(lines[l - 1], lines[l] - lines[l - 1]), encoding);
    starts.push_back(offset);
  }
  return starts;
}

}  // namespace

FilePositions::FilePositions(const Document& doc) : doc_(doc) {
  starts_.push_back(0);
  const std::string& t = doc.text;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\n') starts_.push_back(static_cast<int>(i + 1));
  }
}

int FilePositions::At(int pos) const {
  if (pos <= 0 || doc_.file_size == 0) return 0;
  return std::min(Offset(pos) + 1, doc_.file_size);
}

int FilePositions::Length(int pos, int len) const {
  if (pos <= 0 || len <= 0) return 0;
  const int from = Offset(pos);
  return std::max(0, std::min(Offset(pos + len), doc_.file_size) - from);
}

int FilePositions::Offset(int pos) const {
  const std::string_view text = doc_.text;
  const int offset = std::min(pos - 1, static_cast<int>(text.size()));
  const size_t line = std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin() - 1;
  if (line >= doc_.file_line_starts.size()) return doc_.file_size;
  const int start = starts_[line];
  // The line's characters, without its break: a position on the break is the file's break.
  const int end = line + 1 < starts_.size() ? starts_[line + 1] - 2 : static_cast<int>(text.size());
  const int in_line = std::min(offset, std::max(end, start));
  int file_offset;
  if (last_pos_ > start && last_pos_ <= in_line) {
    file_offset = last_file_ + FileBytes(text.substr(last_pos_, in_line - last_pos_), doc_.encoding);
  } else {
    file_offset = doc_.file_line_starts[line] + FileBytes(text.substr(start, in_line - start), doc_.encoding);
  }
  last_pos_ = in_line;
  last_file_ = file_offset;
  return file_offset;
}

Document ReadDocument(const std::string& name, bool file_positions) {
  Document doc;
  doc.name = name;
  std::string raw = name == "-" ? ReadDescriptorText(STDIN_FILENO, "standard input") : ReadFileText(name);
  if (!DecodesWhole(raw)) {
    throw std::runtime_error("not a text file in a known encoding (UTF-8, Windows-1252, or UTF-16 with its mark)");
  }
  doc.file_size = static_cast<int>(raw.size());
  std::string text;
  if (raw.starts_with("\xFF\xFE") || raw.starts_with("\xFE\xFF")) {
    text = DecodeToUtf8(raw, doc.encoding);
    raw.clear();
    raw.shrink_to_fit();
    // The line breaks of the file are those of its text: in UTF-16 a CR is two bytes.
    doc.line_break_style = LineBreakStyleOf(text);
    if (file_positions) doc.file_line_starts = FileLineStarts(text, doc.encoding);
    text += "\r\n";  // the added line break, once in UTF-8
  } else {
    doc.line_break_style = LineBreakStyleOf(raw);
    raw += "\r\n";
    text = DecodeToUtf8(raw, doc.encoding);
    if (file_positions) {
      doc.file_line_starts = FileLineStarts(std::string_view(text).substr(0, text.size() - 2), doc.encoding);
    }
  }
  doc.text = NormalizeLineBreaks(text);
  const size_t dot = name.rfind('.');
  const size_t slash = name.rfind('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    doc.extension = LowerAscii(name.substr(dot));
  }
  // Standard input has no name to tell; a sheet is what a pipe mostly carries.
  doc.is_style_sheet = doc.extension == ".css" || name == "-";
  return doc;
}

}  // namespace stylora::cli
