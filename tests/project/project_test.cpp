// The project file, rule settings and disable comments, as the command line
// and the window share them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "project/glob.h"
#include "project/projectfile.h"
#include "project/rules.h"

namespace stylora {
namespace {

namespace fs = std::filesystem;

const std::string kDefs = std::string(STYLORA_TEST_DATA) + "/checker/defs/";
const FixedFonts kFonts({"Arial"});

TEST(GlobMatches, Patterns) {
  const struct {
    const char* pattern;
    const char* path;
    bool matches;
  } cases[] = {
      {"*.min.css", "a.min.css", true},
      {"*.min.css", "deep/down/a.min.css", true},
      {"*.min.css", "a.css", false},
      {"vendor/**", "vendor/x.css", true},
      {"vendor/**", "vendor/a/b/x.css", true},
      {"vendor/**", "src/vendor/x.css", false},
      {"vendor", "src/vendor", true},
      {"/vendor", "src/vendor", false},
      {"src/*.css", "src/a.css", true},
      {"src/*.css", "src/sub/a.css", false},
      {"**/gen/*.css", "gen/a.css", true},
      {"**/gen/*.css", "x/y/gen/a.css", true},
      {"a/**/b.css", "a/b.css", true},
      {"a/**/b.css", "a/x/y/b.css", true},
      {"a?c.css", "abc.css", true},
      {"a?c.css", "a/c.css", false},
      {"", "a.css", false},
      // Many stars against a long name: answered at once, not by backtracking.
      {"*a*a*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
  };
  for (const auto& c : cases) EXPECT_EQ(GlobMatches(c.pattern, c.path), c.matches) << c.pattern << " " << c.path;
}

struct Found {
  int pos;
  uint8_t kind;
  std::string rule;
  bool operator==(const Found&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Found& f) {
  return o << "{" << f.pos << ", " << int(f.kind) << ", " << f.rule << "}";
}

std::vector<Found> Messages(const std::string& text, const RuleSeverities& severities = {}) {
  CssCheck check = ValidateCss(text, "Test", false, kDefs, kFonts);
  ApplyRuleSettings(check, text, severities);
  std::vector<Found> found;
  for (auto r = check.Results.rbegin(); r != check.Results.rend(); ++r) {
    for (const auto& m : r->Messages) found.push_back({m.Pos, m.Kind, std::string(m.Rule)});
  }
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.pos < b.pos; });
  return found;
}

TEST(ApplyRuleSettings, DisableComments) {
  // Everything silenced: the file reads as clean.
  const std::vector<Found> clean = {{0, vkInformation, ""}};
  const struct {
    const char* name;
    std::string text;
    std::vector<Found> found;
  } cases[] = {
      {"nothing to silence", "a{}\r\n", {{1, vkWarning, "empty-rule"}}},
      {"next line, by name", "/* stylora-disable-next-line empty-rule */\r\na{}\r\n", clean},
      {"next line, all rules", "/* stylora-disable-next-line */\r\na{}\r\n", clean},
      {"next line, another rule: the message stays and the comment is unused",
       "/* stylora-disable-next-line invalid-value */\r\na{}\r\n",
       {{1, vkWarning, "unused-disable"}, {48, vkWarning, "empty-rule"}}},
      {"next line only",
       "/* stylora-disable-next-line empty-rule */\r\na{}\r\nb{}\r\n",
       {{50, vkWarning, "empty-rule"}}},
      {"two names", "/* stylora-disable-next-line empty-rule, invalid-value */\r\na{}b{color:bluee}\r\n", clean},
      {"a reason after --", "/* stylora-disable-next-line empty-rule -- kept for a script */\r\na{}\r\n", clean},
      {"a stretch up to its enable",
       "/* stylora-disable empty-rule */\r\na{}\r\nb{}\r\n/* stylora-enable empty-rule */\r\nc{}\r\n",
       {{78, vkWarning, "empty-rule"}}},
      {"a stretch to the end", "/* stylora-disable */\r\na{}\r\nb{color:bluee}\r\n", clean},
      {"an unused stretch",
       "/* stylora-disable invalid-value */\r\na{}\r\n",
       {{1, vkWarning, "unused-disable"}, {38, vkWarning, "empty-rule"}}},
      {"a stretch does not reach back on its line",
       "a{} /* stylora-disable empty-rule */\r\n",
       {{1, vkWarning, "empty-rule"}, {5, vkWarning, "unused-disable"}}},
      {"a comment-like text in a string is no comment",
       "a{content:\"/* stylora-disable */\"}\r\nb{}\r\n",
       {{37, vkWarning, "empty-rule"}}},
      {"no directive: a similar word", "/* stylora-disabled */\r\na{}\r\n", {{25, vkWarning, "empty-rule"}}},
      {"an unclosed comment ends the text",
       "a{}\r\n/* stylora-disable-next-line",
       {{1, vkWarning, "empty-rule"}, {6, vkWarning, "unused-disable"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Messages(c.text), c.found) << c.name;
}

TEST(ApplyRuleSettings, Severities) {
  const std::string text = "a{}\r\nb{color:bluee}\r\n";
  EXPECT_EQ(Messages(text, {{"empty-rule", RuleSeverity::Off}}), (std::vector<Found>{{14, vkError, "invalid-value"}}));
  EXPECT_EQ(Messages(text, {{"empty-rule", RuleSeverity::Error}, {"invalid-value", RuleSeverity::Info}}),
            (std::vector<Found>{{1, vkError, "empty-rule"}, {14, vkInformation, "invalid-value"}}));
  // Everything off: the file reads as clean.
  EXPECT_EQ(Messages(text, {{"empty-rule", RuleSeverity::Off}, {"invalid-value", RuleSeverity::Off}}),
            (std::vector<Found>{{0, vkInformation, ""}}));
  // A clean file that gets an unused-disable loses its summary.
  EXPECT_EQ(Messages("/* stylora-disable */\r\na{color:red}\r\n"),
            (std::vector<Found>{{1, vkWarning, "unused-disable"}}));
  EXPECT_EQ(Messages("/* stylora-disable */\r\na{color:red}\r\n", {{"unused-disable", RuleSeverity::Off}}),
            (std::vector<Found>{{0, vkInformation, ""}}));
}

// Every name a classic-level message carries is one users can configure.
TEST(KnownRules, CoverTheClassicLevels) {
  const std::string text = "a{}\r\na{colr:red;color:bluee;color:red;width:;font-family:Nofont}\r\n@media foo{}\r\n";
  const CssCheck check = ValidateCss(text, "Test", false, kDefs, kFonts);
  int named = 0;
  for (const auto& r : check.Results) {
    for (const auto& m : r.Messages) {
      EXPECT_TRUE(IsKnownRule(m.Rule)) << m.Text << " [" << m.Rule << "]";
      named += m.Rule.empty() ? 0 : 1;
    }
  }
  EXPECT_GT(named, 3);
}

class ProjectFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "project-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern + "/";
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& content) {
    fs::create_directories(fs::path(dir_ + name).parent_path());
    std::ofstream(dir_ + name, std::ios::binary) << content;
    return dir_ + name;
  }
  std::string dir_;
};

TEST_F(ProjectFiles, ReadsEverySection) {
  const std::string file = Write(".stylora.toml", R"([check]
level = "CSS Level 2.1"
baseline = 2023
rules = { vendor-prefix = "off", baseline = "warning", empty-rule = "error" }
exclude = ["vendor/**", "*.min.css"]
[format]
IndCharCnt = 4
IndentCharacter = "TAB"
RemDupProperty = true
[compress]
KeepComments = false
)");
  const ProjectFile p = ReadProjectFile(file);
  EXPECT_EQ(p.level, "CSS Level 2.1");
  ASSERT_TRUE(p.baseline);
  EXPECT_EQ(p.baseline->kind, BaselineTarget::Year);
  EXPECT_EQ(p.baseline->year, 2023);
  EXPECT_EQ(p.rules, (RuleSeverities{{"baseline", RuleSeverity::Warning},
                                     {"empty-rule", RuleSeverity::Error},
                                     {"vendor-prefix", RuleSeverity::Off}}));
  EXPECT_EQ(p.exclude, (std::vector<std::string>{"vendor/**", "*.min.css"}));
  ASSERT_EQ(p.format.size(), 3u);
  EXPECT_EQ(p.format[0].name, "IndCharCnt");
  EXPECT_EQ(p.format[0].value, "4");
  EXPECT_EQ(p.format[0].line, 7);
  EXPECT_EQ(p.format[1].value, "TAB");
  EXPECT_EQ(p.format[2].value, "1");
  ASSERT_EQ(p.compress.size(), 1u);
  EXPECT_EQ(p.compress[0].value, "0");
  EXPECT_EQ(p.Folder(), dir_);
}

// A bad file names itself, the line and the key.
TEST_F(ProjectFiles, Errors) {
  const struct {
    const char* name;
    std::string content;
    int line;
    std::string key;
  } cases[] = {
      {"no TOML", "[check\nlevel = 1\n", 1, ""},
      {"unknown section", "[lint]\nx = 1\n", 1, "lint"},
      {"a section that is a value", "check = 1\n", 1, "check"},
      {"unknown key", "[check]\nlevels = \"x\"\n", 2, "check.levels"},
      {"level not a string", "[check]\n\nlevel = 2\n", 3, "check.level"},
      {"bad baseline", "[check]\nbaseline = \"soon\"\n", 2, "check.baseline"},
      {"unknown rule", "[check]\nrules = { no-such-rule = \"off\" }\n", 2, "check.rules.no-such-rule"},
      {"bad severity", "[check]\nrules = { empty-rule = \"loud\" }\n", 2, "check.rules.empty-rule"},
      {"rules not a table", "[check]\nrules = \"off\"\n", 2, "check.rules"},
      {"exclude not a list", "[check]\nexclude = \"vendor\"\n", 2, "check.exclude"},
      {"exclude with a number", "[check]\nexclude = [\"a\", 3]\n", 2, "check.exclude"},
      {"format value a list", "[format]\nIndCharCnt = [4]\n", 2, "format.IndCharCnt"},
  };
  for (const auto& c : cases) {
    const std::string file = Write("bad.toml", c.content);
    try {
      ReadProjectFile(file);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const ProjectFileError& e) {
      EXPECT_EQ(e.file, file) << c.name;
      EXPECT_EQ(e.line, c.line) << c.name << ": " << e.what();
      EXPECT_EQ(e.key, c.key) << c.name << ": " << e.what();
    }
  }
  try {
    ReadProjectFile(dir_ + "absent.toml");
    ADD_FAILURE() << "an absent file read";
  } catch (const ProjectFileError& e) {
    EXPECT_EQ(e.file, dir_ + "absent.toml");
  }
}

TEST_F(ProjectFiles, FoundUpwardsUpToTheRepositoryRoot) {
  Write("repo/.git/HEAD", "ref: x\n");
  Write("repo/.stylora.toml", "");
  Write("repo/web/css/a.css", "");
  Write("repo/web/.stylora.toml", "");
  Write("repo/lib/deep/b.css", "");
  Write(".stylora.toml", "");  // above the repository: never found from inside it
  Write("other/plain/c.css", "");
  EXPECT_EQ(FindProjectFile(dir_ + "repo/web/css"), dir_ + "repo/web/.stylora.toml");
  EXPECT_EQ(FindProjectFile(dir_ + "repo/lib/deep"), dir_ + "repo/.stylora.toml");
  fs::remove(dir_ + "repo/.stylora.toml");
  EXPECT_EQ(FindProjectFile(dir_ + "repo/lib/deep"), "");
  // Outside a repository the home folder is the limit.
  const char* old_home = std::getenv("HOME");
  const std::string saved = old_home ? old_home : "";
  ::setenv("HOME", (dir_ + "other").c_str(), 1);
  EXPECT_EQ(FindProjectFile(dir_ + "other/plain"), "");
  ::setenv("HOME", "/nonexistent-home", 1);
  EXPECT_EQ(FindProjectFile(dir_ + "other/plain"), dir_ + ".stylora.toml");
  ::setenv("HOME", saved.c_str(), 1);
}

}  // namespace
}  // namespace stylora
