// stylora-cli: the checker and the formatter for terminals, scripts and CI.
#include <malloc.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include <algorithm>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "check_command.h"
#include "format_command.h"
#include "lsp_command.h"
#include "rules_command.h"
#include "text/textfiles.h"
#include "w3c_command.h"

namespace {

// A check builds a record per rule and a message per finding, a few
// dozen bytes each, about fifteen times the text in all: on 4 KiB pages the
// faults cost more than the checking. The heap grows once by about that
// much, stays (the trim threshold keeps it), and asks for huge pages, so a
// megabyte costs one fault instead of 256. Pages never touched cost nothing.
// Format and compress keep the allocator's defaults: their large blocks go
// back to the system as soon as they are freed, which their peak memory
// needs.
void TuneHeapForCheck(int argc, char** argv) {
  uint64_t input = 0;
  struct stat st;
  for (int i = 2; i < argc; ++i) {
    if (::stat(argv[i], &st) == 0 && S_ISREG(st.st_mode)) input += static_cast<uint64_t>(st.st_size);
  }
  if (::fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode)) input += static_cast<uint64_t>(st.st_size);
  constexpr uint64_t kHuge = uint64_t{2} << 20;
  constexpr uint64_t kMaxPad = uint64_t{512} << 20;
  const uint64_t pad = std::min(kMaxPad, (16 * input + (uint64_t{8} << 20) + kHuge - 1) & ~(kHuge - 1));
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMaxPad));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(kMaxPad));
  mallopt(M_TOP_PAD, static_cast<int>(pad));
  void* first = std::malloc(pad);
  if (first == nullptr) return;
  const uintptr_t from = (reinterpret_cast<uintptr_t>(first) + kHuge - 1) & ~(kHuge - 1);
  const auto to = reinterpret_cast<uintptr_t>(::sbrk(0));
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);  // a hint; failure is fine
  std::free(first);
  mallopt(M_TOP_PAD, 0);
}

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
    "  lsp       a language server for editors (diagnostics, completion, hover, fixes, formatting)\n"
    "  rules     the rule names of check's messages, with what each reports\n"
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
  if (command == "check") TuneHeapForCheck(argc, argv);
  const std::vector<std::string> args(argv + 2, argv + argc);
  try {
    if (command == "check") return stylora::cli::RunCheck(args);
    if (command == "format") return stylora::cli::RunFormat(args, false);
    if (command == "compress") return stylora::cli::RunFormat(args, true);
    if (command == "w3c") return stylora::cli::RunW3c(args);
    if (command == "lsp") return stylora::cli::RunLsp(args);
    if (command == "rules") return stylora::cli::RunRules(args);
    if (command == "--version" || command == "-V") {
      std::cout << "stylora-cli " STYLORA_VERSION "\n";
      return 0;
    }
    if (command == "-h" || command == "--help") {
      std::cout << kUsage;
      return 0;
    }
  } catch (const std::bad_alloc&) {
    std::cerr << "stylora-cli " << command << ": out of memory\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "stylora-cli: " << e.what() << "\n";
    return 2;
  }
  std::cerr << "stylora-cli: unknown command " << command << "; see stylora-cli --help\n";
  return 2;
}
