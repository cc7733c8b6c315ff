#pragma once

#include <string>
#include <vector>

namespace stylora::cli {

// stylora-cli lsp [--defs DIR]: a language server on standard input and
// output until the client says exit (0 after shutdown, else 1).
int RunLsp(const std::vector<std::string>& args);

}  // namespace stylora::cli
