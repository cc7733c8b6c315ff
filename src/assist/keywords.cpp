/*
 * Gathers the CSS property names the editor knows and writes names into a rule set's text as
 * keyword rules. MergeKnownProperties orders and de-duplicates the names of two definition files,
 * and KnownProperties keeps the merged lists per program folder, behind a mutex, until a file time
 * changes. RefreshKnownProperties takes a list of names, has ReplaceKnownProperties rewrite the
 * marked region, and sets the rules' lines only when the text differs. A definition file whose
 * reading throws a std::exception counts as holding no names.
 */
#include "assist/keywords.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <system_error>

#include "checker/current/definitions.h"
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

std::string CurrentPropertiesFile(const std::string& program_folder) {
  return program_folder + "cssdefs/" + "CSS Current" + ".ini";
}

TKnownProperties MergeKnownProperties(const std::string& current_file, const std::vector<std::string>& general) {
  std::vector<std::string> standard, prefixed;
  try {
    const TMemDataFile file(current_file);
    std::vector<std::string> lines;
    file.GetSectionLines("properties", lines);
    for (const std::string& line : lines) {
      const auto fields = current::TabFields(line);
      if (fields.empty() || fields[0].empty() || fields[0] == "--*") continue;
      // A third field of "mdn" sends a name to the prefixed list even when it has no hyphen in
      // front; a line with fewer than three fields counts as standard.
      const bool w3c = fields.size() < 3 || fields[2] != "mdn";
      (w3c && fields[0].front() != '-' ? standard : prefixed).emplace_back(fields[0]);
    }
  } catch (const std::exception&) {
    standard.clear();  // without today's list, the general one alone
    prefixed.clear();
  }
  for (const std::string& name : general)
    if (!name.empty() && name.front() == '-') prefixed.push_back(name);
  std::sort(standard.begin(), standard.end());
  std::sort(prefixed.begin(), prefixed.end());
  TKnownProperties known;
  std::set<std::string> seen;
  const auto add = [&](const std::string& name) {
    // Duplicates are recognised by their lower-case spelling, but the spelling added first is the
    // one kept, so the order of the three loops below decides both the place and the form of a
    // name.
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (seen.insert(lower).second) known.completion.push_back(name);
  };
  for (const std::string& name : standard) add(name);
  // An unprefixed "mdn" name that the general list also holds is added here, and so stands ahead
  // of the prefixed group.
  for (const std::string& name : general)
    if (!name.empty() && name.front() != '-') add(name);
  for (const std::string& name : prefixed) add(name);
  known.keywords = known.completion;
  for (const std::string& name : known.completion) {
    // Unprefixed "mdn" names get vendor forms as well. With "appearance" and "-webkit-appearance"
    // both in the list, seen refuses a second "-webkit-appearance" and only the other three forms
    // are added.
    if (name.empty() || name.front() == '-') continue;
    for (const char* vendor : {"-webkit-", "-moz-", "-ms-", "-o-"})
      if (seen.insert(vendor + name).second) known.keywords.push_back(vendor + name);
  }
  return known;
}

const TKnownProperties& KnownProperties(const std::string& program_folder) {
  struct Cached {
    std::filesystem::file_time_type current, general;
    TKnownProperties known;
  };
  static std::mutex lock;
  static std::map<std::string, Cached> cache;
  const std::lock_guard<std::mutex> guard(lock);
  const std::string current_file = CurrentPropertiesFile(program_folder);
  const std::string general_file = KnownPropertiesFile(program_folder);
  std::error_code error;
  // With an error code, last_write_time gives the minimum time for a missing file instead of
  // throwing, so such a file compares equal from call to call until it appears. The times are
  // taken before the files are read: one written in between shows a newer time at the next call
  // and is read again.
  const auto current_time = std::filesystem::last_write_time(current_file, error);
  const auto general_time = std::filesystem::last_write_time(general_file, error);
  auto found = cache.find(program_folder);
  if (found == cache.end() || found->second.current != current_time || found->second.general != general_time)
    found = cache
                .insert_or_assign(program_folder,
                                  Cached{current_time, general_time,
                                         MergeKnownProperties(current_file, ReadKnownProperties(general_file))})
                .first;
  // This refers to the cache entry itself, whose lists are replaced in place when a later call
  // finds a changed time.
  return found->second.known;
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
  // Only an empty list of names leaves nothing but line breaks here, since each name brings a
  // whole rule with it.
  if (BlankOrControl(replacement)) return text;
  const size_t from = p1 + kMarkerLength;
  // An end marker before the end of the first one deletes nothing.
  const size_t count = p2 > from ? p2 - from : 0;
  std::string result = text;
  // Both markers stay in the text, so that the next refresh finds the region again. With the first
  // marker at 100 and the end marker at 150, the 42 bytes from 108 on are replaced.
  result.replace(from, count, replacement);
  return result;
}

bool RefreshKnownProperties(TRuleSet& rules, const std::string& definition_file) {
  return RefreshKnownProperties(rules, ReadKnownProperties(definition_file));
}

bool RefreshKnownProperties(TRuleSet& rules, const std::vector<std::string>& names) {
  const std::string text = rules.Text();
  const std::string refreshed = ReplaceKnownProperties(text, names);
  if (refreshed == text) return false;
  rules.SetLines(SplitLines(refreshed));
  return true;
}

}  // namespace stylora
