/*
 * Checks a style text, or each style element of a page, against a level read from a definition
 * file, and hands the current level on to a separate pass. ValidateCss builds the message table
 * and, at the first text with content, one Definitions object. Each block then gets its own
 * CheckPass, whose records are shifted to positions in the full text and gathered in one list.
 * Definitions loads grammars, units and fonts on first use and keeps them for later blocks. The
 * message methods of CheckPass write into its records, and a fatal problem swaps them for a single
 * one.
 */
#include "checker/validcss.h"

#include <algorithm>

#include "checker/checkpass.h"
#include "checker/current/currentpass.h"
#include "definitions/folders.h"
#include "text/markup.h"
#include "text/scan.h"

namespace stylora {

using checker::CheckPass;
using checker::Definitions;

namespace checker {

namespace {

// Names once shipped are never changed: project files and disable comments
// name them. Where the current level has a kind of the same meaning, the
// name is the same.
std::string_view RuleOf(CssErrorId id) {
  // There is no default, so a compiler that warns about unhandled enumerators points out a new id
  // without a name. Ids may share a name; a user who configures it then reaches them all.
  switch (id) {
    case BraceMismatch:
    case CloseBeforeOpen:
      return "brace-mismatch";
    case MissingQuote:
      return "unclosed-string";
    case SelectorRedeclared:
      return "duplicate-selector";
    case EmptyBlock:
      return "empty-rule";
    case EmptyValue:
      return "empty-value";
    case DuplicateProperty:
      return "duplicate-property";
    case BlockParseError:
    case TooManySemicolons:
      return "syntax-error";
    case InternalError:
      return "internal-error";
    case InvalidPropertyName:
      return "invalid-property-name";
    case UnsupportedProperty:
      return "unknown-property";
    case InvalidValue:
      return "invalid-value";
    case ValueRange:
      return "value-range";
    case SlashAbused:
    case IntegersOnly:
      return "suspicious-value";
    case UnknownMedia:
      return "unknown-media";
    case UnknownFont:
      return "unknown-font";
    case kMessageCount:
      break;
  }
  return {};
}

}  // namespace

// AddMessage replaces X and Y wherever they occur in a template, so the fixed wording must hold no
// other capital X or Y.
MessageTable BuildMessageTable(const std::string& spec_name) {
  MessageTable t(kMessageCount);
  auto set = [&t](CssErrorId id, uint8_t kind, std::string text) {
    t[id].Kind = kind;
    t[id].Template = std::move(text);
    t[id].Rule = RuleOf(id);
  };
  set(BraceMismatch, vkError, "The number of open braces does not match the number of close braces");
  set(CloseBeforeOpen, vkError, "The closing brace can not appear before opening brace");
  set(MissingQuote, vkError,
      "Missing quatation mark. This is usually caused by failing to add a close quote to the end of a "
      "font-family declaration that contains an open quote");
  set(SelectorRedeclared, vkWarning, "Selector X redeclared");
  set(EmptyBlock, vkWarning, "Empty block for selector X");
  set(EmptyValue, vkWarning, "Value for X is empty");
  set(DuplicateProperty, vkWarning, "Property X is defined in Y more than once");
  set(BlockParseError, vkError, "Parsing error in block X");
  set(InternalError, vkError, "Internal error. Fatal parsing error occured");
  set(TooManySemicolons, vkError, "Parsing error: too many semicolons found");
  set(InvalidPropertyName, vkError, "Invalid property name X");
  set(UnsupportedProperty, vkWarning, " does not support property X");
  // Lead is copied without looking for placeholders, so an X or Y in the level's name survives.
  // The template starts with a blank to join on to it.
  t[UnsupportedProperty].Lead = std::string(Trim(spec_name));
  set(InvalidValue, vkError, "Y is not a valid value for X");
  set(ValueRange, vkWarning, "Invalid value range for property X");
  set(SlashAbused, vkWarning,
      "There might be parsing problems within property's X values. Character \"/\" might be abused");
  set(IntegersOnly, vkWarning, "There might be parsing problems within property's X values. Only integers can be specified");
  set(UnknownMedia, vkError,
      "The media rule X has media types that are not recognized or they are not specified at all");
  set(UnknownFont, vkWarning, "Unknown font name Y, possible spelling error");
  return t;
}

// Ignores case. The listed items are tried first and the installed families only when that misses,
// so the fonts are read as late as possible.
bool AllowedList::Contains(std::string_view item) const {
  // Items asked for are nearly always lower case already (the value is).
  const bool lower = std::none_of(item.begin(), item.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  const std::string folded = lower ? std::string() : LowerAscii(item);
  const std::string_view key = lower ? item : std::string_view(folded);
  if (counts_.find(key) != counts_.end()) return true;
  // Built-in item names ("<number>", ...) are never font families.
  return fonts_ && !key.empty() && key.front() != '<' && fonts_->IsInstalledFont(std::string(key));
}

void AllowedList::Add(std::string_view item) {
  // The duplicate test looks at the listed items only: an item that is also
  // an installed family is allowed either way, and the fonts stay unread.
  if (counts_.find(std::string_view(LowerAscii(item))) == counts_.end()) Append(item);
}

// items_ keeps order and spelling, counts_ the lower-case form for lookups, and both must change
// together. Unlike Add this takes duplicates, so counts_ holds a number for each name.
void AllowedList::Append(std::string_view item) {
  items_.emplace_back(item);
  ++counts_[LowerAscii(item)];
}

// The index must be valid, and later items move down by one. The count entry goes at zero, because
// Contains and Add test only whether the key is there.
void AllowedList::RemoveAt(size_t index) {
  auto it = counts_.find(LowerAscii(items_[index]));
  if (--it->second == 0) counts_.erase(it);
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
}

// Empty parts count as items too: "a||b" adds "a", an empty item and "b". Repeats are dropped by
// Add.
void SplitAlternatives(std::string_view items, AllowedList& list) {
  while (true) {
    const size_t bar = items.find('|');
    list.Add(items.substr(0, bar));
    if (bar == std::string_view::npos) break;
    items.remove_prefix(bar + 1);
  }
}

namespace {

// An unreadable file checks like a missing one: nothing is known.
TMemDataFile LoadDefinitions(const std::string& file_name) {
  try {
    return TMemDataFile(file_name);
  } catch (const std::exception&) {
    return TMemDataFile();
  }
}

}  // namespace

// Property names are kept in upper case and type names in lower case, so lookups must fold the
// same way.
Definitions::Definitions(const std::string& file_name, const FontProvider& fonts)
    : file_(LoadDefinitions(file_name)), fonts_(fonts) {
  std::vector<std::string> lines;
  file_.GetSectionLines("%properties", lines);
  for (const auto& line : lines) known_properties_.insert(UpperAscii(line));
  file_.GetSectionLines("%types", lines);
  for (const auto& line : lines) {
    // Only the first "=" splits the line, so a definition may itself contain more of them.
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    types_.emplace(LowerAscii(line.substr(0, eq)), line.substr(eq + 1));  // the first one counts
  }
}

bool Definitions::IsKnownProperty(std::string_view name) const {
  return known_properties_.count(UpperAscii(name)) > 0;
}

// The key is used as written, without folding case. A key the file lacks is cached with its
// fallback as well, so the file is asked once per key.
const std::string& Definitions::Units(const std::string& key) {
  auto it = units_.find(key);
  if (it == units_.end()) it = units_.emplace(key, file_.GetString("%units", key, "")).first;
  return it->second;
}

// The list is filled completely before it enters the cache under its lower-case name. Later calls
// share it, so extra items belong in a list of the caller's own, as CheckCounterFunction does.
const AllowedList& Definitions::Grammar(const std::string& property) {
  const std::string key = LowerAscii(property);
  auto it = grammars_.find(key);
  if (it == grammars_.end()) {
    AllowedList list;
    LoadValueGrammar(property, list);
    it = grammars_.emplace(key, std::move(list)).first;
  }
  return it->second;
}

// Takes the alternatives from the numbered sub entries when the value starts with "<mixed>" and
// sub1 exists, otherwise from the value itself. Type names among them are then replaced by their
// definitions.
void Definitions::LoadValueGrammar(const std::string& property, AllowedList& list) {
  std::string value = file_.GetString(property, "value", "");
  if (value.rfind("<mixed>", 0) == 0 && file_.HasKey(property, "sub1")) {
    // The numbering must have no gap: with sub1, sub2 and sub4, the last is not read.
    for (int k = 1; file_.HasKey(property, "sub" + std::to_string(k)); ++k) {
      const std::string entry = file_.GetString(property, "sub" + std::to_string(k), "");
      // What stands before the first comma is not used here: "n,a|b" adds "a" and "b". An entry
      // with no comma, or nothing after it, adds nothing.
      const size_t comma = entry.find(',');
      if (comma != std::string::npos && comma + 1 < entry.size()) {
        SplitAlternatives(std::string_view(entry).substr(comma + 1), list);
      }
    }
  } else {
    if (const size_t at = value.find("<mixed>|"); at != std::string::npos) value.erase(at, 8);
    SplitAlternatives(value, list);
  }

  // Expand types in place; the list grows while it is walked. A type met a
  // second time adds nothing new, so it is only dropped: that also ends
  // cyclic definitions.
  bool fonts_added = false;
  std::unordered_set<std::string> expanded;
  // i stands still when a type is taken out, since the next item has moved into its place; the
  // type's own items go to the end. With "<t>" defined as "b|c", the list "<t>", "a" becomes "a",
  // "b", "c".
  for (size_t i = 0; i < list.Items().size();) {
    const std::string item = list.Items()[i];
    // Tested before the type lookup, so a definition of "<font>" among the types would not be
    // expanded. The item itself stays in the list.
    if (item == "<font>") {
      if (!fonts_added) {
        fonts_added = true;
        list.AddInstalledFonts(*this);
      }
      ++i;
      continue;
    }
    const std::string key = LowerAscii(item);
    auto type = types_.find(key);
    // A name without a definition, such as a plain keyword, stays as it is.
    if (type == types_.end() || type->second.empty()) {
      ++i;
      continue;
    }
    list.RemoveAt(i);
    if (expanded.insert(key).second) SplitAlternatives(type->second, list);
  }
}

// Asks the provider once; both lower-case sets below are built from this list.
const std::vector<std::string>& Definitions::InstalledFonts() {
  if (!installed_fonts_) installed_fonts_ = fonts_.FamilyNames();
  return *installed_fonts_;
}

// Adds the generic families to the installed ones and measures the longest name, which lets
// CheckFontFamily give up early.
const std::unordered_set<std::string>& Definitions::KnownFonts() {
  if (!known_fonts_) {
    known_fonts_.emplace();
    for (const auto& name : InstalledFonts()) known_fonts_->insert(LowerAscii(name));
    for (const char* generic : {"serif", "sans-serif", "cursive", "fantasy", "monospace"}) known_fonts_->insert(generic);
    for (const auto& name : *known_fonts_) longest_font_ = std::max(longest_font_, name.size());
  }
  return *known_fonts_;
}

// The name must be lower case already. The generic families are not added here, so this set is
// kept apart from KnownFonts.
bool Definitions::IsInstalledFont(const std::string& lower_name) {
  if (!installed_lower_) {
    installed_lower_.emplace();
    for (const auto& name : InstalledFonts()) installed_lower_->insert(LowerAscii(name));
  }
  return installed_lower_->count(lower_name) > 0;
}

size_t Definitions::LongestKnownFont() {
  // longest_font_ is filled by this call, so it must come first.
  KnownFonts();
  return longest_font_;
}

// ---------------------------------------------------------------------------
// Messages

TCSSVldtnRslt& CheckPass::Current() {
  if (current_ >= 0 && current_ < static_cast<int>(records_.size())) return records_[current_];
  // Without a current record the caller still gets one to write to. It is reset on each call and
  // muted, so AddMessage drops what is sent to it.
  muted_ = TCSSVldtnRslt{};
  muted_.Flags.Add('n');
  return muted_;
}

// Gives the last message of the current record its pending wider extent and value; without a
// message there is nothing to widen.
void CheckPass::FlushWidening() {
  if (!widening_.active) return;
  // Cleared before AddMessage is called, because AddMessage starts by calling this method and the
  // two would otherwise recurse without end.
  widening_.active = false;
  TCSSVldtnRslt& r = Current();
  if (r.Messages.empty()) return;
  // The start is capped at the length, since substr throws when it begins past the end.
  const std::string y(widening_.w.substr(std::min<size_t>(widening_.y_from, widening_.w.size()), widening_.y_count));
  AddMessage(r, true, r.Messages.back().Pos, widening_.len, widening_.msg, widening_.property, y);
}

// Adds a message or, with replace_last, gives the last one a new length and text while its
// position, kind and rule stay. A missing x or y shows as an empty pair of quotes.
void CheckPass::AddMessage(TCSSVldtnRslt& record, bool replace_last, int pos, int len, CssErrorId msg,
                           std::optional<std::string_view> x, std::optional<std::string_view> y) {
  // Must come first: a pending widening is meant for the last message, and a new one would take
  // that place.
  FlushWidening();
  if (record.Flags.Has('n')) return;
  if (replace_last && record.Messages.empty()) return;
  const CssError& entry = messages_[msg];
  std::string text = entry.Lead;
  for (char c : entry.Template) {
    if (c == 'X') {
      text += QuoteForMessage(x.value_or(std::string_view()));
    } else if (c == 'Y') {
      text += QuoteForMessage(y.value_or(std::string_view()));
    } else {
      text += c;
    }
  }
  // These can come in with a quoted value; without them the message stays on one line.
  std::erase_if(text, [](char c) { return c == '\r' || c == '\n' || c == '\t' || c == '\0'; });
  if (!replace_last) {
    TVldtnMsg m;
    m.Pos = pos;
    m.Kind = entry.Kind;
    m.Rule = entry.Rule;
    record.Messages.push_back(std::move(m));
  }
  record.Messages.back().Len = len;
  record.Messages.back().Text = std::move(text);
  any_message_ = true;
  ++messages_added_;
}

// Drops everything this pass has found and leaves one record holding this message.
void CheckPass::ReportFatal(int pos, int len, CssErrorId msg, std::optional<std::string_view> x) {
  if (!continue_) return;  // the first fatal problem is the one reported
  // X may point into a record about to be dropped.
  const std::optional<std::string> x_copy = x ? std::optional<std::string>(std::string(*x)) : std::nullopt;
  widening_.active = false;
  records_.clear();
  open_.clear();
  selectors_.clear();
  pending_.StartPos = pos;
  pending_.Length = len;
  pending_.Messages.clear();
  // If pending_ were still muted, AddMessage would drop the fatal message.
  pending_.Flags.Remove('n');
  AddMessage(pending_, false, pos, len, msg, x_copy);
  records_.push_back(pending_);
  records_.back().Flags.Clear();
  // Muted only now that the message is in. With current_ at 0, anything reported later goes to
  // this record and is dropped.
  records_.back().Flags.Add('n');
  current_ = 0;
  continue_ = false;
}

}  // namespace checker

// The trimmed view serves only to look for a quote; the value itself is returned with its blanks.
std::string QuoteForMessage(std::string_view value) {
  const std::string_view t = Trim(value);
  if (!t.empty() && (t.front() == '"' || t.front() == '\'')) return std::string(value);
  std::string out = "\"";
  out.append(value);
  out += '"';
  return out;
}

// A letter must follow a leading hyphen, so "--a" and "-_a" are refused. Bytes outside ASCII are
// refused too.
bool IsCssIdentifier(std::string_view s, bool hyphen_allowed) {
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (s.empty()) return false;
  const char first = s[0];
  if (first == '-') {
    if (!hyphen_allowed || s.size() < 2 || !letter(s[1])) return false;
  } else if (!letter(first) && first != '_') {
    return false;
  }
  for (size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '_' && c != '\\') return false;
  }
  return true;
}

namespace {

std::string DefinitionFileName(const std::string& defs_folder, const std::string& spec_name) {
  std::string folder = defs_folder;
  // The two parts are joined with nothing between them. An absolute folder is kept: "/defs" and
  // "Level" give "/defs/Level.ini".
  if (folder.empty() || folder.front() != '/') folder = ProgramFolder() + folder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + spec_name + ".ini";
}

// One pass over one style text; its records are appended to acc last first,
// with offset added to every position.
bool CheckCssBlock(std::string_view text, Definitions& defs, const checker::MessageTable& messages, int offset,
                   TCSSVldtnRslts& acc) {
  if (text.empty()) return false;
  CheckPass pass(text, defs, messages);
  pass.Run();
  auto& records = pass.Records();
  while (!records.empty()) {
    TCSSVldtnRslt r = std::move(records.back());
    records.pop_back();
    // The offset is the number of bytes before the block: for content starting at 101 it is 100,
    // and position 1 becomes 101.
    r.StartPos += offset;
    for (auto& m : r.Messages) m.Pos += offset;
    acc.push_back(std::move(r));
  }
  return pass.HadMessages();
}

}  // namespace

CssCheck ValidateCss(std::string_view text, const std::string& spec_name, bool is_markup,
                     const std::string& defs_folder, const FontProvider& fonts) {
  return ValidateCss(text, spec_name, is_markup, defs_folder, BaselineTarget{}, fonts);
}

CssCheck ValidateCss(std::string_view text, const std::string& spec_name, bool is_markup,
                     const std::string& defs_folder, const BaselineTarget& baseline, const FontProvider& fonts) {
  // Today's CSS has its own pass; no font is judged there, since the fonts
  // that matter are the visitor's.
  if (spec_name == kCurrentLevelName) return ValidateCurrentCss(text, is_markup, defs_folder, baseline);
  CssCheck check;
  TCSSVldtnRslts& acc = check.Results;
  bool any_message = false;
  // Created at the first block with content and then shared, so a page without styles reads no
  // definition file.
  std::unique_ptr<Definitions> defs;
  const checker::MessageTable messages = checker::BuildMessageTable(spec_name);
  // Each block has its own pass, so a fatal problem in one style element leaves the records of the
  // others alone.
  auto check_block = [&](std::string_view css, int offset) {
    if (!defs) defs = std::make_unique<Definitions>(DefinitionFileName(defs_folder, spec_name), fonts);
    check.NoContent = false;
    // The call stands left of ||, so a block is checked even when an earlier one already had
    // messages.
    any_message = CheckCssBlock(css, *defs, messages, offset, acc) || any_message;
  };

  if (is_markup) {
    TMarkupBlock block;
    for (int pos = 1; FindMarkupBlock(text, pos, "style", block); pos = block.BlockEnd) {
      // Done before the test for blanks, so content left blank by it counts as nothing to check.
      BlankStyleWrappers(block.Content);
      if (!Trim(block.Content).empty()) check_block(block.Content, block.ContentPos - 1);
    }
  } else if (!Trim(text).empty()) {
    check_block(text, 0);
  }

  // The summary replaces the rule records, which hold no messages here. When nothing was checked
  // the list stays empty and NoContent stays true.
  if (!check.NoContent && !any_message) {
    TCSSVldtnRslt summary;
    TVldtnMsg m;
    m.Kind = vkInformation;
    m.Text = "0 errors, 0 warnings";
    summary.Messages.push_back(m);
    acc.assign(1, summary);
  }
  return check;
}

}  // namespace stylora
