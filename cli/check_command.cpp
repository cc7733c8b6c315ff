#include "check_command.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>

#include "checker/current/baseline.h"
#include "checker/validcss.h"
#include "definitions/folders.h"
#include "document.h"
#include "report.h"
#include "text/ascii.h"
#include "text/encoding.h"
#include "text/lines.h"
#include "text/textfiles.h"
#include "usage.h"

namespace stylora::cli {

namespace {

constexpr const char* kUsage =
    "usage: stylora-cli check [--spec NAME] [--baseline widely|newly|YEAR|off] [--html | --css]\n"
    "                         [--format text|json] [--defs DIR] [FILE...]\n"
    "       stylora-cli check --list-specs [--defs DIR]\n"
    "  --spec NAME     the CSS level to check against (default: CSS Current; see --list-specs)\n"
    "  --baseline T    with CSS Current, warn at each feature not in every major browser yet:\n"
    "                  widely (not yet widely available; the default), newly (not even newly\n"
    "                  available), a year such as 2023 (became Baseline after it), or off\n"
    "  --html, --css   read every FILE as an HTML page or a style sheet (default: by its extension;\n"
    "                  standard input, -, is a style sheet)\n"
    "  FILE            a style sheet or a page; - or none: standard input (unless it is a terminal)\n"
    "  --format FMT    text (one line per message) or json\n"
    "  --defs DIR      the definition folder (default: cssdefs beside the program)\n"
    "  --list-specs    print the levels the definition folder offers\n";

constexpr const char* kBaselineValues = "--baseline takes widely, newly, a year such as 2023, or off";

struct Options {
  std::string spec = kCurrentLevelName;
  BaselineTarget baseline;
  bool baseline_given = false;
  std::optional<bool> markup;  // unset: by the file's extension
  bool json = false;
  bool list_specs = false;
  bool help = false;
  std::string defs;
  std::vector<std::string> files;
};

Options ParseArguments(const std::vector<std::string>& args) {
  Options o;
  ArgReader a(args);
  while (a.Next()) {
    const std::string& arg = a.Current();
    if (arg == "--spec") {
      o.spec = a.Value("--spec needs a name");
    } else if (arg == "--baseline") {
      if (!ParseBaselineTarget(a.Value(kBaselineValues), o.baseline)) throw UsageError{kBaselineValues};
      o.baseline_given = true;
    } else if (arg == "--defs") {
      o.defs = a.Value("--defs needs a folder");
    } else if (arg == "--format") {
      const std::string& v = a.Value("--format takes text or json");
      if (v != "text" && v != "json") throw UsageError{"--format takes text or json"};
      o.json = v == "json";
    } else if (arg == "--html" || arg == "--css") {
      o.markup = arg == "--html";
    } else if (arg == "--list-specs") {
      o.list_specs = true;
    } else if (arg == "-h" || arg == "--help") {
      o.help = true;
      return o;
    } else if (a.IsOption()) {
      throw UsageError{"unknown option " + arg};
    } else {
      o.files.push_back(arg);
    }
  }
  // Resolved once: the level list and the level's file come from the same folder.
  if (o.defs.empty()) o.defs = DefaultDefsFolder();
  if (o.defs.front() != '/') o.defs = std::filesystem::absolute(o.defs).string();
  if (o.defs.back() != '/') o.defs += '/';
  return o;
}

// The level as css.dat spells it; a name it does not offer is a usage error.
std::string KnownSpec(const std::vector<std::string>& specs, const Options& o) {
  std::optional<std::string> known;
  for (const auto& s : specs) {
    if (LowerAscii(s) == LowerAscii(o.spec)) known = s;
  }
  if (known) return *known;
  std::string list;
  for (const auto& s : specs) list += "\n  " + s;
  if (specs.empty()) list = " (none: no css.dat in " + o.defs + ")";
  throw UsageError{"unknown CSS level \"" + o.spec + "\"; the levels are:" + list};
}

const char* KindName(uint8_t kind) {
  return kind == vkError ? "error" : kind == vkWarning ? "warning" : "info";
}

// Checks one document; text output goes out at once, JSON is kept for the end.
FileReport CheckDocument(const std::string& name, const Document& doc, const Options& o) {
  FileReport report;
  report.file = Printable(name);
  report.markup = o.markup.value_or(!doc.is_style_sheet);
  const CssCheck check = ValidateCss(doc.text, o.spec, report.markup, o.defs, o.baseline);
  if (check.NoContent) ReportNoContent(report, o.json);
  const LineIndex lines(doc.text);
  const FilePositions file(doc);
  for (auto r = check.Results.rbegin(); r != check.Results.rend(); ++r) {
    for (const auto& m : r->Messages) {
      const LineIndex::Place place = m.Pos > 0 ? lines.At(m.Pos) : LineIndex::Place{0, 0};
      AddMessage(report,
                 ReportMessage{KindName(m.Kind), r->Selector, Trim(m.Text), file.At(m.Pos), file.Length(m.Pos, m.Len),
                               place.line, place.column, m.Rule},
                 o.json);
    }
  }
  return report;
}

}  // namespace

int RunCheck(const std::vector<std::string>& args) {
  Options o;
  try {
    o = ParseArguments(args);
    if (o.help) {
      std::cout << kUsage;
      return 0;
    }
    if (!IsTextDataFile(o.defs + "css.dat")) {
      std::cerr << "stylora-cli check: the installation is incomplete: " << o.defs << "css.dat is damaged\n";
      return 2;
    }
    const std::vector<std::string> specs = ReadSpecList(o.defs);
    if (o.list_specs) {
      for (const auto& s : specs) std::cout << s << "\n";
      return specs.empty() ? 2 : 0;
    }
    o.spec = KnownSpec(specs, o);
    if (o.spec != kCurrentLevelName) {
      // Only the current level knows browsers; a target asked for elsewhere would silently do nothing.
      if (o.baseline_given && o.baseline.kind != BaselineTarget::Off) {
        throw UsageError{"--baseline needs the level " + std::string(kCurrentLevelName)};
      }
      o.baseline.kind = BaselineTarget::Off;
    }
    std::string damaged = DamagedDefinitionFile(o.defs, o.spec);
    if (damaged.empty() && o.baseline.kind != BaselineTarget::Off) {
      damaged = DamagedDefinitionFile(o.defs, kBaselineTableName);
    }
    if (!damaged.empty()) {
      std::cerr << "stylora-cli check: the installation is incomplete: " << damaged << " is missing or damaged\n";
      return 2;
    }
    if (o.files.empty()) {
      // A pipe or a redirected file is what `check` without a name is for;
      // a terminal would wait for typed CSS, which nobody means.
      if (::isatty(STDIN_FILENO)) throw UsageError{"no file to check"};
      o.files.push_back("-");
    }
  } catch (const UsageError& e) {
    return ReportUsageError("check", e);
  }

  int status = 0;
  int checked = 0;
  std::vector<FileReport> reports;
  for (const auto& name : o.files) {
    Document doc;
    try {
      doc = ReadDocument(name);
    } catch (const std::exception& e) {
      std::cerr << "stylora-cli check: cannot read " << Visible(Printable(name)) << ": " << Cause(e, name) << "\n";
      status = 2;
      continue;
    }
    FileReport report = CheckDocument(name, doc, o);
    if (report.no_content && report.markup) {
      // Read as a page for want of a .css name and without a style element: a
      // sheet named otherwise would pass unchecked, silently.
      std::cerr << "stylora-cli check: " << Visible(report.file)
                << ": nothing was checked: no style element in it (use --css to check it as a style sheet)\n";
    } else {
      ++checked;
    }
    if (report.errors > 0 && status == 0) status = 1;
    reports.push_back(std::move(report));
  }
  if (checked == 0) status = 2;
  if (o.json) PrintJson(reports, o.spec);
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "stylora-cli check: cannot write the report to standard output\n";
    return 2;
  }
  return status;
}

}  // namespace stylora::cli
