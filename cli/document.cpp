#include "document.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "checker/checkpass.h"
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
  raw += "\r\n";
  doc.text = WideToUtf8(NormalizeLineBreaks(DecodeText(raw, doc.encoding)));
  const size_t dot = name.rfind('.');
  const size_t slash = name.rfind('/');
  doc.is_style_sheet = dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
                       checker::LowerAscii(name.substr(dot)) == ".css";
  return doc;
}

}  // namespace stylora::cli
