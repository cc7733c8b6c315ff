#include "targets.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace cssformat {
namespace {

constexpr Target kAll{"all", "every browser", false, false, false};

// browser_targets.inc holds four tables; each array below takes one and
// lets the other three lines expand to nothing. Every table but the first
// is sorted by name: the generator writes them so.
#define CSSFORMAT_TARGET(Name, Browsers, HexAlpha, MediaRange, Keyframes)
#define CSSFORMAT_UNPREFIXED(Property, Targets)
#define CSSFORMAT_PREFIXED(Property, Targets)
#define CSSFORMAT_PREFIXED_VALUE(Value, Targets)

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

#undef CSSFORMAT_TARGET
#undef CSSFORMAT_UNPREFIXED
#undef CSSFORMAT_PREFIXED
#undef CSSFORMAT_PREFIXED_VALUE

static_assert(kTargets.size() <= 32, "a target is a bit of a 32-bit mask");

constexpr bool Sorted(const auto& table) {
  for (size_t k = 1; k < table.size(); ++k) {
    if (!(table[k - 1].first < table[k].first)) return false;
  }
  return true;
}
static_assert(Sorted(kUnprefixed) && Sorted(kPrefixed) && Sorted(kPrefixedValues), "tables are looked up by name");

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
  return known && !some;
}

bool ValueReadByNone(const Target& target, std::string_view value) {
  bool known = false;
  const bool some = Lookup(kPrefixedValues, target, value, known);
  return known && !some;
}

}  // namespace cssformat
