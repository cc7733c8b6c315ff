// File names as people see them, and the save dialog's starting filter.
#pragma once

#include <string>
#include <string_view>

namespace stylora {

// The name shown in messages and titles: the file part of a path, or
// "FTP::" followed by what follows the first "|" of a remote name.
std::string DisplayFileName(std::string_view file_name);

// The 1-based index of the description|mask pair of `filter` that a save
// dialog starts with for `extension`; extensions match as plain substrings.
int FilterIndexOf(std::string_view extension, std::string_view filter);

}  // namespace stylora
