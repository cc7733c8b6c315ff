// One checking pass over one style text, and the definitions it reads.
//
// The pass walks the text once with a three-state machine (between rules, in
// a declaration block, in a value), keeps its records in a working list and
// hands them over in reverse order at the end. Positions are 1-based into the
// text of the pass. Internal to the checker.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "checker/validcss.h"
#include "definitions/datafiles.h"
#include "text/ascii.h"
#include "text/charset.h"

namespace stylora::checker {

enum CssErrorId {
  BraceMismatch,
  CloseBeforeOpen,
  MissingQuote,
  SelectorRedeclared,
  EmptyBlock,
  EmptyValue,
  DuplicateProperty,
  BlockParseError,
  InternalError,
  TooManySemicolons,
  InvalidPropertyName,
  UnsupportedProperty,
  InvalidValue,
  ValueRange,
  SlashAbused,
  IntegersOnly,
  UnknownMedia,
  UnknownFont,
  kMessageCount
};

// One entry of the message table. `Lead` is literal text put before the
// template (the level name of UnsupportedProperty); only `Template` holds the
// placeholders X and Y.
struct CssError {
  std::string Lead;
  std::string Template;
  uint8_t Kind = vkError;
  std::string_view Rule;  // the kind's stable name, as users configure it
};
using MessageTable = std::vector<CssError>;

MessageTable BuildMessageTable(const std::string& spec_name);


// Items allowed for one property: membership is case-insensitive and an item
// may be removed again (an expanded type leaves the list).
class Definitions;

class AllowedList {
 public:
  bool Contains(std::string_view item) const;
  // Appends unless already there.
  void Add(std::string_view item);
  void RemoveAt(size_t index);
  // The listed items; the installed font names count as items too once
  // AddInstalledFonts was called, but are looked up only when needed.
  const std::vector<std::string>& Items() const { return items_; }
  void AddInstalledFonts(Definitions& fonts) { fonts_ = &fonts; }
  bool HasInstalledFonts() const { return fonts_ != nullptr; }

 private:
  void Append(std::string_view item);
  // Reading the machine's fonts costs more than checking most sheets, so
  // they are asked for only when a token is not found otherwise.
  Definitions* fonts_ = nullptr;
  // Finds std::string keys by a string_view without building a string.
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::vector<std::string> items_;
  std::unordered_map<std::string, int, Hash, std::equal_to<>> counts_;  // by lower-case item
};

// Cuts `items` at every "|" and adds each piece the list does not hold yet.
void SplitAlternatives(std::string_view items, AllowedList& list);

// A definition file read once for a whole check, with what the pass asks of
// it again and again: the known properties, the unit lists, each property's
// allowed items and the installed font names.
class Definitions {
 public:
  Definitions(const std::string& file_name, const FontProvider& fonts);

  bool IsKnownProperty(std::string_view name) const;
  const std::string& Units(const std::string& key);
  // The items of `property` with the types expanded (cached).
  const AllowedList& Grammar(const std::string& property);
  // Adds the items of `property` to `list` and expands the types in it.
  void LoadValueGrammar(const std::string& property, AllowedList& list);
  // Installed families and the generic ones, lower case.
  const std::unordered_set<std::string>& KnownFonts();
  // `lower_name` is a font family installed here.
  bool IsInstalledFont(const std::string& lower_name);
  size_t LongestKnownFont();

 private:
  const std::vector<std::string>& InstalledFonts();

  TMemDataFile file_;
  const FontProvider& fonts_;
  std::unordered_set<std::string> known_properties_;
  std::unordered_map<std::string, std::string> types_;  // lower-case key -> items
  std::unordered_map<std::string, std::string> units_;
  std::unordered_map<std::string, AllowedList> grammars_;
  std::optional<std::vector<std::string>> installed_fonts_;
  std::optional<std::unordered_set<std::string>> known_fonts_;
  std::optional<std::unordered_set<std::string>> installed_lower_;
  size_t longest_font_ = 0;
};

// The allowed items of one declaration: the property's cached grammar and
// what the declaration adds to it.
struct DeclarationItems {
  const AllowedList* base = nullptr;
  AllowedList extra;
  bool list_style_added = false;
  bool Contains(std::string_view item) const { return base->Contains(item) || extra.Contains(item); }
};

class CheckPass {
 public:
  CheckPass(std::string_view text, Definitions& defs, const MessageTable& messages);

