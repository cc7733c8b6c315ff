// Where a place in a style sheet stands, read from the CSS tokens before it:
// in a declaration's name, in its value, or elsewhere. Blocks are told apart
// by their preludes: a style rule's block and a conditional rule's block
// inside it take declarations (nesting), @font-face and its kin take
// descriptors, @media at the top takes rules.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checker/current/definitions.h"
#include "live/positions.h"
#include "tokenizer.h"

namespace stylora::live {

struct CssPlace {
  enum Kind { Elsewhere, Name, Value, AtRule };
  Kind kind = Elsewhere;
  std::string atRule;    // the block's at-rule ("@font-face") when its names are descriptors; else empty
  std::string property;  // for a value: the declaration's name, lower case
  // The word at the place (an identifier, or "--name", or "@name" for an
  // at-rule), byte offsets in the text read; empty where none touches it.
  size_t wordBegin = 0;
  size_t wordEnd = 0;
  // For a value: its first byte and the byte it ends at (";", "}" or the
  // text's end).
  size_t valueBegin = 0;
  size_t valueEnd = 0;
};

// A CSS text it does not own and its tokens, read once for every question
// asked about it; a text the tokenizer stops in (an open comment or string)
// is read up to the fault.
struct CssTokens {
  explicit CssTokens(std::string_view text);
  std::string_view css;
  std::vector<cssformat::Token> tokens;
};

// The place at byte `offset` of `css` (a whole style sheet, or the content
// of a style element).
CssPlace PlaceAt(const CssTokens& css, size_t offset, const current::Definitions& defs);

// The custom properties the text declares ("--accent: ..."), sorted, each once.
std::vector<std::string> CustomProperties(const CssTokens& css);

// The CSS of a document around a byte offset: the whole text of a style
// sheet (not copied: the document must outlive it), or the content of the
// page's style element that holds the offset (its comment and CDATA
// wrappers blanked), with the byte offset it starts at.
class CssRegion {
 public:
  CssRegion(std::string_view sheet) : sheet_(sheet), whole_(true) {}
  CssRegion(std::string content, size_t base) : content_(std::move(content)), base_(base) {}
  std::string_view Css() const { return whole_ ? sheet_ : std::string_view(content_); }
  size_t Base() const { return base_; }

 private:
  std::string_view sheet_;
  std::string content_;
  size_t base_ = 0;
  bool whole_ = false;
};
std::optional<CssRegion> RegionAt(std::string_view text, bool markup, size_t offset);

}  // namespace stylora::live
