#include "w3c_command.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QSettings>

#include <algorithm>
#include <iostream>
#include <sstream>

#include "document.h"
#include "report.h"
#include "online/multipart.h"
#include "online/w3answer.h"
#include "online/w3sheet.h"
#include "text/ascii.h"
#include "text/encoding.h"
#include "usage.h"
#include "w3upload.h"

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

SiteSettings ReadSiteSettings() {
  const QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Veldmark"),
                    QStringLiteral("Stylora"));
  SiteSettings sites;
  QString base = s.value(QStringLiteral("Sites/CssValidator")).toString().trimmed();
  if (base.isEmpty()) base = QLatin1String(kDefaultCssValidator);
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  sites.upload_address = base.toStdString() + std::string(kW3UploadPath);
  bool ok = false;
  const int timeout = s.value(QStringLiteral("Sites/ValidatorTimeout")).toString().trimmed().toInt(&ok);
  if (ok && timeout > 0) sites.timeout_ms = timeout;
  return sites;
}

Options ParseArguments(const std::vector<std::string>& args) {
  Options o;
  ArgReader a(args);
  while (a.Next()) {
    const std::string& arg = a.Current();
    if (arg == "--profile") {
      o.profile = a.Value("--profile needs a name");
    } else if (arg == "--medium") {
      o.medium = a.Value("--medium needs a name");
    } else if (arg == "--service") {
      o.service = a.Value("--service needs an address");
      const QUrl url(QString::fromStdString(o.service), QUrl::StrictMode);
      if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        throw UsageError{"--service takes an http or https address"};
      }
    } else if (arg == "--format") {
      const std::string& v = a.Value("--format takes text or json");
      if (v != "text" && v != "json") throw UsageError{"--format takes text or json"};
      o.json = v == "json";
    } else if (arg == "-h" || arg == "--help") {
      o.help = true;
      return o;
    } else if (a.IsOption()) {
      throw UsageError{"unknown option " + arg};
    } else {
      o.files.push_back(arg);
    }
  }
  return o;
}

struct Message {
  bool error = false;
  int line = 0;
  std::string context;
  std::string text;
};

// The service's JSON has been seen with empty members in its arrays
// ("[ , ]"); those commas are dropped before parsing.
QByteArray WithoutStrayCommas(const QByteArray& in) {
  QByteArray out;
  out.reserve(in.size());
  bool in_string = false;
  for (qsizetype i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (in_string) {
      out += c;
      if (c == '\\' && i + 1 < in.size()) {
        out += in[++i];
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') in_string = true;
    if (c == ',') {
      qsizetype next = i + 1;
      while (next < in.size() && QChar::isSpace(static_cast<uchar>(in[next]))) ++next;
      qsizetype prev = out.size() - 1;
      while (prev >= 0 && QChar::isSpace(static_cast<uchar>(out[prev]))) --prev;
      const bool dangling = next >= in.size() || in[next] == ']' || in[next] == '}';
      const bool leading = prev < 0 || out[prev] == '[' || out[prev] == ',';
      if (dangling || leading) continue;
    }
    out += c;
  }
  return out;
}

// The report of one answer, or false when the answer is no report.
bool ReadReport(const QByteArray& answer, std::vector<Message>& messages) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(WithoutStrayCommas(answer), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return false;
  const QJsonValue report = doc.object().value(QLatin1String("cssvalidation"));
  if (!report.isObject()) return false;
  const auto take = [&messages](const QJsonValue& list, bool is_error) {
    for (const QJsonValue& v : list.toArray()) {
      if (!v.isObject()) continue;
      const QJsonObject m = v.toObject();
      Message message;
      message.error = is_error;
      message.line = m.value(QLatin1String("line")).toInt();
      message.context = m.value(QLatin1String("context")).toString().simplified().toStdString();
      message.text = m.value(QLatin1String("message")).toString().simplified().toStdString();
      messages.push_back(std::move(message));
    }
  };
  take(report.toObject().value(QLatin1String("errors")), true);
  take(report.toObject().value(QLatin1String("warnings")), false);
  std::stable_sort(messages.begin(), messages.end(),
                   [](const Message& a, const Message& b) { return a.line < b.line; });
  return true;
}

void Report(FileReport& report, const Document& doc, const std::vector<Message>& messages, bool json) {
  for (const Message& m : messages) {
    const int column = FirstColumnOfLine(doc.text, m.line);
    // The service reports no position in the text, only a line.
    AddMessage(report, ReportMessage{m.error ? "error" : "warning", m.context, m.text, 0, 0,
                                     column > 0 ? m.line : 0, column},
               json);
  }
}

// The name the sheet goes up under: no folder (the service has no business
// with the user's paths), and ".css" at the end, so that a page's style
// elements are not taken for a page.
std::string UploadName(const std::string& name, bool markup) {
  const size_t slash = name.rfind('/');
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (base.empty() || base == "-") return std::string(kW3UploadName);
  return markup ? base + ".css" : base;
}

// Uploads one sheet in up to three attempts; false when none gave a report.
bool Validate(const std::string& name, bool markup, const std::string& sheet, const Options& o,
              const SiteSettings& sites, std::vector<Message>& messages) {
  TMsMultiPartFormDataStream stream;
  stream.AddField("profile", o.profile);
  stream.AddField("usermedium", o.medium);
  stream.AddField("output", "json");
  std::istringstream content(sheet);
  stream.AddFileStream("file", UploadName(name, markup), content, "text/css");
  stream.CloseParts();
  UploadRequest request;
  request.Address = QUrl(QString::fromStdString(o.service.empty() ? sites.upload_address : o.service));
  request.ContentType = QByteArray::fromStdString(stream.requestContentType());
  request.Body = QByteArray::fromStdString(stream.Bytes());
  request.TimeoutMs = sites.timeout_ms;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    const UploadResult result = PostAndWait(request);
    std::string why = result.Failure.toStdString();
    if (result.Ok) {
      messages.clear();
      if (ReadReport(result.Answer, messages)) return true;
      why = "the answer is no JSON report";
    }
    std::cerr << "stylora-cli w3c: " << Printable(name) << ": attempt " << attempt << " of " << kAttempts
              << " failed: " << why << "\n";
  }
  return false;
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

  // The network needs an event loop, and that an application object.
  static int argc = 1;
  static char name[] = "stylora-cli";
  static char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  const SiteSettings sites = ReadSiteSettings();

  int status = 0;
  std::vector<FileReport> reports;
  for (const auto& file : o.files) {
    Document doc;
    try {
      doc = ReadDocument(file);
    } catch (const std::exception& e) {
      std::cerr << "stylora-cli w3c: cannot read " << Printable(file) << ": " << e.what() << "\n";
      status = 2;
      continue;
    }
    FileReport report;
    report.file = Printable(file);
    report.markup = !doc.is_style_sheet;
    const std::string sheet = report.markup ? SheetOfPage(doc.text) : doc.text;
    if (Trim(sheet).empty()) {
      ReportNoContent(report, o.json);
      reports.push_back(std::move(report));
      continue;
    }
    std::vector<Message> messages;
    if (!Validate(file, report.markup, sheet, o, sites, messages)) {
      std::cerr << "stylora-cli w3c: " << report.file << ": The remote web site could not be reached.\n";
      status = 2;
      continue;
    }
    Report(report, doc, messages, o.json);
    if (report.errors > 0 && status == 0) status = 1;
    reports.push_back(std::move(report));
  }
  if (o.json) PrintJson(reports, o.profile);
  return status;
}

}  // namespace stylora::cli
