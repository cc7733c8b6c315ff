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

std::vector<int> FirstColumnsOfLines(std::string_view text) {
  std::vector<int> columns;
  size_t at = 0;
  while (true) {
    int column = 1;
    for (size_t p = at; p < text.size() && (text[p] == ' ' || text[p] == '\t'); ++p) ++column;
    columns.push_back(column);
    const size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) break;
    at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    if (at >= text.size()) break;  // a final line break opens no line
  }
  return columns;
}

int FirstColumnOfLine(std::string_view text, int line) {
  if (line < 1) return 0;
  const std::vector<int> columns = FirstColumnsOfLines(text);
  return static_cast<size_t>(line) <= columns.size() ? columns[static_cast<size_t>(line) - 1] : 0;
}

}  // namespace stylora
