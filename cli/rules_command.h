#pragma once

#include <string>
#include <vector>

namespace stylora::cli {

// stylora-cli rules [--html]: every rule name a message can carry, with what
// it reports; --html writes the help page editors link a diagnostic to.
int RunRules(const std::vector<std::string>& args);

}  // namespace stylora::cli
