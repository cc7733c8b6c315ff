// The keyword refresh (RefreshParser's six steps) over the shipped rule sets
// and small definition files written for each case.
#include "assist/keywords.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace stylora {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TRuleSet Load(const std::string& name) {
  return TRuleSet(SplitLines(ReadAll(std::string(STYLORA_DATA_DIR) + "highlight/" + name)));
}

class KeywordRefresh : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("stylora-keywords-" + std::to_string(::getpid()));
    fs::create_directories(folder_ / "cssdefs");
  }
  void TearDown() override { fs::remove_all(folder_); }

  // A definition file with the given lines; returns its name.
  std::string Definitions(const std::vector<std::string>& lines) {
    const std::string file = KnownPropertiesFile(folder_.string() + "/");
    std::ofstream out(file, std::ios::binary);
    for (const std::string& line : lines) out << line << "\r\n";
    return file;
  }

  // The token of `name` used as a property in a declaration block.
  static std::string PropertyToken(const TRuleSet& rules, const std::string& name) {
    std::vector<TTokenSpan> spans;
    rules.HighlightLine(name + ":", rules.StateIndex("scssstyle"), spans);
    return spans.empty() ? "" : rules.TokenName(spans.front().token);
  }

  fs::path folder_;
};

TEST_F(KeywordRefresh, TodaysPropertiesComeFirstAndPrefixedNamesAreKnown) {
  const std::string current = CurrentPropertiesFile(folder_.string() + "/");
  {
    std::ofstream out(current, std::ios::binary);
    out << "; a small current level\r\n[properties]\r\n"
        << "--*\t<declaration-value>\tmdn\t-\r\n"
        << "-webkit-line-clamp\tnone | <integer>\tw3c\t-\r\n"
        << "-moz-appearance\tauto\tmdn\tappearance\r\n"
        << "text-size-adjust\tauto\tw3c\t-\r\n"
        << "accent-color\tauto\tw3c\t-\r\n"
        << "[types]\r\n";
  }
  const TKnownProperties known = MergeKnownProperties(current, {"zoom", "Accent-Color", "azimuth"});
  EXPECT_EQ(known.completion, (std::vector<std::string>{"accent-color", "text-size-adjust", "zoom", "azimuth",
                                                        "-moz-appearance", "-webkit-line-clamp"}));

  TRuleSet rules = Load("css.rules");
  ASSERT_TRUE(RefreshKnownProperties(rules, known.keywords));
  const struct {
    const char* name;
    const char* token;
  } rows[] = {
      {"text-size-adjust", "tcssresword"},
      {"-webkit-text-size-adjust", "tcssresword"},
      {"-ms-zoom", "tcssresword"},
      {"-o-accent-color", "tcssresword"},
      {"-webkit-line-clamp", "tcssresword"},
      {"-webkit-no-such-thing", "tcsssymbol"},
      {"-webkit--moz-appearance", "tcsssymbol"},
      {"--pico-color", "tcsscustom"},
  };
  for (const auto& row : rows) EXPECT_EQ(PropertyToken(rules, row.name), row.token) << row.name;

  // Without today's file the general names stay, in their order.
  EXPECT_EQ(MergeKnownProperties(folder_.string() + "/missing.ini", {"b", "a"}).completion,
            (std::vector<std::string>{"b", "a"}));
}

TEST_F(KeywordRefresh, TheDefinitionFileIsTheGeneralOne) {
  EXPECT_EQ(KnownPropertiesFile("/opt/stylora/"), "/opt/stylora/cssdefs/CSS General.ini");
}

TEST_F(KeywordRefresh, AddedPropertyBecomesKnownAndAMissingOneUnknown) {
  for (const char* set : {"css.rules", "html.rules"}) {
    SCOPED_TRACE(set);
    TRuleSet rules = Load(set);
    ASSERT_EQ(PropertyToken(rules, "gap"), "tcssproperty");
    ASSERT_EQ(PropertyToken(rules, "azimuth"), "tcssresword");
    const std::string file = Definitions(
        {"; a comment", "[%properties]", "gap", "-webkit-line-clamp", "color", "", "[color]", "value=<color>"});
    EXPECT_TRUE(RefreshKnownProperties(rules, file));
    EXPECT_EQ(PropertyToken(rules, "gap"), "tcssresword");
    EXPECT_EQ(PropertyToken(rules, "GAP"), "tcssresword");
    EXPECT_EQ(PropertyToken(rules, "-webkit-line-clamp"), "tcssresword");
    EXPECT_EQ(PropertyToken(rules, "color"), "tcssresword");
    EXPECT_EQ(PropertyToken(rules, "azimuth"), "tcssproperty");
    EXPECT_TRUE(rules.Problems().size() == (std::string(set) == "html.rules" ? 2u : 0u));
  }
}

