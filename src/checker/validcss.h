// The CSS syntax checker: checks a style sheet, or every style element of an
// HTML page, against one CSS level described by a definition file.
//
// The result is one record per rule met, each with its messages (error,
// warning, information) at 1-based byte positions in the text checked. A
// fatal problem ends its pass and replaces what the pass found with one
// record. A clean check gives one record with "0 errors, 0 warnings".
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace stylora {

struct BaselineTarget;

enum TVldtnKind : uint8_t { vkError = 0, vkWarning = 1, vkInformation = 2 };

struct TVldtnMsg {
  int Pos = 0;   // 1-based; 0 for the summary
  int Len = 0;   // extent of the text the message is about
  uint8_t Kind = vkError;
  std::string Text;
  // The stable kebab-case name of the message's kind ("unknown-property"),
  // by which users configure and silence it; empty where none is given yet.
  std::string_view Rule;
};
using TVldtnMsgs = std::vector<TVldtnMsg>;

// Flag letters of a record: 'a' open, 'c' closed, 'n' muted, 'r' has declarations.
class TFlagSet {
 public:
  bool Has(char c) const { return bits_.test(static_cast<unsigned char>(c)); }
  void Add(char c) { bits_.set(static_cast<unsigned char>(c)); }
  void Remove(char c) { bits_.reset(static_cast<unsigned char>(c)); }
  void Clear() { bits_.reset(); }
  bool operator==(const TFlagSet&) const = default;

 private:
  std::bitset<256> bits_;
};

struct TCSSVldtnRslt {
  std::string Selector;  // lower case, trimmed, comments kept
  std::vector<std::string> Properties;
  std::vector<std::string> ReportedDuplicates;
  int StartPos = 0;
  int Length = 0;
  TVldtnMsgs Messages;
  TFlagSet Flags;
};
using TCSSVldtnRslts = std::vector<TCSSVldtnRslt>;

// The font families installed on this machine. Tests give a fixed list, so
// results never depend on the machine they run on.
class FontProvider {
 public:
  virtual ~FontProvider() = default;
  virtual std::vector<std::string> FamilyNames() const = 0;
};

// fontconfig's list of families, read once per process.
const FontProvider& SystemFonts();

class FixedFonts : public FontProvider {
 public:
  explicit FixedFonts(std::vector<std::string> names) : names_(std::move(names)) {}
  std::vector<std::string> FamilyNames() const override { return names_; }

 private:
  std::vector<std::string> names_;
};

// What one check found.
struct CssCheck {
  TCSSVldtnRslts Results;  // the records, last rule first
  bool NoContent = true;   // nothing was there to check: no style element, or only blanks
  int Undecided = 0;       // values the current level found too costly to decide: no verdict on them
};

// The level for today's CSS: its own pass, its definitions in
// "CSS Current.ini". The program's default level.
inline constexpr const char* kCurrentLevelName = "CSS Current";

// Checks `text` against the level `spec_name`. A relative `defs_folder` is
// taken from the program's folder, an absolute one as it is. With is_markup the
// text is an HTML page and each style element is checked on its own.
CssCheck ValidateCss(std::string_view text, const std::string& spec_name, bool is_markup,
                      const std::string& defs_folder, const FontProvider& fonts = SystemFonts());

// The same; with the current level, `baseline` says which features not yet
// in every major browser get a warning (see checker/current/baseline.h).
CssCheck ValidateCss(std::string_view text, const std::string& spec_name, bool is_markup,
                     const std::string& defs_folder, const BaselineTarget& baseline,
                     const FontProvider& fonts = SystemFonts());

// "..." around a value unless it already starts with a quote; "" for none.
std::string QuoteForMessage(std::string_view value);

// A CSS identifier: a letter or "_" (or "-" and a letter when hyphen_allowed),
// then letters, digits, "-", "_" or "\".
bool IsCssIdentifier(std::string_view s, bool hyphen_allowed);

}  // namespace stylora
