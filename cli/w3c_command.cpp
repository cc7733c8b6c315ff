/*
 * Sends style sheets to a CSS validation service one after the other and turns each answer into a
 * FileReport. RunW3c reads the arguments and the site settings once, then takes each file through
 * reading, extraction of the sheet, upload in Validate and conversion in Report. Messages go
 * through AddMessage as they are found, while JSON is written after the last file. Two values
 * carry over from file to file: the exit status, and whether the service has proved unreachable,
 * which ends further uploads.
 */
#include "w3c_command.h"

#include <cstdlib>
#include <iostream>
#include <new>
#include <sstream>

#include "definitions/datafiles.h"
#include "document.h"
#include "online/multipart.h"
#include "online/w3answer.h"
#include "online/w3report.h"
#include "online/w3sheet.h"
#include "report.h"
#include "text/ascii.h"
#include "text/encoding.h"
#include "usage.h"
#include "w3c_upload.h"

namespace stylora::cli {

namespace {

constexpr const char* kUsage =
    "usage: stylora-cli w3c [--profile css3|css21|...] [--medium all|screen|...] [--format text|json]\n"
    "                       [--service URL] FILE...\n"
    "  --profile  what the service checks against (default: css3): css1, css2, css21, css3,\n"
    "             css3svg, svg, svgbasic, svgtiny, mobile, atsc-tv, tv, or none\n"
    "  --medium   the medium the sheet is meant for (default: all): all, aural, braille,\n"
    "             embossed, handheld, print, projection, screen, tty, tv, presentation\n"
    "  --format   text (one line per message) or json\n"
    "  --service  the whole upload address (default: the CSS validator of the\n"
    "             settings file, else https://jigsaw.w3.org, and /css-validator/validator)\n";

constexpr int kAttempts = 3;
constexpr const char* kUnreachableText = "The remote web site could not be reached.";

struct Options {
  std::string profile = "css3";
  std::string medium = "all";
  bool json = false;
  bool help = false;
  std::string service;
  std::vector<std::string> files;
};

// The desktop program's [Sites] settings, read the way it reads them.
struct SiteSettings {
  std::string upload_address;
  int timeout_ms = 30000;
};

// The settings file of the desktop program (an INI file written by Qt).
std::string SettingsFile() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is passed over in favour of HOME. With neither usable the name is
  // empty, and ReadSiteSettings then keeps its defaults.
  if (config != nullptr && config[0] == '/') return std::string(config) + "/Veldmark/Stylora.conf";
  const char* home = std::getenv("HOME");
  return home != nullptr && home[0] != '\0' ? std::string(home) + "/.config/Veldmark/Stylora.conf" : std::string();
}

// A value as Qt writes it: quoted when it has blanks at its ends or
// characters of the file's own syntax.
std::string SettingValue(const TMemDataFile& settings, const char* key) {
  std::string value(Trim(settings.GetString("Sites", key, "")));
  // The size test keeps a lone quotation mark from counting as both the opening and the closing
  // one. Blanks are trimmed again inside the quotes, so a quoted " 5000 " gives 5000.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  return std::string(Trim(value));
}

SiteSettings ReadSiteSettings() {
  SiteSettings sites;
  const std::string file = SettingsFile();
  const TMemDataFile settings(file);
  std::string base = file.empty() ? std::string() : SettingValue(settings, "CssValidator");
  if (base.empty()) base = kDefaultCssValidator;
  while (!base.empty() && base.back() == '/') base.pop_back();
  // Trailing slashes are gone from the base by now, so an address set with or without them gives
  // the same upload address.
  sites.upload_address = base + std::string(kW3UploadPath);
  const std::string timeout = file.empty() ? std::string() : SettingValue(settings, "ValidatorTimeout");
  // Digits only and at most nine of them: the largest value, 999999999, fits an int, so stoi
  // cannot throw. Anything else, and zero, leaves the default of 30000 ms.
  if (!timeout.empty() && timeout.size() < 10 && timeout.find_first_not_of("0123456789") == std::string::npos) {
    const int ms = std::stoi(timeout);
    if (ms > 0) sites.timeout_ms = ms;
  }
  return sites;
}

bool IsWebAddress(const std::string& address) {
  const std::string lower = LowerAscii(address);
  for (const char* scheme : {"http://", "https://"}) {
    const std::string_view rest = std::string_view(address).substr(std::string_view(scheme).size());
    if (lower.starts_with(scheme) && !rest.empty() && rest.front() != '/' &&
        rest.find_first_of(" \t\r\n") == std::string_view::npos) {
      return true;
    }
  }
  return false;
}

Options ParseArguments(const std::vector<std::string>& args) {
  Options o;
  ArgReader a(args);
  while (a.Next()) {
    // Refers to the element in args, so it still names the option after Value has moved the reader
    // on.
    const std::string& arg = a.Current();
    if (arg == "--profile") {
      o.profile = a.Value("--profile needs a name");
    } else if (arg == "--medium") {
      o.medium = a.Value("--medium needs a name");
    } else if (arg == "--service") {
      o.service = a.Value("--service needs an address");
      if (!IsWebAddress(o.service)) throw UsageError{"--service takes an http or https address"};
    } else if (arg == "--format") {
      const std::string& v = a.Value("--format takes text or json");
      if (v != "text" && v != "json") throw UsageError{"--format takes text or json"};
      o.json = v == "json";
    } else if (arg == "-h" || arg == "--help") {
      // Returns at once, so later arguments are not looked at and a missing file name is no error.
      o.help = true;
      return o;
    } else if (a.IsOption()) {
      throw UsageError{"unknown option " + arg};
    } else {
      // A lone "-" also arrives here, since IsOption does not count it as an option.
      o.files.push_back(arg);
    }
  }
  return o;
}

void Report(FileReport& report, const Document& doc, const W3Report& answer, bool json) {
  // The service reports no position in the text, only a line.
  const std::vector<int> columns = FirstColumnsOfLines(doc.text);
  for (const W3Message& m : answer.messages) {
    const bool placed = m.line >= 1 && static_cast<size_t>(m.line) <= columns.size();
    const int column = placed ? columns[static_cast<size_t>(m.line) - 1] : 0;
    AddMessage(report, ReportMessage{m.error ? "error" : "warning", m.context, m.text, 0, 0, placed ? m.line : 0, column},
               json);
  }
  // One message stands for all the unlisted errors, however many there are. It is counted as an
  // error, so a file whose errors were not listed still gives exit code 1.
  if (const int unlisted = answer.UnlistedErrors(); unlisted > 0) {
    const std::string text = "The validator found " + std::to_string(unlisted) + (unlisted == 1 ? " error" : " errors") +
                             " in the style sheet but did not list them";
    AddMessage(report, ReportMessage{"error", "", text, 0, 0, 0, 0}, json);
  }
}

// The name the sheet goes up under: no folder (the service has no business
// with the user's paths), and ".css" at the end, so that a page's style
// elements are not taken for a page.
std::string UploadName(const std::string& name, bool markup) {
  // As examples, styles/site.css goes up as site.css and the page docs/index.html as
  // index.html.css. Standard input, or a name ending in a slash, leaves no usable base and takes
  // the fixed name.
  const size_t slash = name.rfind('/');
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (base.empty() || base == "-") return std::string(kW3UploadName);
  return markup ? base + ".css" : base;
}

// kUnreachable also covers a time-out and makes RunW3c stop uploading; kFailed concerns this one
// sheet, and the next is still tried.
enum class Outcome { kReport, kUnreachable, kFailed };

// Uploads one sheet; only a connection that could not be made is tried
// again (up to three attempts). A time-out is not: a dead service costs one
// time-out, not three.
Outcome Validate(const std::string& name, bool markup, const std::string& sheet, const Options& o,
                 const SiteSettings& sites, W3Report& answer) {
  TMsMultiPartFormDataStream stream;
  stream.AddField("profile", o.profile);
  stream.AddField("usermedium", o.medium);
  stream.AddField("output", "json");
  std::istringstream content(sheet);
  stream.AddFileStream("file", UploadName(name, markup), content, "text/css");
  stream.CloseParts();
  // The form is built once, after its parts are closed, and every attempt sends the same bytes.
  PostRequest request;
  request.address = o.service.empty() ? sites.upload_address : o.service;
  request.content_type = stream.requestContentType();
  request.body = stream.Bytes();
  request.timeout_ms = sites.timeout_ms;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    const PostAnswer posted = Post(request);
    std::string why = posted.why;
    if (posted.outcome == PostAnswer::kOk) {
      // A successful transfer is not enough, as the body must also parse. If it does not, the
      // outcome is still kOk, so the tests below end in kFailed without another attempt.
      if (ReadW3Report(posted.body, answer)) return Outcome::kReport;
      why = "the answer is no JSON report";
    }
    // Each failed attempt is told on standard error, which keeps the report on standard output
    // free of it.
    std::cerr << "stylora-cli w3c: " << Visible(Printable(name)) << ": attempt " << attempt << " of " << kAttempts
              << " failed: " << Visible(why) << "\n";
    if (posted.outcome == PostAnswer::kTimedOut) return Outcome::kUnreachable;
    if (posted.outcome != PostAnswer::kUnreachable) return Outcome::kFailed;
  }
  return Outcome::kUnreachable;
}

}  // namespace

