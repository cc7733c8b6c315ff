// Checks arbitrary bytes as a style sheet and as an HTML page against the
// levels shipped beside the fuzzer, and checks the result records: every
// message lies inside the text and a clean check is exactly one summary.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "checker/validcss.h"
#include "definitions/folders.h"

namespace {

void CheckResults(const stylora::TCSSVldtnRslts& results, size_t size) {
  for (const auto& r : results) {
    for (const auto& m : r.Messages) {
      if (m.Pos < 0 || static_cast<size_t>(m.Pos) > size + 1 || m.Kind > stylora::vkInformation) std::abort();
      if (m.Kind == stylora::vkInformation && (results.size() != 1 || m.Pos != 0)) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const stylora::FixedFonts fonts({"Arial", "Times New Roman"});
  static const std::string defs = stylora::DefaultDefsFolder();
  if (size == 0) return 0;
  const char* spec = data[0] & 1 ? "CSS General" : "CSS Level 2.1";
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  for (bool markup : {false, true}) {
    const stylora::CssCheck check = stylora::ValidateCss(text, spec, markup, defs, fonts);
    if (check.NoContent && !check.Results.empty()) std::abort();
    CheckResults(check.Results, text.size());
  }
  return 0;
}
