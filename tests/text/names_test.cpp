#include "text/names.h"

#include <gtest/gtest.h>

namespace stylora {
namespace {

TEST(DisplayFileName, ShownNames) {
  struct Case {
    const char* name;
    std::string file;
    std::string shown;
  };
  const Case cases[] = {
      {"path", "/home/ann/www/site.css", "site.css"},
      {"bare name", "site.css", "site.css"},
      {"relative path", "css/site.css", "site.css"},
      {"trailing slash", "/home/ann/", ""},
      {"remote name", "FTP::host|/www/site.css", "FTP::/www/site.css"},
      {"remote prefix in any case", "ftp::host|a.css", "FTP::a.css"},
      {"remote name without a bar", "FTP::host", "FTP::FTP::host"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DisplayFileName(c.file), c.shown) << c.name;
}

TEST(FilterIndexOf, PicksThePairWhoseMaskHoldsTheExtension) {
  const std::string save_filter =
      "Style sheets (*.css)|*.css|HTML pages (*.html)|*.html|HTML pages (*.htm)|*.htm|All files (*.*)|*.*";
  struct Case {
    const char* name;
    std::string ext;
    std::string filter;
    int index;
  };
  const Case cases[] = {
      {"css", ".css", save_filter, 1},
      {".htm matches inside *.html", ".htm", save_filter, 2},
      {"html", ".html", save_filter, 2},
      {"unknown extension", ".txt", save_filter, 1},
      {"empty extension", "", save_filter, 1},
      {"extension only in a description", ".css", "Sheets .css|*.x|Other|*.css", 2},
      {"last pair", ".js", "A|*.a|B|*.js", 2},
      {"filter without bars", ".css", "*.css", 1},
      {"empty filter", ".css", "", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(FilterIndexOf(c.ext, c.filter), c.index) << c.name;
}

}  // namespace
}  // namespace stylora
