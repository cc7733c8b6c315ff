/*
 * Reads INI text in one pass, carrying between lines only whether the current section is [colors],
 * so entries before that heading are dropped.
 */
#include "colors.h"

#include "ascii.h"

namespace cssformat {
namespace {

std::string_view Trim(std::string_view s) {
  const char* ws = " \t\r\n\f\v";
  const size_t b = s.find_first_not_of(ws);
  // Blank text ends here, as substr would throw on npos.
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

bool IsHexColor(std::string_view v) {
  if (v.size() != 7 || v[0] != '#') return false;
  for (char c : v.substr(1)) {
    if (!IsHexDigit(c)) return false;
  }
  return true;
}

}  // namespace

ColorTable ParseColorList(std::string_view ini) {
  ColorTable table;
  bool inColors = false;
  size_t pos = 0;
  while (pos <= ini.size()) {
    size_t eol = ini.find('\n', pos);
    if (eol == std::string_view::npos) eol = ini.size();
    const std::string_view line = Trim(ini.substr(pos, eol - pos));
    pos = eol + 1;
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[') {
      // In "[colors]" the bracket at 7 gives a count of 6; with no bracket, npos - 1 takes the
      // rest of the line.
      inColors = AsciiLower(Trim(line.substr(1, line.find(']') - 1))) == "colors";
      continue;
    }
    const size_t eq = line.find('=');
    if (!inColors || eq == std::string_view::npos) continue;
    const std::string_view value = Trim(line.substr(eq + 1));
    const std::string name = AsciiLower(Trim(line.substr(0, eq)));
    // emplace keeps the first entry of a repeated name; "Red = #FF0000" is stored as red, #ff0000.
    if (!name.empty() && IsHexColor(value)) table.emplace(name, AsciiLower(value));
  }
  return table;
}

}  // namespace cssformat
