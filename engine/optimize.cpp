// The optimiser's entry and its walk over the tree: each block is visited
// once, inner blocks first, and the options' passes run on it in a fixed
// order. Reading a declaration out of its tokens is shared by every pass.
#include "optimize.h"

#include <algorithm>
#include <array>
#include <utility>

#include "ascii.h"
#include "optimize_block.h"
#include "properties.h"

namespace cssformat::opt {

Optimizer::Optimizer(Sheet& sheet, const Options& o, const ColorTable& colors, const Target& target)
    : s_(sheet), o_(o), target_(target), everyBrowser_(target.name == FindTarget("all").name) {
  rules_.hexAlpha = target.hexAlpha;
  rules_.minimize = o.MinimizeShort;
  rules_.colorFormat = KnownOrUnchanged(o.ColorFormat);
  rules_.colors = colors.empty() ? nullptr : &colors;
  IndexColorNames(rules_);
  for (const Node& n : sheet.items) {
    if (n.kind == NodeKind::AtRule && !n.hasBlock && AtName(n) == "namespace") namespaces_ = true;
  }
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

uint32_t Optimizer::NameId(const Node& n) const {
  if (n.end != n.begin + 1 || n.literalName) return 0;
  const Token& t = T(n.begin);
  if (t.kind != Tok::Ident || t.escaped) return 0;
  const std::string_view name(s_.text.data() + t.begin, t.end - t.begin);
  if (n.custom || !HasAsciiUpper(name)) return InternName(name);
  return InternName(AsciiLower(name));
}

uint32_t Optimizer::Word(std::string_view word) const {
  if (const auto it = words_.find(word); it != words_.end()) return it->second;
  const auto number = static_cast<uint32_t>(words_.size());
  words_.emplace(std::string(word), number);
  return number;
}

uint32_t Optimizer::InternName(std::string_view name) const {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : name) hash = (hash ^ static_cast<uint8_t>(c)) * 0x100000001b3ULL;
  // Open addressing over the numbers, at most half full.
  if (nameSlots_.empty()) nameSlots_.assign(256, 0);
  size_t mask = nameSlots_.size() - 1;
  size_t k = (hash ^ hash >> 32) & mask;
  for (; nameSlots_[k] != 0; k = (k + 1) & mask) {
    const uint32_t id = nameSlots_[k];
    if (names_[id].hash == hash && nameTexts_[id] == name) return id;
  }
  NameInfo info;
  info.hash = hash;
  info.custom = IsCustomProperty(name);
  info.plain = PlainPropertyName(name);
  const std::string_view base = Unprefixed(name);
  info.all = base == "all";
  info.base = Word(base);
  std::array<std::string_view, 3> families{};
  info.families = static_cast<uint8_t>(OverlapFamilies(base, families));
  for (uint8_t f = 0; f < info.families; ++f) info.family[f] = Word(families[f]);
  const auto number = static_cast<uint32_t>(names_.size());
  names_.push_back(info);
  nameTexts_.emplace_back(name);
  nameSlots_[k] = number;
  if (names_.size() * 2 > nameSlots_.size()) {
    nameSlots_.assign(nameSlots_.size() * 2, 0);
    mask = nameSlots_.size() - 1;
    for (uint32_t id = 1; id < names_.size(); ++id) {
      size_t at = (names_[id].hash ^ names_[id].hash >> 32) & mask;
      while (nameSlots_[at] != 0) at = (at + 1) & mask;
      nameSlots_[at] = id;
    }
  }
  return number;
}

namespace {

// FNV-1a over a text given in pieces: the same however the text is cut.
class TextHash {
 public:
  void Add(std::string_view piece) {
    uint64_t h = h_;
    for (const char c : piece) h = (h ^ static_cast<uint8_t>(c)) * 0x100000001b3ULL;
    h_ = h;
    size_ += piece.size();
  }
  void Add(char c) {
    h_ = (h_ ^ static_cast<uint8_t>(c)) * 0x100000001b3ULL;
    ++size_;
  }
  size_t Size() const { return size_; }
  uint64_t Done() const { return h_; }

