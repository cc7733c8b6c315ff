#include "live/diagnostics.h"

#include <algorithm>
#include <cstring>

#include "checker/current/currentpass.h"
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

namespace {

// The text as the check takes it, from the lines of `text`: each line break
// written as CR LF, and one more at the end. Its line starts come with it.
struct Checked {
  std::string text;
  std::vector<size_t> starts;
};

// `out` keeps the room of an earlier text.
void AsChecked(std::string_view text, const std::vector<size_t>& starts, Checked& out) {
  // At most one byte more per line break, and the CR LF at the end.
  out.text.resize(text.size() + starts.size() + 2);
  out.starts.resize(starts.size() + 1);
  char* const first = out.text.data();
  char* at = first;
  for (size_t l = 0; l < starts.size(); ++l) {
    out.starts[l] = static_cast<size_t>(at - first);
    size_t end = l + 1 < starts.size() ? starts[l + 1] : text.size();
    if (l + 1 < starts.size()) {
      // Only a line followed by another ends in a break: LF, CR or CR LF.
      if (text[end - 1] == '\n') --end;
      if (end > starts[l] && text[end - 1] == '\r') --end;
    }
    std::memcpy(at, text.data() + starts[l], end - starts[l]);
    at += end - starts[l];
    *at++ = '\r';
    *at++ = '\n';
  }
  out.starts.back() = static_cast<size_t>(at - first);
  out.text.resize(out.starts.back());
}

CssCheck Check(std::string_view checked, bool markup, const LiveSettings& settings, CheckMemo* memo) {
  if (memo == nullptr || settings.spec != kCurrentLevelName) {
    return ValidateCss(checked, settings.spec, markup, settings.defsFolder, settings.baseline);
  }
  const CurrentLevelData& level = CurrentLevel(settings.defsFolder, settings.baseline.kind != BaselineTarget::Off);
  return ValidateCurrentCss(checked, markup, level.defs, &level.baseline, settings.baseline, memo);
}

std::vector<Diagnostic> DiagnoseLines(std::string_view text, const LineTable& textLines, bool markup,
                                      const LiveSettings& settings, CheckMemo* memo, std::string* room) {
  Checked made;
  if (room) made.text = std::move(*room);
  AsChecked(text, textLines.Starts(), made);
  const std::string& checked = made.text;
  CssCheck check = Check(checked, markup, settings, memo);
  // Without settings or disable comments the rules change nothing, and
  // their reading of the text is spared.
  constexpr std::string_view kComment = "stylora-";
  if (!settings.rules.empty() || memmem(checked.data(), checked.size(), kComment.data(), kComment.size()) != nullptr) {
    ApplyRuleSettings(check, checked, settings.rules);
  }

  const LineTable lines(checked, std::move(made.starts));
  // Lines hold the same bytes in both texts, only their breaks may differ:
  // an offset in the text checked is one in `text` by its line.
  const std::vector<size_t>& textStarts = textLines.Starts();
  // The line break added for the check is not the editor's: a place on it
  // or after it is the end of the last line.
  const int lastLine = lines.LineCount() - 2;
  const LspPosition textEnd = lines.PositionOf(checked.size() - 2);
  const auto place = [&](size_t offset) -> LineTable::Place {
    const LineTable::Place p = lines.PlaceOf(offset);
    if (p.position.line > lastLine) return {textEnd, text.size()};
    const auto line = static_cast<size_t>(p.position.line);
    return {p.position, textStarts[line] + (p.offset - lines.LineStart(p.position.line))};
  };

  struct Found {
    size_t begin;
    size_t end;
    const TVldtnMsg* message;
    std::optional<ByteFix> fix;
  };
  std::vector<Found> found;
  // Every offset a message needs, placed in ascending order: the table then
  // walks each line once, however many messages a long line holds.
  std::vector<size_t> offsets;
  for (auto r = check.Results.rbegin(); r != check.Results.rend(); ++r) {
    for (const TVldtnMsg& m : r->Messages) {
      if (m.Pos <= 0 && m.Kind == vkInformation) continue;  // the summary of a clean check
      const size_t begin = m.Pos > 0 ? static_cast<size_t>(m.Pos) - 1 : 0;
      const size_t end = begin + static_cast<size_t>(std::max(m.Len, 0));
      found.push_back({begin, end, &m, FixOf(checked, m)});
      offsets.push_back(begin);
      offsets.push_back(end);
      if (const auto& fix = found.back().fix) {
        offsets.push_back(fix->begin);
        offsets.push_back(fix->end);
      }
    }
  }
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.begin < b.begin; });
  std::sort(offsets.begin(), offsets.end());
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  std::vector<LineTable::Place> places;
  places.reserve(offsets.size());
  for (const size_t offset : offsets) places.push_back(place(offset));
  const auto at = [&](size_t offset) {
    return places[static_cast<size_t>(std::lower_bound(offsets.begin(), offsets.end(), offset) - offsets.begin())];
  };

  std::vector<Diagnostic> out;
  out.reserve(found.size());
  for (const Found& f : found) {
    Diagnostic d;
    const LineTable::Place from = at(f.begin);
    const LineTable::Place to = at(f.end);
    d.range = {from.position, to.position};
    d.begin = from.offset;
    d.end = to.offset;
    d.severity = SeverityOf(f.message->Kind);
    d.message = f.message->Text;
    d.rule = std::string(f.message->Rule);
    if (f.fix) {
      const LineTable::Place fixFrom = at(f.fix->begin);
      const LineTable::Place fixTo = at(f.fix->end);
      d.fix = QuickFix{f.fix->title, TextEdit{{fixFrom.position, fixTo.position}, f.fix->text}, fixFrom.offset,
                       fixTo.offset};
    }
    out.push_back(std::move(d));
  }
  if (room) *room = std::move(made.text);
  return out;
}

}  // namespace

std::vector<Diagnostic> Diagnose(std::string_view text, bool markup, const LiveSettings& settings) {
  return DiagnoseLines(text, LineTable(text), markup, settings, nullptr, nullptr);
}

std::vector<Diagnostic> Diagnose(const LiveText& doc, bool markup, const LiveSettings& settings) {
  return DiagnoseLines(doc.Text(), doc.Lines(), markup, settings, nullptr, nullptr);
}

std::vector<Diagnostic> Rechecker::Lines(std::string_view text, const LineTable& lines, bool markup,
                                         const LiveSettings& settings) {
  std::string madeFor = settings.spec + '\n' + settings.defsFolder + '\n' + BaselineTargetText(settings.baseline) +
                        (markup ? "\npage" : "\nsheet");
  if (madeFor != madeFor_) {
    memo_.Clear();
    madeFor_ = std::move(madeFor);
  }
  return DiagnoseLines(text, lines, markup, settings, &memo_, &checked_);
}

std::vector<Diagnostic> Rechecker::Diagnose(std::string_view text, bool markup, const LiveSettings& settings) {
  return Lines(text, LineTable(text), markup, settings);
}

std::vector<Diagnostic> Rechecker::Diagnose(const LiveText& doc, bool markup, const LiveSettings& settings) {
  return Lines(doc.Text(), doc.Lines(), markup, settings);
}

std::vector<const Diagnostic*> FixesIn(const std::vector<Diagnostic>& diagnostics, const LspRange& range) {
  std::vector<const Diagnostic*> out;
  for (const Diagnostic& d : diagnostics) {
    if (d.fix && !(d.range.end < range.start) && !(range.end < d.range.start)) out.push_back(&d);
  }
  return out;
}

}  // namespace stylora::live
