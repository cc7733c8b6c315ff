// The style sheet as a tree that keeps everything a browser reads and every
// comment: rules, at-rules, declarations and leftovers hold ranges of tokens,
// so the printer re-spaces the source instead of re-spelling it.
//
// Blocks of every known at-rule and of style rules hold a mix of declarations
// and rules (CSS nesting); at-rules the engine does not know are kept as their
// source text. Brackets are matched before the tree is built, so a tree only
// exists for text whose blocks, brackets, strings and comments all close.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tokenizer.h"

namespace cssformat {

enum class NodeKind : uint8_t {
  Comment,      // a comment between items
  StyleRule,    // prelude = selector (or keyframe selector), always a block
  AtRule,       // prelude after the at-keyword; a block or a statement
  Declaration,  // name before ":" and value after it
  Empty,        // a lone ";" inside a block
  Junk,         // tokens that are neither; a browser drops them, we keep them
  Cdo,          // "<!--" at the top level
  Cdc,          // "-->" at the top level
};

// A large sheet holds a node per few dozen bytes, so the flags take a bit each.
struct Node {
  explicit Node(NodeKind k)
      : kind(k), custom(false), verbatim(false), keyframe(false), literalName(false), hasBlock(false),
        trailing(false) {}
  NodeKind kind;
  bool custom : 1;         // declaration of a custom property: value kept as written
  bool verbatim : 1;       // unknown at-rule: printed as its source text
  bool keyframe : 1;       // style rule inside @keyframes: its prelude is no selector
  bool literalName : 1;    // declaration whose name is the author's own (@swash { Fancy: 1 })
  bool hasBlock : 1;
  bool trailing : 1;       // comment on the same line as the item before it
  uint32_t begin = 0;      // token range of the prelude, the name, the comment or the junk
  uint32_t end = 0;
  uint32_t valueBegin = 0; // declaration value, whitespace trimmed
  uint32_t valueEnd = 0;
  uint32_t srcEnd = 0;     // at-rules: the byte after the whole item, for verbatim printing
  std::vector<Node> children;
};

struct Sheet {
  std::string_view text;    // the source, or `storage` once it holds the source
  std::vector<Token> tokens;
  std::vector<Node> items;
  std::string storage;      // empty, or the source followed by text the optimiser wrote
};

// A run of tokens in `Sheet::tokens`.
struct TokenRange {
  uint32_t begin = 0;
  uint32_t end = 0;
};

// Tokenizes and parses `text`; false with a located error when the text does
// not close what it opens.
bool Parse(std::string_view text, Sheet& sheet, SyntaxError& error);
// As Parse, with the text moved into the sheet's storage: text appended
// later goes into its spare room instead of a copy of the whole.
bool Parse(std::string&& text, Sheet& sheet, SyntaxError& error);

// Appends `text` to the sheet and its tokens after all others, so a node can
// point at text the source never held. False, with nothing added, when the
// text does not tokenize or is too large. Views of `sheet.text` taken before
// the call are invalid after it.
bool AppendText(Sheet& sheet, std::string_view text, TokenRange& range);

// The brackets open while walking a run of tokens, paired as Parse pairs
// them: ")" closes only a "(" or a function, "]" only a "[", "}" only a "{";
// any other closer is an ordinary token.
class Brackets {
 public:
  void Step(const Token& t, std::string_view text);
  bool Top() const { return open_.empty(); }  // nothing is open
  // True when one of the open functions (lower case, with its "(") passes `pred`.
  template <typename Pred>
  bool Inside(Pred pred) const {
    for (const Open& o : open_) {
      if (o.kind == Tok::Function && pred(std::string_view(o.name))) return true;
    }
    return false;
  }

 private:
  struct Open {
    Tok kind;
    std::string name;  // functions only
  };
  std::vector<Open> open_;
};

// The lower-case at-rule name without its vendor prefix ("-webkit-keyframes"
// gives "keyframes").
std::string_view BareAtName(std::string_view name, std::string& buffer);

}  // namespace cssformat
