// The optimiser's entry and its walk over the tree: each block is visited
// once, inner blocks first, and the options' passes run on it in a fixed
// order. Reading a declaration out of its tokens is shared by every pass.
#include "optimize.h"

#include <algorithm>
#include <array>
#include <utility>

#include "ascii.h"
#include "optimize_block.h"

namespace cssformat::opt {

Optimizer::Optimizer(Sheet& sheet, const Options& o, const ColorTable& colors, const Target& target)
    : s_(sheet), o_(o), target_(target), everyBrowser_(target.name == FindTarget("all").name) {
  rules_.hexAlpha = target.hexAlpha;
  rules_.minimize = o.MinimizeShort;
  rules_.colorFormat = KnownOrUnchanged(o.ColorFormat);
  rules_.colors = colors.empty() ? nullptr : &colors;
  IndexColorNames(rules_);
}

Decl Optimizer::Read(const Node& n, Owner owner) const {
  Decl d;
  uint32_t b = n.begin;
  if (n.end == b + 1 && T(b).kind == Tok::Ident && !T(b).escaped && !n.literalName) {
    d.name = n.custom ? std::string(Text(b)) : AsciiLower(Text(b));
  } else {
    d.name = Span(n.begin, n.end);
    d.opaque = true;
  }
  d.vb = n.valueBegin;
  d.ve = n.valueEnd;
  uint32_t j = d.ve;
  while (j > d.vb && IsBlankOrComment(T(j - 1).kind)) --j;
  if (j > d.vb && T(j - 1).kind == Tok::Ident && EqualsLower(Text(j - 1), "important")) {
    uint32_t k = j - 1;
    while (k > d.vb && IsBlankOrComment(T(k - 1).kind)) --k;
    if (k > d.vb && IsDelim(k - 1, '!')) {
      d.important = true;
      d.ve = k - 1;
      while (d.ve > d.vb && IsBlankOrComment(T(d.ve - 1).kind)) --d.ve;
    }
  }
  d.substitution = HoldsSubstitution(s_, d.vb, d.ve);
  // Inside @keyframes "!important" makes a declaration void; such a
  // declaration is left exactly where it is.
  if (owner == Owner::Keyframe && d.important) d.opaque = true;
  return d;
}

// The lower-case name of a declaration without copying it where it is
// lower case already; empty for a name that is no plain identifier.
std::string_view Optimizer::NameView(const Node& n, std::string& buffer) const {
  if (n.end != n.begin + 1 || T(n.begin).kind != Tok::Ident || T(n.begin).escaped || n.literalName) return {};
  const std::string_view name = Text(n.begin);
  if (n.custom || !HasAsciiUpper(name)) return name;
  buffer = AsciiLower(name);
  return buffer;
}

std::string_view Optimizer::StableName(const Node& n) const {
  // NameView without its buffer: the passes that pair rules ask this of
  // every declaration between them.
  if (n.end != n.begin + 1 || n.literalName) return {};
  const Token& t = T(n.begin);
  if (t.kind != Tok::Ident || t.escaped) return {};
  const std::string_view name(s_.text.data() + t.begin, t.end - t.begin);
  if (n.custom || !HasAsciiUpper(name)) return name;
  // A name in capitals is kept lowered once for the whole sheet.
  return *lowered_.insert(AsciiLower(name)).first;
}

void Optimizer::Compact(std::vector<Node>& items, const std::vector<bool>& drop) {
  size_t w = 0;
  for (size_t k = 0; k < items.size(); ++k) {
    if (drop[k]) continue;
    if (w != k) items[w] = std::move(items[k]);
    ++w;
  }
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(w), items.end());
}

// ---- the walk -----------------------------------------------------------

// The lower-case name of an at-rule without its vendor prefix; empty for
// anything else.
std::string Optimizer::AtName(const Node& n) const {
  std::string buffer;
  if (n.kind == NodeKind::AtRule) BareAtName(Text(n.begin - 1).substr(1), buffer);
  return buffer;
}

