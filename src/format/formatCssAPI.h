// The system's side of formatting: the 32 engine options, the compression
// preset, the call of the engine library, and formatting of whole documents
// (a style sheet at once, or each style element of a page) with the engine's
// error position mapped back into the document.
//
// Texts are UTF-8 with CR LF line breaks. The engine is loaded from the
// program folder for each call and unloaded after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cssformat_options.h"

namespace stylora {

// The choices of the number-valued options, shared with the engine.
using cssformat::Case;
using cssformat::ColorFormat;
using cssformat::PropOrder;
using cssformat::RuleFormat;
using cssformat::SelectorOrder;

// The engine's option set, in the order the engine takes it. The member
// initialisers are the options panel's defaults.
struct FormatOptions {
#define CSSFORMAT_FLAG(Name, Default) bool Name = Default;
#define CSSFORMAT_NUMBER(Name, Default, PanelMax, PresetMax) int Name = Default;
#define CSSFORMAT_CHOICE(Name, Enum, Default, Max) ::cssformat::Enum Name = ::cssformat::Enum::Default;
#define CSSFORMAT_CHAR(Name, Default) char Name = Default;
#include "cssformat_options.def"

  bool operator==(const FormatOptions&) const = default;
};

// One option: its name (also its settings and preset key), its kind, its
// ranges, and how to read and write it in FormatOptions as a number (a
// boolean as 0 or 1, a choice as its stored number, the indent character as
// its code).
struct FormatOptionInfo {
  enum Kind { Boolean, Integer, Character };
  const char* Name;
  Kind Type;
  int PanelMax;   // integers: the panel's range is 0 to PanelMax
  int PresetMax;  // integers: the preset's clamp is 0 to PresetMax
  int (*Get)(const FormatOptions&);
  void (*Set)(FormatOptions&, int);
};
// The 32 options in engine order.
const std::vector<FormatOptionInfo>& FormatOptionTable();

// The values of a preset file in the layout of csscompress.ini: section
// %CompSettings, one key per option, missing or unreadable values taking the
// compression defaults, integers clamped. Throws when the file exists but
// cannot be read.
FormatOptions ReadCompressPreset(const std::string& file_name);
// The compression defaults (what a missing preset file gives).
FormatOptions CompressDefaults();

// A place in an editor: 0-based column (characters) and line; -1, -1 for none.
struct EditorPoint {
  int X = -1;
  int Y = -1;
  bool operator==(const EditorPoint&) const = default;
};

// Takes "line R:C:" out of an engine message and makes it the position
// (C, R), both 1-based. A message with " line " but no readable position
// loses the position it had.
void ExtractLinePosition(std::string& message, EditorPoint& pos);

// What one engine run gave: success, or the engine's message with the place
// it named (1-based column and row in the file it was given; -1 for none).
struct EngineRun {
  bool Success = false;
  int Column = -1;
  int Row = -1;
  std::string Message;
};

// A formatted document, or why and where formatting failed.
// Deep nesting with a wide indent can make a result hundreds of times its
// input. Past this many times the input plus 64 MB a result is not written
// or shown unless the user asks for it anyway.
inline constexpr size_t kOutputFactor = 16;
inline constexpr size_t kOutputAllowance = size_t{64} << 20;
inline bool OutputTooLarge(size_t input_size, size_t output_size) {
  return output_size > kOutputFactor * input_size + kOutputAllowance;
}

struct FormatResult {
  bool Ok = false;
  std::string Text;     // the formatted document when Ok
  EditorPoint Pos;      // where in the document it failed, when known
  std::string Message;  // why it failed
  std::string Cause;    // the system's reason behind Message, when one is known
};

class FormatBridge {
 public:
  std::string ProgramFolder;             // with its trailing "/"
  std::string DefsFolder = "cssdefs/";   // below the program folder
  std::string SpecName = "CSS General";  // its definition file goes to the engine
  std::string PresetFile;                // empty: the definition folder's csscompress.ini
  bool CompressMode = false;             // take the options from the preset file
  FormatOptions Options;                 // the engine set when not compressing

  // A bridge for the program folder of this executable.
  FormatBridge();

  // One engine run over `temp_file`, formatted in place.
  EngineRun CallBeautifyCssDll(const std::string& temp_file);

  // Formats `text` (a style sheet when `extension` is ".css" in any case,
  // else an HTML page).
  FormatResult FormatCssText(std::string_view text, const std::string& extension);
  // As above, taking the text over: a style sheet is let go once it is in
  // the temporary file, so a large one is not held twice while the engine
  // runs (a failure reads it back to place the error).
  FormatResult FormatCssText(std::string&& text, const std::string& extension);

  std::string PresetPath() const;
  // The first file a run needs that is missing, unreadable or (the engine
  // library) cut short; empty when all are there.
  std::string MissingPart() const;

 private:
  // A failure of the engine run of a whole sheet, or of the style element at
  // BlockOffset (1-based in the page; 0 for a sheet).
  struct Failure {
    EditorPoint Pos;
    int BlockOffset = 0;
    std::string Message;
    std::string Cause;
  };
  FormatResult FormatText(std::string_view text, std::string* owned, const std::string& extension);
  // Formats into `temp_file` (the whole sheet, or the page with each style
  // element formatted); nothing when that worked. `owned`, when given, holds
  // `text` and is emptied once a sheet is in the file.
  std::optional<Failure> FormatViaTempFile(const std::string& temp_file, std::string_view text, bool style_sheet,
                                           std::string* owned);
  std::optional<Failure> FormatPageBlocks(const std::string& temp_file, std::string text);
  // The failure's place in the document, and its message completed with the
  // row and the token found there.
  static FormatResult LocateFailure(std::string_view text, Failure failure);
};

}  // namespace stylora
