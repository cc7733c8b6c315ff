/*
 * Reads a tab-separated table of how widely CSS features are supported and reports the uses in a
 * sheet that fall short of a chosen target. Loading fills name maps and, beside them, sets of
 * small hashes called signs, one set for each fixed target. A watch picks the set for its target,
 * or builds one for a year, and its methods test a sign first, look the name up next and write a
 * message last. The table must therefore be loaded before a watch is made, and must outlive it.
 * Names tested by an @supports condition are stacked while its block is read, and silence hits on
 * the same features.
 */
#include "checker/current/baseline.h"

#include <algorithm>

#include "checker/current/definitions.h"
#include "checker/current/valuematch.h"
#include "checker/validcss.h"
#include "text/textfiles.h"

namespace stylora {

// Case does not matter: "Widely" and "widely" give the same target. On false, target is left as it
// was, so a caller's default survives bad input.
bool ParseBaselineTarget(std::string_view text, BaselineTarget& target) {
  std::string word(text);
  for (char& c : word) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  if (word == "widely" || word == "newly" || word == "off") {
    target = BaselineTarget{word == "widely"  ? BaselineTarget::Widely
                            : word == "newly" ? BaselineTarget::Newly
                                              : BaselineTarget::Off,
                            0};
    return true;
  }
  // Four digits exactly: "2024" passes, "24" and "20245" do not. Testing this first means
  // std::stoi cannot throw or overflow.
  if (word.size() != 4 || !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  target = BaselineTarget{BaselineTarget::Year, std::stoi(word)};
  return true;
}

std::string BaselineTargetText(const BaselineTarget& target) {
  switch (target.kind) {
    case BaselineTarget::Widely:
      return "widely";
    case BaselineTarget::Newly:
      return "newly";
    case BaselineTarget::Year:
      return std::to_string(target.year);
    case BaselineTarget::Off:
      break;
  }
  return "off";
}

}  // namespace stylora

namespace stylora::current {
namespace {

using cssformat::Tok;
using cssformat::Token;

// Names in a sheet are short: lower-cased into a buffer the lookup reuses.
std::string& Lower(std::string_view s, std::string& buffer) {
  // The result is the buffer itself, so it holds until the next call with the same buffer. A name
  // needed longer has to be copied first.
  buffer.assign(s);
  for (char& c : buffer) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return buffer;
}

// "2024-05-13" and "≤2020-07-28" give their year; "-" gives 0.
int YearOf(std::string_view date) {
  // Starting at the first digit steps over a leading "≤", however many bytes it takes. Four digits
  // must follow in a row, so "12-34" gives 0.
  const size_t digit = date.find_first_of("0123456789");
  if (digit == std::string_view::npos || date.size() < digit + 4) return 0;
  int year = 0;
  for (size_t i = digit; i < digit + 4; ++i) {
    if (date[i] < '0' || date[i] > '9') return 0;
    year = year * 10 + (date[i] - '0');
  }
  return year;
}

// The unit of a dimension token ("100dvh" gives "dvh").
std::string_view UnitOf(std::string_view dimension) {
  size_t i = 0;
  if (i < dimension.size() && (dimension[i] == '+' || dimension[i] == '-')) ++i;
  while (i < dimension.size() && ((dimension[i] >= '0' && dimension[i] <= '9') || dimension[i] == '.')) ++i;
  // An exponent: "1e3px" is 1000px.
  if (i + 1 < dimension.size() && (dimension[i] == 'e' || dimension[i] == 'E') &&
      ((dimension[i + 1] >= '0' && dimension[i + 1] <= '9') ||
       ((dimension[i + 1] == '+' || dimension[i + 1] == '-') && i + 2 < dimension.size() && dimension[i + 2] >= '0' &&
        dimension[i + 2] <= '9'))) {
    // Steps over the "e" and the sign or first digit after it; the loop takes the rest. "1e-3px"
    // leaves "px", while "1em" does not get here, because "m" is no digit, and so keeps "em".
    i += 2;
    while (i < dimension.size() && dimension[i] >= '0' && dimension[i] <= '9') ++i;
  }
  return dimension.substr(i);
}

// The position of a name is the number cast to Section when a row is added, so this order must
// stay that of the Section enum.
constexpr const char* kSectionNames[] = {"properties", "values",    "atrules", "descriptors",
                                         "selectors",  "functions", "media",   "units"};

}  // namespace

// Read straight from the text: the table is read for every check, and a
// general section reader costs more than the check of a small sheet.
bool BaselineTable::Load(const std::string& path) {
  // The lines and fields below are views into raw, so whatever is kept from them has to be copied
  // into a std::string.
  const std::string raw = TryReadFileText(path);
  std::string_view rest = raw;
  int section = -1;  // kSections for [data], -1 for one this reader does not know
  while (!rest.empty()) {
    const size_t eol = rest.find('\n');
    std::string_view line = rest.substr(0, eol);
    // A last line without a newline uses up the whole rest, which ends the loop.
    rest.remove_prefix(eol == std::string_view::npos ? rest.size() : eol + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      // In "[data]" the "]" is at 5, and 4 characters from position 1 give "data". Without a "]"
      // the count is huge and substr cuts it at the line's end.
      const std::string_view name = line.substr(1, line.find(']') - 1);
      // The two numbers just past the real sections stand for [data] and [discouraged]. Any name
      // not found here or in the loop below gives -1, and its rows are skipped.
      section = name == "data" ? kSections : name == "discouraged" ? kSections + 1 : -1;
      for (int s = 0; s < kSections; ++s) {
        if (name == kSectionNames[s]) section = s;
      }
      continue;
    }
    if (section < 0) continue;
    const auto f = TabFields(line);
    if (section == kSections) {
      if (f.size() >= 2 && f[0] == "date") dataDate_ = std::string(f[1]);
      continue;
    }
    if (section == kSections + 1) {
      std::string instead;
      // Fields after the first are the replacements, joined with " or ". A row with the feature
      // name alone leaves this empty, and the message then names no replacement.
      for (size_t k = 1; k < f.size(); ++k) instead += (k > 1 ? " or " : "") + QuoteForMessage(f[k]);
      discouraged_[std::string(f[0])] = std::move(instead);
      continue;
    }
    // A row is a key, a second key in these two sections, then status, date, a field that is not
    // read, and the feature's name. So a property row needs 5 fields and a value row 6; shorter
    // rows are dropped.
    const bool twoKeys = section == Values || section == Descriptors;
    const size_t first = twoKeys ? 2 : 1;
    if (f.size() < first + 4) continue;
    BaselineFeature feature;
    const std::string_view status = f[first];
    // A status other than "high" or "low" counts as Limited, which falls short of every target but
    // Off.
    feature.status = status == "high"  ? BaselineFeature::Widely
                     : status == "low" ? BaselineFeature::Newly
                                       : BaselineFeature::Limited;
    feature.year = YearOf(f[first + 1]);
    feature.name = std::string(f[first + 3]);
    // Looked up while the row is read, so [discouraged] has to stand above the sections whose
    // features it marks. A feature read before it is stored without the mark.
    if (const auto d = discouraged_.find(feature.name); d != discouraged_.end()) {
      feature.discouraged = true;
      feature.instead = d->second;
    }
    Add(static_cast<Section>(section), std::string(f[0]), twoKeys ? std::string(f[1]) : std::string(),
        std::move(feature));
  }
  return entries_ > 0;
}

void BaselineTable::Add(Section section, std::string key, std::string second, BaselineFeature feature) {
  std::string buffer;
  // Signs for the two fixed targets; a year's are made by its watch.
  for (const auto& [signs, target] : {std::pair{&notWidely_, BaselineTarget{BaselineTarget::Widely, 0}},
                                      std::pair{&notNewly_, BaselineTarget{BaselineTarget::Newly, 0}}}) {
    // Set before the maps are filled and even for a repeated name. A sign too many costs a
    // needless lookup, but a missing one would hide a feature from the watch.
    if (FallsShort(feature, target)) signs->Set(BaselineSigns::Sign(section, key, second));
  }
  if (section == Properties) {
    PropertyEntry& entry = properties_[Lower(key, buffer)];
    // A value row may have made this entry already, so its existence does not show that the
    // property has a row of its own; named does. The first property row wins.
    if (entry.named) return;
    entry.named = true;
    entry.feature = std::move(feature);
  } else if (section == Values) {
    // One buffer serves both names: the subscript is evaluated, and the property stored as a key,
    // before the argument overwrites the buffer. As emplace keeps an entry that is there, the
    // first row for a value wins.
    properties_[Lower(key, buffer)].values.emplace(Lower(second, buffer), std::move(feature));
  } else if (section == Descriptors) {
    descriptors_[Lower(key, buffer)].emplace(Lower(second, buffer), std::move(feature));
  } else {
    flat_[section].emplace(Lower(key, buffer), std::move(feature));
  }
  ++entries_;
}

// Names are looked up as given while Add stores them lowered, so callers pass lower case. The
// result points into the table, and null means there is no row, also for a property known just by
// its values.
const BaselineFeature* BaselineTable::Find(Section section, std::string_view key, std::string_view second) const {
  if (section == Properties || section == Values) {
    const PropertyEntry* entry = Property(key);
    if (!entry) return nullptr;
    if (section == Values) return Find(&entry->values, second);
    return entry->named ? &entry->feature : nullptr;
  }
  if (section == Descriptors) {
    const auto it = descriptors_.find(key);
    return it == descriptors_.end() ? nullptr : Find(&it->second, second);
  }
  return Find(&flat_[section], key);
}

const BaselineTable::PropertyEntry* BaselineTable::Property(std::string_view lowerName) const {
  const auto it = properties_.find(lowerName);
  return it == properties_.end() ? nullptr : &it->second;
}

const BaselineFeature* BaselineTable::Find(const Names* names, std::string_view key) {
  // Accepts null so that the values of a property the table lacks can be passed straight in.
  if (!names) return nullptr;
  const auto it = names->find(key);
  return it == names->end() ? nullptr : &it->second;
}

bool FallsShort(const BaselineFeature& feature, const BaselineTarget& target) {
  // Discouraged outranks status and year: such a feature falls short even when it is widely
  // available, unless the target is Off.
  if (feature.discouraged) return target.kind != BaselineTarget::Off;
  switch (target.kind) {
    case BaselineTarget::Widely:
      return feature.status != BaselineFeature::Widely;
    case BaselineTarget::Newly:
      return feature.status == BaselineFeature::Limited;
    case BaselineTarget::Year:
      // For a target of 2023, a feature of 2024 falls short and one of 2023 does not. A date that
      // could not be read is year 0 and does not count as too new.
      return feature.status == BaselineFeature::Limited || feature.year > target.year;
    case BaselineTarget::Off:
      break;
  }
  return false;
}

std::string BaselineMessage(const BaselineFeature& feature, const BaselineTarget& target, std::string_view used) {
  if (!FallsShort(feature, target)) return {};
  // The name as written comes first, with the feature's own name in brackets when the two differ,
  // since one feature can cover several names.
  const std::string name = used.empty() || used == feature.name
                               ? QuoteForMessage(feature.name)
                               : QuoteForMessage(used) + " (" + feature.name + ")";
  if (feature.discouraged) return name + ": deprecated" + (feature.instead.empty() ? "" : "; use " + feature.instead);
  if (feature.status == BaselineFeature::Limited) return name + ": limited availability";
  // What gets this far is too new for a year target, or newly available under Widely. A newly
  // available feature of 2024 ends in "Baseline 2024, newly available; newer than Baseline 2023"
  // for target 2023, and in "; not yet widely available" for Widely. Under Newly, a shortfall has
  // already returned as deprecated or limited.
  const std::string since = name + ": Baseline " + std::to_string(feature.year) +
                            (feature.status == BaselineFeature::Widely ? ", widely available" : ", newly available");
  return since + (target.kind == BaselineTarget::Year ? "; newer than Baseline " + std::to_string(target.year)
                                                      : std::string("; not yet widely available"));
}

// Picks the sign set that the quick tests use. The fixed targets share the table's sets. Off takes
// the Widely set too, which does no harm, as FallsShort turns down every feature under Off.
BaselineWatch::BaselineWatch(const BaselineTable& table, BaselineTarget target)
    : table_(table),
      target_(target),
      signs_(target.kind == BaselineTarget::Newly ? &table.NotNewly() : &table.NotWidely()) {
  if (target.kind != BaselineTarget::Year) return;
  // The watch owns a year's signs, and signs_ points into them. They must be made by the same Sign
  // function that Add uses, with FallsShort deciding as it does in Hit; otherwise a feature would
  // be lost before its lookup.
  yearSigns_ = std::make_unique<BaselineSigns>();
  signs_ = yearSigns_.get();
  for (const auto& [name, entry] : table.AllProperties()) {
    if (entry.named && FallsShort(entry.feature, target)) {
      yearSigns_->Set(BaselineSigns::Sign(BaselineTable::Properties, name, {}));
    }
    for (const auto& [value, feature] : entry.values) {
      if (FallsShort(feature, target)) yearSigns_->Set(BaselineSigns::Sign(BaselineTable::Values, name, value));
    }
  }
  for (const auto& [rule, names] : table.AllDescriptors()) {
    for (const auto& [name, feature] : names) {
      if (FallsShort(feature, target)) yearSigns_->Set(BaselineSigns::Sign(BaselineTable::Descriptors, rule, name));
    }
  }
  for (const auto section : {BaselineTable::AtRules, BaselineTable::Selectors, BaselineTable::Functions,
                             BaselineTable::Media, BaselineTable::Units}) {
    for (const auto& [name, feature] : table.Entries(section)) {
      if (FallsShort(feature, target)) yearSigns_->Set(BaselineSigns::Sign(section, name, {}));
    }
  }
}

// Maps a table row to its sign. The methods of the watch build signs from the sheet's text on
// their own, so a change in what goes into a sign here has to be made there as well.
size_t BaselineSigns::Sign(uint8_t section, std::string_view key, std::string_view second) {
  switch (section) {
    case BaselineTable::Properties:
      return Sign(key, kProperty);
    case BaselineTable::Values:
      // A value's sign is built on its property's, so "none" has a different base under different
      // properties. Declaration works out the property part once and pairs it with each value.
      return Pair(Sign(key, kProperty), second);
    case BaselineTable::AtRules:
      return Sign(key, kAtRule);
    case BaselineTable::Descriptors:
      // The at-rule is left out of the sign; the lookup that follows tells apart two rules with a
      // descriptor of the same name.
      return Sign(second, kDescriptor);
    case BaselineTable::Selectors:
      // "has()" and "has" share a sign, so one test covers both entries and Pseudo settles which
      // one applies.
      return Sign(key.ends_with("()") ? key.substr(0, key.size() - 2) : key, kSelector);
    case BaselineTable::Functions:
      return Sign(key, kFunction);
    case BaselineTable::Media:
      return Sign(key, kMedia);
    default:
      return Sign(key, kUnit);
  }
}

size_t BaselineSigns::Sign(std::string_view s, Kind kind) {
  // With no characters there is no first or last one to read, so the kind alone is the sign.
  if (s.empty()) return kind;
  // Case folded here, so a name is signed before it is lowered.
  const auto c = [&](size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    return static_cast<size_t>(b >= 'A' && b <= 'Z' ? b + 32 : b);
  };
  // Uses length, first, middle and last character, so "left" and "lift" get the same sign within a
  // kind. Equal names always agree, whatever their case, and a chance match costs just a lookup.
  // The kind keeps a property and a function of one name apart, and the mask holds the result to 0
  // through 65535.
  return (s.size() * 0x9E3 + c(0) * 0x2F + c(s.size() / 2) * 0x61 + c(s.size() - 1) * 0x3B1 + kind * 0x5555) & 0xFFFF;
}

// A null feature is accepted, so callers hand over the result of a lookup without testing it.
void BaselineWatch::Hit(const BaselineFeature* feature, uint32_t begin, uint32_t end, std::vector<BaselineHit>& hits,
                        std::string_view used) const {
  // Most features a sheet uses meet the target: their message is never made.
  if (!feature || !FallsShort(*feature, target_) || Guarded(*feature)) return;
  hits.push_back(BaselineHit{begin, end, BaselineMessage(*feature, target_, used), feature->name, feature->discouraged});
}

bool BaselineWatch::Guarded(const BaselineFeature& feature) const {
  // Compares feature names, not the words in the sheet: a condition that tests one property also
  // silences the other names that belong to the same feature.
  return std::find(guards_.begin(), guards_.end(), feature.name) != guards_.end();
}

namespace {

// True when the block holding the declaration at `nameTok` declares a
// vendor-prefixed form of `property` before it (-webkit-user-select, then
// user-select): the browsers that lack the standard name read that one.
bool AfterPrefixedFallback(std::string_view text, const std::vector<Token>& tokens, size_t nameTok,
                           std::string_view property) {
  auto blank = [&](size_t i) { return tokens[i].kind == Tok::Whitespace || tokens[i].kind == Tok::Comment; };
  std::string word;
  int depth = 0;
  // Walks backwards, so a closing bracket raises the depth and an opening one lowers it. Names
  // inside nested blocks or functions are at a depth above 0 and are passed over. An opening
  // bracket met at depth 0 is the enclosing one and ends the search.
  for (size_t i = nameTok; i-- > 0;) {
    const Tok k = tokens[i].kind;
    if (k == Tok::RightCurly || k == Tok::RightParen || k == Tok::RightSquare) {
      ++depth;
    } else if (k == Tok::LeftCurly || k == Tok::LeftParen || k == Tok::LeftSquare || k == Tok::Function) {
      if (depth-- == 0) return false;  // the block's own "{"
    } else if (depth == 0 && k == Tok::Ident) {
      size_t next = i + 1;
      while (next < nameTok && blank(next)) ++next;
      // An ident counts as a property name if a colon follows it, blanks aside. This skips values
      // such as the "none" in "color: none;".
      if (next >= nameTok || tokens[next].kind != Tok::Colon) continue;
      const std::string_view name = Lower(cssformat::TokenText(text, tokens[i]), word);
      // For "user-select", the 19 characters of "-webkit-user-select" leave a dash at 7, which is
      // also the first dash after the start. For a property "select" the dash would have to be at
      // 12, so this name does not match.
      if (name.size() > property.size() + 2 && name[0] == '-' && name.ends_with(property) &&
          name[name.size() - property.size() - 1] == '-' && name.find('-', 1) == name.size() - property.size() - 1) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

// Checks the property, then each token of its value in [vb, ve). hits is shared with earlier
// declarations, so first marks where this one's begin, both for finding repeats and for taking
// them back at the end.
void BaselineWatch::Declaration(std::string_view text, const std::vector<Token>& tokens, size_t nameTok, size_t vb,
                                size_t ve, std::string_view property, bool afterFallback,
                                std::vector<BaselineHit>& hits) const {
  if (afterFallback || target_.kind == BaselineTarget::Off) return;
  const size_t first = hits.size();
  const Token& name = tokens[nameTok];
  // One declaration is one use: a feature its property already names is not
  // named again at its value (user-select: none).
  auto hit = [&](const BaselineFeature* f, uint32_t begin, uint32_t end, std::string_view used) {
    if (!f) return;
    for (size_t i = first; i < hits.size(); ++i) {
      if (hits[i].feature == f->name) return;
    }
    Hit(f, begin, end, hits, used);
  };
  // A cursor the browser lacks shows the default one: nothing a user would
  // act on, so by default cursor keywords give no warning (a stricter line
  // still names them). A font family with another after it falls back to
  // that one.
  const bool cursor = property == "cursor" && target_.kind == BaselineTarget::Widely;
  const bool families = property == "font-family" || property == "font";
  const auto followedByFamily = [&](size_t i) {
    size_t next = i + 1;
    while (next < ve && (tokens[next].kind == Tok::Whitespace || tokens[next].kind == Tok::Comment)) ++next;
    // In "font-family: system-ui, sans-serif" the comma after system-ui silences it; the last
    // family in the list has nothing to fall back to and is checked.
    return next < ve && tokens[next].kind == Tok::Comma;
  };
  // The property's entry is looked up only once a sign says it may matter.
  const size_t propertySign = BaselineSigns::Sign(property, BaselineSigns::kProperty);
  // The table keeps the CSS-wide keywords as values of a property named "*".
  static const size_t globalSign = BaselineSigns::Sign("*", BaselineSigns::kProperty);
  const BaselineTable::PropertyEntry* entry = nullptr;
  bool looked = false;
  auto values = [&]() -> const BaselineTable::Names* {
    // looked remembers a failed search too, so a property the table lacks is searched for once,
    // not at each value.
    if (!looked) entry = table_.Property(property);
    looked = true;
    return entry ? &entry->values : nullptr;
  };
  // The call to values() is what fills entry, so it has to stand before entry->named; a null
  // result stops the test there.
  if (signs_->Has(propertySign) && values() && entry->named) hit(&entry->feature, name.begin, name.end, property);
  std::string word;
  // The walk is flat: tokens inside functions are visited too, so a unit within calc() is checked
  // like one outside.
  for (size_t i = vb; i < ve; ++i) {
    const Token& t = tokens[i];
    if (t.kind == Tok::Ident) {
      const std::string_view v = cssformat::TokenText(text, t);
      // A CSS-wide keyword is a feature of its own, whatever the property.
      if (signs_->Has(BaselineSigns::Pair(globalSign, v)) && IsCssWideKeyword(v)) {
        Lower(v, word);
        hit(table_.Find(BaselineTable::Values, "*", word), t.begin, t.end, word);
        continue;
      }
      if (signs_->Has(BaselineSigns::Pair(propertySign, v)) && !cursor && !(families && followedByFamily(i))) {
        Lower(v, word);
        hit(BaselineTable::Find(values(), word), t.begin, t.end, std::string(property) + ": " + word);
      }
    } else if (t.kind == Tok::Function) {
      const std::string_view written = cssformat::TokenText(text, t);  // "fit-content("
      const std::string_view fn = written.substr(0, written.size() - 1);
      // The property may name the function apart from a keyword of its name
      // (width: fit-content() and width: fit-content), "name(" in the table.
      const bool own = signs_->Has(BaselineSigns::Pair(propertySign, written));
      const bool value = signs_->Has(BaselineSigns::Pair(propertySign, fn));
      if (!own && !value && !MayFallShort(fn, BaselineSigns::kFunction)) continue;
      // The form with "(" is looked up first, then the bare name as a value of the property, then
      // the general function. word is overwritten by the next Lower, so the first lookup has to be
      // finished by then.
      const BaselineFeature* f = own ? BaselineTable::Find(values(), Lower(written, word)) : nullptr;
      Lower(fn, word);
      // A property's own entry for the function (left: anchor()) is the more precise.
      if (!f && value) f = BaselineTable::Find(values(), word);
      if (!f) f = table_.Find(BaselineTable::Functions, word);
      hit(f, t.begin, t.end, word + "()");
    } else if (t.kind == Tok::Dimension) {
      const std::string_view unit = UnitOf(cssformat::TokenText(text, t));
      // For "100dvh" the sign of "dvh" is tested before the unit is lowered and looked up.
      if (MayFallShort(unit, BaselineSigns::kUnit)) {
        Lower(unit, word);
        hit(table_.Find(BaselineTable::Units, word), t.begin, t.end, word);
      }
    }
  }
  // Looked for only once there is something to warn about: most declarations have nothing.
  if (hits.size() > first && AfterPrefixedFallback(text, tokens, nameTok, property)) hits.resize(first);
}

void BaselineWatch::Descriptor(const Token& name, std::string_view atRule, std::string_view descriptor,
                               std::vector<BaselineHit>& hits) const {
  // This sign covers the descriptor's name alone. The lookup then needs both names in lower case,
  // as neither is lowered here.
  if (!MayFallShort(descriptor, BaselineSigns::kDescriptor)) return;
  const BaselineFeature* f = table_.Find(BaselineTable::Descriptors, atRule, descriptor);
  // @function's result is named once, at @function.
  const BaselineFeature* rule = table_.Find(BaselineTable::AtRules, atRule);
  if (f && rule && rule->name == f->name) return;
  Hit(f, name.begin, name.end, hits, std::string(atRule) + " " + std::string(descriptor));
}

void BaselineWatch::Pseudo(uint32_t begin, uint32_t end, std::string_view name, bool function, std::string_view used,
                           std::vector<BaselineHit>& hits) const {
  // One test serves both forms, because signs leave out "()". A functional pseudo prefers its
  // "name()" entry and falls back to the plain name, so a table with one entry for both still
  // works.
  if (!MayFallShort(name, BaselineSigns::kSelector)) return;
  const BaselineFeature* f = nullptr;
  if (function) f = table_.Find(BaselineTable::Selectors, std::string(name) + "()");
  Hit(f ? f : table_.Find(BaselineTable::Selectors, name), begin, end, hits, used);
}

void BaselineWatch::Nesting(const Token& amp, std::vector<BaselineHit>& hits) const {
  if (!MayFallShort("&", BaselineSigns::kSelector)) return;
  Hit(table_.Find(BaselineTable::Selectors, "&"), amp.begin, amp.end, hits);
}

void BaselineWatch::AtRule(const Token& at, std::string_view lowerName, std::vector<BaselineHit>& hits) const {
  if (!MayFallShort(lowerName, BaselineSigns::kAtRule)) return;
  // The hit covers the at-keyword, not the prelude or the block.
  Hit(table_.Find(BaselineTable::AtRules, lowerName), at.begin, at.end, hits, lowerName);
}

void BaselineWatch::ContainerQuery(const Token& fn, std::string_view lowerKey, std::vector<BaselineHit>& hits) const {
  // These keys are stored as descriptors of "@container". The message closes the bracket the key
  // ends with, so "style(" is shown as "style()".
  if (!MayFallShort(lowerKey, BaselineSigns::kDescriptor)) return;
  Hit(table_.Find(BaselineTable::Descriptors, "@container", lowerKey), fn.begin, fn.end, hits,
      std::string(lowerKey) + ")");
}

void BaselineWatch::MediaRange(const Token& op, std::vector<BaselineHit>& hits) const {
  if (!MayFallShort("range_syntax", BaselineSigns::kMedia)) return;
  // The lookup uses a fixed key, whatever operator was written; the operator's token just gives
  // the place.
  Hit(table_.Find(BaselineTable::Media, "range_syntax"), op.begin, op.end, hits);
}

void BaselineWatch::MediaFeature(const Token& name, std::string_view lowerFeature,
                                 std::vector<BaselineHit>& hits) const {
  if (!MayFallShort(lowerFeature, BaselineSigns::kMedia)) return;
  Hit(table_.Find(BaselineTable::Media, lowerFeature), name.begin, name.end, hits, lowerFeature);
}

void BaselineWatch::EnterSupports(std::string_view text, const std::vector<Token>& tokens, size_t b, size_t e) {
  // Remembers how many guards were in force, so nested @supports blocks add to the outer ones and
  // LeaveSupports takes back just its own.
  marks_.push_back(guards_.size());
  auto guard = [this](const BaselineFeature* f) {
    if (f) guards_.push_back(f->name);
  };
  std::string word;
  std::string property;  // of the declaration being tested, lower case
  int depth = 0;
  int negatedBelow = -1;  // inside "not (...)": the depth it ends at, else -1
  bool negateNext = false;
  for (size_t i = b; i < e; ++i) {
    const Token& t = tokens[i];
    const std::string_view written = cssformat::TokenText(text, t);
    if (t.kind == Tok::LeftParen || t.kind == Tok::Function) {
      // In "not (a: b)" the bracket opens at depth 0, so negatedBelow is 0 until the ")" brings
      // depth back to 0. Nothing in between is guarded: the block applies where that test fails. A
      // "not" further in leaves the outer mark alone.
      if (negateNext && negatedBelow < 0) negatedBelow = depth;
      negateNext = false;
      ++depth;
      if (t.kind != Tok::Function || negatedBelow >= 0) continue;
      Lower(written.substr(0, written.size() - 1), word);
      // With no property before it, as for selector(), the function gives no guard itself; its
      // contents are still read by the turns that follow.
      if (!property.empty()) {
        const BaselineFeature* f = table_.Find(BaselineTable::Values, property, word);
        guard(f ? f : table_.Find(BaselineTable::Functions, word));
      }
      continue;
    }
    if (t.kind == Tok::RightParen) {
      --depth;
      if (depth == negatedBelow) negatedBelow = -1;
      // Ends the tested declaration, so words of the next test are not taken as its values.
      property.clear();
      continue;
    }
    // Besides testing for "not", this leaves the lowered ident in word, which the ident branch
    // below relies on.
    if (t.kind == Tok::Ident && Lower(written, word) == "not") {
      negateNext = true;
      continue;
    }
    if (negatedBelow >= 0) continue;
    if (t.kind == Tok::Ident) {
      size_t next = i + 1;
      while (next < e && (tokens[next].kind == Tok::Whitespace || tokens[next].kind == Tok::Comment)) ++next;
      if (next < e && tokens[next].kind == Tok::Colon) {
        property = word;
        guard(table_.Find(BaselineTable::Properties, property));
        // Jumps onto the colon, so it is not read below as the start of a pseudo. In "(display:
        // grid)" the property is guarded here and "grid" as its value on a later turn.
        i = next;
      } else if (!property.empty()) {
        guard(table_.Find(BaselineTable::Values, property, word));
      }
    } else if (t.kind == Tok::Colon) {
      // selector(:has(a)) and selector(::marker): the pseudo after the colons.
      size_t n = i + 1;
      // For "::marker" the second colon gets a turn of its own and guards the same feature again,
      // which is harmless, as Guarded looks for one match.
      if (n < e && tokens[n].kind == Tok::Colon) ++n;
      if (n < e && (tokens[n].kind == Tok::Ident || tokens[n].kind == Tok::Function)) {
        std::string_view name = cssformat::TokenText(text, tokens[n]);
        const bool function = tokens[n].kind == Tok::Function;
        if (function) name.remove_suffix(1);
        Lower(name, word);
        // Prefers the "name()" entry as Pseudo does, so a guard carries the feature name that a
        // use in the block would give.
        const BaselineFeature* f = function ? table_.Find(BaselineTable::Selectors, word + "()") : nullptr;
        guard(f ? f : table_.Find(BaselineTable::Selectors, word));
      }
    } else if (t.kind == Tok::Delim && written == "&") {
      guard(table_.Find(BaselineTable::Selectors, "&"));
    } else if (t.kind == Tok::AtKeyword) {
      guard(table_.Find(BaselineTable::AtRules, Lower(written, word)));
    } else if (t.kind == Tok::Dimension) {
      guard(table_.Find(BaselineTable::Units, Lower(UnitOf(written), word)));
    }
  }
}

void BaselineWatch::LeaveSupports() {
  // A call without a matching EnterSupports does nothing. Otherwise the guards shrink to the
  // remembered count, and those of outer blocks stay.
  if (marks_.empty()) return;
  guards_.resize(marks_.back());
  marks_.pop_back();
}

}  // namespace stylora::current
