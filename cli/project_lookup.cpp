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
  if (it == loaded_.end()) it = loaded_.emplace(path, ReadProjectFile(path)).first;
  return it->second;
}

}  // namespace stylora::cli
