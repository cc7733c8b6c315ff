#include "project_lookup.h"

#include <filesystem>

namespace stylora::cli {

ProjectLookup::ProjectLookup(const std::string& config, bool no_config) : none_(no_config) {
  if (!config.empty()) forced_ = &Load(config);
}

const ProjectFile* ProjectLookup::For(const std::string& file) {
  if (forced_ || none_) return forced_;
  const std::string folder = file == "-" ? std::string(".") : std::filesystem::path(file).parent_path().string();
  auto found = found_.find(folder);
  if (found == found_.end()) found = found_.emplace(folder, FindProjectFile(folder.empty() ? "." : folder)).first;
  return found->second.empty() ? nullptr : &Load(found->second);
}

const ProjectFile& ProjectLookup::Load(const std::string& path) {
  auto it = loaded_.find(path);
  if (it != loaded_.end()) return it->second;
  if (const auto bad = failed_.find(path); bad != failed_.end()) throw bad->second;
  try {
    return loaded_.emplace(path, ReadProjectFile(path)).first->second;
  } catch (const ProjectFileError& e) {
    failed_.emplace(path, e);
    throw;
  }
}

}  // namespace stylora::cli
