/*
 * Keeps sectioned text files in memory and converts their values to and from integers, booleans,
 * dates, times and floats. Typed reads fetch the text through GetString and parse it; typed writes
 * format the value and hand it to PutString, so a subclass need only supply the text operations.
 * TMemDataFile holds each section as raw lines, filled by LoadFile through FromLines and written
 * by StoreFile through ToLines; edits stay in memory until StoreFile is called. Dates, times and
 * floats depend on UserLocale, while integers and booleans read the same under every locale.
 */
#include "definitions/datafiles.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <iomanip>
#include <ios>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "text/textfiles.h"

namespace stylora {
namespace {

// Reading and writing share these formats, so a change here also changes which stored values can
// still be read.
constexpr const char* kDateFormat = "%x";
constexpr const char* kTimeFormat = "%X";
constexpr const char* kDateTimeFormat = "%x %X";

// Only A to Z are folded; the bytes of non-ASCII letters compare as they are.
char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameText(std::string_view a, std::string_view b) {
  // The sizes must be compared first, because this form of std::equal reads as many characters
  // from b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return FoldCase(x) == FoldCase(y);
         });
}

// The result is a view into `line` and is valid no longer than it. "a=b=c" gives "a"; "=x" and
// "plain" both give the empty key.
std::string_view KeyOf(std::string_view line) {
  const auto eq = line.find('=');
  return eq == std::string_view::npos ? std::string_view() : line.substr(0, eq);
}

// A line without "=" has the empty key and, to match, the empty value: HasKey
// and GetString then agree on every line.
std::string_view ValueOf(std::string_view line) {
  // Only the first "=" separates, so "a=b=c" has the value "b=c".
  const auto eq = line.find('=');
  return eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
}

// With duplicate keys the first line wins, as in GetString; end() means there is no such key.
std::vector<std::string>::iterator FindKey(std::vector<std::string>& lines, std::string_view key) {
  return std::find_if(lines.begin(), lines.end(),
                      [key](const std::string& line) { return SameText(KeyOf(line), key); });
}

// Built once: the environment naming the locale does not change while we run,
// and a name the C library does not know must not make reads fail.
const std::locale& UserLocale() {
  static const std::locale locale = [] {
    try {
      return std::locale("");
    } catch (const std::runtime_error&) {
      return std::locale::classic();
    }
  }();
  return locale;
}

// 2000 is a leap year, 1900 is not.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// get_time checks each field alone, so 02/31 would pass without this.
bool DayExists(const std::tm& tm) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1) return false;
  // tm_mon counts from 0 and tm_year from 1900: a date in February 2024 has 1 and 124, which gives
  // 28 + 1 = 29 days.
  const int days = kDays[tm.tm_mon] + (tm.tm_mon == 1 && IsLeapYear(tm.tm_year + 1900) ? 1 : 0);
  return tm.tm_mday <= days;
}

// `result` is written only on success, so the callers can preset it with their default.
bool ParseTime(const std::string& text, const char* format, bool has_date, std::tm& result) {
  if (text.empty()) return false;
  std::istringstream in(text);
  in.imbue(UserLocale());
  std::tm tm{};
  in >> std::noskipws >> std::get_time(&tm, format);
  // The peek rejects text left over after the format, which get_time alone would accept.
  if (in.fail() || in.peek() != std::char_traits<char>::eof()) return false;
  // A time-only format leaves tm_mday at 0, which DayExists would refuse, so the check is made
  // only when the format carries a date.
  if (has_date && !DayExists(tm)) return false;
  result = tm;
  return true;
}

std::string FormatTime(const std::tm& value, const char* format) {
  std::ostringstream out;
  out.imbue(UserLocale());
  out << std::put_time(&value, format);
  return out.str();
}

// Uses the locale's decimal sign, so under a locale with a decimal comma "1,5" is one and a half.
// A leading blank or trailing text makes it fail.
bool ParseFloat(const std::string& text, double& result) {
  if (text.empty()) return false;
  std::istringstream in(text);
  in.imbue(UserLocale());
  double value = 0;
  in >> std::noskipws >> value;
  if (in.fail() || in.peek() != std::char_traits<char>::eof()) return false;
  result = value;
  return true;
}

// As few digits as read back to the same value, so 0.1 stays "0.1".
std::string FormatFloat(double value) {
  std::string text;
  // 0.1 reads back equal at 15 digits, while 0.1 + 0.2 needs all 17 and gives 0.30000000000000004.
  // If no try reads back equal, as with infinity, the 17-digit text is returned.
  for (int precision = 15; precision <= 17; ++precision) {
    std::ostringstream out;
    out.imbue(UserLocale());
    out << std::setprecision(precision) << value;
    text = out.str();
    double back = 0;
    if (ParseFloat(text, back) && back == value) break;
  }
  return text;
}

}  // namespace

