// Where the program's data lies: the program folder (the folder of the running
// executable) with the definition folder "cssdefs/" in it, and the list of
// CSS levels that folder offers.
//
// Folder names end with "/".
#pragma once

#include <string>
#include <vector>

namespace stylora {

// The folder of /proc/self/exe; "./" when it cannot be read.
std::string ProgramFolder();

// "cssdefs/" in the program folder.
std::string DefaultDefsFolder();

// The level names of `defs_folder` + "css.dat", one per line in file order,
// blank lines left out; empty when the file is missing.
std::vector<std::string> ReadSpecList(const std::string& defs_folder);

// False for a data file that holds control characters other than line
// breaks, tabs, form feeds and the old end-of-file mark: a binary file where
// a text belongs. A missing file is no damage here.
bool IsTextDataFile(const std::string& path);

// The definition file of `spec` in `defs_folder` (relative to the program
// folder unless it starts with "/") when it is missing or damaged, else empty.
std::string DamagedDefinitionFile(const std::string& defs_folder, const std::string& spec);

}  // namespace stylora
