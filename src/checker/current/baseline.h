// Baseline: whether every major browser supports a CSS feature yet, read
// from the generated "baseline.ini" (web-features). The current level warns at
// each use of a feature that falls short of the target the user chose, unless
// the sheet guards it (inside @supports of that feature, or after a fallback
// declaration of the same property in the same rule).
//
// A feature's status is the data's own, as of the data's date: results never
// depend on the machine's clock, so they change only with a newer table.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tokenizer.h"

namespace stylora {

// What the sheet is held to: widely available (the default), newly
// available, Baseline in a given year or before, or no Baseline warnings.
struct BaselineTarget {
  enum Kind : uint8_t { Widely, Newly, Year, Off };
  Kind kind = Widely;
  int year = 0;  // for Year
  bool operator==(const BaselineTarget&) const = default;
};

// Reads "widely", "newly", "off" or a year of four digits ("2023"), in any
// case; false for anything else, and `target` is left as it was.
bool ParseBaselineTarget(std::string_view text, BaselineTarget& target);
// The text ParseBaselineTarget reads back.
std::string BaselineTargetText(const BaselineTarget& target);

// The table's file in a definition folder (ending in "/"), and its name as a
// definition file's.
inline constexpr const char* kBaselineFileName = "baseline.ini";
inline constexpr const char* kBaselineTableName = "baseline";

}  // namespace stylora

namespace stylora::current {

// Quick signs of names, case folded: a name is looked up only when its sign
// is among those of the entries that fall short of the target. Most names of
// a sheet have none, and a check pays for the lookups of those that might.
class BaselineSigns {
 public:
  // A selector is signed without its "()"; a descriptor by its own name.
  enum Kind : uint8_t { kProperty, kValue, kFunction, kUnit, kSelector, kAtRule, kMedia, kDescriptor };
  // The sign of an entry of `section` whose first field is `key`.
  static size_t Sign(uint8_t section, std::string_view key, std::string_view second);
  static size_t Sign(std::string_view name, Kind kind);
  // A value is signed with its property's sign: "display: contents".
  static size_t Pair(size_t propertySign, std::string_view value) {
    return (propertySign * 0x9E37 + Sign(value, kValue)) & 0xFFFF;
  }
  void Set(size_t sign) { bits_.set(sign); }
  bool Has(size_t sign) const { return bits_.test(sign); }

 private:
  std::bitset<1 << 16> bits_;
};

struct BaselineFeature {
  enum Status : uint8_t { Limited, Newly, Widely };
  Status status = Limited;
  int year = 0;      // the year it became newly available; 0 for none
  std::string name;  // the feature's name in web-features: "text-wrap: balance"
  // Deprecated by the data: warned about at every line but "off", with the
  // features to use instead ("\"clip-path\""), if the data names any.
  bool discouraged = false;
  std::string instead;
};

class BaselineTable {
  // Looked up by string_view: a check makes no string per token.
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

 public:
  using Names = std::unordered_map<std::string, BaselineFeature, Hash, std::equal_to<>>;
  enum Section : uint8_t { Properties, Values, AtRules, Descriptors, Selectors, Functions, Media, Units, kSections };

  // Reads the file; false when it is missing or unreadable or holds no entry.
  bool Load(const std::string& path);
  // For tests: one entry. `key` is the entry's first field, `second` the
  // value of a property or the descriptor of an at-rule.
  void Add(Section section, std::string key, std::string second, BaselineFeature feature);

  // Lookups by lower-case name; null when the table does not name it.
  // A selector is looked up without colons, "name()" for a functional one.
  const BaselineFeature* Find(Section section, std::string_view key, std::string_view second = {}) const;
  // A property with its values, found once for a declaration; null when
  // the table names neither.
  struct PropertyEntry {
    bool named = false;  // the property itself has an entry
    BaselineFeature feature;
    Names values;
  };
  const PropertyEntry* Property(std::string_view lowerName) const;
  static const BaselineFeature* Find(const Names* names, std::string_view key);
  // Every property entry, and every entry of a section without a second key.
  const std::unordered_map<std::string, PropertyEntry, Hash, std::equal_to<>>& AllProperties() const {
    return properties_;
  }
  const Names& Entries(Section section) const { return flat_[section]; }
  const std::unordered_map<std::string, Names, Hash, std::equal_to<>>& AllDescriptors() const { return descriptors_; }
  // The signs of the entries not widely available, or not newly available.
  const BaselineSigns& NotWidely() const { return notWidely_; }
  const BaselineSigns& NotNewly() const { return notNewly_; }

