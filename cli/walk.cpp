#include "walk.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "project/glob.h"
#include "text/ascii.h"

namespace stylora::cli {

namespace {

namespace fs = std::filesystem;

struct IgnoreRule {
  std::string base;  // the folder of its .gitignore, relative to the walk's root, "" or ending in "/"
  std::string pattern;
  bool negated = false;
  bool folders_only = false;
};

// The patterns of one .gitignore; `base` as in IgnoreRule.
void ReadGitignore(const fs::path& file, const std::string& base, std::vector<IgnoreRule>& rules) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Trailing blanks are no part of a pattern unless escaped; escapes are rare enough to take literally.
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    IgnoreRule r{base, line, false, false};
    if (r.pattern[0] == '!') {
      r.negated = true;
      r.pattern.erase(0, 1);
    } else if (r.pattern.starts_with("\\#") || r.pattern.starts_with("\\!")) {
      r.pattern.erase(0, 1);
    }
    if (!r.pattern.empty() && r.pattern.back() == '/') {
      r.folders_only = true;
      r.pattern.pop_back();
    }
    // A slash inside the pattern anchors it at its .gitignore's folder.
    if (r.pattern.find('/') != std::string::npos && r.pattern[0] != '/') r.pattern.insert(0, "/");
    if (!r.pattern.empty() && r.pattern != "/") rules.push_back(std::move(r));
  }
}

// Whether the .gitignore rules leave out `rel` (relative to the walk's root); the last rule that matches decides.
bool Ignored(const std::vector<IgnoreRule>& rules, const std::string& rel, bool folder) {
  bool ignored = false;
  for (const auto& r : rules) {
    if (r.folders_only && !folder) continue;
    if (!rel.starts_with(r.base)) continue;
    if (GlobMatches(r.pattern, std::string_view(rel).substr(r.base.size()))) ignored = !r.negated;
  }
  return ignored;
}

bool Excluded(const ProjectFile* project, const fs::path& path) {
  if (!project || project->exclude.empty()) return false;
  std::error_code ec;
  const fs::path rel = fs::relative(fs::absolute(path, ec), fs::absolute(project->Folder(), ec), ec);
  if (ec || rel.empty() || *rel.begin() == "..") return false;
  const std::string r = rel.generic_string();
  return std::any_of(project->exclude.begin(), project->exclude.end(),
                     [&r](const std::string& g) { return GlobMatches(g, r); });
}

bool Wanted(const fs::path& file, bool pages) {
  const std::string ext = LowerAscii(file.extension().string());
  return ext == ".css" || (pages && (ext == ".html" || ext == ".htm"));
}

// Every wanted file below `root`; a loop over a stack of folders, so depth costs no recursion.
void Walk(const std::string& root, bool pages, ProjectLookup& projects, Expanded& out) {
  std::vector<IgnoreRule> ignore;
  std::vector<std::string> found;
  std::vector<std::pair<fs::path, std::string>> folders{{fs::path(root), ""}};  // path, relative to root
  while (!folders.empty()) {
    auto [folder, rel] = std::move(folders.back());
    folders.pop_back();
    std::error_code ec;
    if (fs::is_regular_file(folder / ".gitignore", ec)) ReadGitignore(folder / ".gitignore", rel, ignore);
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec) {
      out.problems.push_back("cannot read the folder " + folder.string() + ": " + ec.message());
      continue;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      const fs::path path = it->path();
      const std::string name = path.filename().string();
      const fs::file_status status = it->symlink_status(ec);
      if (ec) continue;
      if (fs::is_directory(status)) {
        if (name.starts_with('.') || name == "node_modules") continue;
        if (Ignored(ignore, rel + name, true) || Excluded(projects.For(path.string()), path)) continue;
        folders.emplace_back(path, rel + name + "/");
      } else if (Wanted(path, pages) && (fs::is_regular_file(status) || fs::is_regular_file(it->status(ec)))) {
        if (Ignored(ignore, rel + name, false) || Excluded(projects.For(path.string()), path)) continue;
        found.push_back(path.string());
      }
    }
  }
  if (found.empty())
    out.problems.push_back(root + ": no " + std::string(pages ? ".css, .html or .htm" : ".css") +
                           " file to take in it");
  std::sort(found.begin(), found.end());
  out.files.insert(out.files.end(), found.begin(), found.end());
  out.walked.resize(out.files.size(), true);
}

}  // namespace

Expanded ExpandFolders(const std::vector<std::string>& args, bool pages, ProjectLookup& projects) {
  Expanded out;
  for (const auto& arg : args) {
    std::error_code ec;
    if (arg != "-" && fs::is_directory(arg, ec)) {
      Walk(arg, pages, projects, out);
    } else {
      out.files.push_back(arg);
      out.walked.push_back(false);
    }
  }
  return out;
}

}  // namespace stylora::cli
