/*
 * Merges the command line's choices, the project file's settings and the defaults into what one
 * file is checked or formatted with. Level names are matched without regard to case and replaced
 * by the spelling in the given list, so later comparisons can be exact. Choices that cannot be met
 * are thrown as errors naming their source.
 */
#include "file_settings.h"

#include "format_options.h"
#include "text/ascii.h"
#include "usage.h"

namespace stylora::cli {

std::optional<std::string> KnownSpec(const std::vector<std::string>& specs, const std::string& spec) {
  for (const auto& s : specs) {
    if (LowerAscii(s) == LowerAscii(spec)) return s;
  }
  return std::nullopt;
}

std::string LevelList(const std::vector<std::string>& specs, const std::string& defs) {
  std::string list;
  for (const auto& s : specs) list += "\n  " + s;
  if (specs.empty()) list = " (none: no css.dat in " + defs + ")";
  return list;
}

FileSettings SettingsFor(const ProjectFile* project, const LevelChoice& given, const std::vector<std::string>& specs,
                         const std::string& defs) {
  FileSettings s;
  if (!given.spec_given && project && project->level) {
    const auto known = KnownSpec(specs, *project->level);
    if (!known) {
      throw ProjectFileError(project->path, project->level_line, "check.level",
                             "unknown CSS level \"" + *project->level + "\"; the levels are:" + LevelList(specs, defs));
    }
    s.spec = *known;
  } else {
    const auto known = KnownSpec(specs, given.spec);
    if (!known) throw UsageError{"unknown CSS level \"" + given.spec + "\"; the levels are:" + LevelList(specs, defs)};
    s.spec = *known;
  }
  // With `--baseline 2023` and a project file saying `newly`, 2023 is used.
  s.baseline = given.baseline_given || !project || !project->baseline ? given.baseline : *project->baseline;
  if (s.spec != kCurrentLevelName) {
    // Only the current level knows browsers; a target asked for elsewhere would silently do nothing.
    if (given.baseline_given && given.baseline.kind != BaselineTarget::Off) {
      throw UsageError{"--baseline needs the level " + std::string(kCurrentLevelName)};
    }
    // Reached silently when the target came from the project file or the default; only an explicit
    // request is refused above.
    s.baseline.kind = BaselineTarget::Off;
  }
  if (project) s.rules = project->rules;
  return s;
}

void ApplyProjectOptions(FormatOptions& o, const ProjectFile& project, bool compress) {
  for (const ProjectSetting& setting : compress ? project.compress : project.format) {
    // The last argument prefixes error messages with the setting's origin, such as `<path>:12:
    // format.IndCharCnt: `.
    SetOption(o, setting.name, setting.value,
              project.path + ":" + std::to_string(setting.line) + ": " + (compress ? "compress." : "format.") +
                  setting.name + ": ");
  }
}

}  // namespace stylora::cli