  const std::string& DataDate() const { return dataDate_; }

 private:
  Names flat_[kSections];
  std::unordered_map<std::string, PropertyEntry, Hash, std::equal_to<>> properties_;  // Properties and Values
  std::unordered_map<std::string, Names, Hash, std::equal_to<>> descriptors_;
  BaselineSigns notWidely_;
  BaselineSigns notNewly_;
  std::string dataDate_;
  std::unordered_map<std::string, std::string> discouraged_;  // feature name, what to use instead
  size_t entries_ = 0;
};

// True when `feature` does not meet `target`.
bool FallsShort(const BaselineFeature& feature, const BaselineTarget& target);

// The warning for a use of `feature` under `target`; empty when it meets it.
//   "text-wrap: balance": Baseline 2024, newly available; not yet widely available
//   "@scope": limited availability
// `used` is what the sheet writes ("cursor: zoom-in"); the feature's name
// follows in brackets where it says something else.
std::string BaselineMessage(const BaselineFeature& feature, const BaselineTarget& target, std::string_view used = {});

// One warning found: a byte range of the text and its message.
struct BaselineHit {
  uint32_t begin = 0;
  uint32_t end = 0;
  std::string text;
  std::string_view feature;  // the feature's name, as the table holds it
  bool deprecated = false;
};

// Looks at the uses the checking pass shows it, in the order of the sheet,
// and keeps the @supports guards of the blocks it is inside.
class BaselineWatch {
 public:
  BaselineWatch(const BaselineTable& table, BaselineTarget target);

  // A declaration of `property` (lower case) with its value tokens [vb, ve).
  // After a fallback declaration of the same property it is guarded whole.
  void Declaration(std::string_view text, const std::vector<cssformat::Token>& tokens, size_t nameTok, size_t vb,
                   size_t ve, std::string_view property, bool afterFallback, std::vector<BaselineHit>& hits) const;
  // A descriptor of an at-rule ("@font-face", "font-display").
  void Descriptor(const cssformat::Token& name, std::string_view atRule, std::string_view descriptor,
                  std::vector<BaselineHit>& hits) const;
  // A pseudo-class or -element from its first colon to the end of its name;
  // `name` is lower case without colons and "(".
  void Pseudo(uint32_t begin, uint32_t end, std::string_view name, bool function, std::string_view used,
              std::vector<BaselineHit>& hits) const;
  // The nesting selector "&".
  void Nesting(const cssformat::Token& amp, std::vector<BaselineHit>& hits) const;
  void AtRule(const cssformat::Token& at, std::string_view lowerName, std::vector<BaselineHit>& hits) const;
  void MediaFeature(const cssformat::Token& name, std::string_view lowerFeature, std::vector<BaselineHit>& hits) const;
  // A query function of @container: `lowerKey` is "style(" or "scroll-state(".
  void ContainerQuery(const cssformat::Token& fn, std::string_view lowerKey, std::vector<BaselineHit>& hits) const;
  // A media query in the range form ("width >= 40em"), at its first comparison.
  void MediaRange(const cssformat::Token& op, std::vector<BaselineHit>& hits) const;

  // The prelude tokens [b, e) of an @supports whose block is read next; its
  // features count as guarded until the matching LeaveSupports. A test under
  // "not" guards nothing.
  void EnterSupports(std::string_view text, const std::vector<cssformat::Token>& tokens, size_t b, size_t e);
  void LeaveSupports();

 private:
  void Hit(const BaselineFeature* feature, uint32_t begin, uint32_t end, std::vector<BaselineHit>& hits,
           std::string_view used = {}) const;
  bool Guarded(const BaselineFeature& feature) const;

  bool MayFallShort(std::string_view name, BaselineSigns::Kind kind) const {
    return signs_->Has(BaselineSigns::Sign(name, kind));
  }

  const BaselineTable& table_;
  BaselineTarget target_;
  const BaselineSigns* signs_;
  std::unique_ptr<BaselineSigns> yearSigns_;  // a year's own, made for the watch
  std::vector<std::string> guards_;           // feature names tested by the enclosing @supports
  std::vector<size_t> marks_;                 // guards_ size at each EnterSupports
};

}  // namespace stylora::current
