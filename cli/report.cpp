#include "report.h"

#include <iostream>

#include "json.h"
#include "text/encoding.h"
#include "usage.h"

namespace stylora::cli {

namespace {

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

// The selector as the file has it, its line breaks as LF: the checker sees
// every text with CR LF, whatever the file had.
std::string WithLf(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      if (i + 1 < s.size() && s[i + 1] == '\n') continue;
      out += '\n';
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

std::string Printable(const std::string& name) {
  std::u16string wide = Utf8ToWide(name);
  for (char16_t& u : wide) {
    if (u >= 0xDC80 && u <= 0xDCFF) u = static_cast<char16_t>(u - 0xDC00);
  }
  return WideToUtf8(wide);
}

void AddMessage(FileReport& report, const ReportMessage& m, bool json) {
  const std::string_view kind(m.kind);
  if (kind == "error") ++report.errors;
  if (kind == "warning") ++report.warnings;
  if (json) {
    report.json_messages += std::string(report.json_messages.empty() ? "" : ",") +
                            "\n      {\"selector\": " + JsonString(WithLf(m.selector)) + ", \"kind\": \"" + m.kind +
                            "\", \"text\": " + JsonString(m.text) + ", \"pos\": " + std::to_string(m.pos) +
                            ", \"len\": " + std::to_string(m.len) + ", \"line\": " + std::to_string(m.line) +
                            ", \"column\": " + std::to_string(m.column) +
                            ", \"rule\": " + (m.rule.empty() ? std::string("null") : JsonString(m.rule)) + "}";
    return;
  }
  std::cout << Visible(report.file);
  if (m.line > 0) std::cout << ':' << m.line << ':' << m.column;
  std::cout << ": " << m.kind << ": " << Visible(m.text);
  if (!m.selector.empty()) std::cout << "  [" << Visible(OneLine(m.selector)) << "]";
  if (!m.rule.empty()) std::cout << (m.selector.empty() ? "  [" : " [") << m.rule << "]";
  std::cout << "\n";
}

void ReportNoContent(FileReport& report, bool json) {
  report.no_content = true;
  if (!json) std::cout << Visible(report.file) << ": info: There are no style blocks or they all are empty.\n";
}

void PrintJson(const std::vector<FileReport>& reports, const std::string& spec) {
  std::cout << "[";
  for (size_t i = 0; i < reports.size(); ++i) {
    const auto& r = reports[i];
    std::cout << (i ? "," : "") << "\n  {\"file\": " << JsonString(r.file) << ", \"spec\": " << JsonString(spec)
              << ", \"markup\": " << (r.markup ? "true" : "false")
              << ", \"noContent\": " << (r.no_content ? "true" : "false") << ", \"errors\": " << r.errors
              << ", \"warnings\": " << r.warnings << ", \"messages\": [" << r.json_messages
              << (r.json_messages.empty() ? "" : "\n    ") << "]}";
  }
  std::cout << "\n]\n";
}

}  // namespace stylora::cli
