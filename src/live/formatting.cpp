#include "live/formatting.h"

#include "live/context.h"
#include "text/lines.h"
#include "text/textfiles.h"

namespace stylora::live {

namespace {

bool EndsWithBreak(std::string_view s) { return !s.empty() && (s.back() == '\n' || s.back() == '\r'); }

// The engine's CR LF text in the document's line breaks, without a final one.
std::string InStyle(std::string formatted, LineBreakStyle style) {
  while (EndsWithBreak(formatted)) formatted.pop_back();
  // ConvertLineBreaks takes one final line break away.
  return ConvertLineBreaks(formatted + "\r\n", style);
}

}  // namespace

FormatOutcome FormatDocument(const LiveText& doc, bool markup, const FormatOptions& options,
                             const std::optional<LspRange>& range) {
  FormatOutcome out;
  const std::string_view text = doc.Text();
  const LineTable& lines = doc.Lines();
  size_t begin = 0;
  size_t end = text.size();
  if (range) {
    // Whole lines: the engine formats rules, not pieces of them.
    LspPosition last = range->end;
    if (last.character == 0 && last.line > range->start.line) --last.line;
    begin = lines.OffsetOf({range->start.line, 0});
    end = lines.LineEnd(last.line);
    if (end < begin) end = begin;
  }
  if (range && markup) {
    // In a page only the style elements are CSS.
    const auto region = RegionAt(text, true, begin);
    if (!region || end > region->Base() + region->Css().size()) {
      out.message = "The lines to format are not inside one style element";
      return out;
    }
  }
  const std::string_view piece = text.substr(begin, end - begin);
  FormatBridge bridge;
  bridge.Options = options;
  bridge.CompressMode = false;
  std::string input = NormalizeLineBreaks(piece);
  input += "\r\n";
  FormatResult result = bridge.FormatCssText(std::move(input), markup && !range ? ".html" : ".css");
  if (!result.Ok) {
    out.message = result.Message;
    if (!result.Cause.empty()) out.message += " (" + result.Cause + ")";
    if (range && result.Pos.Y >= 0) out.message += " (in the lines " + std::to_string(range->start.line + 1) + "-" +
                                                   std::to_string(range->end.line + 1) + ")";
    return out;
  }
  out.ok = true;
  const LineBreakStyle style = LineBreakStyleOf(text);
  std::string formatted = InStyle(std::move(result.Text), style);
  if (range) {
    // The lines keep the indent of the first of them.
    size_t indent = 0;
    while (indent < piece.size() && (piece[indent] == ' ' || piece[indent] == '\t')) ++indent;
    const std::string lead(piece.substr(0, indent));
    if (!lead.empty()) {
      std::string shifted;
      size_t at = 0;
      while (at <= formatted.size()) {
        size_t next = formatted.find_first_of("\r\n", at);
        if (next == std::string::npos) next = formatted.size();
        if (next > at) shifted += lead;
        shifted.append(formatted, at, next - at);
        if (next == formatted.size()) break;
        const size_t brk = formatted.compare(next, 2, "\r\n") == 0 ? 2 : 1;
        shifted.append(formatted, next, brk);
        at = next + brk;
      }
      formatted = std::move(shifted);
    }
  } else if (EndsWithBreak(text) || !markup) {
    // A style sheet ends with one line break; a page as it did.
    formatted += style == lbCrLf ? "\r\n" : style == lbCr ? "\r" : "\n";
  }
  if (formatted != piece) out.edits.push_back({lines.RangeOf(begin, end), std::move(formatted)});
  return out;
}

}  // namespace stylora::live
