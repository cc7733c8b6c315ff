// Message kinds by their stable names, as users configure and silence them:
// a project file's severities, and disable comments in the checked text.
//
//   /* stylora-disable-next-line RULE[, RULE] */   the line after the comment
//   /* stylora-disable RULE */ ... /* stylora-enable RULE */
//   without a rule name: every rule
//
// A disable comment that silences nothing gets the warning unused-disable.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checker/validcss.h"

namespace stylora {

struct RuleInfo {
  std::string_view name;
  std::string_view description;  // one line, for SARIF logs and help
};
// Every rule a message of any level can carry, and unused-disable.
const std::vector<RuleInfo>& KnownRules();
bool IsKnownRule(std::string_view name);

enum class RuleSeverity { Off, Info, Warning, Error };
// "off", "info", "warning" or "error"; nullopt for anything else.
std::optional<RuleSeverity> ParseRuleSeverity(std::string_view text);

using RuleSeverities = std::map<std::string, RuleSeverity, std::less<>>;

// Silences what the disable comments of `text` (the text checked, as
// `check` was made from it) name, adds unused-disable for each that silenced
// nothing, then gives each message the severity `severities` sets for its
// rule, dropping those set off. A check left without messages gets the
// summary "0 errors, 0 warnings"; one with messages loses it.
void ApplyRuleSettings(CssCheck& check, std::string_view text, const RuleSeverities& severities);

}  // namespace stylora
