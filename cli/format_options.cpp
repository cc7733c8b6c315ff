#include "format_options.h"

#include <algorithm>
#include <string_view>

#include "text/ascii.h"
#include "usage.h"

namespace stylora::cli {

namespace {

struct OptionHelp {
  const char* name;
  const char* meaning;  // what the option does, or each value's meaning
};

// The options panel's captions, by option.
constexpr OptionHelp kHelp[] = {
    {"KeepWs", "preserve the original whitespace"},
    {"RemBlankLines", "remove blank lines"},
    {"RemDupProperty", "remove duplicate properties"},
    {"CombineRules", "combine rules with exactly the same properties"},
    {"BlankLineCount", "blank lines to put between rules"},
    {"RemExtraSemi", "remove extra semicolons"},
    {"RemWs", "remove extra spaces"},
    {"KeepComments", "keep comments (0 removes them)"},
    {"MinimizeShort", "minimize a value only if all values match"},
    {"ShortFont", "create the shorthand property font"},
    {"ShortBackground", "create the shorthand property background"},
    {"ShortMargin", "create the shorthand property margin"},
    {"ShortPadding", "create the shorthand property padding"},
    {"ShortBorder", "create the shorthand property border"},
    {"ShortBorderTop", "create the shorthand property border-top"},
    {"ShortBorderRight", "create the shorthand property border-right"},
    {"ShortBorderBottom", "create the shorthand property border-bottom"},
    {"ShortBorderLeft", "create the shorthand property border-left"},
    {"ShortBorderColor", "create the shorthand property border-color"},
    {"ShortBorderWidth", "create the shorthand property border-width"},
    {"ShortBorderStyle", "create the shorthand property border-style"},
    {"ShortList", "create the shorthand property list-style"},
    {"ShortOutline", "create the shorthand property outline"},
    {"IndCharCnt", "indent characters per level"},
    {"IndentCharacter", "the character to indent with"},
    {"BlockIndent", "the length below which RuleFormat 2 puts a rule on one line"},
    {"RuleFormat", "0 multiple lines, 1 single line, 2 single line if the rule is shorter than BlockIndent"},
    {"ColorFormat", "0 unchanged, 1 hexadecimal, 2 RGB numbers, 3 RGB %, 4 named, 5 short hexadecimal"},
    {"SelectorOrder", "0 unchanged, 1 by type, 3 by name (alphabetic)"},
    {"SelectorCase", "0 unchanged, 1 upper, 2 lower"},
    {"PropOrder", "0 unchanged, 1 ascending (alphabetic)"},
    {"PropCase", "0 unchanged, 1 upper, 2 lower"},
};

const char* MeaningOf(const char* name) {
  for (const auto& h : kHelp) {
    if (std::string_view(h.name) == name) return h.meaning;
  }
  return "";
}

// Edits (insert, delete, replace) from a to b, in any case.
size_t EditDistance(const std::string& a_any_case, const std::string& b_any_case) {
  const std::string a = LowerAscii(a_any_case);
  const std::string b = LowerAscii(b_any_case);
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

const FormatOptionInfo* FindOption(const std::string& name) {
  for (const auto& info : FormatOptionTable()) {
    if (LowerAscii(info.Name) == LowerAscii(name)) return &info;
  }
  return nullptr;
}

std::vector<std::string> ClosestOptionNames(const std::string& name) {
  // Names are short: anything longer is no misspelling of one, and costs.
  if (name.size() > 64) return {};
  const std::string lower = LowerAscii(name);
  std::vector<std::pair<size_t, std::string>> near;
  for (const auto& info : FormatOptionTable()) {
    const std::string candidate = info.Name;
    size_t distance = EditDistance(name, candidate);
    // A part of the name ("Indent" for IndCharCnt's neighbours) is close too.
    if (!lower.empty() && lower.size() >= 3 && LowerAscii(candidate).find(lower) != std::string::npos) {
      distance = std::min<size_t>(distance, 1);
    }
    if (distance <= std::max<size_t>(2, candidate.size() / 3)) near.emplace_back(distance, candidate);
  }
  std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> names;
  for (size_t i = 0; i < near.size() && i < 3; ++i) names.push_back(near[i].second);
  return names;
}

void SetOption(FormatOptions& o, const std::string& name, const std::string& value, const std::string& where) {
  const FormatOptionInfo* info = FindOption(name);
  if (!info) {
    std::string message = where + "unknown option " + name;
    const std::vector<std::string> near = ClosestOptionNames(name);
    for (size_t i = 0; i < near.size(); ++i) message += (i ? ", " : "; did you mean ") + near[i];
    message += near.empty() ? " (stylora-cli format --list-options lists them)" : "?";
    throw UsageError{message};
  }
  const std::string v(Trim(value));
  if (info->Type == FormatOptionInfo::Character) {
    const std::string lower = LowerAscii(v);
    if (lower != "space" && lower != "tab") throw UsageError{where + info->Name + " must be Space or TAB"};
    o.IndentCharacter = lower == "space" ? ' ' : '\t';
    return;
  }
  int n = -1;
  const bool digits = !v.empty() && v.size() < 6 && v.find_first_not_of("0123456789") == std::string::npos;
  if (digits) n = std::stoi(v);
  if (info->Type == FormatOptionInfo::Boolean) {
    if (n != 0 && n != 1) throw UsageError{where + info->Name + " must be 0 or 1"};
    info->Set(o, n == 1);
    return;
  }
  const auto order = static_cast<SelectorOrder>(n);
  if (std::string(info->Name) == "SelectorOrder" && cssformat::KnownOrUnchanged(order) != order) {
    throw UsageError{where + "SelectorOrder must be 0, 1 or 3"};
  }
  if (n < 0 || n > info->PanelMax) {
    throw UsageError{where + info->Name + " must be 0 to " + std::to_string(info->PanelMax)};
  }
  info->Set(o, n);
}

void PrintOptionList(std::ostream& out) {
  const FormatOptions defaults;
  for (const auto& info : FormatOptionTable()) {
    const int value = info.Get(defaults);
    out << info.Name << "\n  ";
    switch (info.Type) {
      case FormatOptionInfo::Boolean:
        out << "0 or 1";
        break;
      case FormatOptionInfo::Integer:
        // A choice lists its values in its meaning.
        if (MeaningOf(info.Name)[0] != '0') out << "0 to " << info.PanelMax;
        break;
      case FormatOptionInfo::Character:
        out << "Space or TAB";
        break;
    }
    const char* meaning = MeaningOf(info.Name);
    out << (meaning[0] == '0' ? "" : ": ") << meaning << "\n  default: ";
    if (info.Type == FormatOptionInfo::Character) {
      out << (value == '\t' ? "TAB" : "Space");
    } else {
      out << value;
    }
    out << "\n";
  }
}

}  // namespace stylora::cli
