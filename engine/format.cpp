#include "format.h"
#include "targets.h"

#include "optimize.h"
#include "parser.h"
#include "printer.h"

namespace cssformat {
namespace {

// Lines end at LF, CR LF or a lone CR, as in the editors.
void LineColumn(std::string_view text, uint32_t offset, int& row, int& column) {
  int line = 1;
  size_t lineStart = 0;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
      ++line;
      lineStart = i + 1;
    }
  }
  row = line;
  column = static_cast<int>(offset - lineStart) + 1;
}

// The parse error of `css` as the caller reports it. `shift` bytes (a byte
// order mark) stood before `css` on its first line.
void Locate(std::string_view css, uint32_t shift, const SyntaxError& error, Result& result) {
  LineColumn(css, error.offset, result.row, result.column);
  if (result.row == 1) result.column += static_cast<int>(shift);
  result.message = "Parse error line " + std::to_string(result.row) + ":" + std::to_string(result.column) +
                   ": " + error.detail;
}

// A byte order mark is no part of the sheet (browsers drop it before
// reading); it goes out again as it came in. Output that now starts with
// those bytes would lose them to the next reader unless a mark goes in front.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool StartsWithBom(std::string_view s) { return s.substr(0, kBom.size()) == kBom; }

}  // namespace

Result Format(std::string_view text, const Options& options) { return Format(text, options, Resources{}); }

Result Format(std::string_view text, const Options& options, const Resources& resources) {
  Result result;
  const bool bom = StartsWithBom(text);
  const std::string_view css = bom ? text.substr(kBom.size()) : text;
  Sheet sheet;
  SyntaxError error;
  if (!Parse(css, sheet, error)) {
    Locate(css, bom ? static_cast<uint32_t>(kBom.size()) : 0, error, result);
    return result;
  }
  if (Optimizes(options)) Optimize(sheet, options, resources.colors, FindTarget(resources.target));
  result.text = Print(sheet, options);
  if (bom || StartsWithBom(result.text)) result.text.insert(0, kBom);
  result.ok = true;
  return result;
}

Result Format(std::string&& text, const Options& options, const Resources& resources, const Writer& write) {
  Result result;
  const bool bom = StartsWithBom(text);
  if (bom) text.erase(0, kBom.size());
  Sheet sheet;
  SyntaxError error;
  if (!Parse(std::move(text), sheet, error)) {
    Locate(sheet.text, bom ? static_cast<uint32_t>(kBom.size()) : 0, error, result);
    return result;
  }
  if (Optimizes(options)) Optimize(sheet, options, resources.colors, FindTarget(resources.target));
  bool first = true;
  const Writer put = [&](std::string_view piece) {
    if (first) {
      first = false;
      if ((bom || StartsWithBom(piece)) && !write(kBom)) return false;
    }
    return write(piece);
  };
  result.ok = Print(sheet, options, put);
  return result;
}

}  // namespace cssformat
