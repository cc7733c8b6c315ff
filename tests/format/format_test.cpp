#include "format/formatCssAPI.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <map>
#include <sstream>

#include "text/textfiles.h"

namespace stylora {
namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> FakeEngines() {
  std::map<std::string, std::string> out;
  std::stringstream list(STYLORA_FAKE_ENGINES);
  for (std::string item; std::getline(list, item, '|');) {
    const size_t eq = item.find('=');
    out[item.substr(0, eq)] = item.substr(eq + 1);
  }
  return out;
}

// A program folder of its own per test: the engine library, the definition
// folder with the files the call needs, and a private temporary folder.
class Bridge : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "bridge-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern + "/";
    fs::create_directories(dir_ + "cssdefs");
    fs::create_directories(dir_ + "tmp");
    fs::copy_file(std::string(STYLORA_DATA_DIR) + "/cssdefs/colors.ini", dir_ + "cssdefs/colors.ini");
    fs::copy_file(std::string(STYLORA_DATA_DIR) + "/cssdefs/CSS General.ini", dir_ + "cssdefs/CSS General.ini");
    UseEngine(STYLORA_ENGINE_LIBRARY);
    saved_tmpdir_ = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", (dir_ + "tmp").c_str(), 1);
    bridge_.ProgramFolder = dir_;
  }
  void TearDown() override {
    if (saved_tmpdir_.empty()) {
      ::unsetenv("TMPDIR");
    } else {
      ::setenv("TMPDIR", saved_tmpdir_.c_str(), 1);
    }
    fs::remove_all(dir_);
  }
  void UseEngine(const std::string& library) {
    fs::remove(dir_ + "libcssformat.so");
    if (!library.empty()) fs::create_symlink(library, dir_ + "libcssformat.so");
  }
  // Files left in the private temporary folder.
  int TempFilesLeft() const {
    int n = 0;
    for (const auto& sub : fs::recursive_directory_iterator(dir_ + "tmp")) n += sub.is_regular_file() ? 1 : 0;
    return n;
  }
  struct Outcome {
    bool ok;
    std::string text;
    EditorPoint pos;
    std::string message;
  };
  Outcome Format(std::string text, const std::string& ext) {
    FormatResult r = bridge_.FormatCssText(text, ext);
    return Outcome{r.Ok, r.Ok ? r.Text : text, r.Pos, r.Message};
  }

  std::string dir_;
  std::string saved_tmpdir_;
  FormatBridge bridge_;
};

TEST_F(Bridge, EngineFailuresOfTheCall) {
  const auto fakes = FakeEngines();
  struct Case {
    const char* name;
    std::string library;
    std::string message;
  };
  const Case cases[] = {
      {"no library", "", "Error: could not find required DLL in parsing routine"},
      {"library without the export", fakes.at("no_export"), "Unknown error when procesiing calls to Parse DLL."},
      {"an error raised inside the library", fakes.at("throws"), "Unknown error when procesiing calls to Parse DLL."},
      {"result 1 without a target file", fakes.at("one_without_target"), "Uknown error in CallBeautifyCssDll."},
      {"any other result", fakes.at("other_result"), "Uknown error in CallBeautifyCssDll."},
  };
  for (const auto& c : cases) {
    UseEngine(c.library);
    const Outcome o = Format("a{color:red}\r\n", ".css");
    EXPECT_FALSE(o.ok) << c.name;
    EXPECT_EQ(o.message, c.message) << c.name;
    EXPECT_EQ(o.pos, EditorPoint{}) << c.name;
    EXPECT_EQ(o.text, "a{color:red}\r\n") << c.name;
    EXPECT_EQ(TempFilesLeft(), 0) << c.name;
  }
}

TEST_F(Bridge, MessageFillingTheWholeBufferIsCutAndTrimmed) {
  UseEngine(FakeEngines().at("zero_long_message"));
  const Outcome o = Format("a{}\r\n", ".css");
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.message, "Engine says: " + std::string(200 - 15, 'x'));
}

TEST_F(Bridge, MissingDataFilesStopBeforeTheLibraryIsLoaded) {
  UseEngine(FakeEngines().at("throws"));  // would answer differently if it were called
  for (const char* file : {"cssdefs/colors.ini", "cssdefs/CSS General.ini"}) {
    const std::string path = dir_ + file;
    fs::rename(path, path + ".away");
    const Outcome o = Format("a{}\r\n", ".css");
    EXPECT_EQ(o.message, "Incomplete parameters in CallBeautifyCssDll.") << file;
    fs::rename(path + ".away", path);
  }
}

