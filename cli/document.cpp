#include "document.h"

#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "text/ascii.h"
#include "text/lines.h"
#include "text/textfiles.h"

namespace stylora::cli {

Document ReadDocument(const std::string& name) {
  Document doc;
  doc.name = name;
  std::string raw = name == "-" ? ReadDescriptorText(STDIN_FILENO, "standard input") : ReadFileText(name);
  if (!DecodesWhole(raw)) {
    throw std::runtime_error("not a text file in a known encoding (UTF-8, Windows-1252, or UTF-16 with its mark)");
  }
  std::string text;
  if (raw.starts_with("\xFF\xFE") || raw.starts_with("\xFE\xFF")) {
    text = DecodeToUtf8(raw, doc.encoding);
    raw.clear();
    raw.shrink_to_fit();
    // The line breaks of the file are those of its text: in UTF-16 a CR is two bytes.
    doc.line_break_style = LineBreakStyleOf(text);
    text += "\r\n";  // the added line break, once in UTF-8
  } else {
    doc.line_break_style = LineBreakStyleOf(raw);
    raw += "\r\n";
    text = DecodeToUtf8(raw, doc.encoding);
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
