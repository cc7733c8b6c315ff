// The two rule sets as the program ships them (data/highlight/), read once
// for the suites that tokenize with them.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include "assist/rules.h"

namespace stylora::test_data {

inline TRuleSet LoadShippedRules(const std::string& name) {
  std::ifstream in(std::string(STYLORA_DATA_DIR) + "highlight/" + name, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return TRuleSet(SplitLines(text));
}

inline const TRuleSet& ShippedCss() {
  static const TRuleSet rules = LoadShippedRules("css.rules");
  return rules;
}

inline const TRuleSet& ShippedHtml() {
  static const TRuleSet rules = LoadShippedRules("html.rules");
  return rules;
}

}  // namespace stylora::test_data
