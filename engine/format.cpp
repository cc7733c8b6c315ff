#include "format.h"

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

}  // namespace

Result Format(std::string_view text, const Options& options) { return Format(text, options, Resources{}); }

Result Format(std::string_view text, const Options& options, const Resources& resources) {
  Result result;
  // A byte order mark is no part of the sheet (browsers drop it before
  // reading); it goes out again as it came in.
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  const bool bom = text.substr(0, kBom.size()) == kBom;
  const std::string_view css = bom ? text.substr(kBom.size()) : text;
  Sheet sheet;
  SyntaxError error;
  if (!Parse(css, sheet, error)) {
    LineColumn(text, error.offset + (bom ? static_cast<uint32_t>(kBom.size()) : 0), result.row, result.column);
    result.message = "Parse error line " + std::to_string(result.row) + ":" + std::to_string(result.column) +
                     ": " + error.detail;
    return result;
  }
  if (Optimizes(options)) Optimize(sheet, options, resources.colors);
  result.text = Print(sheet, options);
  // Text that now starts with those bytes would lose them to the next reader
  // unless a mark goes in front.
  if (bom || result.text.substr(0, kBom.size()) == kBom) result.text.insert(0, kBom);
  result.ok = true;
  return result;
}

}  // namespace cssformat
