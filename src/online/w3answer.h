// The online validation's fixed request values and the rewriting of the page
// the CSS validation service answers.
//
// The service names the uploaded file, whose name is a temporary path; the
// saved page names the user's document instead, and its style sheet link,
// relative to the service, is made absolute so the page looks right from disk.
#pragma once

#include <string>
#include <string_view>

namespace stylora {

inline constexpr std::string_view kW3UploadName = "w3test.css";
inline constexpr std::string_view kW3AnswerName = "w3valid.htm";
inline constexpr std::string_view kW3UploadPath = "/css-validator/validator";
inline constexpr std::string_view kW3Accept = "text/html, */*";
inline constexpr std::string_view kW3UserAgent = "Mozilla/3.0 (compatible; Indy Library)";
inline constexpr const char* kDefaultCssValidator = "https://jigsaw.w3.org";
inline constexpr const char* kDefaultMarkupValidator = "https://validator.w3.org";

// What takes the place of the upload's name: "file://" and the document's
// path when that file exists, else "file://" alone. The path is escaped for
// HTML, since it lands in the page's markup.
std::string AnswerReplacement(const std::string& document_path);

// The piece from the first "file://" to the end of the first "w3test.css"
// after it becomes `replacement` wherever it occurs (only when the "file://"
// comes first), and every "./base.css" becomes `markup_validator` + "/base.css".
std::string RewriteAnswer(std::string answer, std::string_view replacement, std::string_view markup_validator);

}  // namespace stylora
