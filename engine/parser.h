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
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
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

struct Node;

// The items of a block, read and written as a std::vector<Node>. Most nodes
// are declarations, which hold none: an empty list is one null pointer, and
// the vector is made when something is put in.
class NodeList {
 public:
  NodeList() = default;
  NodeList(const NodeList& other);
  NodeList& operator=(const NodeList& other);
  NodeList(NodeList&&) noexcept = default;
  NodeList& operator=(NodeList&&) noexcept = default;
  ~NodeList();

  std::vector<Node>& Items();
  const std::vector<Node>& Items() const;
  operator std::vector<Node>&() { return Items(); }
  operator const std::vector<Node>&() const { return Items(); }

  bool empty() const;
  size_t size() const;
  Node& front() { return Items().front(); }
  const Node& front() const { return Items().front(); }
  Node& operator[](size_t k);
  const Node& operator[](size_t k) const;
  void push_back(Node&& n);
  void clear();
  void reserve(size_t n);
  // Walking an empty list makes no vector.
  std::vector<Node>::iterator begin();
  std::vector<Node>::iterator end();
  std::vector<Node>::const_iterator begin() const;
  std::vector<Node>::const_iterator end() const;

 private:
  std::unique_ptr<std::vector<Node>> items_;
};

// A large sheet holds a node per few dozen bytes, so the flags take a bit each.
struct Node {
  explicit Node(NodeKind k)
      : kind(k), custom(false), verbatim(false), keyframe(false), literalName(false), hasBlock(false),
        trailing(false), rawValue(false) {}
  NodeKind kind;
  bool custom : 1;         // declaration of a custom property: value kept as written
  bool verbatim : 1;       // unknown at-rule: printed as its source text
  bool keyframe : 1;       // style rule inside @keyframes: its prelude is no selector
  bool literalName : 1;    // declaration whose name is the author's own (@swash { Fancy: 1 })
  bool hasBlock : 1;
  bool trailing : 1;       // comment on the same line as the item before it
  bool rawValue : 1;       // declaration whose value only an old engine reads ("progid:"): no token rewritten
  uint32_t begin = 0;      // token range of the prelude, the name, the comment or the junk
  uint32_t end = 0;
  uint32_t valueBegin = 0; // declaration value, whitespace trimmed
  uint32_t valueEnd = 0;
  uint32_t srcEnd = 0;     // at-rules: the byte after the whole item, for verbatim printing
  NodeList children;
};
// Growing a list of nodes moves them, never copies.
static_assert(std::is_nothrow_move_constructible_v<Node>);

inline NodeList::NodeList(const NodeList& other)
    : items_(other.items_ ? std::make_unique<std::vector<Node>>(*other.items_) : nullptr) {}
inline NodeList& NodeList::operator=(const NodeList& other) {
  if (this != &other) items_ = other.items_ ? std::make_unique<std::vector<Node>>(*other.items_) : nullptr;
  return *this;
}
inline NodeList::~NodeList() = default;
inline std::vector<Node>& NodeList::Items() {
  if (!items_) items_ = std::make_unique<std::vector<Node>>();
  return *items_;
}
inline const std::vector<Node>& NodeList::Items() const {
  static const std::vector<Node> kNone;
  return items_ ? *items_ : kNone;
}
inline bool NodeList::empty() const { return !items_ || items_->empty(); }
inline size_t NodeList::size() const { return items_ ? items_->size() : 0; }
inline Node& NodeList::operator[](size_t k) { return (*items_)[k]; }
inline const Node& NodeList::operator[](size_t k) const { return (*items_)[k]; }
inline void NodeList::push_back(Node&& n) { Items().push_back(std::move(n)); }
inline void NodeList::clear() {
  if (items_) items_->clear();
}
inline void NodeList::reserve(size_t n) {
  if (n > 0) Items().reserve(n);
}
inline std::vector<Node>::iterator NodeList::begin() {
  return items_ ? items_->begin() : std::vector<Node>::iterator();
}
inline std::vector<Node>::iterator NodeList::end() { return items_ ? items_->end() : std::vector<Node>::iterator(); }
inline std::vector<Node>::const_iterator NodeList::begin() const { return Items().begin(); }
inline std::vector<Node>::const_iterator NodeList::end() const { return Items().end(); }

struct Sheet {
  std::string_view text;    // the source, or `storage` once it holds the source
  TokenArray tokens;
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
