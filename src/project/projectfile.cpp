#include "project/projectfile.h"

#include <toml++/toml.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "checker/current/baseline.h"
#include "text/textfiles.h"

namespace stylora {

namespace {

namespace fs = std::filesystem;

// Far beyond any real project file; a bigger one is a mistake, not settings.
constexpr size_t kMaxProjectFileBytes = 1 << 20;

int LineOf(const toml::node& n) { return static_cast<int>(n.source().begin.line); }
int LineOf(const toml::key& k) { return static_cast<int>(k.source().begin.line); }

// A [format] or [compress] value as the option parser takes it.
std::optional<std::string> SettingText(const toml::node& v) {
  if (const auto* b = v.as_boolean()) return b->get() ? "1" : "0";
  if (const auto* i = v.as_integer()) return std::to_string(i->get());
  if (const auto* s = v.as_string()) return s->get();
  return std::nullopt;
}

}  // namespace

ProjectFileError::ProjectFileError(std::string file_name, int line_no, std::string key_name, const std::string& problem)
    : std::runtime_error(file_name + (line_no > 0 ? ":" + std::to_string(line_no) : std::string()) + ": " +
                         (key_name.empty() ? std::string() : key_name + ": ") + problem),
      file(std::move(file_name)),
      line(line_no),
      key(std::move(key_name)) {}

std::string ProjectFile::Folder() const {
  const fs::path parent = fs::path(path).parent_path();
  return parent.empty() ? std::string("./") : parent.string() + "/";
}

ProjectFile ReadProjectFile(const std::string& path) {
  std::string text;
  try {
    text = ReadFileText(path, kMaxProjectFileBytes);
  } catch (const std::exception& e) {
    throw ProjectFileError(path, 0, "", e.what());
  }
  toml::table root;
  try {
    root = toml::parse(text, path);
  } catch (const toml::parse_error& e) {
    throw ProjectFileError(path, static_cast<int>(e.source().begin.line), "", std::string(e.description()));
  }

  ProjectFile p;
  p.path = path;
  for (auto&& [section_key, section] : root) {
    const std::string section_name(section_key.str());
    const toml::table* table = section.as_table();
    if (!table || (section_name != "check" && section_name != "format" && section_name != "compress")) {
      throw ProjectFileError(path, LineOf(section_key), section_name,
                             "unknown section (the sections are [check], [format] and [compress])");
    }
    for (auto&& [key, value] : *table) {
      const std::string name(key.str());
      const std::string full = section_name + "." + name;
      const int line = LineOf(key);
      if (section_name != "check") {
        const std::optional<std::string> v = SettingText(value);
        if (!v) throw ProjectFileError(path, line, full, "takes a number, true or false, or a string");
        (section_name == "format" ? p.format : p.compress).push_back({name, *v, line});
      } else if (name == "level") {
        if (!value.is_string()) throw ProjectFileError(path, line, full, "takes a level's name, as a string");
        p.level = value.as_string()->get();
        p.level_line = line;
      } else if (name == "baseline") {
        std::string text;
        if (const auto* year = value.as_integer()) text = std::to_string(year->get());
        if (const auto* s = value.as_string()) text = s->get();
        BaselineTarget target;
        if (!ParseBaselineTarget(text, target)) {
          throw ProjectFileError(path, line, full, "takes \"widely\", \"newly\", a year such as 2023, or \"off\"");
        }
        p.baseline = target;
      } else if (name == "rules") {
        const toml::table* rules = value.as_table();
        if (!rules) throw ProjectFileError(path, line, full, "takes a table: { rule-name = \"off\", ... }");
        for (auto&& [rule_key, severity] : *rules) {
          const std::string rule(rule_key.str());
          if (!IsKnownRule(rule)) throw ProjectFileError(path, LineOf(rule_key), full + "." + rule, "unknown rule");
          const auto* s = severity.as_string();
          const std::optional<RuleSeverity> level = s ? ParseRuleSeverity(s->get()) : std::nullopt;
          if (!level) {
            throw ProjectFileError(path, LineOf(rule_key), full + "." + rule,
                                   "takes \"off\", \"info\", \"warning\" or \"error\"");
          }
          p.rules[rule] = *level;
        }
      } else if (name == "exclude") {
        const toml::array* globs = value.as_array();
        if (!globs) throw ProjectFileError(path, line, full, "takes a list of patterns, [\"vendor/**\", ...]");
        for (const auto& g : *globs) {
          const auto* s = g.as_string();
          if (!s || s->get().empty()) throw ProjectFileError(path, LineOf(g), full, "takes non-empty strings");
          p.exclude.push_back(s->get());
        }
      } else {
        throw ProjectFileError(path, line, full, "unknown key (the keys are level, baseline, rules and exclude)");
      }
    }
  }
  return p;
}

std::string FindProjectFile(const std::string& folder) {
  std::error_code ec;
  fs::path at = fs::absolute(folder.empty() ? fs::path(".") : fs::path(folder), ec);
  if (ec) return {};
  at = at.lexically_normal();
  if (!at.has_filename()) at = at.parent_path();
  const char* home_env = std::getenv("HOME");
  const fs::path home = home_env && *home_env ? fs::path(home_env).lexically_normal() : fs::path();
  // A loop, bounded by the path's depth.
  for (;;) {
    const fs::path candidate = at / kProjectFileName;
    if (fs::is_regular_file(candidate, ec)) return candidate.string();
    if (fs::exists(at / ".git", ec) || (!home.empty() && at == home) || at == at.root_path() || !at.has_parent_path()) {
      return {};
    }
    at = at.parent_path();
  }
}

}  // namespace stylora
