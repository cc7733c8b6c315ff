#include "lsp_command.h"

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "definitions/folders.h"
#include "lsp_server.h"
#include "lsp_transport.h"
#include "usage.h"

namespace stylora::cli {

namespace {

constexpr const char* kUsage =
    "usage: stylora-cli lsp [--defs DIR]\n"
    "  a Language Server Protocol server on standard input and output, for editors:\n"
    "  diagnostics as you type, completion, hover, quick fixes and formatting of\n"
    "  style sheets and the style elements of HTML pages. Each document is checked\n"
    "  and formatted with the .stylora.toml found from its folder upwards.\n"
    "  --defs DIR      the definition folder (default: cssdefs beside the program)\n";

}  // namespace

int RunLsp(const std::vector<std::string>& args) {
  std::string defs;
  try {
    ArgReader a(args);
    while (a.Next()) {
      if (a.Current() == "--defs") {
        defs = a.Value("--defs needs a folder");
      } else if (a.Current() == "-h" || a.Current() == "--help") {
        std::cout << kUsage;
        return 0;
      } else {
        throw UsageError{"unknown argument " + a.Current()};
      }
    }
  } catch (const UsageError& e) {
    return ReportUsageError("lsp", e);
  }
  if (defs.empty()) defs = DefaultDefsFolder();
  if (defs.front() != '/') defs = std::filesystem::absolute(defs).string();

  // Standard output carries the protocol alone; a client that goes away
  // ends the server, not a signal.
  ::signal(SIGPIPE, SIG_IGN);
  LspServer server(
      [](const nlohmann::json& message) {
        return WriteMessage(STDOUT_FILENO, message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
      },
      defs);
  MessageReader reader(STDIN_FILENO);
  for (;;) {
    bool bad = false;
    const std::optional<std::string> body = reader.Next(bad);
    if (!body) {
      std::cerr << "stylora-cli lsp: the input ended without exit\n";
      return 1;
    }
    server.Handle(*body, bad);
    if (server.Exited()) return server.ExitCode();
    if (server.ClientGone()) return 1;
    // Keystrokes come in bursts: the documents are checked once the burst
    // is read, or when a long one has kept them waiting.
    if (!reader.Pending() || server.Waiting() > std::chrono::milliseconds(200)) server.Idle();
  }
}

}  // namespace stylora::cli
