#include "online/multipart.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace stylora {
namespace {

using std::chrono::milliseconds;
using std::chrono::system_clock;

// A fixed local time, 15:42:09.031 on 7 December 2003.
std::tm December7() {
  std::tm t{};
  t.tm_year = 103;
  t.tm_mon = 11;
  t.tm_mday = 7;
  t.tm_hour = 15;
  t.tm_min = 42;
  t.tm_sec = 9;
  t.tm_isdst = -1;
  return t;
}

system_clock::time_point At(std::tm local, int ms) {
  return system_clock::from_time_t(std::mktime(&local)) + milliseconds(ms);
}

TEST(MultiPartBoundary, FromTheLocalTime) {
  struct Case {
    const char* name;
    int month, day, year, hour, minute, second, ms;
    std::string digits;
  };
  const Case cases[] = {
      {"the example time", 11, 7, 103, 15, 42, 9, 31, "120703154209031"},
      {"midnight, first of January, a year ending in 00", 0, 1, 100, 0, 0, 0, 0, "010100000000000"},
      {"last millisecond of a year ending in 99", 11, 31, 99, 23, 59, 59, 999, "123199235959999"},
  };
  for (const auto& c : cases) {
    std::tm t{};
    t.tm_mon = c.month;
    t.tm_mday = c.day;
    t.tm_year = c.year;
    t.tm_hour = c.hour;
    t.tm_min = c.minute;
    t.tm_sec = c.second;
    const std::string b = TMsMultiPartFormDataStream::MakeBoundary(t, c.ms);
    EXPECT_EQ(b, std::string(27, '-') + c.digits) << c.name;
    EXPECT_EQ(b.size(), 42u) << c.name;
  }
}

TEST(MultiPartBoundary, SameMillisecondSameBoundary) {
  const auto at = At(December7(), 31);
  const TMsMultiPartFormDataStream a(at), b(at), later(at + milliseconds(5));
  EXPECT_EQ(a.boundary(), std::string(27, '-') + "120703154209031");
  EXPECT_EQ(a.boundary(), b.boundary());
  EXPECT_NE(a.boundary(), later.boundary());
  EXPECT_EQ(later.boundary().substr(0, 39), a.boundary().substr(0, 39));
  EXPECT_EQ(a.requestContentType(), "multipart/form-data; boundary=" + a.boundary());
}

// The bodies are written out byte for byte; B stands for the boundary.
std::string WithBoundary(std::string body, const std::string& boundary) {
  for (size_t at = body.find('B'); at != std::string::npos; at = body.find('B', at + boundary.size())) {
    body.replace(at, 1, boundary);
  }
  return body;
}

TEST(MultiPartBody, ByteForByte) {
  const std::string kNul(1, '\0');
  struct File {
    std::string field, name, content, type;
  };
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> fields;
    std::vector<File> files;
    std::string body;  // 'B' is the boundary; no other capital B appears
  };
  const Case cases[] = {
      {"one text field has no leading line break",
       {{"submit", "Check"}},
       {},
       "--B\r\nContent-Disposition: form-data; name=\"submit\"\r\n\r\nCheck\r\n--B--\r\n"},
      {"second field opens with a line break",
       {{"a", "1"}, {"c", ""}},
       {},
       "--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1"
       "\r\n--B\r\nContent-Disposition: form-data; name=\"c\"\r\n\r\n\r\n--B--\r\n"},
      {"empty file part: blank line then the closing delimiter",
       {},
       {{"file", "/tmp/e.css", "", "text/css"}},
       "\r\n--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"/tmp/e.css\"\r\n"
       "Content-Type: text/css\r\n\r\n\r\n--B--\r\n"},
      {"the validation upload",
       {{"submit", "Check"}, {"usermedium", "all"}},
       {{"file", "/t/w3test.css", "p { color: red }\r\n", "text/css"}},
       "--B\r\nContent-Disposition: form-data; name=\"submit\"\r\n\r\nCheck"
       "\r\n--B\r\nContent-Disposition: form-data; name=\"usermedium\"\r\n\r\nall"
       "\r\n--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"/t/w3test.css\"\r\n"
       "Content-Type: text/css\r\n\r\np { color: red }\r\n\r\n--B--\r\n"},
      {"values and content verbatim, UTF-8 and NUL included",
       {{"text", "a \xC4\x8D\r\nb"}},
       {{"file", "x.css", std::string("\xE2\x80\x94") + kNul + "z", "text/css"}},
       "--B\r\nContent-Disposition: form-data; name=\"text\"\r\n\r\na \xC4\x8D\r\nb"
       "\r\n--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"x.css\"\r\n"
       "Content-Type: text/css\r\n\r\n\xE2\x80\x94" + kNul + "z\r\n--B--\r\n"},
  };
  for (const auto& c : cases) {
    TMsMultiPartFormDataStream s;
    for (const auto& [n, v] : c.fields) s.AddField(n, v);
    for (const auto& f : c.files) {
      std::istringstream in(f.content);
      in.seekg(0, std::ios::end);  // a source read to its end is read again from its start
      s.AddFileStream(f.field, f.name, in, f.type);
    }
    s.CloseParts();
    EXPECT_EQ(s.Bytes(), WithBoundary(c.body, s.boundary())) << c.name;
    EXPECT_EQ(s.Position(), 0u) << c.name;
  }
}

TEST(MultiPartBody, BoundaryInsideTheFileIsWrittenUnchanged) {
  TMsMultiPartFormDataStream s;
  const std::string content = "/* --" + s.boundary() + "-- */";
  std::istringstream in(content);
  s.AddFileStream("file", "f.css", in, "text/css");
  s.CloseParts();
  EXPECT_NE(s.Bytes().find("\r\n\r\n" + content + "\r\n--" + s.boundary() + "--\r\n"), std::string::npos);
}

TEST(MultiPartBody, ReadFromTheStartAfterClosing) {
  TMsMultiPartFormDataStream s;
  s.AddField("submit", "Check");
  s.CloseParts();
  std::string read(s.Size() + 4, '\0');
  const size_t n = s.Read(read.data(), read.size());
  read.resize(n);
  EXPECT_EQ(read, s.Bytes());
  EXPECT_EQ(s.Read(read.data(), 1), 0u);
  // Filled again after closing, the next field is a first part again.
  s.Seek(s.Size());
  s.AddField("again", "1");
  EXPECT_NE(s.Bytes().find("--\r\n--" + s.boundary() + "\r\nContent-Disposition: form-data; name=\"again\""),
            std::string::npos);
}

TEST(MultiPartBody, AddFileReadsTheFileOrFailsUnchanged) {
  const auto folder = std::filesystem::temp_directory_path() / ("multipart-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string name = (folder / "w3test.css").string();
  std::ofstream(name, std::ios::binary) << "a{}\r\n";

  TMsMultiPartFormDataStream s;
  s.AddField("submit", "Check");
  const std::string before = s.Bytes();
  EXPECT_THROW(s.AddFile("file", (folder / "gone.css").string(), "text/css"), std::system_error);
  EXPECT_EQ(s.Bytes(), before);
  s.AddFile("file", name, "text/css");
  s.CloseParts();
  EXPECT_NE(s.Bytes().find("; filename=\"" + name + "\"\r\nContent-Type: text/css\r\n\r\na{}\r\n\r\n--"),
            std::string::npos);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace stylora
