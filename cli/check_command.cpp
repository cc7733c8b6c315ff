/*
 * Implements the `check` command: it reads style sheets and pages, validates each against a CSS
 * level and prints what is found. RunCheck parses the arguments, expands folders into files and
 * takes each file in turn through SettingsSource, ReadDocument and CheckDocument. SettingsSource
 * joins the command line with the project file and confirms that the definition files are whole
 * before a level is first used. The parsed Options are shared by reference and must not change
 * after that point. Text output leaves while files are being checked, whereas JSON and SARIF are
 * printed from the collected reports at the end.
 */
#include "check_command.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <new>
#include <optional>
#include <set>

#include "checker/current/baseline.h"
#include "checker/validcss.h"
#include "definitions/folders.h"
#include "document.h"
#include "file_settings.h"
#include "project/projectfile.h"
#include "project/rules.h"
#include "project_lookup.h"
#include "report.h"
#include "text/ascii.h"
#include "text/encoding.h"
#include "text/lines.h"
#include "text/textfiles.h"
#include "usage.h"
#include "walk.h"

namespace stylora::cli {

namespace {

constexpr const char* kUsage =
    "usage: stylora-cli check [--spec NAME] [--baseline widely|newly|YEAR|off] [--html | --css]\n"
    "                         [--format text|json|sarif|github] [--color auto|always|never]\n"
    "                         [--config FILE | --no-config] [--defs DIR] [FILE|DIR...]\n"
    "       stylora-cli check --list-specs [--defs DIR]\n"
    "  --spec NAME     the CSS level to check against (default: the project file's level, else\n"
    "                  CSS Current; see --list-specs)\n"
    "  --baseline T    with CSS Current, warn at each feature not in every major browser yet:\n"
    "                  widely (not yet widely available; the default), newly (not even newly\n"
    "                  available), a year such as 2023 (became Baseline after it), or off\n"
    "  --html, --css   read every FILE as an HTML page or a style sheet (default: by its extension;\n"
    "                  standard input, -, is a style sheet)\n"
    "  FILE            a style sheet or a page; - or none: standard input (unless it is a terminal)\n"
    "  DIR             every .css file in the folder and below it (with --html also .html and .htm),\n"
    "                  leaving out hidden folders, node_modules, what .gitignore files name and the\n"
    "                  project file's exclude patterns\n"
    "  --format FMT    text (one line per message), json, sarif (SARIF 2.1.0) or github\n"
    "                  (workflow commands that annotate the lines of a change)\n"
    "  --color WHEN    colour the text output: auto (on a terminal, unless NO_COLOR is set),\n"
    "                  always or never\n"
    "  --config FILE   the project file to use for every FILE (default: the .stylora.toml found\n"
    "                  from each FILE's folder upwards, up to the repository root or home folder)\n"
    "  --no-config     use no project file\n"
    "  --defs DIR      the definition folder (default: cssdefs beside the program)\n"
    "  --list-specs    print the levels the definition folder offers\n";

constexpr const char* kBaselineValues = "--baseline takes widely, newly, a year such as 2023, or off";

// Outside the help path, ParseArguments leaves `defs` absolute and ending in a slash, so a file
// name can simply be appended to it.
struct Options {
  LevelChoice level;
  std::optional<bool> markup;  // unset: by the file's extension
  ReportStyle style;
  std::string color = "auto";
  std::string config;  // --config
  bool no_config = false;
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
      o.level.spec = a.Value("--spec needs a name");
      // The level starts out as the default name, so only this flag tells an explicit `--spec`
      // from none. SettingsFor needs it to let the command line win over the project file, even
      // when the name given is the default one.
      o.level.spec_given = true;
    } else if (arg == "--baseline") {
      if (!ParseBaselineTarget(a.Value(kBaselineValues), o.level.baseline)) throw UsageError{kBaselineValues};
      o.level.baseline_given = true;
    } else if (arg == "--defs") {
      o.defs = a.Value("--defs needs a folder");
    } else if (arg == "--format") {
      constexpr const char* kFormats = "--format takes text, json, sarif or github";
      if (!ParseOutputFormat(a.Value(kFormats), o.style.format)) throw UsageError{kFormats};
    } else if (arg == "--color" || arg == "--colour") {
      o.color = a.Value("--color takes auto, always or never");
    } else if (arg == "--config") {
      o.config = a.Value("--config needs a file");
    } else if (arg == "--no-config") {
      o.no_config = true;
    } else if (arg == "--html" || arg == "--css") {
      o.markup = arg == "--html";
    } else if (arg == "--list-specs") {
      o.list_specs = true;
    } else if (arg == "-h" || arg == "--help") {
      o.help = true;
      // Leaves before the checks below, so help is shown whatever follows it on the command line.
      // `defs` is not resolved then, which is why RunCheck must test `help` before it uses the
      // folder.
      return o;
    } else if (a.IsOption()) {
      throw UsageError{"unknown option " + arg};
    } else {
      o.files.push_back(arg);
    }
  }
  // Parsed after the loop, so the default "auto" takes the same path as a given word, and with
  // `--color` repeated only the last value counts.
  if (!ParseColor(o.color, o.style.color)) throw UsageError{"--color takes auto, always or never"};
  // Colour belongs to the text format alone; `--format json --color always` still prints without
  // it.
  if (o.style.format != OutputFormat::Text) o.style.color = false;
  if (!o.config.empty() && o.no_config) throw UsageError{"--config and --no-config exclude each other"};
  // Resolved once: the level list and the level's file come from the same folder.
  if (o.defs.empty()) o.defs = DefaultDefsFolder();
  if (o.defs.front() != '/') o.defs = std::filesystem::absolute(o.defs).string();
  if (o.defs.back() != '/') o.defs += '/';
  return o;
}

