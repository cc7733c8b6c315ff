/*
 * Locates the definition folder from the running executable's path, lists the names in css.dat and
 * tests whether a definition file is readable text; nothing is cached, so each call asks the file
 * system again.
 */
#include "definitions/folders.h"

#include <unistd.h>

#include <algorithm>
#include <climits>

#include "text/ascii.h"
#include "text/textfiles.h"

namespace stylora {

std::string ProgramFolder() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "./";
  // readlink writes no terminating NUL, so the length must come from its result.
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
    // At the end of the text compare sees an empty rest, and the step of 1 ends the loop.
    from = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return names;
}

bool IsTextDataFile(const std::string& path) {
  const std::string text = TryReadFileText(path);
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != '\f' && c != 0x1A;
  });
}

std::string DamagedDefinitionFile(const std::string& defs_folder, const std::string& spec) {
  const std::string folder = defs_folder.starts_with('/') ? defs_folder : ProgramFolder() + defs_folder;
  const std::string file = folder + spec + ".ini";
  // access comes first because IsTextDataFile does not object to a missing file.
  return ::access(file.c_str(), R_OK) == 0 && IsTextDataFile(file) ? std::string() : file;
}

}  // namespace stylora
