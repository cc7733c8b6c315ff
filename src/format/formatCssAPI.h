// The system's side of formatting: the 32 engine options, the compression
// preset, the call of the engine library, and formatting of whole documents
// (a style sheet at once, or each style element of a page) with the engine's
// error position mapped back into the document.
//
// Texts are UTF-8 with CR LF line breaks. The engine is loaded from the
// program folder for each call and unloaded after it.
#pragma once

#include <cstdint>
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
  void CallBeautifyCssDll(const std::string& temp_file, bool& success, int& column, int& row,
                          std::string& message);

  // Formats `text` (a style sheet when `extension` is ".css" in any case,
  // else an HTML page). On failure the text is unchanged, `message` says
  // why and `pos` is where, when known.
  bool FormatCssText(std::string& text, const std::string& extension, EditorPoint& pos, std::string& message);

  std::string PresetPath() const;

 private:
  bool FormatViaTempFile(const std::string& temp_file, std::string& text, bool style_sheet, EditorPoint& pos,
                         int& block_offset, std::string& message);
  bool WriteTempText(const std::string& temp_file, std::string_view text, std::string& message);
};

}  // namespace stylora