// `result` stays untouched on failure. "0x1F" gives 31; "0xFFFFFFFF" does not fit an int and
// fails.
bool ParseDataInteger(std::string_view text, int& result) {
  int base = 10;
  // The size test keeps a bare "0x" out of this branch; it then fails as a decimal, because
  // reading stops at the "x".
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
    if (text.front() == '-') return false;  // from_chars would take a sign here
  } else if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // from_chars takes a minus sign itself, so without this "+-5" would read as -5.
    if (!text.empty() && text.front() == '-') return false;
  }
  if (text.empty()) return false;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // Overflow sets `error`; trailing text shows in `end` stopping early.
  if (error != std::errc() || end != text.data() + text.size()) return false;
  result = value;
  return true;
}


int TCustomDataFile::GetInteger(const std::string& section, const std::string& key,
                                int default_value) const {
  int value = default_value;
  // The empty default never parses, so a missing key and an unreadable value both end in
  // default_value.
  return ParseDataInteger(GetString(section, key, {}), value) ? value : default_value;
}

void TCustomDataFile::PutInteger(const std::string& section, const std::string& key, int value) {
  PutString(section, key, std::to_string(value));
}

bool TCustomDataFile::GetBoolean(const std::string& section, const std::string& key,
                                 bool default_value) const {
  // Any non-zero integer is true; a word such as "true" is no integer and gives the default.
  return GetInteger(section, key, default_value ? 1 : 0) != 0;
}

void TCustomDataFile::PutBoolean(const std::string& section, const std::string& key, bool value) {
  PutString(section, key, value ? "1" : "0");
}

std::tm TCustomDataFile::GetDate(const std::string& section, const std::string& key,
                                 const std::tm& default_value) const {
  std::tm value = default_value;
  return ParseTime(GetString(section, key, {}), kDateFormat, true, value) ? value : default_value;
}

std::tm TCustomDataFile::GetDateTime(const std::string& section, const std::string& key,
                                     const std::tm& default_value) const {
  std::tm value = default_value;
  return ParseTime(GetString(section, key, {}), kDateTimeFormat, true, value) ? value
                                                                              : default_value;
}

double TCustomDataFile::GetFloat(const std::string& section, const std::string& key,
                                 double default_value) const {
  double value = default_value;
  return ParseFloat(GetString(section, key, {}), value) ? value : default_value;
}

std::tm TCustomDataFile::GetTime(const std::string& section, const std::string& key,
                                 const std::tm& default_value) const {
  std::tm value = default_value;
  return ParseTime(GetString(section, key, {}), kTimeFormat, false, value) ? value : default_value;
}

void TCustomDataFile::PutDate(const std::string& section, const std::string& key,
                              const std::tm& value) {
  PutString(section, key, FormatTime(value, kDateFormat));
}

void TCustomDataFile::PutDateTime(const std::string& section, const std::string& key,
                                  const std::tm& value) {
  PutString(section, key, FormatTime(value, kDateTimeFormat));
}

void TCustomDataFile::PutFloat(const std::string& section, const std::string& key, double value) {
  PutString(section, key, FormatFloat(value));
}

void TCustomDataFile::PutTime(const std::string& section, const std::string& key,
                              const std::tm& value) {
  PutString(section, key, FormatTime(value, kTimeFormat));
}

// Works through GetSectionKeys, so it serves every subclass. An empty key is found when some line
// has no "=" or starts with it.
bool TCustomDataFile::HasKey(const std::string& section, const std::string& key) const {
  std::vector<std::string> keys;
  GetSectionKeys(section, keys);
  return std::any_of(keys.begin(), keys.end(),
                     [&key](const std::string& k) { return SameText(k, key); });
}

TMemDataFile::TMemDataFile(std::string file_name) : TCustomDataFile(std::move(file_name)) {
  LoadFile();
}

const DataSection* TMemDataFile::Find(const std::string& name) const {
  const auto it = std::find_if(sections_.begin(), sections_.end(),
                               [&name](const DataSection& s) { return SameText(s.name, name); });
  return it == sections_.end() ? nullptr : &*it;
}

DataSection* TMemDataFile::Find(const std::string& name) {
  // as_const selects the const overload; without it this function would call itself forever.
  // Casting the const away is allowed because the object is not const here.
  return const_cast<DataSection*>(std::as_const(*this).Find(name));
}

// Writing to an unknown section creates it at the end of the file, where back() then finds it.
DataSection& TMemDataFile::FindOrAdd(const std::string& name) {
  if (DataSection* found = Find(name)) return *found;
  AddSection(name);
  return sections_.back();
}

