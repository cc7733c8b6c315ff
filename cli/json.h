// Just enough JSON output for the command line's machine-readable reports.
#pragma once

#include <string>
#include <string_view>

namespace stylora::cli {

// `s` as a JSON string literal, quotes included.
std::string JsonString(std::string_view s);

}  // namespace stylora::cli