TEST_F(KeywordRefresh, TheRegionIsRewrittenAsThePartSays) {
  TRuleSet rules = Load("css.rules");
  const std::string before = rules.Text();
  RefreshKnownProperties(rules, Definitions({"[%properties]", "gap", "top"}));
  const std::string after = rules.Text();
  const size_t p1 = before.find("//@@@CSS"), p2 = before.find("//CSS@@@");
  const std::string expected = before.substr(0, p1 + 8) +
                               "\r\nscssstyle 'gap' scssstyle tcssresword\r\n"
                               "scssstyle 'top' scssstyle tcssresword\r\n\r\n" +
                               before.substr(p2);
  EXPECT_EQ(after, expected);
}

TEST_F(KeywordRefresh, TwiceIsOnce) {
  TRuleSet rules = Load("html.rules");
  const std::string file = Definitions({"[%properties]", "gap", "inset"});
  EXPECT_TRUE(RefreshKnownProperties(rules, file));
  const std::string once = rules.Text();
  EXPECT_FALSE(RefreshKnownProperties(rules, file));
  EXPECT_EQ(rules.Text(), once);
  // The tag list of the page set is never rewritten.
  EXPECT_NE(once.find("//@@@HTM\r\nstagname 'a' shtmltag tresword"), std::string::npos);
}

TEST_F(KeywordRefresh, TheShippedGeneralDefinitions) {
  TRuleSet rules = Load("css.rules");
  EXPECT_TRUE(RefreshKnownProperties(rules, KnownPropertiesFile(STYLORA_DATA_DIR)));
  EXPECT_EQ(PropertyToken(rules, "grid-template-columns"), "tcssresword");
  EXPECT_EQ(PropertyToken(rules, "-webkit-text-stroke"), "tcssresword");
  EXPECT_EQ(PropertyToken(rules, "colour"), "tcssproperty");
}

TEST_F(KeywordRefresh, WithoutEntriesTheListStays) {
  const std::string original = Load("css.rules").Text();
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    bool write;
  };
  const Case cases[] = {
      {"no file", {}, false},
      {"no section", {"[%types]", "a=b"}, true},
      {"an empty section", {"[%properties]", "", "[%types]"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRuleSet rules = Load("css.rules");
    std::string file = KnownPropertiesFile(folder_.string() + "/");
    fs::remove(file);
    if (c.write) file = Definitions(c.lines);
    EXPECT_FALSE(RefreshKnownProperties(rules, file));
    EXPECT_EQ(rules.Text(), original);
    EXPECT_EQ(PropertyToken(rules, "azimuth"), "tcssresword");
  }
  // After a refresh, a missing file keeps the refreshed list.
  TRuleSet rules = Load("css.rules");
  RefreshKnownProperties(rules, Definitions({"[%properties]", "gap"}));
  const std::string refreshed = rules.Text();
  fs::remove(KnownPropertiesFile(folder_.string() + "/"));
  EXPECT_FALSE(RefreshKnownProperties(rules, KnownPropertiesFile(folder_.string() + "/")));
  EXPECT_EQ(rules.Text(), refreshed);
}

TEST(KeywordText, MarkersMissingOrOutOfOrder) {
  const std::vector<std::string> names = {"gap"};
  EXPECT_EQ(ReplaceKnownProperties("a\r\n//@@@CSS\r\nb\r\n", names), "a\r\n//@@@CSS\r\nb\r\n");
  EXPECT_EQ(ReplaceKnownProperties("//CSS@@@\r\nb\r\n", names), "//CSS@@@\r\nb\r\n");
  // An end marker before the first one: nothing is deleted, the list goes in.
  EXPECT_EQ(ReplaceKnownProperties("//CSS@@@\r\n//@@@CSS\r\n", names),
            "//CSS@@@\r\n//@@@CSS\r\nscssstyle 'gap' scssstyle tcssresword\r\n\r\n\r\n");
  EXPECT_EQ(ReplaceKnownProperties("//@@@CSS\r\nx\r\n//CSS@@@\r\n", {}), "//@@@CSS\r\nx\r\n//CSS@@@\r\n");
}

}  // namespace
}  // namespace stylora
