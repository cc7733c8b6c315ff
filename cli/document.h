// Documents as the command line reads them: the way the desktop program's
// Input holds them, so a file checks and formats the same in both.
#pragma once

#include <string>

#include "text/encoding.h"

namespace stylora::cli {

struct Document {
  std::string name;  // as given; "-" for standard input
  std::string text;  // UTF-8, CR LF line breaks, one CR LF appended
  TextEncoding encoding = encAnsi;
  bool is_style_sheet = false;  // by the extension, ".css" in any case; standard input is one
  std::string extension;        // with its dot, lower case; empty for none
  int line_break_style = 1;     // of the file: 0 CR LF, 1 LF (also for none), 2 CR
};

// Reads FILE, or standard input for "-". Throws std::system_error when it
// cannot be read.
Document ReadDocument(const std::string& name);

}  // namespace stylora::cli
