// stylora-cli: the checker and the formatter for terminals, scripts and CI.
#include <malloc.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "check_command.h"
#include "format_command.h"
#include "text/textfiles.h"
#include "w3c_command.h"

namespace {

// A run copies the whole text several times (file, decoded, engine input
// and output) and builds a token array several times its size: page faults
// then cost more than the work. Large blocks come from one heap that is
// kept, not returned to the system, and that heap asks for huge pages, so a
// megabyte costs one fault instead of 256.
void TuneHeap() {
  constexpr size_t kPad = size_t{64} << 20;
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_TOP_PAD, static_cast<int>(kPad));
  // Growing the heap once by the pad leaves it that large (the trim
  // threshold keeps it); the hint then covers all of it.
  void* first = std::malloc(kPad);
  if (first == nullptr) return;
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  const uintptr_t from = (reinterpret_cast<uintptr_t>(first) + kHuge - 1) & ~(kHuge - 1);
  const auto to = reinterpret_cast<uintptr_t>(::sbrk(0));
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);  // a hint; failure is fine
  std::free(first);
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
    "run 'stylora-cli <command> --help' for the options of a command,\n"
    "'stylora-cli --version' for the version\n";

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  TuneHeap();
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
  std::cerr << "stylora-cli: unknown command " << command << "\n" << kUsage;
  return 2;
}
