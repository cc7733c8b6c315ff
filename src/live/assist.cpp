/*
 * Answers an editor's completion and hover requests for CSS, in a style sheet or in CSS inside
 * markup. Both requests turn the position into an offset, find the CSS region around it, and let
 * PlaceAt say whether the offset is on an at-rule, a name or a value. Completion then gathers
 * names, or walks the value's grammar for its words, and sorts them by a key whose first digit is
 * the rank. Hover looks the word up in the definitions and the baseline table and joins what it
 * finds into markdown. Places count from the start of the region, so region->Base() is added
 * before they become document positions.
 */
#include "live/assist.h"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "checker/current/currentpass.h"
#include "checker/current/messages.h"
#include "live/context.h"
#include "text/ascii.h"

namespace stylora::live {

namespace {

using current::BaselineFeature;
using current::BaselineTable;
using current::SyntaxKind;
using current::SyntaxNode;

// Completion offers these for properties whatever their grammar says, and hover looks them up
// under "*" when the property has no entry of its own for them.
constexpr const char* kCssWide[] = {"inherit", "initial", "unset", "revert", "revert-layer"};

// The keywords and functions a value of this grammar may hold at its top
// (a function's own arguments are not the value's words).
struct Words {
  std::set<std::string> keywords;
  // Names without parentheses; AddValueItems puts them back.
  std::set<std::string> functions;
};

// Walks the grammar with its own stack and follows resolved references into other definitions. The
// order of the walk doesn't matter, since the results go into sets. A null root gives two empty
// sets.
Words WordsOf(const SyntaxNode* root) {
  Words out;
  std::vector<const SyntaxNode*> todo;
  if (root) todo.push_back(root);
  // Grammars can refer to themselves or reach one definition by several paths; remembering node
  // addresses expands each node once and ends such cycles. When the budget runs out, the words
  // found so far are returned.
  std::unordered_set<const SyntaxNode*> seen;
  // The grammars are data: a walk that could go on for long stops early.
  for (size_t budget = 100000; !todo.empty() && budget > 0; --budget) {
    const SyntaxNode* n = todo.back();
    todo.pop_back();
    if (!seen.insert(n).second) continue;
    switch (n->kind) {
      case SyntaxKind::Keyword:
        out.keywords.insert(n->name);
        break;
      case SyntaxKind::Function:
        // The children are left off the stack, which is what keeps a function's arguments out of
        // the result.
        out.functions.insert(n->name);
        break;
      case SyntaxKind::Type:
        // A type written as a function, such as "name()", counts as the function "name" and its
        // definition is not entered, for the same reason as above.
        if (n->name.ends_with("()")) {
          out.functions.insert(n->name.substr(0, n->name.size() - 2));
        } else if (n->resolved && n->target) {
          todo.push_back(n->target);
        }
        break;
      case SyntaxKind::Property:
        if (n->resolved && n->target) todo.push_back(n->target);
        break;
      case SyntaxKind::Literal:
        break;
      default:
        // Combinators and groups add nothing themselves; their alternatives and parts are walked
        // in turn.
        for (const SyntaxNode& child : n->children) todo.push_back(&child);
    }
  }
  return out;
}

const CurrentLevelData& Level(const LiveSettings& settings) { return CurrentLevel(settings.defsFolder, true); }

// Skips spaces and tabs but not line breaks, so the colon has to be on the same line.
bool FollowedByColon(std::string_view css, size_t from) {
  while (from < css.size() && (css[from] == ' ' || css[from] == '\t')) ++from;
  return from < css.size() && css[from] == ':';
}

// Deprecation is tested first and hides the baseline status. The year is used only for features
// that are neither discouraged nor limited, as in "Baseline 2020, widely available".
std::string StatusText(const BaselineFeature& f) {
  if (f.discouraged) return "Deprecated" + (f.instead.empty() ? std::string() : "; use " + f.instead);
  if (f.status == BaselineFeature::Limited) return "Limited availability: not Baseline";
  return "Baseline " + std::to_string(f.year) +
         (f.status == BaselineFeature::Widely ? ", widely available" : ", newly available");
}

// The status lines of a feature: the data's verdict, and the warning the
// chosen line gives where it falls short.
std::string FeatureLines(const BaselineFeature* f, const LiveSettings& settings, std::string_view used) {
  // An empty string here makes the hover drop the whole paragraph.
  if (!f) return {};
  std::string out = StatusText(*f) + " (web-features: " + f->name + ")";
  if (settings.baseline.kind != BaselineTarget::Off && current::FallsShort(*f, settings.baseline)) {
    out += "\n\nWarning at Baseline " + BaselineTargetText(settings.baseline) + ": " +
           current::BaselineMessage(*f, settings.baseline, used);
  }
  return out;
}

std::string CodeBlock(std::string_view code) { return "```css\n" + std::string(code) + "\n```"; }

// "10px" gives "px"; "1.5e3em" gives "em".
std::string_view UnitOf(std::string_view number) {
  size_t i = 0;
  if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
  while (i < number.size() && ((number[i] >= '0' && number[i] <= '9') || number[i] == '.')) ++i;
  // An "e" starts an exponent only if a digit or sign follows. In "2em" the "m" rules that out, so
  // the unit is "em" and not "m".
  if (i + 1 < number.size() && (number[i] == 'e' || number[i] == 'E') &&
      ((number[i + 1] >= '0' && number[i + 1] <= '9') || number[i + 1] == '-' || number[i + 1] == '+')) {
    ++i;
    if (number[i] == '-' || number[i] == '+') ++i;
    while (i < number.size() && number[i] >= '0' && number[i] <= '9') ++i;
  }
  // Text that doesn't start like a number has no unit; a bare number such as "12" gives an empty
  // one too.
  return i == 0 ? std::string_view() : number.substr(i);
}

void AddValueItems(const CssTokens& read, const CssPlace& place, const CurrentLevelData& level, Completions& out) {
  const std::string_view css = read.css;
  // The test for wordBegin >= 4 keeps the subtraction from wrapping below zero. "var(" must touch
  // the word, in upper or lower case.
  const bool inVar = place.wordBegin >= 4 && LowerAscii(css.substr(place.wordBegin - 4, 4)) == "var(";
  const std::vector<std::string> custom = CustomProperties(read);
  // Inside var( the bare custom property names are offered and nothing else, since keywords and
  // functions make no sense as its first argument.
  if (inVar) {
    for (const std::string& name : custom) {
      out.items.push_back({CompletionItem::Variable, name, name, {}, {}, "0" + name});
    }
    return;
  }
  const SyntaxNode* syntax = place.atRule.empty() ? level.defs.PropertySyntax(place.property)
                                                  : level.defs.DescriptorSyntax(place.atRule, place.property);
  if (!syntax && !place.property.starts_with("--")) return;  // an unknown name: nothing is known of its values
  // A custom property without a grammar gets here with a null syntax, so its words are empty and
  // it is offered var() calls and the CSS-wide keywords.
  const Words words = WordsOf(syntax);
  // The leading digit of the sort key groups the list: keywords 1, functions 2, var() calls 3,
  // CSS-wide keywords 4. "1none" thus comes before "2calc", and names are alphabetical within a
  // group.
  for (const std::string& k : words.keywords) out.items.push_back({CompletionItem::Keyword, k, k, {}, {}, "1" + k});
  for (const std::string& f : words.functions) {
    out.items.push_back({CompletionItem::Function, f + "()", f + "()", f + "($1)", {}, "2" + f});
  }
  for (const std::string& name : custom) {
    const std::string call = "var(" + name + ")";
    out.items.push_back({CompletionItem::Variable, call, call, {}, {}, "3" + name});
  }
  if (place.atRule.empty()) {
    for (const char* k : kCssWide) {
      // Skipping words the grammar already lists avoids offering them twice.
      if (!words.keywords.count(k)) out.items.push_back({CompletionItem::Keyword, k, k, {}, {}, std::string("4") + k});
    }
  }
}

void AddNameItems(std::string_view css, const CssPlace& place, const CurrentLevelData& level, Completions& out) {
  // With a colon already there, as when "col" in "col: red" is completed, the bare name is
  // inserted. Otherwise the name brings ": " with it, and its snippet leaves the cursor at $0
  // before the semicolon.
  const bool colonFollows = FollowedByColon(css, place.wordEnd);
  const auto add = [&](CompletionItem::Kind kind, const std::string& name, std::string detail, bool first) {
    CompletionItem item{kind, name, colonFollows ? name : name + ": ", colonFollows ? std::string() : name + ": $0;",
                        std::move(detail), (first ? "1" : "2") + name};
    out.items.push_back(std::move(item));
  };
  // Inside a descriptor at-rule its descriptors replace the property list.
  if (!place.atRule.empty()) {
    for (const std::string& name : level.defs.DescriptorNames(place.atRule)) add(CompletionItem::Descriptor, name, {}, true);
    return;
  }
  for (const auto& [name, info] : level.defs.Properties()) {
    // Standard names before the vendor and legacy ones.
    add(CompletionItem::Property, name, name + ": " + info.syntax,
        info.fromW3c && !current::IsVendorPrefixed(name));
  }
}

}  // namespace

namespace {

// Shared by both entry points. `propertyNames` false holds back property names but not
// descriptors. The place is returned even when no items are found, because the caller needs its
// kind and word start.
CssCompletions CompleteIn(const CssTokens& read, size_t offset, const LiveSettings& settings, bool propertyNames) {
  const std::string_view css = read.css;
  CssCompletions out;
  const CurrentLevelData& level = Level(settings);
  out.place = PlaceAt(read, offset, level.defs);
  Completions found;
  if (out.place.kind == CssPlace::Name && (propertyNames || !out.place.atRule.empty())) {
    AddNameItems(css, out.place, level, found);
  } else if (out.place.kind == CssPlace::Value) {
    AddValueItems(read, out.place, level, found);
  }
  out.items = std::move(found.items);
  std::sort(out.items.begin(), out.items.end(),
            [](const CompletionItem& a, const CompletionItem& b) { return a.sortKey < b.sortKey; });
  return out;
}

}  // namespace

CssCompletions CompleteInCss(std::string_view css, size_t offset, const LiveSettings& settings,
                             bool propertyNames) {
  return CompleteIn(CssTokens(css), offset, settings, propertyNames);
}

Completions CompleteAt(const LiveText& doc, bool markup, LspPosition at, const LiveSettings& settings) {
  Completions out;
  const LineTable& lines = doc.Lines();
  const size_t offset = lines.OffsetOf(at);
  // An empty range at the caret, which stands for every early return below.
  out.replace = {at, at};
  const auto region = RegionAt(doc.Text(), markup, offset);
  if (!region) return out;
  // A style sheet's tokens are the document's, read once per version.
  CssCompletions found = markup ? CompleteInCss(region->Css(), offset - region->Base(), settings)
                                : CompleteIn(doc.Tokens(), offset, settings, true);
  if (found.place.kind != CssPlace::Name && found.place.kind != CssPlace::Value) return out;
  // Replaces from the start of the word up to the caret; what follows the caret in the same word
  // stays.
  out.replace = {lines.PositionOf(region->Base() + found.place.wordBegin), at};
  out.items = std::move(found.items);
  return out;
}

std::optional<Hover> HoverAt(const LiveText& doc, bool markup, LspPosition at, const LiveSettings& settings) {
  const LineTable& lines = doc.Lines();
  const size_t offset = lines.OffsetOf(at);
  const auto region = RegionAt(doc.Text(), markup, offset);
  if (!region) return std::nullopt;
  const CurrentLevelData& level = Level(settings);
  const std::string_view css = region->Css();
  const CssPlace place = markup ? PlaceAt(CssTokens(css), offset - region->Base(), level.defs)
                                : PlaceAt(doc.Tokens(), offset, level.defs);
  if (place.wordBegin == place.wordEnd) return std::nullopt;
  // Lookups use the lower-cased word, while the range above still covers the text as written.
  const std::string written(css.substr(place.wordBegin, place.wordEnd - place.wordBegin));
  const std::string word = LowerAscii(written);
  const BaselineTable& table = level.baseline;
  Hover hover;
  hover.range = lines.RangeOf(region->Base() + place.wordBegin, region->Base() + place.wordEnd);
  // Separates the parts by a blank line and skips empty ones, so callers can pass a missing part
  // as "".
  const auto joined = [](std::initializer_list<std::string> parts) {
    std::string s;
    for (const std::string& p : parts) {
      if (p.empty()) continue;
      if (!s.empty()) s += "\n\n";
      s += p;
    }
    return s;
  };

  if (place.kind == CssPlace::AtRule) {
    const BaselineFeature* f = table.Find(BaselineTable::AtRules, word);
    const auto known = level.defs.AtRules().find(word);
    if (!f && known == level.defs.AtRules().end()) return std::nullopt;
    // "-" in the table marks an at-rule without a prelude, so no code block is shown for it.
    const std::string prelude = known != level.defs.AtRules().end() && known->second != "-" ? known->second : "";
    hover.markdown = joined({"**" + word + "**", prelude.empty() ? "" : CodeBlock(word + " " + prelude),
                             FeatureLines(f, settings, word)});
    return hover;
  }
  if (place.kind == CssPlace::Name) {
    if (!place.atRule.empty()) {
      const auto& names = level.defs.DescriptorNames(place.atRule);
      if (std::find(names.begin(), names.end(), word) == names.end()) return std::nullopt;
      hover.markdown = joined({"**" + word + "** (descriptor of " + place.atRule + ")",
                               FeatureLines(table.Find(BaselineTable::Descriptors, place.atRule, word), settings,
                                            place.atRule + " " + word)});
      return hover;
    }
    const current::PropertyInfo* info = level.defs.Property(word);
    // A property needs a definition to get a hover; a baseline entry alone is not enough.
    if (!info) return std::nullopt;
    const BaselineTable::PropertyEntry* entry = table.Property(word);
    // An entry that isn't `named` gives no status lines, though the syntax still shows.
    hover.markdown = joined({"**" + word + "**", CodeBlock(word + ": " + info->syntax),
                             info->standard.empty() ? "" : "Standard property: " + info->standard,
                             FeatureLines(entry && entry->named ? &entry->feature : nullptr, settings, word)});
    return hover;
  }
  if (place.kind != CssPlace::Value) return std::nullopt;

  // A word of a value: a keyword, a function's name, or a number with its unit.
  const BaselineTable::PropertyEntry* entry = table.Property(place.property);
  const BaselineTable::Names* values = entry ? &entry->values : nullptr;
  const bool function = place.wordEnd < css.size() && css[place.wordEnd] == '(';
  const BaselineFeature* f = nullptr;
  std::string what;
  if (function) {
    // Goes from the specific to the general: the function as a value of this property, then the
    // bare word as one, then the function in general.
    f = BaselineTable::Find(values, word + "(");
    if (!f) f = BaselineTable::Find(values, word);
    if (!f) f = table.Find(BaselineTable::Functions, word);
    // The next test accepts a number with a unit. A leading minus needs a digit after it, so
    // "-5px" is looked up as "px" while "-webkit-box" and "--gap" go on as words.
    what = "**" + word + "()**";
  } else if (!word.empty() && ((word[0] >= '0' && word[0] <= '9') || word[0] == '.' || word[0] == '-') &&
             !UnitOf(word).empty() && !word.starts_with("--") &&
             !(word[0] == '-' && (word.size() < 2 || !(word[1] >= '0' && word[1] <= '9')))) {
    const std::string unit(UnitOf(word));
    f = table.Find(BaselineTable::Units, unit);
    what = "**" + unit + "** (unit)";
  } else {
    f = BaselineTable::Find(values, word);
    if (!f && std::find(std::begin(kCssWide), std::end(kCssWide), word) != std::end(kCssWide)) {
      f = table.Find(BaselineTable::Values, "*", word);
    }
    what = "**" + word + "**";
  }
  const current::PropertyInfo* info = place.atRule.empty() ? level.defs.Property(place.property) : nullptr;
  // A word the table doesn't know still gets a hover showing the property's syntax. In an at-rule
  // `info` is null, so there the word must have a baseline entry.
  if (!f && !info) return std::nullopt;
  hover.markdown = joined({what + " in " + place.property,
                           FeatureLines(f, settings, function ? word + "()" : place.property + ": " + word),
                           info ? CodeBlock(place.property + ": " + info->syntax) : ""});
  return hover;
}

}  // namespace stylora::live
