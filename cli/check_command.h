#pragma once

#include <string>
#include <vector>

namespace stylora::cli {

// stylora-cli check [--spec NAME] [--html | --css] [--format text|json] [--defs DIR] FILE...
// stylora-cli check --list-specs
// 0: no file has an error; 1: one has; 2: usage error or unreadable file.
int RunCheck(const std::vector<std::string>& args);

}  // namespace stylora::cli