// Any kind other than an error or a warning is reported as "info".
const char* KindName(uint8_t kind) {
  return kind == vkError ? "error" : kind == vkWarning ? "warning" : "info";
}

// A definition folder that cannot serve a level: reported once, and nothing
// is checked.
struct IncompleteInstallation {
  std::string damaged;
};

// Gives each file its settings and remembers which definition files were already examined, so a
// run over many files examines each combination once. It keeps a reference to the Options, which
// must outlive it.
class SettingsSource {
 public:
  SettingsSource(const Options& o, std::vector<std::string> specs)
      : o_(o), specs_(std::move(specs)), projects_(o.config, o.no_config) {}

  // Throws ProjectFileError, UsageError or IncompleteInstallation.
  FileSettings For(const std::string& file) {
    const FileSettings s = SettingsFor(projects_.For(file), o_.level, specs_, o_.defs);
    Verify(s);
    return s;
  }

  // The folder walk uses this same lookup, so exclude patterns and settings come from the same
  // project files.
  ProjectLookup& Projects() { return projects_; }

 private:
  void Verify(const FileSettings& s) {
    // A level with and without Baseline makes two keys. If the first file has Baseline off and the
    // second has it on, the second is not taken as verified, and the Baseline table is examined
    // too.
    const std::string key = s.spec + (s.baseline.kind != BaselineTarget::Off ? "+baseline" : "");
    // The key is stored before the examination. That is enough because a damaged file throws and
    // RunCheck then ends the run, so no later file can meet the stored key.
    if (!verified_.insert(key).second) return;
    std::string damaged = DamagedDefinitionFile(o_.defs, s.spec);
    if (damaged.empty() && s.baseline.kind != BaselineTarget::Off) {
      damaged = DamagedDefinitionFile(o_.defs, kBaselineTableName);
    }
    if (!damaged.empty()) throw IncompleteInstallation{damaged};
  }

  const Options& o_;
  std::vector<std::string> specs_;
  ProjectLookup projects_;
  std::set<std::string> verified_;
};

// Checks one document; text output goes out at once, the others are kept for the end.
FileReport CheckDocument(const std::string& name, const Document& doc, const Options& o, const FileSettings& s,
                         bool by_extension) {
  FileReport report;
  report.file = Printable(name);
  report.spec = s.spec;
  // For a file found by walking a folder, the extension decides and `--html` or `--css` is
  // ignored; for a file named directly, the option wins. With `--html`, a walked a.css is read as
  // a sheet, but a.css given by name is read as a page.
  report.markup = by_extension ? !doc.is_style_sheet : o.markup.value_or(!doc.is_style_sheet);
  CssCheck check = ValidateCss(doc.text, s.spec, report.markup, o.defs, s.baseline);
  // The project's rule settings must go over the results before the loop below copies messages
  // into the report.
  ApplyRuleSettings(check, doc.text, s.rules);
  if (check.NoContent) ReportNoContent(report, o.style);
  const LineIndex lines(doc.text);
  const FilePositions file(doc);
  // Walking the results from the back gives the messages in text order. FilePositions then carries
  // on from its last answer within a long line instead of counting from the line's start again.
  for (auto r = check.Results.rbegin(); r != check.Results.rend(); ++r) {
    for (const auto& m : r->Messages) {
      // Position 0 means the message has no place: line and column become 0, and FilePositions
      // likewise answers 0. Otherwise the place is counted in the decoded text, while `file.At`
      // gives the byte in the file on disk.
      const LineIndex::Place place = m.Pos > 0 ? lines.At(m.Pos) : LineIndex::Place{0, 0};
      AddMessage(report,
                 ReportMessage{KindName(m.Kind), r->Selector, Trim(m.Text), file.At(m.Pos), file.Length(m.Pos, m.Len),
                               place.line, place.column, m.Rule},
                 o.style);
    }
  }
  return report;
}

}  // namespace

