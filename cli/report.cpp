#include "report.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>
#include <utility>

#include "json.h"
#include "project/rules.h"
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

bool ParseOutputFormat(std::string_view name, OutputFormat& format) {
  constexpr std::pair<std::string_view, OutputFormat> kNames[] = {{"text", OutputFormat::Text},
                                                                  {"json", OutputFormat::Json},
                                                                  {"sarif", OutputFormat::Sarif},
                                                                  {"github", OutputFormat::Github}};
  for (const auto& [n, f] : kNames) {
    if (n == name) {
      format = f;
      return true;
    }
  }
  return false;
}

bool ParseColor(std::string_view when, bool& color) {
  if (when == "always" || when == "never") {
    color = when == "always";
    return true;
  }
  if (when != "auto") return false;
  // https://no-color.org: any non-empty value turns colour off.
  const char* no_color = std::getenv("NO_COLOR");
  const char* term = std::getenv("TERM");
  color = ::isatty(STDOUT_FILENO) && !(no_color && *no_color) && !(term && std::string_view(term) == "dumb");
  return true;
}

namespace {

// Workflow command values: the runner reads %, CR and LF (and in properties
// also : and ,) as syntax.
std::string GithubEscape(std::string_view s, bool property) {
  std::string out;
  for (const char c : s) {
    switch (c) {
      case '%':
        out += "%25";
        break;
      case '\r':
        out += "%0D";
        break;
      case '\n':
        out += "%0A";
        break;
      case ':':
        out += property ? "%3A" : ":";
        break;
      case ',':
        out += property ? "%2C" : ",";
        break;
      default:
        out += c;
    }
  }
  return out;
}

const char* KindColor(std::string_view kind) {
  return kind == "error" ? "\x1B[1;31m" : kind == "warning" ? "\x1B[1;33m" : "\x1B[1;36m";
}

}  // namespace

void AddMessage(FileReport& report, const ReportMessage& m, const ReportStyle& style) {
  const std::string_view kind(m.kind);
  if (kind == "error") ++report.errors;
  if (kind == "warning") ++report.warnings;
  switch (style.format) {
    case OutputFormat::Json:
      report.json_messages += std::string(report.json_messages.empty() ? "" : ",") +
                              "\n      {\"selector\": " + JsonString(WithLf(m.selector)) + ", \"kind\": \"" + m.kind +
                              "\", \"text\": " + JsonString(m.text) + ", \"pos\": " + std::to_string(m.pos) +
                              ", \"len\": " + std::to_string(m.len) + ", \"line\": " + std::to_string(m.line) +
                              ", \"column\": " + std::to_string(m.column) +
                              ", \"rule\": " + (m.rule.empty() ? std::string("null") : JsonString(m.rule)) + "}";
      return;
    case OutputFormat::Sarif:
      if (!m.rule.empty()) {
        report.kept.push_back({m.kind, std::string(m.rule), std::string(m.text), m.pos, m.len, m.line, m.column});
      }
      return;
    case OutputFormat::Github: {
      // The summary of a clean file is no finding to annotate.
      if (m.rule.empty() && m.line == 0 && kind == "info") return;
      std::cout << "::" << (kind == "info" ? "notice" : m.kind) << " file=" << GithubEscape(report.file, true);
      if (m.line > 0) std::cout << ",line=" << m.line << ",col=" << m.column;
      std::cout << "::" << GithubEscape(Visible(m.text), false);
      if (!m.rule.empty()) std::cout << " [" << m.rule << "]";
      std::cout << "\n";
      return;
    }
    case OutputFormat::Text:
      break;
  }
  const bool c = style.color;
  std::cout << (c ? "\x1B[1m" : "") << Visible(report.file);
  if (m.line > 0) std::cout << ':' << m.line << ':' << m.column;
  std::cout << ':' << (c ? "\x1B[0m" : "") << ' ' << (c ? KindColor(kind) : "") << m.kind << (c ? "\x1B[0m" : "")
            << ": " << Visible(m.text);
  if (!m.selector.empty()) std::cout << "  [" << Visible(OneLine(m.selector)) << "]";
  if (!m.rule.empty()) {
    std::cout << (m.selector.empty() ? "  " : " ") << (c ? "\x1B[2m" : "") << "[" << m.rule << "]"
              << (c ? "\x1B[0m" : "");
  }
  std::cout << "\n";
}

