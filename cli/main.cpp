// stylora-cli: the checker and the formatter for terminals, scripts and CI.
#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "check_command.h"
#include "format_command.h"
#include "text/textfiles.h"
#include "w3c_command.h"

namespace {

// Ctrl-C or a kill while formatting must not leave the temporary copy of
// the text behind: the handler removes it and dies of the same signal.
void InterruptsRemoveTempFiles() {
  struct sigaction action {};
  action.sa_handler = [](int sig) {
    stylora::RemoveOwnTempFiles();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
  };
  ::sigemptyset(&action.sa_mask);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &action, nullptr);
}

constexpr const char* kUsage =
    "usage: stylora-cli <command> [options] FILE...\n"
    "commands:\n"
    "  check     check style sheets or the style elements of HTML pages\n"
    "  format    re-format a style sheet or the style elements of a page\n"
    "  compress  compress them with the options of cssdefs/csscompress.ini\n"
    "  w3c       have the W3C CSS validation service check them\n"
    "run 'stylora-cli <command> --help' for the options of a command,\n"
    "'stylora-cli --version' for the version\n";

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  stylora::RemoveStaleTempFiles();
  InterruptsRemoveTempFiles();
  if (argc < 2) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string command = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  try {
    if (command == "check") return stylora::cli::RunCheck(args);
    if (command == "format") return stylora::cli::RunFormat(args, false);
    if (command == "compress") return stylora::cli::RunFormat(args, true);
    if (command == "w3c") return stylora::cli::RunW3c(args);
    if (command == "--version" || command == "-V") {
      std::cout << "stylora-cli " STYLORA_VERSION "\n";
      return 0;
    }
    if (command == "-h" || command == "--help") {
      std::cout << kUsage;
      return 0;
    }
  } catch (const std::bad_alloc&) {
    std::cerr << "stylora-cli: out of memory\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "stylora-cli: " << e.what() << "\n";
    return 2;
  }
  std::cerr << "stylora-cli: unknown command " << command << "; see stylora-cli --help\n";
  return 2;
}
