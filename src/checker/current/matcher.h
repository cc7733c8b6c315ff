// The matcher of one value against a value definition syntax: a walk of the
// syntax tree with continuations, so every order "&&" and "||" allow and
// every count a multiplier allows is tried. Its parts: matcher.cpp (the
// walk), leaves.cpp (the types read from tokens), mathfunctions.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "checker/current/definitions.h"
#include "checker/current/valuematch.h"
#include "checker/current/valuesyntax.h"
#include "checker/current/valuetypes.h"

namespace stylora::current {

using cssformat::Tok;

// Calls a lambda through a plain pointer: the matcher's continuations are
// made and called millions of times per sheet, std::function would allocate.
class Cont {
 public:
  template <typename F>
  Cont(const F& f)  // NOLINT: implicit by design, lambdas are passed as they are
      : obj_(&f), call_([](const void* o, uint32_t p) { return (*static_cast<const F*>(o))(p); }) {}
  bool operator()(uint32_t p) const { return call_(obj_, p); }

 private:
  const void* obj_;
  bool (*call_)(const void*, uint32_t);
};

// Fills the memos of every node of `root` (see Definitions::Freeze).
void ResolveSyntaxTree(const SyntaxNode& root, const Definitions& defs);

class Matcher {
 public:
  Matcher(const Definitions& defs, std::string_view text, const ComponentList& list)
      : defs_(defs), text_(text), items_(list.items), budget_(kBudget + kBudgetPerComponent * list.items.size()) {}

  MatchResult Run(const SyntaxNode& syntax, uint32_t begin, uint32_t end, uint32_t endByte);

  // Fills the memo of a Type or Property node: what it refers to.
  static void Resolve(const SyntaxNode& n, const Definitions& defs);

 private:
  void Fail(uint32_t pos, uint32_t end, const std::string* keyword = nullptr);

  bool Match(const SyntaxNode& n, uint32_t pos, uint32_t end, Cont cont);

  // Repetitions. The first items are tried one way after another, as a
  // backtracking matcher does, which finds the common short lists quickest;
  // a count that failed from a position is remembered, so no way is walked
  // twice. Past kFewItems items the rest of the list is matched as a loop
  // (ItemsLoop): a list of 50,000 items costs no stack, and items that do not
  // depend on each other are matched one by one, in linear time.
  static constexpr int kFewItems = 8;

  // The counts that failed from a position, at (position - first) *
  // kFewItems + count.
  struct Failed {
    uint32_t first;
    std::vector<bool> bits;
  };

  bool Repeat(const SyntaxNode& n, uint32_t pos, uint32_t end, Cont cont);

  bool Items(const SyntaxNode& n, uint32_t pos, uint32_t end, int count, Cont cont, Failed& failed);

  // The items from the `done`-th on, as a loop: the positions each further
  // count can reach are gathered level by level (every way an item can end,
  // each position once), then the continuation is tried from the most items
  // down.
  bool ItemsLoop(const SyntaxNode& n, uint32_t pos, uint32_t end, int done, Cont cont);

  bool Sequence(const std::vector<SyntaxNode>& c, size_t i, uint32_t pos, uint32_t end, Cont cont);

  // "&&" (every child) and "||" (at least one), in any order.
  bool Unordered(const SyntaxNode& n, uint64_t used, bool all, uint32_t pos, uint32_t end, Cont cont);

  bool Descend(const Component& c, const SyntaxNode& inner, uint32_t closeByte);

  bool Once(const SyntaxNode& n, uint32_t pos, uint32_t end, Cont cont);

  bool Literal(const SyntaxNode& n, uint32_t pos, uint32_t end, Cont cont);

  // One or more components of any kind, longest first: a type nobody defines
  // must not raise an alarm.
  bool AnyRun(uint32_t pos, uint32_t end, Cont cont);

  bool InRange(const SyntaxNode& n, double v) const { return !n.hasRange || (v >= n.rangeMin && v <= n.rangeMax); }

  bool Numeric(const SyntaxNode& n, Want want, uint32_t pos, uint32_t end, Cont cont);

  // The types read from tokens; numbers are Want values, these follow them.
  enum Leaf : uint8_t {
    kNotLeaf = 0,
    kAnyValue = 100,
    kString,
    kUrl,
    kIdent,
    kCustomIdent,
    kDashedIdent,
    kHexColor,
    kHashToken,
    kZero,
    kNumberToken,
    kDimensionToken,
    kFunctionToken,
    kURange
  };

  static uint8_t LeafOf(std::string_view t);

  bool Type(const SyntaxNode& n, uint32_t pos, uint32_t end, Cont cont);

  static bool HexColor(std::string_view hash);

  // The keywords the value's own syntax writes out (not those of the types
  // it names): "none" of "none | <custom-ident>+", "auto" of will-change.
  // A name may not be one of them, as the specifications say property by
  // property ("counter-reset: none 1" is no counter named "none").
  bool IsOwnKeyword(std::string_view word);

  void CollectKeywords(const SyntaxNode& n);

  // U+0-7F, U+0025-00FF, U+4?? : the tokenizer splits these into an ident
  // "u" and numbers, dimensions or "?" delims; they run to the next comma.
  bool URange(uint32_t pos, uint32_t end, Cont cont);

  // "U+" then one to six hexadecimal digits, of which the last ones may be
  // "?", or two such numbers without "?" joined by "-"; no code point past
  // U+10FFFF, and the range not backwards.
  static bool IsURange(std::string_view s);

  // The type of a math function's value; false (with a detail) when its
  // parts do not combine.
  bool MathFunction(const Component& fn, std::string_view name, MathType& out);

  // The channel names a relative colour may use for numbers, of every
  // colour space together.
  static bool IsChannelKeyword(std::string_view word);

  // calc-size(basis, calculation): the basis a size keyword, "any", a
  // calculation or another calc-size(); the calculation may name the basis
  // as "size".
  bool CalcSize(const Component& fn);

  bool MathFail(const Component& fn);

  static bool Add(const MathType& a, const MathType& b, MathType& r);

  bool Sum(uint32_t& p, uint32_t e, MathType& out);

  bool Product(uint32_t& p, uint32_t e, MathType& out);

  bool Value(uint32_t& p, uint32_t e, MathType& out);

  // Steps a value may take: linear in its size, since items of a list are
  // matched one by one; only a grammar that backtracks wildly runs out.
  static constexpr uint64_t kBudget = 200000;

  static constexpr uint64_t kBudgetPerComponent = 500;

  // Nested functions and groups; the components nest at most kMaxNesting deep.
  static constexpr int kMaxDepth = 1200;

  const Definitions& defs_;

  std::string_view text_;

  const std::vector<Component>& items_;

  uint32_t listBegin_ = 0;

  uint32_t listEndByte_ = 0;

  uint32_t furthestByte_ = UINT32_MAX;

  uint32_t furthestItem_ = UINT32_MAX;

  const SyntaxNode* root_ = nullptr;

  bool ownKeywordsRead_ = false;

  std::vector<std::string_view> ownKeywords_;  // names of the syntax's nodes

  // A failing value that spans several tokens (a unicode range) is shown whole.
  uint32_t wideItem_ = UINT32_MAX;

  uint32_t wideEnd_ = 0;

  // Names of the syntax's keyword nodes, which outlive the match: copied
  // into the result only when the match fails.
  std::vector<const std::string*> expected_;

  std::string detail_;

  int relativeColor_ = 0;  // inside a relative colour function

  uint64_t steps_ = 0;

  uint64_t budget_ = kBudget;

  bool undecided_ = false;

  int depth_ = 0;
};

}  // namespace stylora::current