void AddMessage(FileReport& report, const ReportMessage& m, bool json) {
  AddMessage(report, m, ReportStyle{json ? OutputFormat::Json : OutputFormat::Text, false});
}

void ReportNoContent(FileReport& report, const ReportStyle& style) {
  report.no_content = true;
  if (style.format == OutputFormat::Text) {
    std::cout << Visible(report.file) << ": info: There are no style blocks or they all are empty.\n";
  }
}

void ReportNoContent(FileReport& report, bool json) {
  ReportNoContent(report, ReportStyle{json ? OutputFormat::Json : OutputFormat::Text, false});
}

void PrintJson(const std::vector<FileReport>& reports, const std::string& spec) {
  std::cout << "[";
  for (size_t i = 0; i < reports.size(); ++i) {
    const auto& r = reports[i];
    std::cout << (i ? "," : "") << "\n  {\"file\": " << JsonString(r.file)
              << ", \"spec\": " << JsonString(r.spec.empty() ? spec : r.spec)
              << ", \"markup\": " << (r.markup ? "true" : "false")
              << ", \"noContent\": " << (r.no_content ? "true" : "false") << ", \"errors\": " << r.errors
              << ", \"warnings\": " << r.warnings << ", \"messages\": [" << r.json_messages
              << (r.json_messages.empty() ? "" : "\n    ") << "]}";
  }
  std::cout << "\n]\n";
}

std::string UriOf(std::string_view name) {
  std::string out = name.starts_with('/') ? "file://" : "";
  for (const char ch : name) {
    const auto b = static_cast<unsigned char>(ch);
    if (std::isalnum(b) || ch == '-' || ch == '.' || ch == '_' || ch == '~' || ch == '/') {
      out += ch;
    } else {
      constexpr char kHex[] = "0123456789ABCDEF";
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
  }
  return out;
}

namespace {

std::string_view DescriptionOf(std::string_view rule) {
  for (const auto& r : KnownRules()) {
    if (r.name == rule) return r.description;
  }
  return rule;
}

}  // namespace

void PrintSarif(const std::vector<FileReport>& reports) {
  std::vector<std::string> rules;
  for (const auto& r : reports) {
    for (const auto& m : r.kept) {
      if (std::find(rules.begin(), rules.end(), m.rule) == rules.end()) rules.push_back(m.rule);
    }
  }
  std::sort(rules.begin(), rules.end());
  std::cout << "{\n  \"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\",\n  \"version\": \"2.1.0\",\n"
            << "  \"runs\": [{\n    \"tool\": {\"driver\": {\"name\": \"stylora-cli\", \"version\": "
            << JsonString(STYLORA_VERSION) << ", \"rules\": [";
  for (size_t i = 0; i < rules.size(); ++i) {
    std::cout << (i ? "," : "") << "\n      {\"id\": " << JsonString(rules[i])
              << ", \"shortDescription\": {\"text\": " << JsonString(DescriptionOf(rules[i])) << "}}";
  }
  std::cout << (rules.empty() ? "" : "\n    ")
            << "]}},\n    \"columnKind\": \"unicodeCodePoints\",\n    \"results\": [";
  bool first = true;
  for (const auto& r : reports) {
    for (const auto& m : r.kept) {
      const auto index = std::find(rules.begin(), rules.end(), m.rule) - rules.begin();
      const char* level = m.kind == "error" ? "error" : m.kind == "warning" ? "warning" : "note";
      std::cout << (first ? "" : ",") << "\n      {\"ruleId\": " << JsonString(m.rule) << ", \"ruleIndex\": " << index
                << ", \"level\": \"" << level << "\", \"message\": {\"text\": " << JsonString(m.text)
                << "}, \"locations\": [{\"physicalLocation\": {\"artifactLocation\": {\"uri\": "
                << JsonString(UriOf(r.file)) << "}";
      if (m.line > 0) {
        std::cout << ", \"region\": {\"startLine\": " << m.line << ", \"startColumn\": " << m.column;
        if (m.pos > 0) std::cout << ", \"byteOffset\": " << m.pos - 1 << ", \"byteLength\": " << m.len;
        std::cout << "}";
      }
      std::cout << "}}]}";
      first = false;
    }
  }
  std::cout << (first ? "" : "\n    ") << "]\n  }]\n}\n";
}

}  // namespace stylora::cli
