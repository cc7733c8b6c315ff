// The body of a multipart/form-data POST, built in memory, with the value of
// the request's Content-Type header that names its boundary.
//
// Text fields go before the first file part: a file part always opens with a
// line break and leaves the first-part flag alone. Bytes are written as the
// caller gives them; the boundary is never checked against the content.
#pragma once

#include <chrono>
#include <cstddef>
#include <ctime>
#include <istream>
#include <string>
#include <string_view>

namespace stylora {

class TMsMultiPartFormDataStream {
 public:
  // The boundary from the local time now.
  TMsMultiPartFormDataStream();
  // The boundary from the local time at `created`.
  explicit TMsMultiPartFormDataStream(std::chrono::system_clock::time_point created);

  // 27 hyphens and the time as "mmddyyhhnnsszzz": 42 characters.
  static std::string MakeBoundary(const std::tm& local, int milliseconds);

  const std::string& boundary() const { return boundary_; }
  // "multipart/form-data; boundary=" and the boundary.
  const std::string& requestContentType() const { return requestContentType_; }

  void AddField(std::string_view name, std::string_view value);
  // The whole file as one part. Throws std::system_error when it cannot be
  // opened or read; the stream is then unchanged.
  void AddFile(std::string_view field_name, const std::string& file_name, std::string_view content_type);
  // The whole of `source`, read from its start.
  void AddFileStream(std::string_view field_name, std::string_view file_name, std::istream& source,
                     std::string_view content_type);
  // The closing delimiter; the position goes back to the start, ready to be
  // read, and the next field would be a first part again.
  void CloseParts();

  // The memory stream under the parts.
  const std::string& Bytes() const { return bytes_; }
  size_t Size() const { return bytes_.size(); }
  size_t Position() const { return position_; }
  void Seek(size_t position) { position_ = position < bytes_.size() ? position : bytes_.size(); }
  // Copies up to `count` bytes from the position on; the number copied.
  size_t Read(char* into, size_t count);

 private:
  void Write(std::string_view bytes);

  std::string boundary_;
  std::string requestContentType_;
  bool firstPart_ = true;
  std::string bytes_;
  size_t position_ = 0;
};

}  // namespace stylora
