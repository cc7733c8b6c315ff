#pragma once

#include <string>
#include <vector>

namespace stylora::cli {

// stylora-cli w3c [--profile NAME] [--medium NAME] [--format text|json] [--service URL] FILE...
// Uploads each sheet (or each page's style elements as one sheet) to the W3C
// CSS validation service and reports its errors and warnings as check does.
// 0: no file has an error; 1: one has; 2: usage error, unreadable file, or a
// service that could not be reached or gave no report.
int RunW3c(const std::vector<std::string>& args);

}  // namespace stylora::cli
