// The style-block finder: a light tag scanner over HTML pages.
//
// It finds the next tag of a name (or of any name), passes over processing
// instructions, server-side blocks and comments, pairs an element's opening
// and closing tags while counting nested elements of the same name, and
// returns the element's content with its 1-based positions. Names compare
// without case, and the content of script elements is passed over as text. It
// is not an HTML parser: quotes inside tags mean nothing to it.
#pragma once

#include <string>
#include <string_view>

namespace stylora {

struct TMarkupTag {
  std::string Name;   // as written, with a leading "/" for a closing tag
  std::string Inner;  // everything between "<" and ">"
  int TagPos = 0;     // position of the "<"
  int TagLen = 0;     // characters from "<" through ">"
};

struct TMarkupBlock {
  std::string Content;  // between the opening tag's ">" and the closing tag's "<"
  int ContentPos = 0;   // first character after the opening tag
  int BlockPos = 0;     // the opening tag's "<"
  int BlockEnd = 0;     // just after the closing tag's ">"; go on searching here
};

// Finds the next tag named `wanted` (any tag when empty) from `start`. Inner,
// TagPos and TagLen are reset on every call; Name keeps its value until a tag
// of the wanted name is met. False when no such tag is closed by its ">".
bool ScanTag(std::string_view text, int start, std::string_view wanted, TMarkupTag& tag);

// From just after an opening tag, finds the tag that closes the element `name`.
bool FindClosingTag(std::string_view text, int start, std::string_view name, TMarkupTag& tag);

// Finds the next element `name` from `start` with both of its tags.
bool FindMarkupBlock(std::string_view text, int start, std::string_view name, TMarkupBlock& block);

// Blanks the comment and CDATA markers that hide a style element's content
// from old browsers ("<!--", "-->", "/*<![CDATA[*/", "/*]]>*/") with as many
// spaces, so that positions in the content stay positions in the page.
void BlankStyleWrappers(std::string& content);

// Text for HTML: & < > and " written as character references.
std::string HtmlEscaped(std::string_view text);

}  // namespace stylora
