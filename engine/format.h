// The engine's in-memory entry: CSS text and options in, formatted text or a
// located parse error out. The text is 8-bit (UTF-8 here); any bytes are
// accepted. Nothing is thrown for bad CSS; only allocation failure can throw.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace cssformat {

// The 32 values the caller passes, in the order of the C call. Values out of
// range are clamped by the engine, never rejected.
struct Options {
  bool KeepWs = false;
  bool RemBlankLines = false;
  bool RemDupProperty = false;
  bool CombineRules = false;
  int32_t BlankLineCount = 1;
  bool RemExtraSemi = false;
  bool RemWs = false;
  bool KeepComments = true;
  bool MinimizeShort = false;
  bool ShortFont = false;
  bool ShortBackground = false;
  bool ShortMargin = false;
  bool ShortPadding = false;
  bool ShortBorder = false;
  bool ShortBorderTop = false;
  bool ShortBorderRight = false;
  bool ShortBorderBottom = false;
  bool ShortBorderLeft = false;
  bool ShortBorderColor = false;
  bool ShortBorderWidth = false;
  bool ShortBorderStyle = false;
  bool ShortList = false;
  bool ShortOutline = false;
  int32_t IndCharCnt = 2;
  char IndentCharacter = ' ';
  int32_t BlockIndent = 60;
  int32_t RuleFormat = 0;
  int32_t ColorFormat = 0;
  int32_t SelectorOrder = 0;
  int32_t SelectorCase = 0;
  int32_t PropOrder = 0;
  int32_t PropCase = 0;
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
};

Result Format(std::string_view text, const Options& options);
Result Format(std::string_view text, const Options& options, const Resources& resources);

}  // namespace cssformat
