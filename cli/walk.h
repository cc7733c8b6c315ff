// Folders named as FILE arguments, expanded into the style sheets in them.
//
// A walk takes .css files (with pages also .html and .htm), in any case of the
// extension, and leaves out hidden folders, node_modules, symbolic links to
// folders, what the .gitignore files inside the walked tree name, and what
// the governing project file's exclude patterns name. Its files come sorted.
#pragma once

#include <string>
#include <vector>

#include "project_lookup.h"

namespace stylora::cli {

struct Expanded {
  std::vector<std::string> files;     // the arguments, each folder replaced by its files
  std::vector<bool> walked;           // per file: found in a folder, so read by its extension
  std::vector<std::string> problems;  // one line each: a folder that could not be read, or held nothing
};

Expanded ExpandFolders(const std::vector<std::string>& args, bool pages, ProjectLookup& projects);

}  // namespace stylora::cli
