// How every command of stylora-cli reads its arguments and reports a usage
// error: a command throws UsageError anywhere while it reads them, and its
// runner turns that into one line on standard error that points to the
// command's --help, and exit code 2.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace stylora::cli {

struct UsageError {
  std::string message;
};

// Walks the arguments of one command.
class ArgReader {
 public:
  explicit ArgReader(const std::vector<std::string>& args) : args_(args) {}
  // Moves to the next argument; false when there is none.
  bool Next() { return ++at_ < args_.size(); }
  const std::string& Current() const { return args_[at_]; }
  // The argument after the current option, taken; `missing` is thrown when
  // there is none.
  const std::string& Value(const std::string& missing) {
    if (at_ + 1 >= args_.size()) throw UsageError{missing};
    return args_[++at_];
  }
  // An option other than "-" (standard input).
  bool IsOption() const { return Current().size() > 1 && Current()[0] == '-'; }

 private:
  const std::vector<std::string>& args_;
  size_t at_ = static_cast<size_t>(-1);
};

// Why reading `name` failed, once: the error without the name it begins with.
std::string Cause(const std::exception& e, const std::string& name);

// Text for a terminal: control characters (an ANSI escape in a selector)
// shown as \xNN instead of acting on the terminal.
std::string Visible(std::string_view text);
// The same, keeping line breaks: for a message of several lines.
std::string VisibleLines(std::string_view text);

// "stylora-cli COMMAND: MESSAGE; see stylora-cli COMMAND --help" on standard
// error; 2. The whole usage would bury the one line that says what is wrong.
int ReportUsageError(const std::string& command, const UsageError& error);

}  // namespace stylora::cli
