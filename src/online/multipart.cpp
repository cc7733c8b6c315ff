#include "online/multipart.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

namespace stylora {

namespace {

constexpr std::string_view kCrLf = "\r\n";

std::tm LocalTime(std::chrono::system_clock::time_point at) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

int Milliseconds(std::chrono::system_clock::time_point at) {
  const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count() % 1000;
  return static_cast<int>(since < 0 ? since + 1000 : since);
}

std::string Disposition(std::string_view name) {
  return "Content-Disposition: form-data; name=\"" + std::string(name) + "\"";
}

}  // namespace

TMsMultiPartFormDataStream::TMsMultiPartFormDataStream()
    : TMsMultiPartFormDataStream(std::chrono::system_clock::now()) {}

TMsMultiPartFormDataStream::TMsMultiPartFormDataStream(std::chrono::system_clock::time_point created)
    : boundary_(MakeBoundary(LocalTime(created), Milliseconds(created))),
      requestContentType_("multipart/form-data; boundary=" + boundary_) {}

std::string TMsMultiPartFormDataStream::MakeBoundary(const std::tm& local, int milliseconds) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%02d%02d%02d%02d%02d%02d%03d", (local.tm_mon + 1) % 100, local.tm_mday % 100,
                local.tm_year % 100, local.tm_hour % 100, local.tm_min % 100, local.tm_sec % 100, milliseconds % 1000);
  return std::string(27, '-') + digits;
}

void TMsMultiPartFormDataStream::Write(std::string_view bytes) {
  bytes_.replace(position_, std::min(bytes.size(), bytes_.size() - position_), bytes);
  position_ += bytes.size();
}

void TMsMultiPartFormDataStream::AddField(std::string_view name, std::string_view value) {
  std::string part;
  if (!firstPart_) part += kCrLf;
  part += "--" + boundary_;
  part += kCrLf;
  part += Disposition(name);
  part += kCrLf;
  part += kCrLf;
  part += value;
  Write(part);
  firstPart_ = false;
}

void TMsMultiPartFormDataStream::AddFile(std::string_view field_name, const std::string& file_name,
                                         std::string_view content_type) {
  std::ifstream file(file_name, std::ios::binary);
  if (!file) throw std::system_error(errno ? errno : ENOENT, std::generic_category(), file_name);
  AddFileStream(field_name, file_name, file, content_type);
}

void TMsMultiPartFormDataStream::AddFileStream(std::string_view field_name, std::string_view file_name,
                                               std::istream& source, std::string_view content_type) {
  source.clear();
  source.seekg(0, std::ios::end);
  const std::streamoff size = source.tellg();
  source.seekg(0, std::ios::beg);
  std::string content(size > 0 ? static_cast<size_t>(size) : 0, '\0');
  bool complete = size >= 0;
  if (complete && !content.empty()) {
    source.read(content.data(), static_cast<std::streamsize>(content.size()));
    complete = source.gcount() == static_cast<std::streamsize>(content.size());
  }
  if (!complete) {
    throw std::system_error(EIO, std::generic_category(), std::string(file_name));
  }
  std::string part(kCrLf);
  part += "--" + boundary_;
  part += kCrLf;
  part += Disposition(field_name) + "; filename=\"" + std::string(file_name) + "\"";
  part += kCrLf;
  part += "Content-Type: " + std::string(content_type) + "\r\n\r\n";
  part += content;
  Write(part);
}

void TMsMultiPartFormDataStream::CloseParts() {
  Write(std::string(kCrLf) + "--" + boundary_ + "--" + std::string(kCrLf));
  position_ = 0;
  firstPart_ = true;
}

size_t TMsMultiPartFormDataStream::Read(char* into, size_t count) {
  const size_t n = std::min(count, bytes_.size() - position_);
  std::memcpy(into, bytes_.data() + position_, n);
  position_ += n;
  return n;
}

}  // namespace stylora