Owner Optimizer::OwnerOf(const Node& n) const {
  if (n.kind == NodeKind::StyleRule) return n.keyframe ? Owner::Keyframe : Owner::Style;
  static constexpr std::array<std::string_view, 7> kGroups = {
      "media", "supports", "container", "layer", "document", "scope", "starting-style"};
  if (std::find(kGroups.begin(), kGroups.end(), AtName(n)) != kGroups.end()) return Owner::Group;
  return Owner::Descriptors;
}

void Optimizer::Items(std::vector<Node>& items, Owner owner) {
  // Not inside a style rule, where a browser without nesting reads a rule
  // as part of the declarations around it.
  if (o_.RemDupProperty && !everyBrowser_ && (owner == Owner::Sheet || owner == Owner::Group)) {
    DropUnreadSelectors(items);
  }
  if (o_.CombineRules) {
    MergeSameConditions(items);
    MergeSameSelectors(items);
  }
  for (Node& n : items) {
    if (!n.hasBlock || n.verbatim) continue;
    Items(n.children, OwnerOf(n));
  }
  const bool declarations = owner == Owner::Style || owner == Owner::Keyframe || owner == Owner::Group;
  if (declarations) Declarations(items, owner);
  // Inside a style rule a nested rule may stand between declarations, where
  // a browser without nesting reads it differently: twins only go from the
  // sheet and from group rules.
  if (o_.CombineRules && (owner == Owner::Sheet || owner == Owner::Group)) {
    DropTwins(items);
    DropPrefixedKeyframes(items);
  }
  if (o_.CombineRules) {
    MergeSameDeclarations(items);
    if (owner == Owner::Sheet || owner == Owner::Group) MoveSharedDeclarations(items);
    for (size_t k : MergeSameSelectors(items)) Declarations(items[k].children, Owner::Style);
  }
  if (o_.MinimizeShort) {
    for (Node& n : items) {
      if (n.kind == NodeKind::StyleRule) MinimalPrelude(n);
      if (target_.mediaRange && n.kind == NodeKind::AtRule && !n.verbatim && AtName(n) == "media") MediaRanges(n);
    }
  }
  if (KnownOrUnchanged(o_.SelectorOrder) != SelectorOrder::Unchanged) {
    for (Node& n : items) {
      if (n.kind == NodeKind::StyleRule && !n.keyframe) OrderSelectors(n);
    }
  }
}

void Optimizer::Declarations(std::vector<Node>& items, Owner owner) {
  if (o_.MinimizeShort || rules_.colorFormat != ColorFormat::Unchanged) RewriteValues(items, owner);
  if (o_.RemDupProperty) RemoveDuplicates(items, owner);
  if (o_.RemDupProperty) DropPrefixedTwins(items, owner);
  // A new shorthand can make an earlier one of its name dead.
  if (Shorthands(items, owner) && o_.RemDupProperty) RemoveDuplicates(items, owner);
  if (o_.PropOrder == PropOrder::ByName) OrderDeclarations(items, owner);
}

}  // namespace cssformat::opt

namespace cssformat {

bool Optimizes(const Options& o) {
  return o.RemDupProperty || o.CombineRules || o.MinimizeShort || o.ShortFont || o.ShortBackground ||
         o.ShortMargin || o.ShortPadding || o.ShortBorder || o.ShortBorderTop || o.ShortBorderRight ||
         o.ShortBorderBottom || o.ShortBorderLeft || o.ShortBorderColor || o.ShortBorderWidth ||
         o.ShortBorderStyle || o.ShortList || o.ShortOutline || KnownOrUnchanged(o.ColorFormat) != ColorFormat::Unchanged ||
         KnownOrUnchanged(o.SelectorOrder) != SelectorOrder::Unchanged || o.PropOrder == PropOrder::ByName;
}

void Optimize(Sheet& sheet, const Options& options, const ColorTable& colors, const Target& target) {
  opt::Optimizer(sheet, options, colors, target).Run();
}

}  // namespace cssformat
