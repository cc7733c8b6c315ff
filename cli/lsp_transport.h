// The framing of the Language Server Protocol over a pipe: header lines
// ("Content-Length: N"), an empty line, then N bytes of JSON.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace stylora::cli {

class MessageReader {
 public:
  explicit MessageReader(int fd) : fd_(fd) {}

  // The next message's body; nullopt at the end of the input. A header
  // without a usable Content-Length sets `bad` and gives an empty body, so
  // the caller can answer it; reading goes on at the next header.
  std::optional<std::string> Next(bool& bad);
  // Whether more input is waiting now, so that work left for a quiet moment
  // can wait for it.
  bool Pending();

  // A body larger than this is refused (its bytes are passed over).
  static constexpr size_t kMaxBody = size_t{256} << 20;

 private:
  bool Fill();  // false at the end of the input
  std::optional<std::string> Line();

  int fd_;
  std::string buffer_;
  size_t at_ = 0;
  bool eof_ = false;
};

// Writes one message; false when the output is gone.
bool WriteMessage(int fd, std::string_view body);

}  // namespace stylora::cli
