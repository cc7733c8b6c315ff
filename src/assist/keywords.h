// The keyword refresh (`RefreshParser`): the known-property rules
// of a rule set, the lines between "//@@@CSS" and "//CSS@@@", replaced by the
// property list of the general CSS definition file.
//
// The refresh rewrites the same region every time, so refreshing twice gives
// the text of refreshing once; without entries to put in, the text stays.
#pragma once

#include <string>
#include <vector>

#include "assist/rules.h"

namespace stylora {

// "cssdefs/CSS General.ini" in `program_folder` (with its trailing "/"):
// always the general definitions, whatever level the checker uses.
std::string KnownPropertiesFile(const std::string& program_folder);

// The entries of section "%properties" of `definition_file`, each verbatim, in
// file order; empty when the file is missing or unreadable or has none.
std::vector<std::string> ReadKnownProperties(const std::string& definition_file);

// Steps 2 to 5 on a rule text whose lines end in CR LF: the text between the
// end of the first "//@@@CSS" and the start of the first "//CSS@@@" becomes
// CR LF, one keyword rule per name ("scssstyle 'N' scssstyle tcssresword" and
// CR LF), and one more CR LF. A missing marker or an empty list leaves the
// text as it is.
std::string ReplaceKnownProperties(const std::string& text, const std::vector<std::string>& names);

// The property names the editor completes and colours: those of today's CSS
// ("CSS Current.ini") with those of the general definitions.
struct TKnownProperties {
  // Standard names first, in alphabetical order; then the unprefixed names
  // only the general definitions hold, in their order; then vendor-prefixed
  // and legacy names, in alphabetical order.
  std::vector<std::string> completion;
  // Every name of the list, and the "-webkit-", "-moz-", "-ms-" and "-o-"
  // forms of every standard one: a prefixed name of a known property is known.
  std::vector<std::string> keywords;
};

// "cssdefs/CSS Current.ini" in `program_folder` (with its trailing "/").
std::string CurrentPropertiesFile(const std::string& program_folder);

// The lists from the "properties" section of `current_file` and the names of
// `general`; a missing current file leaves the general names alone.
TKnownProperties MergeKnownProperties(const std::string& current_file, const std::vector<std::string>& general);

// The same for the two files of `program_folder`, read again only when one
// of them changed since the last call.
const TKnownProperties& KnownProperties(const std::string& program_folder);

// Steps 2 to 6 on a rule set: its lines set from the new text. True when the
// rule text changed (an unchanged text is not read again: it would give the
// same rules).
bool RefreshKnownProperties(TRuleSet& rules, const std::string& definition_file);
// The same with the names given.
bool RefreshKnownProperties(TRuleSet& rules, const std::vector<std::string>& names);

}  // namespace stylora