std::string TMemDataFile::GetString(const std::string& section, const std::string& key,
                                    const std::string& default_value) const {
  const DataSection* found = Find(section);
  if (!found) return default_value;
  for (const std::string& line : found->lines) {
    // A key that is present with nothing after the "=" returns the empty text, not the default.
    if (SameText(KeyOf(line), key)) return std::string(ValueOf(line));
  }
  return default_value;
}

// Replaces the first line with this key, including the key's spelling, and keeps its place among
// the lines; a new key goes to the end of the section.
void TMemDataFile::PutString(const std::string& section, const std::string& key,
                             const std::string& value) {
  std::vector<std::string>& lines = FindOrAdd(section).lines;
  std::string line = key + "=" + value;
  const auto it = FindKey(lines, key);
  if (it != lines.end()) {
    *it = std::move(line);
  } else {
    lines.push_back(std::move(line));
  }
}

void TMemDataFile::PutLine(const std::string& section, const std::string& line) {
  std::vector<std::string>& lines = FindOrAdd(section).lines;
  const auto it = FindKey(lines, line);
  if (it != lines.end()) {
    *it = line;
  } else {
    lines.push_back(line);
  }
}

void TMemDataFile::GetSectionKeys(const std::string& section,
                                  std::vector<std::string>& keys) const {
  keys.clear();
  if (const DataSection* found = Find(section)) {
    keys.reserve(found->lines.size());
    // A line without "=" adds an empty key, so the keys match the section's lines one for one.
    for (const std::string& line : found->lines) keys.emplace_back(KeyOf(line));
  }
}

void TMemDataFile::GetSectionNames(std::vector<std::string>& names) const {
  names.clear();
  for (const DataSection& s : sections_) names.push_back(s.name);
}

void TMemDataFile::GetSectionLines(const std::string& section,
                                   std::vector<std::string>& lines) const {
  lines.clear();
  if (const DataSection* found = Find(section)) lines = found->lines;
}

// Removes only the first section of that name; a later one with the same name then becomes the one
// look-ups see.
void TMemDataFile::RemoveSection(const std::string& section) {
  const auto it =
      std::find_if(sections_.begin(), sections_.end(),
                   [&section](const DataSection& s) { return SameText(s.name, section); });
  if (it != sections_.end()) sections_.erase(it);
}

void TMemDataFile::RemoveKey(const std::string& section, const std::string& key) {
  DataSection* found = Find(section);
  if (!found) return;
  const auto it = FindKey(found->lines, key);
  // Only the first match goes, so a duplicate further down supplies the value from then on.
  if (it != found->lines.end()) found->lines.erase(it);
}

bool TMemDataFile::StoreFile() {
  std::vector<std::string> lines;
  ToLines(lines);
  std::string raw;
  for (const std::string& line : lines) {
    raw += line;
    raw += "\r\n";
  }
  return WriteFileText(raw, FileName());
}

std::vector<std::string>& TMemDataFile::AddSection(const std::string& name) {
  // std::list does not move its elements when it grows, so the returned reference survives further
  // calls. FromLines relies on that through `current`.
  return sections_.emplace_back(DataSection{name, {}}).lines;
}

void TMemDataFile::ClearSections() { sections_.clear(); }

void TMemDataFile::ToLines(std::vector<std::string>& lines) const {
  lines.clear();
  for (const DataSection& s : sections_) {
    lines.push_back("[" + s.name + "]");
    lines.insert(lines.end(), s.lines.begin(), s.lines.end());
    // The empty line only separates sections. FromLines drops it again, so repeated loading and
    // storing does not pile up empty lines.
    lines.emplace_back();
  }
}

// `lines` must not be the list of one of this object's own sections, as these are destroyed first.
void TMemDataFile::FromLines(const std::vector<std::string>& lines) {
  ClearSections();
  std::vector<std::string>* current = nullptr;
  for (const std::string& line : lines) {
    if (line.empty() || line.front() == ';') continue;
    // "[]" heads a section with an empty name. A lone "[" or a header followed by a blank is no
    // header and is kept as an ordinary line.
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      current = &AddSection(line.substr(1, line.size() - 2));
    } else if (current) {
      current->push_back(line);
    }
  }
}

void TMemDataFile::LoadFile() {
  // exists() throws for anything but "not there", so a folder we may not
  // enter is reported rather than read as an empty file.
  if (FileName().empty() || !std::filesystem::exists(FileName())) {
    // Loading again after the file has gone must not leave the old sections standing.
    ClearSections();
    return;
  }
  // The sections are replaced only after the read, so a read that throws leaves the earlier ones
  // in place.
  const std::string text = ReadFileText(FileName());
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text, start, i - start);
    // Steps over the LF of a CR LF pair, which would otherwise add an empty line: "a\r\nb" gives
    // just "a" and "b".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // Takes a last line without a line break; text that ends in a break adds no empty line here.
  if (start < text.size()) lines.emplace_back(text, start);
  FromLines(lines);
}

}  // namespace stylora
