// Formats arbitrary bytes under options taken from the input's first bytes.
// Beyond not crashing, whatever formats must parse again; under the layout
// options alone it must also format again to itself and read as the same
// sheet: the promises the engine makes to every caller.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "format.h"
#include "tree_compare.h"

namespace {

void Fail(const char* what, std::string_view text, const std::string& out) {
  std::fprintf(stderr, "%s\n--- input\n%.*s\n--- output\n%s\n", what, static_cast<int>(text.size()), text.data(),
               out.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint32_t bits = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<uint32_t>(data[3]) << 24);
  const std::string_view text(reinterpret_cast<const char*>(data + 4), size - 4);
  cssformat::Options o;
  o.KeepWs = bits & 1;
  o.RemBlankLines = bits & 2;
  o.RemExtraSemi = bits & 4;
  o.RemWs = bits & 8;
  o.KeepComments = bits & 16;
  o.RemDupProperty = bits & 32;
  o.CombineRules = bits & 64;
  o.BlankLineCount = (bits >> 7) & 3;
  o.IndCharCnt = (bits >> 9) & 7;
  o.IndentCharacter = (bits >> 12) & 1 ? '\t' : ' ';
  o.RuleFormat = static_cast<cssformat::RuleFormat>((bits >> 13) & 3);  // 3 is out of range on purpose
  o.BlockIndent = static_cast<int32_t>((bits >> 15) & 127);
  o.SelectorCase = static_cast<cssformat::Case>((bits >> 22) & 3);
  o.PropCase = static_cast<cssformat::Case>((bits >> 24) & 3);
  o.ColorFormat = static_cast<cssformat::ColorFormat>((bits >> 26) & 7);
  if (bits & (1u << 29)) {
    o.MinimizeShort = o.ShortFont = o.ShortBackground = o.ShortMargin = o.ShortPadding = o.ShortBorder = true;
    o.ShortBorderTop = o.ShortBorderRight = o.ShortBorderBottom = o.ShortBorderLeft = true;
    o.ShortBorderColor = o.ShortBorderWidth = o.ShortBorderStyle = o.ShortList = o.ShortOutline = true;
    o.PropOrder = cssformat::PropOrder::ByName;
    o.SelectorOrder = (bits >> 30) & 1 ? cssformat::SelectorOrder::ByName : cssformat::SelectorOrder::ByType;
  }
  // These rewrite declarations and rules on purpose: their output must still
  // parse, but it is another token stream, and a second run may find more.
  const bool optimising = o.RemDupProperty || o.CombineRules || o.MinimizeShort || (static_cast<int>(o.ColorFormat) >= 1 && static_cast<int>(o.ColorFormat) <= 5);

  static const cssformat::Resources colors{{{"red", "#ff0000"}, {"white", "#ffffff"}, {"aqua", "#00ffff"}}};
  const cssformat::Result first = cssformat::Format(text, o, colors);
  if (!first.ok) {
    if (first.row < 1 || first.column < 1 || first.message.rfind("Parse error line ", 0) != 0) {
      Fail("error without a place", text, first.message);
    }
    return 0;
  }
  const cssformat::Result second = cssformat::Format(first.text, o, colors);
  if (!second.ok) Fail("output does not parse", text, first.text + "\n" + second.message);
  if (optimising) return 0;
  if (second.text != first.text) Fail("not idempotent", text, first.text + "\n--- again\n" + second.text);
  using cssformat::Case;
  const cssformat_test::CaseFolding fold{o.SelectorCase == Case::Upper || o.SelectorCase == Case::Lower,
                                         o.PropCase == Case::Upper || o.PropCase == Case::Lower};
  if (cssformat_test::Meaning(first.text, fold) != cssformat_test::Meaning(text, fold)) {
    Fail("meaning changed", text, first.text);
  }
  return 0;
}
