/*
 * Fills lookup tables from the tab-separated sections of a data file and hands out syntax trees
 * from them. Loading and adding store only the syntax text; the lookups of trees all go through
 * Get, which parses a text when it is first asked for and keeps the result. Freeze does that work
 * for every entry ahead of time, so additions have to come before it.
 */
#include "checker/current/definitions.h"

#include <cassert>

#include "checker/current/matcher.h"
#include "definitions/datafiles.h"

namespace stylora::current {

// The fields are views into line, which must outlive them. Empty fields are kept, so "a", two tabs
// and "b" give three, and there is always at least one.
std::vector<std::string_view> TabFields(std::string_view line) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    out.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return out;
    start = tab + 1;
  }
}

namespace {

// Gives DescriptorNames something lasting to refer to when the at-rule is unknown.
const std::vector<std::string> kNoNames;

}  // namespace

// Lines with too few fields are skipped, and a name that comes twice keeps its last syntax. Only
// missing properties make the load fail; other sections may be empty.
bool Definitions::Load(const std::string& path) {
  TMemDataFile file(path);
  std::vector<std::string> lines;
  file.GetSectionLines("properties", lines);
  for (const std::string& line : lines) {
    const auto f = TabFields(line);
    if (f.size() < 2) continue;
    PropertyInfo info;
    info.syntax = std::string(f[1]);
    info.fromW3c = f.size() < 3 || f[2] != "mdn";
    if (f.size() >= 4 && f[3] != "-") info.standard = std::string(f[3]);
    // The syntax is copied here before info is moved away on the next line.
    propertySyntax_[std::string(f[0])].syntax = info.syntax;
    properties_[std::string(f[0])] = std::move(info);
  }
  file.GetSectionLines("types", lines);
  for (const std::string& line : lines) {
    const auto f = TabFields(line);
    if (f.size() >= 2) types_[std::string(f[0])].syntax = std::string(f[1]);
  }
  file.GetSectionLines("functions", lines);
  for (const std::string& line : lines) {
    const auto f = TabFields(line);
    if (f.size() >= 2) functions_[std::string(f[0])].syntax = std::string(f[1]);
  }
  file.GetSectionLines("atrules", lines);
  for (const std::string& line : lines) {
    const auto f = TabFields(line);
    if (f.size() >= 2) atRules_[std::string(f[0])] = std::string(f[1]);
  }
  file.GetSectionLines("descriptors", lines);
  for (const std::string& line : lines) {
    const auto f = TabFields(line);
    if (f.size() < 3) continue;
    // The key joins both names with a tab, which cannot occur inside a field, and DescriptorSyntax
    // must build it the same way.
    descriptors_[std::string(f[0]) + '\t' + std::string(f[1])].syntax = std::string(f[2]);
    descriptorNames_[std::string(f[0])].emplace_back(f[1]);
  }
  file.GetSectionLines("selectors", lines);
  for (const std::string& line : lines) {
    const auto f = TabFields(line);
    if (f.size() >= 2) selectors_[Lower(f[0])] = f[1] == "w3c";
  }
  file.GetSectionLines("media", lines);
  for (const std::string& line : lines) {
    const auto f = TabFields(line);
    if (f.size() < 3) continue;
    media_[std::string(f[0])] = MediaFeatureInfo{f[1] == "range", std::string(f[2])};
    mediaSyntax_[std::string(f[0])].syntax = std::string(f[2]);
  }
  return !properties_.empty();
}

void Definitions::Freeze() {
  if (frozen_) return;
  // Everything is parsed before any tree is resolved, since resolving is given this whole object
  // and may look up other entries.
  for (const auto* map : {&propertySyntax_, &types_, &functions_, &descriptors_, &mediaSyntax_}) {
    for (const auto& [key, parsed] : *map) Get(*map, key);
  }
  for (const auto* map : {&propertySyntax_, &types_, &functions_, &descriptors_, &mediaSyntax_}) {
    for (const auto& [key, parsed] : *map) {
      if (parsed.node) ResolveSyntaxTree(*parsed.node, *this);
    }
  }
  frozen_ = true;
}

void Definitions::AddProperty(std::string name, std::string syntax) {
  assert(!frozen_);
  propertySyntax_[name].syntax = syntax;
  properties_[std::move(name)] = PropertyInfo{std::move(syntax), true, {}};
}

void Definitions::AddType(std::string name, std::string syntax) {
  assert(!frozen_);
  // An existing type is replaced: clearing tried makes Get parse the new text, and the reset
  // destroys the old tree, so pointers to it taken earlier are no longer valid.
  Parsed& p = types_[std::move(name)];
  p.syntax = std::move(syntax);
  p.tried = false;
  p.node.reset();
}

const SyntaxNode* Definitions::Get(const NameMap<Parsed>& map, std::string_view key) {
  const auto it = map.find(key);
  if (it == map.end()) return nullptr;
  const Parsed& p = it->second;
  // tried is kept apart from node because a syntax that does not parse leaves node null; without
  // it, such a text would be parsed again at each lookup. Both are mutable, so this writes even
  // through a const map.
  if (!p.tried) {
    p.tried = true;
    std::string error;
    p.node = ParseValueSyntax(p.syntax, error);
  }
  return p.node.get();
}

const PropertyInfo* Definitions::Property(std::string_view lowerName) const {
  const auto it = properties_.find(lowerName);
  return it == properties_.end() ? nullptr : &it->second;
}

const SyntaxNode* Definitions::PropertySyntax(std::string_view lowerName) const {
  return Get(propertySyntax_, lowerName);
}
const SyntaxNode* Definitions::TypeSyntax(std::string_view name) const { return Get(types_, name); }
const SyntaxNode* Definitions::FunctionSyntax(std::string_view nameWithParens) const {
  return Get(functions_, nameWithParens);
}
const SyntaxNode* Definitions::DescriptorSyntax(std::string_view atRule, std::string_view name) const {
  return Get(descriptors_, std::string(atRule) + '\t' + std::string(name));
}
bool Definitions::HasDescriptors(std::string_view atRule) const {
  return descriptorNames_.count(std::string(atRule)) != 0;
}
const std::vector<std::string>& Definitions::DescriptorNames(std::string_view atRule) const {
  const auto it = descriptorNames_.find(std::string(atRule));
  return it == descriptorNames_.end() ? kNoNames : it->second;
}
const SyntaxNode* Definitions::MediaFeatureSyntax(std::string_view name) const { return Get(mediaSyntax_, name); }

}  // namespace stylora::current
