#include "targets.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace cssformat {
namespace {

constexpr Target kAll{"all", "every browser", false, false, false};

// browser_targets.inc holds six tables; each array below takes one and
// lets the other lines expand to nothing. Every table but the first
// is sorted by name: the generator writes them so.
#define CSSFORMAT_TARGET(Name, Browsers, HexAlpha, MediaRange, Keyframes)
#define CSSFORMAT_UNPREFIXED(Property, Targets)
#define CSSFORMAT_PREFIXED(Property, Targets)
#define CSSFORMAT_PREFIXED_VALUE(Value, Targets)
#define CSSFORMAT_UNPREFIXED_VALUE(Value, Targets)
#define CSSFORMAT_PREFIX(Prefix, Targets)

#undef CSSFORMAT_TARGET
#define CSSFORMAT_TARGET(Name, Browsers, HexAlpha, MediaRange, Keyframes) \
  Target{Name, Browsers, HexAlpha, MediaRange, Keyframes},
constexpr std::array kTargets = {
#include "browser_targets.inc"
};
#undef CSSFORMAT_TARGET
#define CSSFORMAT_TARGET(Name, Browsers, HexAlpha, MediaRange, Keyframes)

using Entry = std::pair<std::string_view, uint32_t>;

#undef CSSFORMAT_UNPREFIXED
#define CSSFORMAT_UNPREFIXED(Property, Targets) Entry{Property, Targets},
constexpr std::array kUnprefixed = {
#include "browser_targets.inc"
};
#undef CSSFORMAT_UNPREFIXED
#define CSSFORMAT_UNPREFIXED(Property, Targets)

#undef CSSFORMAT_PREFIXED
#define CSSFORMAT_PREFIXED(Property, Targets) Entry{Property, Targets},
constexpr std::array kPrefixed = {
#include "browser_targets.inc"
};
#undef CSSFORMAT_PREFIXED
#define CSSFORMAT_PREFIXED(Property, Targets)

#undef CSSFORMAT_PREFIXED_VALUE
#define CSSFORMAT_PREFIXED_VALUE(Value, Targets) Entry{Value, Targets},
constexpr std::array kPrefixedValues = {
#include "browser_targets.inc"
};
#undef CSSFORMAT_PREFIXED_VALUE
#define CSSFORMAT_PREFIXED_VALUE(Value, Targets)

#undef CSSFORMAT_UNPREFIXED_VALUE
#define CSSFORMAT_UNPREFIXED_VALUE(Value, Targets) Entry{Value, Targets},
constexpr std::array kUnprefixedValues = {
#include "browser_targets.inc"
};
#undef CSSFORMAT_UNPREFIXED_VALUE
#define CSSFORMAT_UNPREFIXED_VALUE(Value, Targets)

#undef CSSFORMAT_PREFIX
#define CSSFORMAT_PREFIX(Prefix, Targets) Entry{Prefix, Targets},
constexpr std::array kPrefixes = {
#include "browser_targets.inc"
};

#undef CSSFORMAT_TARGET
#undef CSSFORMAT_UNPREFIXED
#undef CSSFORMAT_PREFIXED
#undef CSSFORMAT_PREFIXED_VALUE
#undef CSSFORMAT_UNPREFIXED_VALUE
#undef CSSFORMAT_PREFIX

static_assert(kTargets.size() <= 32, "a target is a bit of a 32-bit mask");

constexpr bool Sorted(const auto& table) {
  for (size_t k = 1; k < table.size(); ++k) {
    if (!(table[k - 1].first < table[k].first)) return false;
  }
  return true;
}
static_assert(Sorted(kUnprefixed) && Sorted(kPrefixed) && Sorted(kPrefixedValues) && Sorted(kUnprefixedValues) &&
                  Sorted(kPrefixes),
              "tables are looked up by name");

// Whether the `table` entry of `name` has the bit of `target`; `known`
// tells whether the table has the name at all.
bool Lookup(const auto& table, const Target& target, std::string_view name, bool& known) {
  known = false;
  if (&target < kTargets.data() || &target >= kTargets.data() + kTargets.size()) return false;
  const auto bit = static_cast<uint32_t>(&target - kTargets.data());
  const auto it = std::lower_bound(table.begin(), table.end(), name,
                                   [](const auto& entry, std::string_view n) { return entry.first < n; });
  known = it != table.end() && it->first == name;
  return known && (it->second >> bit & 1) != 0;
}

// Whether no browser of `target` reads any name of the vendor prefix that
// `name` starts with, beyond those the tables list one by one.
bool PrefixReadByNone(const Target& target, std::string_view name) {
  const size_t dash = name.size() > 1 && name[0] == '-' ? name.find('-', 1) : std::string_view::npos;
  if (dash == std::string_view::npos) return false;
  bool known = false;
  const bool some = Lookup(kPrefixes, target, name.substr(0, dash + 1), known);
  return known && !some;
}
}  // namespace

const Target& FindTarget(std::string_view name) {
  for (const Target& t : kTargets) {
    if (t.name == name) return t;
  }
  // A year after the data's last one gets that year's browsers: older ones,
  // so nothing is written that the asked-for browsers could not read.
  const bool year = name.size() == 4 && name.find_first_not_of("0123456789") == std::string_view::npos;
  const Target* last = nullptr;
  for (const Target& t : kTargets) {
    if (t.name.size() == 4 && t.name.find_first_not_of("0123456789") == std::string_view::npos) last = &t;
  }
  if (year && last != nullptr && name > last->name) return *last;
  return kAll;
}

bool ReadsUnprefixed(const Target& target, std::string_view property) {
  bool known = false;
  return Lookup(kUnprefixed, target, property, known);
}

bool ReadByNone(const Target& target, std::string_view prefixed) {
  bool known = false;
  const bool some = Lookup(kPrefixed, target, prefixed, known);
  return known ? !some : PrefixReadByNone(target, prefixed);
}

bool ValueReadByNone(const Target& target, std::string_view value) {
  bool known = false;
  const bool some = Lookup(kPrefixedValues, target, value, known);
  // A keyword of a prefix may be a name of the author's own (an animation
  // "-ms-fade"): only functions are taken by their prefix.
  return known ? !some : !value.empty() && value.back() == '(' && PrefixReadByNone(target, value);
}

bool KeywordReadByNone(const Target& target, std::string_view value) {
  bool known = false;
  const bool some = Lookup(kPrefixedValues, target, value, known);
  if (known) return !some;
  const size_t colon = value.find(':');
  return colon != std::string_view::npos && PrefixReadByNone(target, value.substr(colon + 1));
}

bool UnlistedReadByNone(const Target& target, std::string_view name) { return PrefixReadByNone(target, name); }

bool ReadsUnprefixedValue(const Target& target, std::string_view value) {
  bool known = false;
  return Lookup(kUnprefixedValues, target, value, known);
}

}  // namespace cssformat
