// The colour list the program hands the engine: an INI file whose section
// [colors] maps each named colour to "#rrggbb". Unknown lines are skipped, so
// a damaged list costs colours, never a failure.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace cssformat {

// Lower-case name to "#rrggbb" (lower-case hex).
using ColorTable = std::unordered_map<std::string, std::string>;

ColorTable ParseColorList(std::string_view ini);

}  // namespace cssformat
