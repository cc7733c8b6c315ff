#include "text/markup.h"

#include <gtest/gtest.h>

namespace stylora {
namespace {

TEST(FindMarkupBlock, FindsStyleElements) {
  struct Case {
    const char* name;
    std::string page;
    bool found;
    std::string content;
    int block_pos, content_pos, block_end;
  };
  const Case cases[] = {
      {"typical page", "<html><style type=\"text/css\">a{}</style></html>", true, "a{}", 7, 30, 41},
      {"doctype is passed over", "<!DOCTYPE html><style>x</style>", true, "x", 16, 23, 32},
      {"comment wrapper inside the element", "<style><!-- a{} --></style>", true, "<!-- a{} -->", 1, 8, 28},
      {"empty element", "<style></style>", true, "", 1, 8, 16},
      {"attributes over several lines", "<style\r\n media=screen\r\n>b{}</style >", true, "b{}", 1, 25, 37},
      {"nested element of the same name", "<style>a<style>b</style>c</style>", true, "a<style>b</style>c", 1, 8,
       34},
      {"processing block before", "<? echo '<style>'; ?><style>q</style>", true, "q", 22, 29, 38},
      {"server-side block before", "<% x = \"<style>\" %><style>q</style>", true, "q", 20, 27, 36},
      {"no closing tag", "<style>a{}", false, "", 0, 0, 0},
      {"page ends inside the opening tag", "<style", false, "", 0, 0, 0},
      {"closing tag cut off", "<style>a</style", false, "", 0, 0, 0},
      {"names compare without case", "<STYLE>a{}</STYLE>", true, "a{}", 1, 8, 19},
      {"mixed case closes lower case", "<Style>a{}</STYLE>", true, "a{}", 1, 8, 19},
      {"nesting counts names of any case", "<style>a<STYLE>b</style>c</Style>", true, "a<STYLE>b</style>c", 1, 8, 34},
      {"inside a script string", "<script>s='<style>a{}</style>'</script>", false, "", 0, 0, 0},
      {"inside a script of any case", "<SCRIPT type=x>'<style>a{}</style>'</Script>", false, "", 0, 0, 0},
      {"after a script", "<script>'<style>'</script><style>b</style>", true, "b", 27, 34, 43},
      {"a script never closed hides the rest", "<script>x<style>a{}</style>", false, "", 0, 0, 0},
      {"a closing script tag is no script", "</script><style>b</style>", true, "b", 10, 17, 26},
      {"after an empty comment of four dashes", "<!----><style>b</style>", true, "b", 8, 15, 24},
      {"after a comment closed at once", "<!--><style>b</style>-->", true, "b", 6, 13, 22},
      {"after a comment closed by its third dash", "<!---><style>b</style>-->", true, "b", 7, 14, 23},
      {"inside a comment", "<!-- <style>a{}</style> -->", false, "", 0, 0, 0},
      {"inside a processing block", "<? <style>a{}</style> ?>", false, "", 0, 0, 0},
      {"unclosed comment hides the rest", "<!-- <style>a{}</style>", false, "", 0, 0, 0},
      {"no tags at all", "just text", false, "", 0, 0, 0},
      {"empty page", "", false, "", 0, 0, 0},
      {"a lone less-than sign", "<", false, "", 0, 0, 0},
      {"name prefix is another tag", "<styles>a</styles><style>b</style>", true, "b", 19, 26, 35},
  };
  for (const auto& c : cases) {
    TMarkupBlock b;
    ASSERT_EQ(FindMarkupBlock(c.page, 1, "style", b), c.found) << c.name;
    if (!c.found) continue;
    EXPECT_EQ(b.Content, c.content) << c.name;
    EXPECT_EQ(b.BlockPos, c.block_pos) << c.name;
    EXPECT_EQ(b.ContentPos, c.content_pos) << c.name;
    EXPECT_EQ(b.BlockEnd, c.block_end) << c.name;
  }
}

TEST(FindMarkupBlock, KnownLimitsOfTheLightScanner) {
  // The scanner ignores quotes: a ">" inside a quoted value ends the tag, and a
  // "<" that starts no tag skips to the next ">", here the closing tag's.
  TMarkupTag tag;
  ASSERT_TRUE(ScanTag("<style title=\"a>b\">x</style>", 1, "style", tag));
  EXPECT_EQ(tag.Inner, "style title=\"a");
  EXPECT_EQ(tag.TagLen, 16);

  TMarkupBlock b;
  EXPECT_FALSE(FindMarkupBlock("<style>p:after{content:\"< \"}</style>", 1, "style", b));
}

TEST(FindMarkupBlock, WalksEveryBlockOfAPage) {
  std::string page = "<html><head>";
  for (int i = 0; i < 5; ++i) page += "<style>s" + std::to_string(i) + "</style><p>text</p>";
  page += "</head></html>";
  std::vector<std::string> contents;
  TMarkupBlock b;
  for (int pos = 1; FindMarkupBlock(page, pos, "style", b); pos = b.BlockEnd) contents.push_back(b.Content);
  EXPECT_EQ(contents, (std::vector<std::string>{"s0", "s1", "s2", "s3", "s4"}));
}

TEST(ScanTag, RecordFields) {
  TMarkupTag tag;
  tag.Name = "earlier";
  ASSERT_TRUE(ScanTag("x</style >", 1, "", tag));
  EXPECT_EQ(tag.Name, "/style");
  EXPECT_EQ(tag.Inner, "/style ");
  EXPECT_EQ(tag.TagPos, 2);
  EXPECT_EQ(tag.TagLen, 9);

  // A miss resets the positions but keeps the name of the last wanted tag.
  EXPECT_FALSE(ScanTag("<p>", 1, "style", tag));
  EXPECT_EQ(tag.Name, "/style");
  EXPECT_EQ(tag.Inner, "");
  EXPECT_EQ(tag.TagPos, 0);
  EXPECT_EQ(tag.TagLen, 0);
}

TEST(ScanTag, StartPositions) {
  TMarkupTag tag;
  EXPECT_TRUE(ScanTag("<a><b>", 2, "", tag));
  EXPECT_EQ(tag.Name, "b");
  EXPECT_TRUE(ScanTag("<a>", -5, "", tag));
  EXPECT_EQ(tag.Name, "a");
  EXPECT_FALSE(ScanTag("<a>", 4, "", tag));
  EXPECT_FALSE(ScanTag("<a>", 1000, "", tag));
}

TEST(ScanTag, EndsOnHostileInput) {
  // Unclosed blocks of every kind, back to back, must not stall the scan.
  const std::string pages[] = {"<?", "<%", "<!--", "<!", "<?<?<?", "<!--<!--", "<<<<", "<%<%>", "<!---",
                               std::string("<\0style>", 8), "<a =", "<a = = =", "</", "< >"};
  for (const auto& page : pages) {
    TMarkupTag tag;
    ScanTag(page, 1, "style", tag);
    TMarkupBlock b;
    EXPECT_FALSE(FindMarkupBlock(page, 1, "style", b)) << page;
  }
}

TEST(FindClosingTag, CountsNestingDepth) {
  TMarkupTag tag;
  const std::string text = "<div><div></div></div></div>";
  ASSERT_TRUE(FindClosingTag(text, 6, "div", tag));
  EXPECT_EQ(tag.TagPos, 17);
  ASSERT_TRUE(FindClosingTag(text, 1, "div", tag));
  EXPECT_EQ(tag.TagPos, 23);  // the tag at 1 itself counts as nested
  EXPECT_FALSE(FindClosingTag("<div><div></div>", 1, "div", tag));
}

TEST(FindClosingTag, DeepNestingIsNotRecursive) {
  std::string page;
  for (int i = 0; i < 100000; ++i) page += "<style>";
  TMarkupBlock b;
  EXPECT_FALSE(FindMarkupBlock(page, 1, "style", b));
  for (int i = 0; i < 100000; ++i) page += "</style>";
  ASSERT_TRUE(FindMarkupBlock(page, 1, "style", b));
  EXPECT_EQ(b.BlockEnd, static_cast<int>(page.size()) + 1);
}

}  // namespace
}  // namespace stylora
