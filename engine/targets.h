// The browsers a sheet is compressed for, and the rewrites all of them read
// alike. The table is generated from browser data (browser_targets.inc).
#pragma once

#include <string_view>

#include "cssformat.h"

namespace cssformat {

struct Target {
  std::string_view name;
  std::string_view browsers;  // the oldest version of each core browser
  bool hexAlpha = false;      // "#rrggbbaa", "#rgba"
  bool mediaRange = false;    // "(width>=40em)"
  bool keyframes = false;     // @keyframes unprefixed
};

// The target of that name; "all" and any name the table lacks ask for every
// browser, so nothing that only some read is written.
const Target& FindTarget(std::string_view name);

// Whether every browser of `target` reads `property` (lower case, without
// a prefix) unprefixed, so that a vendor-prefixed twin before it is dead;
// false for "all" and for properties no browser ever prefixed.
bool ReadsUnprefixed(const Target& target, std::string_view property);

// Whether no browser of `target` reads the vendor-prefixed property
// `prefixed` (lower case), so that each drops a declaration of it as
// unknown; false for "all". A name the data does not list is read by none
// where no target browser reads any unlisted name of its prefix ("-ms-"
// for today's browsers).
bool ReadByNone(const Target& target, std::string_view prefixed);

// The same for a vendor-prefixed value: a function as "name(" or a keyword
// of a property as "property:keyword", lower case. A declaration that holds
// one is dropped by each browser as invalid.
bool ValueReadByNone(const Target& target, std::string_view value);

// ValueReadByNone for a keyword "property:keyword" that, where the data does
// not list it, is taken by its prefix: only for a property that takes no
// names of the author's own.
bool KeywordReadByNone(const Target& target, std::string_view value);

// Whether no browser of `target` reads any name of the vendor prefix that
// `name` starts with, beyond those the data lists one by one: a pseudo-class
// or pseudo-element without its colons ("-ms-input-placeholder").
bool UnlistedReadByNone(const Target& target, std::string_view name);

// Whether every browser of `target` reads the keyword of "property:keyword"
// (lower case) unprefixed, so that a declaration of that one keyword always
// applies; false for "all" and for keywords never prefixed.
bool ReadsUnprefixedValue(const Target& target, std::string_view value);

// The environment variable through which a caller of the C export names the
// target; the 40 arguments of the call stay as they are.
inline constexpr const char* kTargetVariable = CSSFORMAT_TARGET_VARIABLE;

}  // namespace cssformat
