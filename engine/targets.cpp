#include "targets.h"

#include <array>

namespace cssformat {
namespace {

constexpr Target kAll{"all", "every browser", false, false};

constexpr std::array kTargets = {
#define CSSFORMAT_TARGET(Name, Browsers, HexAlpha, MediaRange) Target{Name, Browsers, HexAlpha, MediaRange},
#include "browser_targets.inc"
#undef CSSFORMAT_TARGET
};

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

}  // namespace cssformat
