#include "check_command.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <sstream>

#include "checker/checkpass.h"
#include "checker/validcss.h"
#include "document.h"
#include "json.h"
#include "text/encoding.h"
#include "text/lines.h"
#include "text/textfiles.h"

namespace stylora::cli {

namespace {

constexpr const char* kUsage =
    "usage: stylora-cli check [--spec NAME] [--html | --css] [--format text|json] [--defs DIR] FILE...\n"
    "       stylora-cli check --list-specs [--defs DIR]\n";

struct Options {
  std::string spec = "CSS Level 2.1";
  std::optional<bool> markup;  // unset: by the file's extension
  bool json = false;
  bool list_specs = false;
  std::string defs;
  std::vector<std::string> files;
};

int UsageError(const std::string& message) {
  std::cerr << "stylora-cli check: " << message << "\n" << kUsage;
  return 2;
}

// The names offered in css.dat, in file order.
std::vector<std::string> ReadSpecNames(const std::string& defs) {
  std::vector<std::string> names;
  std::istringstream in(TryReadFileText(defs + "css.dat"));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!checker::Trim(line).empty()) names.push_back(line);
  }
  return names;
}

const char* KindName(uint8_t kind) {
  return kind == vkError ? "error" : kind == vkWarning ? "warning" : "info";
}

// File names are bytes; JSON and terminals want UTF-8.
std::string Printable(const std::string& name) { return WideToUtf8(Utf8ToWide(name)); }

// A selector written over several lines, on one line of the report.
std::string OneLine(std::string_view s) {
  std::string out;
  bool blank = false;
  for (char c : s) {
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    if (c == ' ' && blank) continue;
    blank = c == ' ';
    out += c;
  }
  return out;
}

struct FileReport {
  std::string file;
  bool markup = false;
  bool no_content = false;
  int errors = 0;
  int warnings = 0;
  std::string json_messages;
};

}  // namespace

int RunCheck(const std::vector<std::string>& args) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](const char* what) -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      (void)what;
      return args[++i];
    };
    if (a == "--spec") {
      auto v = value("--spec");
      if (!v) return UsageError("--spec needs a name");
      o.spec = *v;
    } else if (a == "--defs") {
      auto v = value("--defs");
      if (!v) return UsageError("--defs needs a folder");
      o.defs = *v;
    } else if (a == "--format") {
      auto v = value("--format");
      if (!v || (*v != "text" && *v != "json")) return UsageError("--format takes text or json");
      o.json = *v == "json";
    } else if (a == "--html") {
      o.markup = true;
    } else if (a == "--css") {
      o.markup = false;
    } else if (a == "--list-specs") {
      o.list_specs = true;
    } else if (a == "-h" || a == "--help") {
      std::cout << kUsage;
      return 0;
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      return UsageError("unknown option " + a);
    } else {
      o.files.push_back(a);
    }
  }
  if (o.defs.empty()) o.defs = DefaultDefsFolder();
  if (o.defs.back() != '/') o.defs += '/';

  const std::vector<std::string> specs = ReadSpecNames(o.defs);
  if (o.list_specs) {
    for (const auto& s : specs) std::cout << s << "\n";
    return specs.empty() ? 2 : 0;
  }
  bool known = false;
  for (const auto& s : specs) {
    if (checker::LowerAscii(s) == checker::LowerAscii(o.spec)) {
      o.spec = s;
      known = true;
    }
  }
  if (!known) {
    std::string list;
    for (const auto& s : specs) list += "\n  " + s;
    if (specs.empty()) list = " (none: no css.dat in " + o.defs + ")";
    return UsageError("unknown CSS level \"" + o.spec + "\"; the levels are:" + list);
  }
  if (o.files.empty()) return UsageError("no file to check");

  int status = 0;
  std::vector<FileReport> reports;
  for (const auto& name : o.files) {
    Document doc;
    try {
      doc = ReadDocument(name);
    } catch (const std::exception& e) {
      std::cerr << "stylora-cli check: cannot read " << Printable(name) << ": " << e.what() << "\n";
      status = 2;
      continue;
    }
    FileReport report;
    report.file = Printable(name);
    report.markup = o.markup.value_or(!doc.is_style_sheet);
    TCSSVldtnRslts results;
    ValidateCss(doc.text, o.spec, report.markup, report.no_content, o.defs, results);

    const LineIndex lines(doc.text);
    if (report.no_content && !o.json) {
      std::cout << report.file << ": info: There are no style blocks or they all are empty.\n";
    }
    bool first = true;
    for (auto r = results.rbegin(); r != results.rend(); ++r) {
      for (const auto& m : r->Messages) {
        if (m.Kind == vkError) ++report.errors;
        if (m.Kind == vkWarning) ++report.warnings;
        const std::string text(checker::Trim(m.Text));
        const LineIndex::Place place = m.Pos > 0 ? lines.At(m.Pos) : LineIndex::Place{0, 0};
        if (o.json) {
          report.json_messages += std::string(first ? "" : ",") + "\n      {\"selector\": " + JsonString(r->Selector) +
                                  ", \"kind\": \"" + KindName(m.Kind) + "\", \"text\": " + JsonString(text) +
                                  ", \"pos\": " + std::to_string(m.Pos) + ", \"len\": " + std::to_string(m.Len) +
                                  ", \"line\": " + std::to_string(place.line) +
                                  ", \"column\": " + std::to_string(place.column) + "}";
          first = false;
          continue;
        }
        std::cout << report.file;
        if (m.Pos > 0) std::cout << ':' << place.line << ':' << place.column;
        std::cout << ": " << KindName(m.Kind) << ": " << text;
        if (!r->Selector.empty()) std::cout << "  [" << OneLine(r->Selector) << "]";
        std::cout << "\n";
      }
    }
    if (report.errors > 0 && status == 0) status = 1;
    reports.push_back(std::move(report));
  }

  if (o.json) {
    std::cout << "[";
    for (size_t i = 0; i < reports.size(); ++i) {
      const auto& r = reports[i];
      std::cout << (i ? "," : "") << "\n  {\"file\": " << JsonString(r.file) << ", \"spec\": " << JsonString(o.spec)
                << ", \"markup\": " << (r.markup ? "true" : "false")
                << ", \"noContent\": " << (r.no_content ? "true" : "false") << ", \"errors\": " << r.errors
                << ", \"warnings\": " << r.warnings << ", \"messages\": [" << r.json_messages
                << (r.json_messages.empty() ? "" : "\n    ") << "]}";
    }
    std::cout << "\n]\n";
  }
  return status;
}

}  // namespace stylora::cli
