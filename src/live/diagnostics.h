// The checker's messages on a document as an editor shows them: a range in
// LSP places, a severity, the text and the rule's name, and for the
// messages that say what was meant, the edit that makes it so.
//
// The text is checked as the window's Input and the command line check it
// (line breaks as CR LF, one more at the end), so an editor shows the same
// messages, with the same rule settings and disable comments.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checker/current/currentpass.h"
#include "live/positions.h"
#include "live/settings.h"

namespace stylora::live {

enum class Severity { Error = 1, Warning = 2, Information = 3 };

struct TextEdit {
  LspRange range;
  std::string newText;
  bool operator==(const TextEdit&) const = default;
};

// A quick fix: its title as a menu shows it, and its edit.
struct QuickFix {
  std::string title;
  TextEdit edit;
  // The edit's range in byte offsets of the text diagnosed.
  size_t begin = 0;
  size_t end = 0;
};

struct Diagnostic {
  LspRange range;
  // The range in byte offsets of the text diagnosed, as the range says it.
  size_t begin = 0;
  size_t end = 0;
  Severity severity = Severity::Error;
  std::string message;
  std::string rule;  // empty where the message has none
  std::optional<QuickFix> fix;
};

// Every message of the check of `text` (an HTML page when `markup`: its
// style elements), in the order of the text. The summary of a clean check
// is no message. A level whose definition file is missing gives the
// checker's own message about it.
std::vector<Diagnostic> Diagnose(std::string_view text, bool markup, const LiveSettings& settings);
// The same for a document, whose own line table serves.
std::vector<Diagnostic> Diagnose(const LiveText& doc, bool markup, const LiveSettings& settings);

// Checks one document again and again as it is edited: the verdicts on the
// top-level rules an edit left alone are taken from the check before, so a
// re-check costs the reading of the text and the rules that changed. It
// gives what Diagnose gives. One per document; not for sharing between
// threads (each thread its own).
class Rechecker {
 public:
  std::vector<Diagnostic> Diagnose(std::string_view text, bool markup, const LiveSettings& settings);
  std::vector<Diagnostic> Diagnose(const LiveText& doc, bool markup, const LiveSettings& settings);
  // Forgets every verdict (the memory goes too).
  void Clear() { memo_.Clear(); }

 private:
  std::vector<Diagnostic> Lines(std::string_view text, const LineTable& lines, bool markup,
                                const LiveSettings& settings);

  CheckMemo memo_;
  // The level, definitions, Baseline line and kind of text the memo holds
  // verdicts for.
  std::string madeFor_;
  std::string checked_;  // the text as checked, its room kept from check to check
};

// The fixes of those of `diagnostics` whose range meets `range`.
std::vector<const Diagnostic*> FixesIn(const std::vector<Diagnostic>& diagnostics, const LspRange& range);

}  // namespace stylora::live
