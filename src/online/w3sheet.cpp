#include "online/w3sheet.h"

#include "text/markup.h"

namespace stylora {

std::string SheetOfPage(std::string_view page) {
  std::string sheet(page);
  for (char& c : sheet) {
    if (c != '\r' && c != '\n') c = ' ';
  }
  TMarkupBlock block;
  for (int pos = 1; FindMarkupBlock(page, pos, "style", block); pos = block.BlockEnd) {
    BlankStyleWrappers(block.Content);
    sheet.replace(static_cast<size_t>(block.ContentPos - 1), block.Content.size(), block.Content);
  }
  return sheet;
}

int FirstColumnOfLine(std::string_view text, int line) {
  if (line < 1) return 0;
  size_t at = 0;
  for (int l = 1; l < line; ++l) {
    const size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) return 0;
    at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  if (at >= text.size() && line > 1) return 0;
  int column = 1;
  for (; at < text.size() && (text[at] == ' ' || text[at] == '\t'); ++at) ++column;
  return column;
}

}  // namespace stylora