 private:
  uint64_t h_ = 0xcbf29ce484222325ULL;
  size_t size_ = 0;
};

}  // namespace

uint64_t Optimizer::DeclHash(const Node& n, size_t& size) const {
  TextHash h;
  const std::string_view name = Text(n.begin);
  if (n.custom || !HasAsciiUpper(name)) {
    h.Add(name);
  } else {
    h.Add(AsciiLower(name));
  }
  h.Add(':');
  CanonicalPieces(n.valueBegin, n.valueEnd, [&](std::string_view piece) { h.Add(piece); });
  h.Add(';');
  size = h.Size();
  return h.Done();
}

void Optimizer::IndexBlock(const std::vector<Node>& items, BlockIndex& index) const {
  index = BlockIndex();
  index.built = true;
  index.items.assign(items.size(), {});
  // Room for every child at once: a block of many small rules would
  // otherwise hold the arrays twice while they grow.
  size_t children = 0;
  for (const Node& rule : items) children += rule.children.size();
  index.child.reserve(children);
  index.name.reserve(children);
  index.size.reserve(children);
  index.hash.reserve(children);
  for (size_t k = 0; k < items.size(); ++k) {
    const Node& rule = items[k];
    BlockIndex::Entry& entry = index.items[k];
    entry.first = static_cast<uint32_t>(index.name.size());
    entry.plain = PlainRule(rule);
    if (entry.plain) {
      for (size_t c = 0; c < rule.children.size(); ++c) {
        const Node& d = rule.children[c];
        if (d.kind != NodeKind::Declaration) continue;
        const uint32_t name = NameId(d);
        size_t size = 0;
        uint64_t h = 0;
        if (name != 0) {
          h = DeclHash(d, size);
        } else {
          // The name as written, as RunKey writes it.
          TextHash text;
          if (d.begin < d.end) text.Add(s_.text.substr(T(d.begin).begin, T(d.end - 1).end - T(d.begin).begin));
          text.Add(':');
          CanonicalPieces(d.valueBegin, d.valueEnd, [&](std::string_view piece) { text.Add(piece); });
          text.Add(';');
          size = text.Size();
          h = text.Done();
        }
        index.child.push_back(static_cast<uint32_t>(c));
        index.name.push_back(name);
        index.size.push_back(static_cast<uint32_t>(std::min<size_t>(size, UINT32_MAX)));
        index.hash.push_back(h);
      }
    }
    entry.last = static_cast<uint32_t>(index.name.size());
  }
}

void Optimizer::Compact(std::vector<Node>& items, const std::vector<bool>& drop, BlockIndex& index) {
  Compact(items, drop);
  if (!index.built) return;
  size_t w = 0;
  for (size_t k = 0; k < index.items.size(); ++k) {
    if (!drop[k]) index.items[w++] = index.items[k];
  }
  index.items.resize(w);
}

bool Optimizer::CollectNameIds(const std::vector<Node>& items, BlockIndex& index, size_t k,
                               std::vector<uint32_t>& ids, size_t& budget) const {
  BlockIndex::Entry& entry = index.items[k];
  const uint32_t* names = index.name.data() + entry.first;
  size_t count = entry.last - entry.first;
  if (!entry.plain) {
    // Other items are walked once; each attempt after reads the walk.
    if (!entry.walked) {
      entry.walked = true;
      entry.walkFirst = static_cast<uint32_t>(index.walk.size());
      if (!WalkNames(items[k], index.walk)) index.walk.push_back(BlockIndex::kStop);
      entry.walkLast = static_cast<uint32_t>(index.walk.size());
    }
    names = index.walk.data() + entry.walkFirst;
    count = entry.walkLast - entry.walkFirst;
  }
  for (size_t d = 0; d < count; ++d) {
    if (names[d] == BlockIndex::kStop) return false;
    if (budget == 0) return false;
    --budget;
    if (names[d] == 0) return false;
    ids.push_back(names[d]);
  }
  return true;
}

// Adds the names of every declaration in and under `n` to `walk`, in order
// (0 for one that cannot be read); false, and no further, where something
// other than a declaration cannot be read. The parser bounds how deep
// blocks nest.
bool Optimizer::WalkNames(const Node& n, std::vector<uint32_t>& walk) const {
  if (n.kind == NodeKind::AtRule && n.verbatim) return false;
  if (n.kind == NodeKind::Declaration) {
    const uint32_t name = NameId(n);
    walk.push_back(name);
    return true;
  }
  if (n.kind == NodeKind::AtRule && !n.hasBlock) {
    const std::string name = AtName(n);
    return name != "import" && name != "namespace";
  }
  for (const Node& c : n.children) {
    if (!WalkNames(c, walk)) return false;
  }
  return true;
}

bool Optimizer::SameRun(const Node& a, size_t af, size_t al, const Node& b, size_t bf, size_t bl) const {
  return RunKey(a, af, al) == RunKey(b, bf, bl);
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
  // Most blocks are a rule's declarations: the passes that pair rules have
  // nothing to do there. No pass adds a rule, so the counts only fall.
  size_t styleRules = 0;
  size_t atRules = 0;
  for (const Node& n : items) {
    styleRules += n.kind == NodeKind::StyleRule;
    atRules += n.kind == NodeKind::AtRule;
  }
  const bool pairs = o_.CombineRules && styleRules >= 2;
  if (o_.CombineRules && atRules >= 2) MergeSameConditions(items);
  if (pairs) MergeSameSelectors(items);
  for (Node& n : items) {
    if (!n.hasBlock || n.verbatim) continue;
    Items(n.children, OwnerOf(n));
  }
  const bool declarations = owner == Owner::Style || owner == Owner::Keyframe || owner == Owner::Group;
  if (declarations) Declarations(items, owner);
  // The plain rules' declarations read once for the passes below.
  BlockIndex index;
  if (pairs) IndexBlock(items, index);
  // Inside a style rule a nested rule may stand between declarations, where
  // a browser without nesting reads it differently: twins only go from the
  // sheet and from group rules.
  if (o_.CombineRules && (owner == Owner::Sheet || owner == Owner::Group) && styleRules + atRules >= 2) {
    DropTwins(items, index);
    DropPrefixedKeyframes(items, index);
  }
  if (pairs) {
    MergeSameDeclarations(items, index);
    if (owner == Owner::Sheet || owner == Owner::Group) MoveSharedDeclarations(items, index);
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
  if (o_.RemDupProperty) DropPrefixedTwins(items, owner, RemoveDuplicates(items, owner));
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
