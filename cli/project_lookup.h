// Which project file governs each file a command is given: the one --config
// names, none with --no-config, else the .stylora.toml found from the file's
// folder upwards. Each file is read once per run, a bad one too.
#pragma once

#include <map>
#include <string>

#include "project/projectfile.h"

namespace stylora::cli {

class ProjectLookup {
 public:
  // Throws ProjectFileError when `config` cannot be used.
  ProjectLookup(const std::string& config, bool no_config);
  ProjectLookup(const ProjectLookup&) = delete;
  ProjectLookup& operator=(const ProjectLookup&) = delete;

  // nullptr for none; throws ProjectFileError for a bad one. "-" (standard
  // input) is taken from the working folder.
  const ProjectFile* For(const std::string& file);

 private:
  const ProjectFile& Load(const std::string& path);

  bool none_ = false;
  const ProjectFile* forced_ = nullptr;
  std::map<std::string, ProjectFile> loaded_;
  std::map<std::string, ProjectFileError> failed_;  // a bad file is read once too
  std::map<std::string, std::string> found_;  // folder -> its project file, or ""
};

}  // namespace stylora::cli
