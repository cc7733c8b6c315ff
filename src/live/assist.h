// Completion and hover at a place in a document, from the current level's
// definitions and the Baseline table: property names where a declaration
// begins (also in nested rules), descriptor names in @font-face and its kin,
// and in a value the keywords and functions its property's grammar names,
// the CSS-wide keywords and var() of the custom properties the document
// declares.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "live/context.h"
#include "live/positions.h"
#include "live/settings.h"

namespace stylora::live {

struct CompletionItem {
  enum Kind { Property, Descriptor, Keyword, Function, Variable };
  Kind kind = Keyword;
  std::string label;
  std::string insert;         // the text that replaces the word
  std::string snippet;        // the same as an LSP snippet ("rgb($1)"); empty when the same as insert
  std::string detail;         // a property's syntax
  std::string sortKey;        // the order a list shows them in
};

struct Completions {
  LspRange replace;  // the word before the place, which a chosen item replaces
  std::vector<CompletionItem> items;
};

// Nothing where no help fits (in a selector, a comment, a string). The
// document's own line table serves the places.
Completions CompleteAt(const LiveText& doc, bool markup, LspPosition at, const LiveSettings& settings);

// The same for the CSS text `css` alone (a style sheet, the content of a
// style element or a stretch of either) at byte `offset`: the place read
// there and its items in the order a list shows them. Without
// `propertyNames` a place for a property's name gets no items (a caller with
// its own list of them); descriptors are still given.
struct CssCompletions {
  CssPlace place;
  std::vector<CompletionItem> items;
};
CssCompletions CompleteInCss(std::string_view css, size_t offset, const LiveSettings& settings,
                             bool propertyNames = true);

struct Hover {
  LspRange range;
  std::string markdown;
};

// A property's syntax and Baseline status; for a value, its feature's status.
std::optional<Hover> HoverAt(const LiveText& doc, bool markup, LspPosition at, const LiveSettings& settings);

}  // namespace stylora::live
