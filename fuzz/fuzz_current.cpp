// Checks arbitrary bytes as a style sheet and as an HTML page with the level
// for today's CSS, its definitions and Baseline table loaded once (the oldest
// Baseline year as the target, so that nearly every feature is looked at and
// warned about), and checks the result records:
// every message lies inside the text, a clean check is exactly one summary.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "checker/current/currentpass.h"
#include "definitions/folders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const stylora::current::Definitions defs = [] {
    stylora::current::Definitions d;
    if (!d.Load(stylora::DefaultDefsFolder() + "/" + stylora::kCurrentLevelName + ".ini")) std::abort();
    return d;
  }();
  static const stylora::current::BaselineTable baseline = [] {
    stylora::current::BaselineTable t;
    if (!t.Load(stylora::DefaultDefsFolder() + "/" + stylora::kBaselineFileName)) std::abort();
    return t;
  }();
  const stylora::BaselineTarget target{stylora::BaselineTarget::Year, 2015};
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (bool markup : {false, true}) {
    const stylora::CssCheck check = stylora::ValidateCurrentCss(text, markup, defs, &baseline, target);
    if (check.NoContent && !check.Results.empty()) std::abort();
    for (const auto& r : check.Results) {
      for (const auto& m : r.Messages) {
        if (m.Pos < 0 || static_cast<size_t>(m.Pos) > text.size() + 1 || m.Kind > stylora::vkInformation) std::abort();
        if (m.Kind == stylora::vkInformation && (check.Results.size() != 1 || m.Pos != 0)) std::abort();
      }
    }
  }
  return 0;
}
