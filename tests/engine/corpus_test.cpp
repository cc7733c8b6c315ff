// Real style sheets under several option sets: the output means what the
// input meant, and formatting it again changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "format.h"
#include "tree_compare.h"

namespace {

namespace fs = std::filesystem;
using cssformat::Options;

fs::path CorpusDir() {
  if (const char* env = std::getenv("STYLORA_CORPUS")) return env;
  return CSSFORMAT_CORPUS_DIR;
}

std::vector<fs::path> CorpusFiles() {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(CorpusDir(), ec)) {
    if (e.path().extension() == ".css") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The first differing line of two dumps with a little context, so that a
// failure on a large sheet stays readable.
std::string FirstDifference(const std::string& got, const std::string& want) {
  if (got == want) return {};
  size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  auto around = [at](const std::string& s) {
    size_t from = at;
    for (int lines = 0; from > 0 && lines < 3; --from) {
      if (s[from - 1] == '\n') ++lines;
    }
    return s.substr(from, 300);
  };
  return "output reads as:\n" + around(got) + "\n...but the input reads as:\n" + around(want);
}

struct OptionSet {
  const char* name;
  Options options;
};

const OptionSet kOptionSets[] = {
    {"panel defaults", {}},
    {"single line, kept whitespace", {.KeepWs = true, .RuleFormat = cssformat::RuleFormat::SingleLine}},
    {"fully compressed",
     {.RemBlankLines = true, .BlankLineCount = 0, .RemExtraSemi = true, .RemWs = true, .KeepComments = false,
      .IndCharCnt = 0, .RuleFormat = cssformat::RuleFormat::SingleLine}},
    {"short rules, tabs, case changed",
     {.BlankLineCount = 2, .IndCharCnt = 1, .IndentCharacter = '\t', .BlockIndent = 40, .RuleFormat = cssformat::RuleFormat::SingleLineIfShort,
      .SelectorCase = cssformat::Case::Upper, .PropCase = cssformat::Case::Lower}},
    {"kept whitespace without blank lines, no comments",
     {.KeepWs = true, .RemBlankLines = true, .BlankLineCount = 3, .KeepComments = false, .SelectorCase = cssformat::Case::Lower,
      .PropCase = cssformat::Case::Upper}},
    {"both whitespace options, no extra semicolons",
     {.KeepWs = true, .RemExtraSemi = true, .RemWs = true, .RuleFormat = cssformat::RuleFormat::SingleLineIfShort}},
};

TEST(Corpus, OutputMeansTheSameAndIsAFixedPoint) {
  const std::vector<fs::path> files = CorpusFiles();
  if (files.empty()) GTEST_SKIP() << "no corpus at " << CorpusDir();
  for (const fs::path& file : files) {
    const std::string css = ReadAll(file);
    for (const OptionSet& set : kOptionSets) {
      const std::string name = file.filename().string() + " / " + set.name;
      const cssformat::Result first = cssformat::Format(css, set.options);
      ASSERT_TRUE(first.ok) << name << ": " << first.message;
      const cssformat_test::CaseFolding fold{set.options.SelectorCase != cssformat::Case::Unchanged,
                                            set.options.PropCase != cssformat::Case::Unchanged};
      EXPECT_EQ(FirstDifference(cssformat_test::Meaning(first.text, fold), cssformat_test::Meaning(css, fold)), "")
          << name;
      const cssformat::Result second = cssformat::Format(first.text, set.options);
      ASSERT_TRUE(second.ok) << name << ": " << second.message;
      EXPECT_EQ(FirstDifference(second.text, first.text), "") << name << ": not idempotent";
    }
  }
}

// The property holds for hand-made sheets that the corpus lacks: nesting,
// hacks, every kind of at-rule and comments in awkward places.
TEST(Corpus, AwkwardSheetsKeepTheirMeaning) {
  struct Case {
    const char* name;
    std::string css;
  };
  const Case cases[] = {
      {"nesting", ".a{color:red;&:hover{color:blue}.b &{x:y}@media (x){z:w}}"},
      {"hacks", "a{*zoom:1;_height:1px;color:red\\9;filter:progid:X.Y(a=1);w:expression(a>b?1:2)}"},
      {"at-rules",
       "@charset \"x\";@import url(a) screen;@namespace svg url(x);@layer a,b;@container c (min-width:1px){a{b:c}}"
       "@scope (.a) to (.b){img{x:y}}@starting-style{a{o:0}}@property --x{syntax:'<length>';inherits:false}"
       "@counter-style c{system:cyclic}@-webkit-keyframes k{from{a:b}to{a:c}}@document url(x){a{b:c}}"
       "@font-feature-values F{@swash{fancy:1}}@unknown x{y}"},
      {"comments everywhere", "/*a*/a/*b*/,/*c*/b/*d*/{/*e*/c/*f*/:/*g*/d/*h*/;/*i*/}/*j*/@media/*k*/x{/*l*/}"},
      {"junk", "a{foo bar;;:x;baz}junk;more"},
      {"selectors with significant blanks", "a .b :hover,a:hover>b+c~d [x]{e:f}"},
      {"markup comments", "<!-- a{b:c} --> <!--"},
  };
  for (const auto& c : cases) {
    for (const OptionSet& set : kOptionSets) {
      const cssformat::Result first = cssformat::Format(c.css, set.options);
      ASSERT_TRUE(first.ok) << c.name << " / " << set.name << ": " << first.message;
      const cssformat_test::CaseFolding fold{set.options.SelectorCase != cssformat::Case::Unchanged,
                                            set.options.PropCase != cssformat::Case::Unchanged};
      EXPECT_EQ(cssformat_test::Meaning(first.text, fold), cssformat_test::Meaning(c.css, fold))
          << c.name << " / " << set.name << "\n" << first.text;
      EXPECT_EQ(cssformat::Format(first.text, set.options).text, first.text) << c.name << " / " << set.name;
    }
  }
}

}  // namespace
