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

// Steps 2 to 6 on a rule set: its lines set from the new text. True when the
// rule text changed (an unchanged text is not read again: it would give the
// same rules).
bool RefreshKnownProperties(TRuleSet& rules, const std::string& definition_file);

}  // namespace stylora
