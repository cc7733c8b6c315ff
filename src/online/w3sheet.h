// A page's style elements as one style sheet for an online validator, laid
// out so that the service's line numbers are the page's own: everything
// outside the elements' content becomes blanks, line breaks stay.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace stylora {

// Every byte outside the style elements' content, and the comment and CDATA
// wrappers inside it, is a space, except CR and LF.
std::string SheetOfPage(std::string_view page);

// The character column (1-based) of the first non-blank character of line
// `line` (1-based) of a UTF-8 text; 1 for a blank line, 0 when there is no
// such line.
int FirstColumnOfLine(std::string_view text, int line);

// FirstColumnOfLine of every line in one pass: element i for line i + 1.
std::vector<int> FirstColumnsOfLines(std::string_view text);

}  // namespace stylora
