// File-name patterns as .gitignore files and the project file's exclude list
// write them: "*" any run within one folder name, "**" any run across
// folders, "?" one character other than "/".
#pragma once

#include <string_view>

namespace stylora {

// Whether the relative path `path` ("a/b/c.css", "/" between folders)
// matches `pattern`. A pattern without "/" is matched against every tail of
// the path that begins a name, so "*.min.css" excludes at any depth; one with
// "/" is anchored at the start. Time grows with the product of the lengths,
// never more.
bool GlobMatches(std::string_view pattern, std::string_view path);

}  // namespace stylora
