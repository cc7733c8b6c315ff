// The 32 formatting options as a person writes them: by name, on the command
// line (--set), in an options file or in the project file, each value checked
// against the range the options panel allows.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "format/formatCssAPI.h"

namespace stylora::cli {

// The option of that name, in any case; nullptr for none.
const FormatOptionInfo* FindOption(const std::string& name);

// Up to three option names nearest to `name` (by spelling), nearest first.
std::vector<std::string> ClosestOptionNames(const std::string& name);

// Sets one option from its text: 0 or 1, a number in the panel's range, or
// Space/TAB for the indent character. Throws UsageError beginning with
// `where` for an unknown name (naming the closest ones) or a value out of range.
void SetOption(FormatOptions& o, const std::string& name, const std::string& value, const std::string& where);

// One block per option: its name, the values it takes with their meaning, and
// its default.
void PrintOptionList(std::ostream& out);

}  // namespace stylora::cli
