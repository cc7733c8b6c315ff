// The editor-independent parts of property completion and its two typing
// aids: matching the typed text against the list, the text a chosen name is
// inserted with, and the widths of the brace block and the soft tab.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace stylora {

// Request key codes: the shortcut, a typed space (also the follow-up and
// brace requests), Enter.
inline constexpr int kKeyShortcut = 33;
inline constexpr int kKeySpace = 32;
inline constexpr int kKeyEnter = 10;

// The brace block is indented by this many blanks more than its line; a
// soft tab reaches the next multiple of kTabWidth.
inline constexpr int kIndentStep = 2;
inline constexpr int kTabWidth = 4;

// Whether a request with `key` may open the list: the shortcut's always,
// the editor's own ones only after a space or Enter.
bool RequestAllowed(bool explicit_request, int key);

// The index of the first item that begins with `typed` (UTF-8, the text
// from the replaced range's start to the caret), compared trimmed, in upper
// case and without quotes; -1 when `typed` is empty then or nothing matches.
int FindStringInPopup(const std::vector<std::string>& items, std::string_view typed);

// The text inserted for a chosen item in insertion form `form` (0 ": ;",
// 1 ";", 2 nothing, 3 ": "), a leading "#bool#" dropped. `follow_up` becomes
// true for the forms after which the caret stands in a value (0 and 3).
std::string InsertionText(std::string_view item, int form, bool& follow_up);

// The blanks a soft tab inserts at `column`.
inline int SoftTabWidth(int column) { return kTabWidth - (column % kTabWidth); }

// The leading blanks and control characters of a line: the indent of a
// brace block opened on it.
int LeadingBlanks(std::string_view line);

}  // namespace stylora
