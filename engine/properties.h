// What the optimiser knows about property names: which properties can touch
// the same value (so their order matters), which carry colours, and where a
// zero length may lose its unit. Names are passed in lower case, custom
// properties as written.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace cssformat {

// "-webkit-box-shadow" gives "box-shadow"; custom properties stay whole.
std::string_view Unprefixed(std::string_view name);

bool IsCustomProperty(std::string_view name);

// True when the two declarations may set the same longhand, so that swapping
// them or moving one past the other could change what wins: the same name,
// prefixed and standard forms, a shorthand and its longhands, logical and
// physical sides. It errs on the side of "yes" for names it does not know.
bool Overlaps(std::string_view a, std::string_view b);

// The parts of Overlaps, for a caller that reads each name once and then
// compares numbers: whether a name is plain (lower-case letters and "-"),
// and the families of longhands an unprefixed plain name reaches (at most
// three). Two plain names other than "all" overlap when their unprefixed
// forms are equal or share a family.
bool PlainPropertyName(std::string_view name);
size_t OverlapFamilies(std::string_view base, std::array<std::string_view, 3>& out);

// Properties whose values hold colours a browser reads as colours.
bool CarriesColor(std::string_view name);

// Properties where "0" means the same as a zero length with a unit.
bool UnitlessZeroLength(std::string_view name);

// The CSS-wide keywords, which a shorthand cannot mix with other values.
bool IsCssWideKeyword(std::string_view lowerValue);

}  // namespace cssformat
