/*
 * Shapes error texts for the terminal: the one-line usage error, a failure's cause without the
 * repeated file name, and strings whose control characters are made visible.
 */
#include "usage.h"

#include <iostream>

namespace stylora::cli {

int ReportUsageError(const std::string& command, const UsageError& error) {
  std::cerr << "stylora-cli " << command << ": " << error.message << "; see stylora-cli " << command << " --help\n";
  return 2;
}

std::string Cause(const std::exception& e, const std::string& name) {
  std::string_view what = e.what();
  // For the name a.css, "a.css: no access" becomes "no access"; a text with nothing after the
  // colon stays whole.
  if (what.size() > name.size() + 2 && what.starts_with(name) && what.substr(name.size(), 2) == ": ") {
    what.remove_prefix(name.size() + 2);
  }
  return std::string(what);
}

std::string Visible(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, bytes of UTF-8 characters are negative and would pass for control
    // characters.
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

std::string VisibleLines(std::string_view text) {
  std::string out;
  for (size_t from = 0;;) {
    const size_t end = text.find('\n', from);
    out += Visible(text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
    // Text that ends in a line break keeps it, as the last piece is then empty.
    if (end == std::string_view::npos) return out;
    out += '\n';
    from = end + 1;
  }
}

}  // namespace stylora::cli
