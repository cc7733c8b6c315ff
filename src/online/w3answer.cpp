#include "online/w3answer.h"

#include <sys/stat.h>

#include "text/markup.h"

namespace stylora {

namespace {

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::string AnswerReplacement(const std::string& document_path) {
  struct stat st;
  if (document_path.empty() || ::stat(document_path.c_str(), &st) != 0) return "file://";
  return "file://" + HtmlEscaped(document_path);
}

std::string RewriteAnswer(std::string answer, std::string_view replacement, std::string_view markup_validator) {
  const size_t from = answer.find("file://");
  const size_t at = answer.find(kW3UploadName);
  if (from != std::string::npos && at != std::string::npos && from < at) {
    const std::string piece = answer.substr(from, at + kW3UploadName.size() - from);
    ReplaceAll(answer, piece, replacement);
  }
  ReplaceAll(answer, "./base.css", std::string(markup_validator) + "/base.css");
  return answer;
}

}  // namespace stylora
