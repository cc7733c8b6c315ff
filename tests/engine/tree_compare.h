// What a browser reads from a style sheet, written as one line per node so
// that two sheets compare as strings and a failure shows the first difference.
// Comments, empty declarations and whitespace that separates nothing are left
// out; tokens that touch are joined with "|", so a lost separation shows.
#pragma once

#include <string>
#include <string_view>

namespace cssformat_test {

struct CaseFolding {
  bool selectors = false;   // fold element names, pseudo-classes, attribute names
  bool properties = false;  // fold property names other than custom properties
};

// The canonical dump, or "parse error: ..." when the text does not parse.
std::string Meaning(std::string_view css, CaseFolding fold);

}  // namespace cssformat_test