TEST_F(Bridge, UnreadablePresetFailsTheCompress) {
  fs::create_directories(dir_ + "cssdefs/csscompress.ini");  // a folder cannot be read as a file
  bridge_.CompressMode = true;
  const Outcome o = Format("a{}\r\n", ".css");
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.message, "Wrong parameters in file " + dir_ + "cssdefs/csscompress.ini");
  EXPECT_EQ(TempFilesLeft(), 0);
}

TEST_F(Bridge, StyleSheetsAndPages) {
  bridge_.Options = FormatOptions{};
  bridge_.Options.IndCharCnt = 2;
  const std::string rule = "a {\r\n  color: red;\r\n}\r\n";
  struct Case {
    const char* name;
    std::string text;
    std::string ext;
    bool ok;
    std::string result;
  };
  const Case cases[] = {
      {"style sheet", "a{color:red}\r\n", ".css", true, rule},
      {"extension in upper case", "a{color:red}\r\n", ".CSS", true, rule},
      {"page, tag at column 0", "<style>a{color:red}</style>\r\n", ".html", true, "<style>\r\n" + rule + "</style>\r\n"},
      {"page, tag at column 4",
       "<p>\r\n    <style>a{color:red}</style>\r\n",
       ".htm",
       true,
       "<p>\r\n    <style>\r\n    a {\r\n      color: red;\r\n    }\r\n    </style>\r\n"},
      {"a tab before the tag counts as one column",
       "\t<style>a{color:red}</style>",
       ".php",
       true,
       "\t<style>\r\n a {\r\n   color: red;\r\n }\r\n </style>"},
      {"comment wrapper is put back",
       "  <style><!-- a{color:red} --></style>",
       ".html",
       true,
       "  <style>\r\n  <!--\r\n  a {\r\n    color: red;\r\n  }\r\n  -->\r\n  </style>"},
      {"CDATA wrapper is put back",
       "<style>/*<![CDATA[*/a{color:red}/*]]>*/</style>",
       ".html",
       true,
       "<style>\r\n/*<![CDATA[*/\r\n" + rule + "/*]]>*/\r\n</style>"},
      {"the tag's column counts characters, not bytes",
       "<p>\xC3\xA9\xE2\x82\xAC <style>a{color:red}</style>",
       ".html",
       true,
       "<p>\xC3\xA9\xE2\x82\xAC <style>\r\n      a {\r\n        color: red;\r\n      }\r\n      </style>"},
      {"two blocks on one line: the second tag stands at column 27",
       "<style>a{color:red}</style><style>b{}</style>", ".html", true,
       "<style>\r\n" + rule + "</style><style>\r\n" + std::string(27, ' ') + "b {\r\n" + std::string(27, ' ') +
           "}\r\n" + std::string(27, ' ') + "</style>"},
      {"an empty line between rules gets no blanks",
       "  <style>a{color:red}b{color:red}</style>", ".html", true,
       "  <style>\r\n  a {\r\n    color: red;\r\n  }\r\n\r\n  b {\r\n    color: red;\r\n  }\r\n  </style>"},
      {"untyped document is a page", "a{color:red}\r\n", "", false, "a{color:red}\r\n"},
  };
  for (const auto& c : cases) {
    const Outcome o = Format(c.text, c.ext);
    EXPECT_EQ(o.ok, c.ok) << c.name << ": " << o.message;
    EXPECT_EQ(o.text, c.result) << c.name;
    EXPECT_EQ(TempFilesLeft(), 0) << c.name;
  }
  EXPECT_EQ(Format("<p>no style</p>", ".html").message, "This HTML page has no embeded CSS blocks.");
}

