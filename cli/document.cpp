#include "document.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "text/ascii.h"
#include "text/lines.h"
#include "text/textfiles.h"

namespace stylora::cli {

namespace {

std::string ReadStandardInput() {
  std::string raw;
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "standard input");
    }
    if (n == 0) return raw;
    raw.append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace

Document ReadDocument(const std::string& name) {
  Document doc;
  doc.name = name;
  std::string raw = name == "-" ? ReadStandardInput() : ReadFileText(name);
  if (const size_t brk = raw.find_first_of("\r\n"); brk != std::string::npos) {
    doc.line_break_style = raw[brk] == '\n' ? 1 : (brk + 1 < raw.size() && raw[brk + 1] == '\n') ? 0 : 2;
  }
  raw += "\r\n";
  doc.text = NormalizeLineBreaks(DecodeToUtf8(raw, doc.encoding));
  const size_t dot = name.rfind('.');
  const size_t slash = name.rfind('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    doc.extension = LowerAscii(name.substr(dot));
  }
  doc.is_style_sheet = doc.extension == ".css";
  return doc;
}

}  // namespace stylora::cli
