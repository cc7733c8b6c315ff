#include "lsp_transport.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "text/ascii.h"

namespace stylora::cli {

bool MessageReader::Fill() {
  if (eof_) return false;
  if (at_ > 0 && at_ == buffer_.size()) {
    buffer_.clear();
    at_ = 0;
  } else if (at_ > (size_t{1} << 20)) {
    buffer_.erase(0, at_);
    at_ = 0;
  }
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n > 0) {
      buffer_.append(chunk, static_cast<size_t>(n));
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    eof_ = true;
    return false;
  }
}

bool MessageReader::Pending() {
  if (at_ < buffer_.size()) return true;
  if (eof_) return false;
  pollfd p{fd_, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

std::optional<std::string> MessageReader::Line() {
  for (;;) {
    const size_t nl = buffer_.find('\n', at_);
    if (nl != std::string::npos) {
      std::string line = buffer_.substr(at_, nl - at_);
      at_ = nl + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    // A header line has no business being long: past that it is noise.
    if (buffer_.size() - at_ > 65536) {
      at_ = buffer_.size();
      return std::string("?");
    }
    if (!Fill()) return std::nullopt;
  }
}

std::optional<std::string> MessageReader::Next(bool& bad) {
  bad = false;
  std::optional<size_t> length;
  bool any = false;
  for (;;) {
    const std::optional<std::string> line = Line();
    if (!line) return std::nullopt;
    if (line->empty()) {
      if (!any) continue;  // blank lines between messages
      break;
    }
    any = true;
    const size_t colon = line->find(':');
    if (colon == std::string::npos) {
      bad = true;
      continue;
    }
    if (LowerAscii(Trim(std::string_view(*line).substr(0, colon))) != "content-length") continue;
    const std::string_view value = Trim(std::string_view(*line).substr(colon + 1));
    size_t n = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (ec != std::errc() || end != value.data() + value.size()) {
      bad = true;
    } else {
      length = n;
    }
  }
  // Without a length there is no telling where the body ends; with one, a
  // frame with a bad header line still has its body skipped, so the next
  // frame is read from its start.
  if (!length) {
    bad = true;
    return std::string();
  }
  std::string body;
  const bool keep = !bad && *length <= kMaxBody;
  if (keep) body.reserve(*length);
  size_t left = *length;
  while (left > 0) {
    if (at_ == buffer_.size() && !Fill()) return std::nullopt;
    const size_t take = std::min(left, buffer_.size() - at_);
    if (keep) body.append(buffer_, at_, take);
    at_ += take;
    left -= take;
  }
  if (!keep) bad = true;
  return body;
}

bool WriteMessage(int fd, std::string_view body) {
  std::string out = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  out += body;
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::write(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace stylora::cli