int RunCheck(const std::vector<std::string>& args) {
  Options o;
  std::vector<std::string> specs;
  try {
    o = ParseArguments(args);
    if (o.help) {
      std::cout << kUsage;
      return 0;
    }
    // Tested before the list is read, so a damaged css.dat is named as such rather than showing up
    // as missing levels. This covers `--list-specs` as well.
    if (!IsTextDataFile(o.defs + "css.dat")) {
      std::cerr << "stylora-cli check: the installation is incomplete: " << o.defs << "css.dat is damaged\n";
      return 2;
    }
    specs = ReadSpecList(o.defs);
    if (o.list_specs) {
      for (const auto& s : specs) std::cout << s << "\n";
      return specs.empty() ? 2 : 0;
    }
    // A wrong `--spec` is refused before any file is opened. The default level is not tested here,
    // because a project file may replace it; SettingsFor looks up the one finally used.
    if (o.level.spec_given && !KnownSpec(specs, o.level.spec)) {
      throw UsageError{"unknown CSS level \"" + o.level.spec + "\"; the levels are:" + LevelList(specs, o.defs)};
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

  // Ranks the outcome: 1 for errors found, 2 for anything that could not be done. A 2 replaces a
  // 1, but never the other way round.
  int status = 0;
  int checked = 0;
  std::vector<FileReport> reports;
  try {
    SettingsSource settings(o, specs);
    // Without `--html`, folders are searched for style sheets only. `walked[i]` in the result
    // belongs to `files[i]`.
    const Expanded expanded = ExpandFolders(o.files, o.markup.value_or(false), settings.Projects());
    for (const auto& problem : expanded.problems) {
      std::cerr << "stylora-cli check: " << Visible(Printable(problem)) << "\n";
      status = 2;
    }
    for (size_t i = 0; i < expanded.files.size(); ++i) {
      const std::string& name = expanded.files[i];
      // Stands outside the inner try on purpose: a bad project file or a damaged installation ends
      // the whole run, while an unreadable document costs only itself.
      const FileSettings s = settings.For(name);
      Document doc;
      try {
        doc = ReadDocument(name);
      } catch (const std::bad_alloc&) {
        throw;  // "out of memory", not "cannot read"
      } catch (const std::exception& e) {
        std::cerr << "stylora-cli check: cannot read " << Visible(Printable(name)) << ": " << Cause(e, name) << "\n";
        status = 2;
        continue;
      }
      // --html widens a walk to pages; what a walk finds is read by its extension.
      FileReport report = CheckDocument(name, doc, o, s, expanded.walked[i]);
      // ReadDocument appends a line break, so empty input is not an empty string and has to be
      // trimmed first. This case precedes the page case so that empty input read with `--html`
      // gets the fitting message. A style sheet file without content falls through and counts as
      // checked.
      if (report.no_content && name == "-" && Trim(doc.text).empty()) {
        // A CI step whose file list came out empty must not pass on a silent pipe.
        std::cerr << "stylora-cli check: nothing was checked: standard input was empty\n";
      } else if (report.no_content && report.markup) {
        // Read as a page for want of a .css name and without a style element: a
        // sheet named otherwise would pass unchecked, silently.
        std::cerr << "stylora-cli check: " << Visible(report.file)
                  << ": nothing was checked: no style element in it (use --css to check it as a style sheet)\n";
      } else {
        ++checked;
      }
      // Raises the status from 0 only: after an unreadable file, a later file with errors leaves
      // it at 2.
      if (report.errors > 0 && status == 0) status = 1;
      reports.push_back(std::move(report));
    }
  } catch (const UsageError& e) {
    return ReportUsageError("check", e);
  } catch (const ProjectFileError& e) {
    std::cerr << "stylora-cli check: " << VisibleLines(e.what()) << "\n";
    return 2;
  } catch (const IncompleteInstallation& e) {
    std::cerr << "stylora-cli check: the installation is incomplete: " << e.damaged << " is missing or damaged\n";
    return 2;
  }
  // A run that checked nothing, for instance on a folder without sheets, must not look like
  // success.
  if (checked == 0) status = 2;
  if (o.style.format == OutputFormat::Json) PrintJson(reports, o.level.spec);
  if (o.style.format == OutputFormat::Sarif) PrintSarif(reports);
  // Buffered output may fail only when it is written out, so the flush has to come before the
  // stream is tested; otherwise a full disk could go unnoticed.
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "stylora-cli check: cannot write the report to standard output\n";
    return 2;
  }
  return status;
}

}  // namespace stylora::cli
