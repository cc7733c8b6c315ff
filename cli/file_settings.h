// What one file is checked and formatted with, the same for every command
// and the language server: the command line's choices over its project
// file's, the project file's over the defaults.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "checker/current/baseline.h"
#include "checker/validcss.h"
#include "format/formatCssAPI.h"
#include "project/projectfile.h"
#include "project/rules.h"

namespace stylora::cli {

// The level as css.dat spells it; nullopt for one it does not offer.
std::optional<std::string> KnownSpec(const std::vector<std::string>& specs, const std::string& spec);

// The levels, one an indented line, for a message about an unknown one.
std::string LevelList(const std::vector<std::string>& specs, const std::string& defs);

// The level and Baseline line a command line asks for.
struct LevelChoice {
  std::string spec = kCurrentLevelName;
  bool spec_given = false;
  BaselineTarget baseline;
  bool baseline_given = false;
};

struct FileSettings {
  std::string spec;
  BaselineTarget baseline;
  RuleSeverities rules;
};

// The settings of a file under `project` (nullptr for none). Throws
// ProjectFileError for a level the project file names and `specs` lacks,
// UsageError for a level or Baseline line the command line cannot have.
FileSettings SettingsFor(const ProjectFile* project, const LevelChoice& given, const std::vector<std::string>& specs,
                         const std::string& defs);

// The project file's [format] (or [compress]) settings over `o`. Throws
// UsageError naming the file, the line and the option.
void ApplyProjectOptions(FormatOptions& o, const ProjectFile& project, bool compress);

}  // namespace stylora::cli
