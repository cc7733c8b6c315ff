// Letter case, trimming and replacing over 8-bit texts, by ASCII rules only.
//
// Bytes above 127 are never changed, so UTF-8 text passes through intact;
// "blank" means any byte of code 32 or below, as the definition files and the
// engine's messages use it.
#pragma once

#include <string>
#include <string_view>

namespace stylora {

std::string LowerAscii(std::string_view s);
std::string UpperAscii(std::string_view s);
// Without the blanks at both ends.
std::string_view Trim(std::string_view s);
// Every occurrence of `what` (not empty), left to right, not looking again
// inside what was put in.
void ReplaceAll(std::string& s, std::string_view what, std::string_view with);

}  // namespace stylora
