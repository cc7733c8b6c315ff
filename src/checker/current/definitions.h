// What today's CSS defines, read from the generated "CSS Current.ini": the
// value syntax of every property, type and function, the at-rules with their
// descriptors, the pseudo-classes and -elements and the media features.
//
// Syntaxes are parsed on first use and kept, so a check pays only for the
// properties its sheet uses. Names are looked up in lower case. Those memos
// are written by whoever reads first: an object that threads share must be
// frozen before the first of them reads it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "checker/current/valuesyntax.h"

namespace stylora::current {

// The fields of a line of the generated data files, which TAB separates.
std::vector<std::string_view> TabFields(std::string_view line);

struct PropertyInfo {
  std::string syntax;
  bool fromW3c = true;   // false: a vendor or legacy name only mdn-data knows
  std::string standard;  // the standard name a prefixed or legacy alias stands for
};

struct MediaFeatureInfo {
  bool range = false;  // takes min-/max- prefixes and the range syntax
  std::string syntax;
};

class Definitions {
 public:
  // Reads the file; false when it is missing or holds no properties.
  bool Load(const std::string& path);

  // Parses every syntax and fills every memo of the trees, so that from
  // here on the object is only read, and checks on several threads may
  // share it. A frozen object takes no more additions.
  void Freeze();
  bool Frozen() const { return frozen_; }

  // For tests and callers with grammars of their own.
  void AddProperty(std::string name, std::string syntax);
  void AddType(std::string name, std::string syntax);

  const PropertyInfo* Property(std::string_view lowerName) const;
  // The parsed syntaxes; null for an unknown name or a syntax that does not
  // parse (the matcher then accepts the value rather than raise a false alarm).
  const SyntaxNode* PropertySyntax(std::string_view lowerName) const;
  const SyntaxNode* TypeSyntax(std::string_view name) const;
  const SyntaxNode* FunctionSyntax(std::string_view nameWithParens) const;
  bool HasType(std::string_view name) const { return types_.find(name) != types_.end(); }

  // Looked up by string_view: a check makes no string per name it asks about.
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  template <class Value>
  using NameMap = std::unordered_map<std::string, Value, Hash, std::equal_to<>>;

  const NameMap<PropertyInfo>& Properties() const { return properties_; }
  const std::unordered_map<std::string, std::string>& AtRules() const { return atRules_; }
  // Descriptor syntax of an at-rule ("@font-face", "src"); null when unknown.
  const SyntaxNode* DescriptorSyntax(std::string_view atRule, std::string_view name) const;
  bool HasDescriptors(std::string_view atRule) const;
  const std::vector<std::string>& DescriptorNames(std::string_view atRule) const;
  const std::unordered_map<std::string, bool>& Selectors() const { return selectors_; }
  const std::unordered_map<std::string, MediaFeatureInfo>& MediaFeatures() const { return media_; }
  const SyntaxNode* MediaFeatureSyntax(std::string_view name) const;

 private:
  struct Parsed {
    std::string syntax;
    mutable bool tried = false;
    mutable std::unique_ptr<SyntaxNode> node;
  };
  static const SyntaxNode* Get(const NameMap<Parsed>& map, std::string_view key);

  NameMap<PropertyInfo> properties_;
  NameMap<Parsed> propertySyntax_;
  NameMap<Parsed> types_;
  NameMap<Parsed> functions_;
  std::unordered_map<std::string, std::string> atRules_;  // name -> prelude syntax or "-"
  NameMap<Parsed> descriptors_;  // "@rule\tname"
  std::unordered_map<std::string, std::vector<std::string>> descriptorNames_;
  std::unordered_map<std::string, bool> selectors_;  // name -> known to W3C
  std::unordered_map<std::string, MediaFeatureInfo> media_;
  NameMap<Parsed> mediaSyntax_;
  bool frozen_ = false;
};

}  // namespace stylora::current
