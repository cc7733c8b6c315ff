// stylora-cli: the checker and the formatter for terminals, scripts and CI.
#include <iostream>
#include <string>
#include <vector>

#include "check_command.h"
#include "format_command.h"

namespace {

constexpr const char* kUsage =
    "usage: stylora-cli <command> [options] FILE...\n"
    "commands:\n"
    "  check     check style sheets or the style elements of HTML pages\n"
    "  format    re-format a style sheet or the style elements of a page\n"
    "  compress  compress them with the options of cssdefs/csscompress.ini\n"
    "run 'stylora-cli <command> --help' for the options of a command\n";

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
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
    if (command == "-h" || command == "--help") {
      std::cout << kUsage;
      return 0;
    }
  } catch (const std::exception& e) {
    std::cerr << "stylora-cli: " << e.what() << "\n";
    return 2;
  }
  std::cerr << "stylora-cli: unknown command " << command << "\n" << kUsage;
  return 2;
}
