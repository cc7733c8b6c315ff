// The project file, .stylora.toml: a team's settings for checking and
// formatting, kept with its style sheets so that the window, the command
// line and CI all use them.
//
//   [check]    level, baseline, rules = { NAME = "off" | "info" | "warning" | "error" }, exclude = [globs]
//   [format]   the formatting options by name
//   [compress] the same, for compression
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "checker/current/baseline.h"
#include "project/rules.h"

namespace stylora {

inline constexpr const char* kProjectFileName = ".stylora.toml";

// A project file that cannot be used: the file, the line (0 when the
// problem has none) and the key it is about (empty for the whole file).
class ProjectFileError : public std::runtime_error {
 public:
  ProjectFileError(std::string file, int line, std::string key, const std::string& problem);
  std::string file;
  int line = 0;
  std::string key;
};

struct ProjectSetting {
  std::string name;
  std::string value;  // as text: "4", "1" for true, "TAB"
  int line = 0;
};

struct ProjectFile {
  std::string path;  // the file read; empty for none
  std::optional<std::string> level;
  int level_line = 0;  // where level is set, for the error when the level is unknown
  std::optional<BaselineTarget> baseline;
  RuleSeverities rules;
  std::vector<std::string> exclude;  // globs, relative to the file's folder
  std::vector<ProjectSetting> format;
  std::vector<ProjectSetting> compress;
  std::string Folder() const;  // the folder it lies in, with a final "/"
};

// Reads and checks one project file. Throws ProjectFileError for a file that
// cannot be read, is no TOML, or holds a key or value this system does not
// take (an unknown section, key, rule name or severity).
ProjectFile ReadProjectFile(const std::string& path);

// The project file that governs `folder`: the first .stylora.toml in it or
// above it, looking no further than a repository root (a folder holding .git)
// or the home folder. Empty for none.
std::string FindProjectFile(const std::string& folder);

}  // namespace stylora