int RunW3c(const std::vector<std::string>& args) {
  Options o;
  try {
    o = ParseArguments(args);
    if (o.help) {
      std::cout << kUsage;
      return 0;
    }
    if (o.files.empty()) throw UsageError{"no file to validate"};
  } catch (const UsageError& e) {
    return ReportUsageError("w3c", e);
  }

  const SiteSettings sites = ReadSiteSettings();

  int status = 0;
  bool unreachable = false;
  std::vector<FileReport> reports;
  for (const auto& file : o.files) {
    Document doc;
    try {
      doc = ReadDocument(file);
    } catch (const std::bad_alloc&) {
      // Has to be caught ahead of std::exception, its base class, or running out of memory would
      // pass for an unreadable file.
      throw;  // "out of memory", not "cannot read"
    } catch (const std::exception& e) {
      std::cerr << "stylora-cli w3c: cannot read " << Visible(Printable(file)) << ": " << Cause(e, file) << "\n";
      status = 2;
      continue;
    }
    FileReport report;
    report.file = Printable(file);
    report.markup = !doc.is_style_sheet;
    const std::string sheet = report.markup ? SheetOfPage(doc.text) : doc.text;
    // Comes before the test for an unreachable service, so a file with nothing to check is
    // reported as such even when uploads have stopped.
    if (Trim(sheet).empty()) {
      ReportNoContent(report, o.json);
      reports.push_back(std::move(report));
      continue;
    }
    // A service that could not be reached for one file is not tried again.
    if (unreachable) {
      std::cerr << "stylora-cli w3c: " << Visible(report.file) << ": " << kUnreachableText << "\n";
      status = 2;
      continue;
    }
    W3Report answer;
    const Outcome outcome = Validate(file, report.markup, sheet, o, sites, answer);
    if (outcome != Outcome::kReport) {
      // Once this is true it stays so, because the test above skips every later upload.
      unreachable = outcome == Outcome::kUnreachable;
      std::cerr << "stylora-cli w3c: " << Visible(report.file) << ": "
                << (unreachable ? kUnreachableText : "The validator gave no report.") << "\n";
      status = 2;
      continue;
    }
    Report(report, doc, answer, o.json);
    // Errors raise the status only from 0, while the failures above set 2 outright. One file with
    // errors and one unreadable file therefore give 2 in either order.
    if (report.errors > 0 && status == 0) status = 1;
    reports.push_back(std::move(report));
  }
  // Files that could not be read or validated are absent from this array; they were named on
  // standard error. The profile serves as the level for all reports, as none sets its own spec.
  if (o.json) PrintJson(reports, o.profile);
  return status;
}

}  // namespace stylora::cli
