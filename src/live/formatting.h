// Formatting for an editor: the whole document (a style sheet, or each style
// element of a page) or the whole lines a range touches, with the 32
// options, by the formatting engine. The result keeps the document's line
// breaks; a range is indented as its first line was.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "live/diagnostics.h"
#include "live/positions.h"

namespace stylora::live {

struct FormatOutcome {
  bool ok = false;
  std::vector<TextEdit> edits;  // none when the text is formatted already
  std::string message;          // why not, when !ok: the engine's message with its line and column
};

// The document's own line table serves the places.
FormatOutcome FormatDocument(const LiveText& doc, bool markup, const FormatOptions& options,
                             const std::optional<LspRange>& range = std::nullopt);

}  // namespace stylora::live
