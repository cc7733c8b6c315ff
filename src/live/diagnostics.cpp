#include "live/diagnostics.h"

#include <algorithm>

#include "text/lines.h"

namespace stylora::live {

namespace {

Severity SeverityOf(uint8_t kind) {
  return kind == vkError ? Severity::Error : kind == vkWarning ? Severity::Warning : Severity::Information;
}

// The name a message says was meant: "... Did you mean "margin"?".
std::string Meant(std::string_view text) {
  constexpr std::string_view kAsk = "id you mean \"";
  const size_t at = text.rfind(kAsk);
  if (at == std::string_view::npos || !text.ends_with("\"?")) return {};
  const size_t from = at + kAsk.size();
  if (from + 2 > text.size()) return {};
  return std::string(text.substr(from, text.size() - 2 - from));
}

bool IsWord(std::string_view s) {
  if (s.empty()) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return c == '-' || c == '_' || c == '@' || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') ||
           static_cast<unsigned char>(c) >= 0x80;
  });
}

// The fix a message carries in its text, in byte offsets of `checked`.
struct ByteFix {
  size_t begin = 0;
  size_t end = 0;
  std::string text;
  std::string title;
};

std::optional<ByteFix> FixOf(std::string_view checked, const TVldtnMsg& m) {
  if (m.Pos <= 0) return std::nullopt;
  const size_t begin = static_cast<size_t>(m.Pos) - 1;
  if (begin > checked.size()) return std::nullopt;
  const size_t end = std::min(checked.size(), begin + static_cast<size_t>(std::max(m.Len, 0)));
  if (m.Rule == "missing-semicolon") {
    size_t at = begin;
    if (end > begin) {
      // Said at the name that follows: the ";" goes after what comes before it.
      while (at > 0 && static_cast<unsigned char>(checked[at - 1]) <= ' ') --at;
    }
    return ByteFix{at, at, ";", "Insert \";\""};
  }
  const std::string meant = Meant(m.Text);
  const std::string_view written = checked.substr(begin, end - begin);
  if (meant.empty() || !IsWord(written) || !IsWord(meant)) return std::nullopt;
  return ByteFix{begin, end, meant, "Change to \"" + meant + "\""};
}

}  // namespace

std::vector<Diagnostic> Diagnose(std::string_view text, bool markup, const LiveSettings& settings) {
  std::string checked = NormalizeLineBreaks(text);
  checked += "\r\n";
  CssCheck check = ValidateCss(checked, settings.spec, markup, settings.defsFolder, settings.baseline);
  // Without settings or disable comments the rules change nothing, and
  // their reading of the text is spared.
  if (!settings.rules.empty() || checked.find("stylora-") != std::string::npos) {
    ApplyRuleSettings(check, checked, settings.rules);
  }

  const LineTable lines(checked);
  // The line break added for the check is not the editor's: a place on it
  // or after it is the end of the last line.
  const int lastLine = lines.LineCount() - 2;
  const LspPosition textEnd = lines.PositionOf(checked.size() - 2);
  const auto place = [&](size_t offset) {
    const LspPosition p = lines.PositionOf(offset);
    return p.line > lastLine ? textEnd : p;
  };

  struct Found {
    size_t begin;
    Diagnostic d;
  };
  std::vector<Found> found;
  for (auto r = check.Results.rbegin(); r != check.Results.rend(); ++r) {
    for (const TVldtnMsg& m : r->Messages) {
      if (m.Pos <= 0 && m.Kind == vkInformation) continue;  // the summary of a clean check
      const size_t begin = m.Pos > 0 ? static_cast<size_t>(m.Pos) - 1 : 0;
      const size_t end = begin + static_cast<size_t>(std::max(m.Len, 0));
      Diagnostic d;
      d.range = {place(begin), place(end)};
      d.severity = SeverityOf(m.Kind);
      d.message = m.Text;
      d.rule = std::string(m.Rule);
      if (const auto fix = FixOf(checked, m)) {
        d.fix = QuickFix{fix->title, TextEdit{{place(fix->begin), place(fix->end)}, fix->text}};
      }
      found.push_back({begin, std::move(d)});
    }
  }
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.begin < b.begin; });
  std::vector<Diagnostic> out;
  out.reserve(found.size());
  for (auto& f : found) out.push_back(std::move(f.d));
  return out;
}

std::vector<const Diagnostic*> FixesIn(const std::vector<Diagnostic>& diagnostics, const LspRange& range) {
  std::vector<const Diagnostic*> out;
  for (const Diagnostic& d : diagnostics) {
    if (d.fix && !(d.range.end < range.start) && !(range.end < d.range.start)) out.push_back(&d);
  }
  return out;
}

}  // namespace stylora::live