  // Runs the pass; its records are then in Records(), in creation order.
  void Run();
  TCSSVldtnRslts& Records() { return records_; }
  bool HadMessages() const { return any_message_; }

  // The value tests, public for the tests of the checker.
  bool CheckNumber(std::string_view v, std::string_view signs, std::string& number, std::string_view kind,
                   std::string_view units, bool integers_only, bool lenient, int& consumed) const;
  bool CheckColor(int token_pos, std::string_view v, int& consumed, std::vector<std::pair<int, int>>& ranges) const;
  bool CheckUrl(std::string_view v, int& consumed, bool strict, int& end, int base);
  bool CheckCounterFunction(std::string_view v, int& consumed, DeclarationItems& allowed, int base);
  bool CheckCounterList(int token_pos, const std::string& property, std::string_view v, int& consumed);
  bool CheckFontFamily(std::string_view v, int& consumed);
  bool CheckKeyword(std::string_view v, int& consumed, const DeclarationItems& allowed) const;

  void CheckDeclarationValue(const std::string& property, std::string_view value, int end_pos);

 private:
  enum class State { BetweenRules, InDeclarations, InValue };

  TCSSVldtnRslt& Current();
  void AddMessage(TCSSVldtnRslt& record, bool replace_last, int pos, int len, CssErrorId msg,
                  std::optional<std::string_view> x = std::nullopt,
                  std::optional<std::string_view> y = std::nullopt);
  void ReportFatal(int pos, int len, CssErrorId msg, std::optional<std::string_view> x = std::nullopt);

  void SkipWs(std::string_view s, int& pos) const;
  // Moves pos past the quoted string that starts at pos; `base` turns a
  // position in `s` into one in the text of the pass.
  bool SkipQuoted(std::string_view s, int& pos, int base = 0);
  void SkipComment(std::string_view s, int& pos) const;
  std::string StripComments(std::string_view s, int base);

  void OnColon();
  void OnSemicolon();
  void OnOpenBrace();
  void OnCloseBrace();
  void OnComment();
  // Moves to the next of `stops` (which hold the quotes and "/") outside
  // quoted strings and comments; the character there, NUL at the end.
  char NextOutsideStrings(const CharSet& stops);
  void SkipDeclaration();
  void SkipBlock();
  int FindOpenRule() const;
  void PushRecord(const TCSSVldtnRslt& record);
  void CheckMediaTypes(TCSSVldtnRslt& record, int brace_pos);
  void MatchValueToken(bool& reported, int token_pos, DeclarationItems& allowed, std::string_view w,
                       std::string_view lower_w, int& offset, const std::string& property, int value_start);

  // A run of rejected tokens grows one message; its text is made once, when
  // the run ends, instead of once per token.
  struct Widening {
    bool active = false;
    int len = 0;
    std::string_view w;
    int y_from = 0;
    int y_count = 0;
    CssErrorId msg = InvalidValue;
    std::string property;
  };
  void FlushWidening();

  Widening widening_;
  std::string_view text_;
  std::string lower_;
  int len_ = 0;
  Definitions& defs_;
  const MessageTable& messages_;
  CharSet ws_;

  TCSSVldtnRslts records_;
  std::vector<int> open_;  // indexes of records with flag 'a', ascending
  std::unordered_set<std::string> selectors_;
  std::unordered_set<std::string> current_properties_;
  std::unordered_set<std::string> current_reported_;
  int current_ = 0;
  TCSSVldtnRslt pending_;
  TCSSVldtnRslt muted_;  // stands in when there is no current record
  bool continue_ = true;
  bool any_message_ = false;
  long long messages_added_ = 0;
  int last_brace_ = 1;
  // A start mark already known to have text after it: later comments cannot
  // make that text empty again, so it is not looked at twice.
  const int* nonblank_mark_ = nullptr;
  int nonblank_at_ = 0;

  int pos_ = 1;
  State state_ = State::BetweenRules;
  int depth_ = 0;
  bool in_media_ = false;
  int selector_start_ = 1;
  int property_start_ = 1;
  int value_start_ = 1;
  std::string property_;
};

}  // namespace stylora::checker
