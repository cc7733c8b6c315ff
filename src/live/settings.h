// What the live service checks and formats with: the level, the Baseline
// line, the rules' severities and the 32 formatting options, as the window's
// settings or a project file give them.
#pragma once

#include <string>

#include "checker/current/baseline.h"
#include "checker/validcss.h"
#include "format/formatCssAPI.h"
#include "project/rules.h"

namespace stylora::live {

struct LiveSettings {
  std::string defsFolder = "cssdefs/";  // relative to the program's folder unless absolute
  std::string spec = kCurrentLevelName;
  BaselineTarget baseline;  // only the current level knows browsers
  RuleSeverities rules;
  FormatOptions format;
};

}  // namespace stylora::live
