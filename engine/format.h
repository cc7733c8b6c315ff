// The engine's in-memory entry: CSS text and options in, formatted text or a
// located parse error out. The text is 8-bit (UTF-8 here); any bytes are
// accepted. Nothing is thrown for bad CSS; only allocation failure can throw.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "cssformat_options.h"

namespace cssformat {

// The 32 values the caller passes, in the order of the C call. Values out of
// range are clamped by the engine, never rejected; choices it does not know
// read as their Unchanged value.
struct Options {
#define CSSFORMAT_FLAG(Name, Default) bool Name = Default;
#define CSSFORMAT_NUMBER(Name, Default, PanelMax, PresetMax) int32_t Name = Default;
#define CSSFORMAT_CHOICE(Name, Enum, Default, Max) ::cssformat::Enum Name = ::cssformat::Enum::Default;
#define CSSFORMAT_CHAR(Name, Default) char Name = Default;
#include "cssformat_options.def"
};

struct Result {
  bool ok = false;
  std::string text;     // the formatted text when ok
  std::string message;  // "Parse error line R:C: ..." when not ok
  int row = -1;         // 1-based line of the error, -1 when it has none
  int column = -1;      // 1-based byte column of the error, -1 when it has none
};

// What the program hands over beside the text: the colour list (name to
// "#rrggbb"). Empty when the caller has none.
struct Resources {
  std::unordered_map<std::string, std::string> colors;
  // The browsers to compress for ("all", "widely", "newly" or a year); an
  // unknown name means every browser.
  std::string target = "all";
};

Result Format(std::string_view text, const Options& options);
Result Format(std::string_view text, const Options& options, const Resources& resources);

// Where formatted text goes piece by piece; false stops the formatting.
using Writer = std::function<bool(std::string_view)>;

// As Format, for large texts: takes the text over (so it is held once, with
// the optimiser's additions written into its spare room) and hands the
// output to `write` in pieces as it is made instead of holding it whole;
// Result::text stays empty. Nothing is written for a text that does not
// parse. When `write` answers false the result is not ok and its message is
// empty.
Result Format(std::string&& text, const Options& options, const Resources& resources, const Writer& write);

}  // namespace cssformat
