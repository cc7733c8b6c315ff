#include "online/w3answer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace stylora {
namespace {

constexpr const char* kBase = "https://validator.example";

TEST(RewriteAnswer, UploadNameAndStyleSheetLink) {
  struct Case {
    const char* name;
    std::string answer;
    std::string replacement;
    std::string rewritten;
  };
  const Case cases[] = {
      {"every occurrence of the exact piece",
       "<a href=\"file://localhost//tmp/s-1/w3test.css\">file://localhost//tmp/s-1/w3test.css</a>",
       "file:///home/ann/site.css",
       "<a href=\"file:///home/ann/site.css\">file:///home/ann/site.css</a>"},
      {"only the exact piece, not another path to the same name",
       "file://a/w3test.css file://b/w3test.css", "file:///d.css", "file:///d.css file://b/w3test.css"},
      {"untitled document", "URI : file://localhost/tmp/w3test.css!", "file://", "URI : file://!"},
      {"upload name before file:// stays", "w3test.css at file://x", "file:///d.css", "w3test.css at file://x"},
      {"no file:// at all", "<p>w3test.css</p>", "file:///d.css", "<p>w3test.css</p>"},
      {"no upload name", "<p>file://x</p>", "file:///d.css", "<p>file://x</p>"},
      {"style sheet link made absolute everywhere",
       "<link href=\"./base.css\"><link href=\"./base.css\">", "file://",
       "<link href=\"https://validator.example/base.css\"><link href=\"https://validator.example/base.css\">"},
      {"both rewritings",
       "<link href=\"./base.css\">file:///t/w3test.css", "file:///d.css",
       "<link href=\"https://validator.example/base.css\">file:///d.css"},
      {"empty answer", "", "file:///d.css", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RewriteAnswer(c.answer, c.replacement, kBase), c.rewritten) << c.name;
  }
}

TEST(AnswerReplacement, DocumentPathOnlyWhenTheFileExists) {
  const auto folder = std::filesystem::temp_directory_path() / ("w3answer-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string sheet = (folder / "site.css").string();
  const std::string odd = (folder / "a<b>&\"c\".css").string();
  std::ofstream(sheet) << "a{}";
  std::ofstream(odd) << "a{}";
  struct Case {
    const char* name;
    std::string path;
    std::string replacement;
  };
  const Case cases[] = {
      {"existing file", sheet, "file://" + sheet},
      {"untitled", "", "file://"},
      {"file gone", (folder / "gone.css").string(), "file://"},
      {"markup characters in the name are escaped", odd,
       "file://" + folder.string() + "/a&lt;b&gt;&amp;&quot;c&quot;.css"},
  };
  for (const auto& c : cases) EXPECT_EQ(AnswerReplacement(c.path), c.replacement) << c.name;
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace stylora
