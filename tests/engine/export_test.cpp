// The library as the program meets it: loaded by path, one export looked up,
// called with the 40 arguments, files in and out.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "cssformat.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps CR LF pairs as they are. A file that cannot be opened reads as an empty
// string, so a test about a missing target asks fs::exists instead.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The temporary stream is flushed and closed at the end of the statement, so the next one finds
// the whole file on disk.
void WriteAll(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

// The panel's defaults, as int32 arguments 3 to 34.
struct Args {
  // The index is the argument number less 3, so v[23], the two indent characters, is argument 26.
  // Order and length have to match the exported signature, as Call passes the values by position.
  int32_t v[32] = {0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0,
                   0, 0, 0, 0, 0, 0, 0, 2, ' ', 60, 0, 0, 0, 0, 0, 0};
  enum {
    KeepWs = 0, RemWs = 6, KeepComments = 7, MinimizeShort = 8, IndCharCnt = 23, IndentCharacter = 24,
    RuleFormat = 26, ColorFormat = 27
  };
};

class ExportCall : public ::testing::Test {
 protected:
  // A failed ASSERT here skips the test body but TearDown still runs, which is why it checks what
  // was really set up.
  void SetUp() override {
    handle_ = dlopen(CSSFORMAT_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    fn_ = reinterpret_cast<GetFormatedCssTextFn>(dlsym(handle_, CSSFORMAT_EXPORT_NAME));
    ASSERT_NE(fn_, nullptr);
    // mkdtemp overwrites the X's with the name it made, so the pattern must be a writable array.
    char pattern[] = "/tmp/cssformat-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    if (handle_ != nullptr) dlclose(handle_);
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Resets what the library may write before each call: row and column to -1, and the message to
  // X's, which show where writing stopped. size is the length stated to the library and must not
  // exceed the 300 bytes of message_.
  int32_t Call(const std::string& source, const std::string& target, const Args& a, int32_t size = 200) {
    std::memset(message_, 'X', sizeof message_);
    size_ = size;
    row_ = -1;
    column_ = -1;
    const int32_t* v = a.v;
    // The path strings made in this expression are temporaries that live until fn_ returns. No
    // test here creates the ini file.
    return fn_(source.c_str(), target.c_str(), v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10],
               v[11], v[12], v[13], v[14], v[15], v[16], v[17], v[18], v[19], v[20], v[21], v[22], v[23], v[24],
               v[25], v[26], v[27], v[28], v[29], v[30], v[31], (dir_ / "CSS General.ini").c_str(),
               CSSFORMAT_COLORS_PATH, message_, &size_, &row_, &column_);
  }

  void* handle_ = nullptr;
  GetFormatedCssTextFn fn_ = nullptr;
  fs::path dir_;
  char message_[300];
  int32_t size_ = 200;
  int32_t row_ = -1;
  int32_t column_ = -1;
};

// The string is the Itanium C++ ABI name of cssformat::Format(std::string_view, const
// cssformat::Options&). It has to follow that signature, since a name that no longer exists is not
// found whether or not symbols are hidden.
TEST_F(ExportCall, OnlyTheExportIsVisible) {
  EXPECT_EQ(dlsym(handle_, "_ZN9cssformat6FormatESt17basic_string_viewIcSt11char_traitsIcEERKNS_7OptionsE"), nullptr);
}

TEST_F(ExportCall, FormatsTheFileInPlace) {
  const fs::path file = dir_ / "in.css";
  WriteAll(file, "a{color:red}/* c */");
  ASSERT_EQ(Call(file, file, Args{}), 1);
  EXPECT_EQ(ReadAll(file), "a {\n  color: red;\n}\n\n/* c */\n");
  EXPECT_EQ(row_, -1);
  EXPECT_EQ(column_, -1);
}

TEST_F(ExportCall, ReadsOnlyTheLowByteOfFlagsAndCharacters) {
  const fs::path in = dir_ / "in.css", out = dir_ / "out.css";
  WriteAll(in, "a{color:red}/* c */");
  Args a;
  a.v[Args::KeepComments] = 0x100;        // low byte 0: comments go
  a.v[Args::RemWs] = 0x7FFFFF01;          // low byte 1
  a.v[Args::IndCharCnt] = 1;
  // The low byte is 9, the tab; the 0x55 above it must not matter.
  a.v[Args::IndentCharacter] = 0x5500 | '\t';
  ASSERT_EQ(Call(in, out, a), 1);
  EXPECT_EQ(ReadAll(out), "a{\n\tcolor:red;\n}\n");
  EXPECT_EQ(ReadAll(in), "a{color:red}/* c */");
}

// The target travels beside the fixed call, in the environment.
TEST_F(ExportCall, TakesTheTargetFromTheEnvironment) {
  const fs::path in = dir_ / "in.css", out = dir_ / "out.css";
  WriteAll(in, "a{color:rgba(0,0,0,.5)}");
  Args a;
  a.v[Args::MinimizeShort] = 1;
  a.v[Args::ColorFormat] = 5;
  a.v[Args::RemWs] = 1;
  a.v[Args::RuleFormat] = 1;
  // Only "widely" changes the colour: .5 of 255 rounds to 128, hex 80, hence #00000080. An unset,
  // unknown or "all" target leaves rgba() standing.
  const struct {
    const char* target;  // nullptr: not set
    const char* expected;
  } cases[] = {
      {nullptr, "a{color:rgba(0,0,0,.5);}"},
      {"all", "a{color:rgba(0,0,0,.5);}"},
      {"widely", "a{color:#00000080;}"},
      {"no such target", "a{color:rgba(0,0,0,.5);}"},
  };
  for (const auto& c : cases) {
    if (c.target != nullptr) {
      setenv(CSSFORMAT_TARGET_VARIABLE, c.target, 1);
    } else {
      unsetenv(CSSFORMAT_TARGET_VARIABLE);
    }
    ASSERT_EQ(Call(in, out, a), 1);
    EXPECT_EQ(ReadAll(out), std::string(c.expected) + "\n") << (c.target ? c.target : "unset");
  }
  // The variable belongs to the process, not to the fixture, so a later test would otherwise
  // inherit it.
  unsetenv(CSSFORMAT_TARGET_VARIABLE);
}

TEST_F(ExportCall, ParseErrorGivesMessageAndPosition) {
  const fs::path in = dir_ / "in.css", out = dir_ / "out.css";
  WriteAll(in, "a{}\r\nb{color:red");
  ASSERT_EQ(Call(in, out, Args{}), 0);
  EXPECT_STREQ(message_, "Parse error line 2:2: \"{\" is not closed");
  EXPECT_EQ(row_, 2);
  EXPECT_EQ(column_, 2);
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(ExportCall, LongMessageIsCutToTheBuffer) {
  const fs::path in = dir_ / "in.css";
  WriteAll(in, "a{");
  // Ten bytes hold nine characters and the closing zero, so the text ends at "Parse err" and
  // message_[10] keeps its X.
  ASSERT_EQ(Call(in, in, Args{}, 10), 0);
  EXPECT_EQ(std::string(message_, 10), std::string("Parse err") + '\0');
  EXPECT_EQ(message_[10], 'X');  // nothing written past the stated size
}

TEST_F(ExportCall, FileProblemsHaveNoPosition) {
  struct Case {
    const char* name;
    std::string source;
    std::string target;
    std::string messageStart;
  };
  // Longer than the 200 bytes stated for the message, while the 250-byte part stays within the
  // usual Linux limit of 255 for one name; the cause is thus a missing file and not a name too
  // long.
  const std::string longName = (dir_ / std::string(250, 'n')).string() + "/missing.css";
  // Only this source exists, so the second case gets past reading and fails on the directory "no",
  // which was never made.
  WriteAll(dir_ / "ok.css", "a{}");
  const Case cases[] = {
      {"missing source", (dir_ / "none.css").string(), (dir_ / "out.css").string(),
       "Cannot read the text to format: No such file or directory"},
      {"unwritable target", (dir_ / "ok.css").string(), (dir_ / "no" / "out.css").string(),
       "Cannot write the formatted text: No such file or directory"},
      {"a name longer than the buffer", longName, longName, "Cannot read the text to format: No such file or directory"},
  };
  // The files are the caller's temporary ones: the message gives the cause
  // and never their (private) names.
  for (const auto& c : cases) {
    EXPECT_EQ(Call(c.source, c.target, Args{}), 0) << c.name;
    const std::string message(message_);
    EXPECT_EQ(message, c.messageStart) << c.name;
    EXPECT_EQ(message.find(dir_.string()), std::string::npos) << c.name;
    EXPECT_EQ(row_, -1) << c.name;
    EXPECT_EQ(column_, -1) << c.name;
  }
}

TEST_F(ExportCall, MissingDataFilesAreNoFailure) {
  const fs::path in = dir_ / "in.css";
  WriteAll(in, "");
  ASSERT_EQ(Call(in, in, Args{}), 1);
  EXPECT_EQ(ReadAll(in), "");
}

}  // namespace
