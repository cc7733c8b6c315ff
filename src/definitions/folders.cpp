#include "definitions/folders.h"

#include <unistd.h>

#include <climits>

#include "text/ascii.h"
#include "text/textfiles.h"

namespace stylora {

std::string ProgramFolder() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "./";
  const std::string exe(buffer, static_cast<size_t>(n));
  return exe.substr(0, exe.rfind('/') + 1);
}

std::string DefaultDefsFolder() { return ProgramFolder() + "cssdefs/"; }

std::vector<std::string> ReadSpecList(const std::string& defs_folder) {
  const std::string text = TryReadFileText(defs_folder + "css.dat");
  std::vector<std::string> names;
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find_first_of("\r\n", from);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + from, end - from);
    if (!Trim(line).empty()) names.emplace_back(line);
    from = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return names;
}

}  // namespace stylora