// A text handed over is let go while the engine runs; a failure is placed
// as for a text that stays with the caller.
TEST_F(Bridge, TextHandedOverGivesTheSameOutcome) {
  struct Case {
    const char* name;
    std::string text;
    std::string ext;
  };
  const Case cases[] = {
      {"style sheet", "a{color:red}\r\n", ".css"},
      {"failing style sheet", "a{}\r\nb{\r\n  c: \"d\r\n}\r\n", ".css"},
      {"failing style sheet with a mark", "\xEF\xBB\xBF" "a{\"b\r\n}", ".css"},
      {"page", "<style>a{color:red}</style>\r\n", ".html"},
      {"failing page", "<p>\r\n<style>\r\nb{\r\n  x:(1\r\n}</style>", ".html"},
  };
  for (const auto& c : cases) {
    const FormatResult lent = bridge_.FormatCssText(std::string_view(c.text), c.ext);
    const FormatResult given = bridge_.FormatCssText(std::string(c.text), c.ext);
    EXPECT_EQ(given.Ok, lent.Ok) << c.name;
    EXPECT_EQ(given.Text, lent.Text) << c.name;
    EXPECT_EQ(given.Pos, lent.Pos) << c.name;
    EXPECT_EQ(given.Message, lent.Message) << c.name;
    if (std::string(c.name).starts_with("failing")) {
      EXPECT_NE(given.Pos, EditorPoint{}) << c.name;
    }
    EXPECT_EQ(TempFilesLeft(), 0) << c.name;
  }
}

TEST_F(Bridge, TheFirstFailingBlockStopsEverything) {
  const std::string page = "<style>a{color:red}</style>\r\n<style>\r\nb{\r\n  x:(1\r\n}</style>";
  const Outcome o = Format(page, ".html");
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.text, page);  // the first block is not put back either
  EXPECT_EQ(o.message, "Parse error \"(\" is not closed. Error at row 4; token '(1'.");
  EXPECT_EQ(o.pos, (EditorPoint{4, 3}));
}

TEST_F(Bridge, ErrorPositionsAreMappedIntoTheDocument) {
  UseEngine(FakeEngines().at("message_from_environment"));
  struct Case {
    const char* name;
    std::string text;
    std::string ext;
    std::string engine;  // row column message
    EditorPoint pos;
    std::string message;
  };
  const Case cases[] = {
      {"style sheet", "a{}\r\nb{}\r\np { x:}\r\n", ".css", "-1 -1 Parse error line 3:7: unexpected }", {6, 2},
       "Parse error unexpected }. Error at row 3; token '}'."},
      {"multi-byte characters before the error",
       "a{}\r\n/*\xC3\xA9\xC3\xA9*/ p{}\r\n", ".css", "2 10 Bad thing", {7, 1},
       "Bad thing. Error at row 2; token 'p{}'."},
      {"second block of a page",
       "<html>\r\n<style>a{}</style>\r\n  <style>b {\r\n    zz }</style>", ".html",
       "0 0 Parse error line 2:5: odd", {4, 3}, "Parse error odd. Error at row 4; token 'zz'."},
      {"long token is cut", "p{x:abcdefghijklmnop}\r\n", ".css", "1 5 Bad", {4, 0},
       "Bad. Error at row 1; token 'abcdefghij...'."},
      {"a token clause is not added twice", "p{x:y}\r\n", ".css", "1 5 Bad token: y", {4, 0},
       "Bad token: y. Error at row 1"},
      {"char clause likewise", "p{x:y}\r\n", ".css", "1 5 Bad char: y", {4, 0}, "Bad char: y. Error at row 1"},
      {"no colon after the row loses the place", "p{x:y}\r\n", ".css", "1 5 error in line 9", {-1, -1},
       "error in line 9"},
      {"a row past the end of a block", "<style>a{}</style>", ".html", "9 1 Bad", {-1, -1}, "Bad"},
      {"no place at all", "p{}\r\n", ".css", "-1 -1 Bad", {-1, -1}, "Bad"},
  };
  for (const auto& c : cases) {
    ::setenv("FAKE_ENGINE", c.engine.c_str(), 1);
    // In a page only the block holding "zz" fails, where there is one.
    if (c.text.find("zz") != std::string::npos) {
      ::setenv("FAKE_ENGINE_WHEN", "zz", 1);
    } else {
      ::unsetenv("FAKE_ENGINE_WHEN");
    }
    const Outcome o = Format(c.text, c.ext);
    EXPECT_FALSE(o.ok) << c.name;
    EXPECT_EQ(o.pos, c.pos) << c.name;
    EXPECT_EQ(o.message, c.message) << c.name;
  }
  ::unsetenv("FAKE_ENGINE");
  ::unsetenv("FAKE_ENGINE_WHEN");
}

