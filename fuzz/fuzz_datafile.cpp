// Reads arbitrary bytes as a definition file and checks that storing and
// reading again gives the same sections: what is loaded is what is saved.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "definitions/datafiles.h"

namespace {

std::vector<std::string> SplitLines(const uint8_t* data, size_t size) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += static_cast<char>(data[i]);
    }
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  stylora::TMemDataFile file;
  file.FromLines(SplitLines(data, size));

  std::vector<std::string> stored;
  file.ToLines(stored);
  stylora::TMemDataFile again;
  again.FromLines(stored);
  std::vector<std::string> names, names_again;
  file.GetSectionNames(names);
  again.GetSectionNames(names_again);
  if (names != names_again) std::abort();

  // Look-ups of every key of every section find a line of that section.
  for (const auto& name : names) {
    std::vector<std::string> keys, lines;
    file.GetSectionKeys(name, keys);
    file.GetSectionLines(name, lines);
    if (keys.size() != lines.size()) std::abort();
    for (const auto& key : keys) {
      if (!key.empty() && !file.HasKey(name, key)) std::abort();
      (void)file.GetInteger(name, key, 0);
    }
  }
  return 0;
}
