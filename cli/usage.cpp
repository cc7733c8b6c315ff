#include "usage.h"

#include <iostream>

namespace stylora::cli {

int ReportUsageError(const std::string& command, const UsageError& error, const char* usage) {
  std::cerr << "stylora-cli " << command << ": " << error.message << "\n" << usage;
  return 2;
}

}  // namespace stylora::cli