TEST(ExtractLinePosition, Messages) {
  struct Case {
    const char* name;
    std::string message;
    EditorPoint before;
    std::string after;
    EditorPoint pos;
  };
  const Case cases[] = {
      {"row and column", "Parse error line 3:7: unexpected }", {1, 1}, "Parse error unexpected }", {7, 3}},
      {"blanks around the row", "x line  12 :4: y", {1, 1}, "x y", {4, 12}},
      {"no colon after the number", "error in line 9", {5, 5}, "error in line 9", {-1, -1}},
      {"not a number", "at line x:7: y", {5, 5}, "at line x:7: y", {-1, -1}},
      {"no second colon", "at line 3:7 y", {5, 5}, "at line 3:7 y", {-1, -1}},
      {"no line at all", "Bad thing", {5, 5}, "Bad thing", {5, 5}},
  };
  for (const auto& c : cases) {
    std::string m = c.message;
    EditorPoint p = c.before;
    ExtractLinePosition(m, p);
    EXPECT_EQ(m, c.after) << c.name;
    EXPECT_EQ(p, c.pos) << c.name;
  }
}

TEST(CompressPreset, DefaultsClampsAndTheSpaceRule) {
  std::string dir = ::testing::TempDir() + "preset-XXXXXX";
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  const std::string file = dir + "/csscompress.ini";

  FormatOptions all_defaults = CompressDefaults();
  EXPECT_EQ(ReadCompressPreset(file), all_defaults);  // no file
  EXPECT_TRUE(all_defaults.RemBlankLines && all_defaults.RemDupProperty && all_defaults.CombineRules &&
              all_defaults.RemExtraSemi && all_defaults.RemWs && all_defaults.MinimizeShort &&
              all_defaults.ShortFont && all_defaults.ShortOutline);
  EXPECT_FALSE(all_defaults.KeepWs || all_defaults.KeepComments);
  EXPECT_EQ(all_defaults.BlankLineCount + all_defaults.IndCharCnt + all_defaults.BlockIndent, 0);
  EXPECT_EQ(all_defaults.IndentCharacter, ' ');

  struct Case {
    const char* line;
    std::function<bool(const FormatOptions&)> holds;
  };
  const Case cases[] = {
      {"BlankLineCount=25", [](const FormatOptions& o) { return o.BlankLineCount == 10; }},
      {"BlankLineCount= 3", [](const FormatOptions& o) { return o.BlankLineCount == 3; }},
      {"KeepWs=\t1 ", [](const FormatOptions& o) { return o.KeepWs; }},
      {"IndCharCnt=-4", [](const FormatOptions& o) { return o.IndCharCnt == 0; }},
      {"BlockIndent=0x1F", [](const FormatOptions& o) { return o.BlockIndent == 30; }},
      {"SelectorOrder=2", [](const FormatOptions& o) { return o.SelectorOrder == SelectorOrder::Unchanged; }},
      {"SelectorOrder=9", [](const FormatOptions& o) { return o.SelectorOrder == SelectorOrder::ByName; }},
      {"SelectorOrder=1", [](const FormatOptions& o) { return o.SelectorOrder == SelectorOrder::ByType; }},
      {"IndentCharacter=Tab", [](const FormatOptions& o) { return o.IndentCharacter == '\t'; }},
      {"IndentCharacter=space", [](const FormatOptions& o) { return o.IndentCharacter == '\t'; }},
      {"IndentCharacter=SPACE", [](const FormatOptions& o) { return o.IndentCharacter == '\t'; }},
      {"IndentCharacter=Space", [](const FormatOptions& o) { return o.IndentCharacter == ' '; }},
      {"KeepWs=2", [](const FormatOptions& o) { return o.KeepWs; }},
      {"KeepWs=yes", [](const FormatOptions& o) { return !o.KeepWs; }},
      {"ShortFont=0", [](const FormatOptions& o) { return !o.ShortFont && o.ShortBackground; }},
      {"RuleFormat=7", [](const FormatOptions& o) { return o.RuleFormat == RuleFormat::SingleLineIfShort; }},
      {"ColorFormat=3", [](const FormatOptions& o) { return o.ColorFormat == ColorFormat::RgbPercent; }},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteFileText(std::string("[%CompSettings]\r\n") + c.line + "\r\n", file));
    EXPECT_TRUE(c.holds(ReadCompressPreset(file))) << c.line;
  }
  fs::remove(file);
  fs::create_directories(file);
  EXPECT_ANY_THROW(ReadCompressPreset(file));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace stylora
