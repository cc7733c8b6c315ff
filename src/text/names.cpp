/*
 * Shortens file names for display and walks a filter string for the pair that suits an extension,
 * working on the text alone.
 */
#include "text/names.h"

namespace stylora {

std::string DisplayFileName(std::string_view file_name) {
  if (file_name.size() >= 5) {
    std::string head(file_name.substr(0, 5));
    // Only this copy is uppercased: "ftp::s|a/b.css" gives "FTP::a/b.css", path included.
    for (char& c : head) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    if (head == "FTP::") {
      const size_t bar = file_name.find('|');
      return "FTP::" + std::string(bar == std::string_view::npos ? file_name : file_name.substr(bar + 1));
    }
  }
  const size_t slash = file_name.rfind('/');
  return std::string(slash == std::string_view::npos ? file_name : file_name.substr(slash + 1));
}

int FilterIndexOf(std::string_view extension, std::string_view filter) {
  // Drops everything up to and including the first "|" (nothing when there is none).
  auto drop_field = [](std::string_view& f) {
    const size_t bar = f.find('|');
    if (bar != std::string_view::npos) f.remove_prefix(bar + 1);
  };
  int k = 0;
  std::string_view f = filter;
  while (true) {
    ++k;
    drop_field(f);  // the description
    const size_t at = extension.empty() ? std::string_view::npos : f.find(extension);
    // Not found in any remaining field ends the search at the current pair. For ".b" in
    // "A|*.a|B|*.b" the match lies past the first mask's bar, so the loop goes on and returns 2.
    if (at == std::string_view::npos || at < f.find('|')) return k;
    drop_field(f);  // the mask
    if (f.find('|') == std::string_view::npos) return k;
  }
}

}  // namespace stylora
