#include "targets.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace cssformat {
namespace {

constexpr Target kAll{"all", "every browser", false, false, false};

#define CSSFORMAT_UNPREFIXED(Property, Targets)
constexpr std::array kTargets = {
#define CSSFORMAT_TARGET(Name, Browsers, HexAlpha, MediaRange, Keyframes) \
  Target{Name, Browsers, HexAlpha, MediaRange, Keyframes},
#include "browser_targets.inc"
#undef CSSFORMAT_TARGET
};
#undef CSSFORMAT_UNPREFIXED

// Sorted by name: the generator writes them so.
#define CSSFORMAT_TARGET(Name, Browsers, HexAlpha, MediaRange, Keyframes)
constexpr std::array kUnprefixed = {
#define CSSFORMAT_UNPREFIXED(Property, Targets) std::pair<std::string_view, uint32_t>{Property, Targets},
#include "browser_targets.inc"
#undef CSSFORMAT_UNPREFIXED
};
#undef CSSFORMAT_TARGET
static_assert(kTargets.size() <= 32, "a target is a bit of a 32-bit mask");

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
  if (&target < kTargets.data() || &target >= kTargets.data() + kTargets.size()) return false;
  const auto bit = static_cast<uint32_t>(&target - kTargets.data());
  const auto it = std::lower_bound(kUnprefixed.begin(), kUnprefixed.end(), property,
                                   [](const auto& entry, std::string_view name) { return entry.first < name; });
  return it != kUnprefixed.end() && it->first == property && (it->second >> bit & 1) != 0;
}

}  // namespace cssformat
