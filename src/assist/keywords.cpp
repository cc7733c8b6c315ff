#include "assist/keywords.h"

#include <exception>

#include "definitions/datafiles.h"

namespace stylora {

std::string KnownPropertiesFile(const std::string& program_folder) {
  return program_folder + "cssdefs/" + "CSS General" + ".ini";
}

std::vector<std::string> ReadKnownProperties(const std::string& definition_file) {
  std::vector<std::string> names;
  try {
    const TMemDataFile file(definition_file);
    file.GetSectionLines("%properties", names);
  } catch (const std::exception&) {
    names.clear();  // an unreadable file keeps the list as it is
  }
  return names;
}

namespace {

constexpr const char kBegin[] = "//@@@CSS";
constexpr const char kEnd[] = "//CSS@@@";
constexpr size_t kMarkerLength = sizeof kBegin - 1;

bool BlankOrControl(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) > ' ') return false;
  return true;
}

}  // namespace

std::string ReplaceKnownProperties(const std::string& text, const std::vector<std::string>& names) {
  const size_t p1 = text.find(kBegin);
  const size_t p2 = text.find(kEnd);
  if (p1 == std::string::npos || p2 == std::string::npos) return text;
  std::string replacement = "\r\n";
  for (const std::string& name : names) replacement += "scssstyle '" + name + "' scssstyle tcssresword\r\n";
  replacement += "\r\n";
  if (BlankOrControl(replacement)) return text;
  const size_t from = p1 + kMarkerLength;
  // An end marker before the end of the first one deletes nothing.
  const size_t count = p2 > from ? p2 - from : 0;
  std::string result = text;
  result.replace(from, count, replacement);
  return result;
}

bool RefreshKnownProperties(TRuleSet& rules, const std::string& definition_file) {
  const std::string text = rules.Text();
  const std::string refreshed = ReplaceKnownProperties(text, ReadKnownProperties(definition_file));
  if (refreshed == text) return false;
  rules.SetLines(SplitLines(refreshed));
  return true;
}

}  // namespace stylora
