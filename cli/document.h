// Documents as the command line reads them: the way the desktop program's
// Input holds them, so a file checks and formats the same in both.
#pragma once

#include <string>
#include <vector>

#include "text/encoding.h"

namespace stylora::cli {

struct Document {
  std::string name;  // as given; "-" for standard input
  std::string text;  // UTF-8, CR LF line breaks, one CR LF appended
  TextEncoding encoding = encAnsi;
  bool is_style_sheet = false;  // by the extension, ".css" in any case; standard input is one
  std::string extension;        // with its dot, lower case; empty for none
  int line_break_style = 1;     // of the file: 0 CR LF, 1 LF (also for none), 2 CR
  // 0-based offset in the file of each line's first byte (a byte-order mark
  // comes before the first), and the file's size.
  std::vector<int> file_line_starts;
  int file_size = 0;
};

// Where the checker's 1-based position `pos` in `doc.text` lies in the file as
// it is on disk: its 1-based byte position there, whatever the file's
// encoding and line breaks. A position on a line break is that of the file's
// break; one past the file's end is taken to its last byte. 0 stays 0 (no place).
class FilePositions {
 public:
  explicit FilePositions(const Document& doc);
  int At(int pos) const;
  // The file's bytes of the `len` bytes of doc.text from `pos` on.
  int Length(int pos, int len) const;

 private:
  int Offset(int pos) const;  // 0-based, not bounded by the file's end

  const Document& doc_;
  std::vector<int> starts_;  // 0-based offset in doc.text of each line's first byte
  // The last answer: messages come in text order, so a long line of a file
  // in another encoding is counted through once rather than once per message.
  mutable int last_pos_ = 0;
  mutable int last_file_ = 0;
};

// Reads FILE, or standard input for "-". Throws std::system_error when it
// cannot be read. Without `file_positions` the file's line starts are not
// counted (nothing then maps a place back into the file).
Document ReadDocument(const std::string& name, bool file_positions = true);

}  // namespace stylora::cli
