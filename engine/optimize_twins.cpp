// Twins: a rule identical to a later one in the same block is dead. The twin
// has the same selectors, so the same specificity, the same conditions and
// layer, and comes later: each of its declarations beats the same one of the
// earlier rule on every element, in every browser.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ascii.h"
#include "optimize_block.h"

namespace cssformat::opt {

// The text that decides a twin: selectors or condition and everything in
// the block, in order. False for what may not go: a kept comment, junk, an
// at-rule that is not a plain group or a set of keyframes, and anything
// deeper than a browser would nest (the parser bounds it; so does this).
bool Optimizer::TwinKey(const Node& n, std::string& out, int depth) const {
  if (depth > 64) return false;
  switch (n.kind) {
    case NodeKind::Declaration:
      AppendCanonical(n.begin, n.end, out);
      out += ':';
      AppendCanonical(n.valueBegin, n.valueEnd, out);
      out += ';';
      return true;
    case NodeKind::Comment:
    case NodeKind::Empty:
      return !Printed(n);
    case NodeKind::StyleRule:
      out += n.keyframe ? "K " : "S ";
      out += SelectorKey(n);
      break;
    case NodeKind::AtRule: {
      if (n.verbatim || !n.hasBlock) return false;
      // @layer blocks are left: the first block of a name places the layer.
      const std::string name = AtName(n);
      if (name != "media" && name != "supports" && name != "container" && name != "keyframes") return false;
      out += "A ";
      out += ConditionKey(n);
      break;
    }
    default:
      return false;
  }
  out += '{';
  for (const Node& c : n.children) {
    if (!TwinKey(c, out, depth + 1)) return false;
  }
  out += '}';
  return true;
}

// A cheap stand-in for TwinKey: the kind, length and first, middle and last
// bytes of each token that TwinKey writes, folded. Rules with the same key get the same
// print (the tokens of text that squeezes alike are alike), so only rules
// whose prints meet have their keys written; a print that misses a twin
// only keeps a rule. False where TwinKey is. With `whole`, every byte of
// each token counts: slower, for rules whose cheap prints met.
void Optimizer::TwinPrintTokens(uint32_t b, uint32_t e, uint64_t& h, bool whole) const {
  auto mix = [&h](uint64_t x) { h = (h ^ x) * 0x100000001b3ULL; };
  for (uint32_t i = b; i < e; ++i) {
    const Token& t = T(i);
    if (IsBlankOrComment(t.kind)) continue;
    const uint64_t len = t.end - t.begin;
    if (whole) {
      mix(static_cast<uint64_t>(t.kind) | len << 8);
      for (uint32_t at = t.begin; at < t.end; ++at) mix(static_cast<uint8_t>(s_.text[at]));
      continue;
    }
    auto byte = [&](uint32_t at) { return static_cast<uint64_t>(static_cast<uint8_t>(s_.text[at])); };
    // Names in a family ("col-xs-1", "col-sm-1") differ in the middle.
    mix(static_cast<uint64_t>(t.kind) | len << 8 | byte(t.begin) << 32 | byte(t.begin + len / 2) << 40 |
        byte(t.end - 1) << 48);
  }
}

bool Optimizer::TwinPrint(const Node& n, uint64_t& h, int depth, bool whole) const {
  if (depth > 64) return false;
  auto mix = [&h](uint64_t x) { h = (h ^ x) * 0x100000001b3ULL; };
  auto tokens = [&](uint32_t b, uint32_t e) { TwinPrintTokens(b, e, h, whole); };
  switch (n.kind) {
    case NodeKind::Declaration:
      tokens(n.begin, n.end);
      mix(':');
      tokens(n.valueBegin, n.valueEnd);
      mix(';');
      return true;
    case NodeKind::Comment:
    case NodeKind::Empty:
      return !Printed(n);
    case NodeKind::StyleRule:
      mix(n.keyframe ? 'K' : 'S');
      break;
    case NodeKind::AtRule: {
      if (n.verbatim || !n.hasBlock) return false;
      const std::string name = AtName(n);
      if (name != "media" && name != "supports" && name != "container" && name != "keyframes") return false;
      // "@-webkit-keyframes" and "@keyframes" of one name print apart.
      mix('A' | static_cast<uint64_t>(T(n.begin - 1).end - T(n.begin - 1).begin) << 8);
      break;
    }
    default:
      return false;
  }
  tokens(n.begin, n.end);
  mix('{');
  for (const Node& c : n.children) {
    if (!TwinPrint(c, h, depth + 1, whole)) return false;
  }
  mix('}');
  return true;
}

// A print of a plain rule whose names all read, from the hashes in `index`
// instead of its tokens; false, with `h` as it was, for any other item.
// Plain rules with the same key get the same print here too; a plain rule
// and a rule of another kind could only share a key through a custom
// property whose value spells a nested rule, and such a twin is only kept.
bool Optimizer::IndexedPrint(const Node& n, const BlockIndex& index, size_t k, uint64_t& h, bool whole) const {
  if (!index.built || !index.items[k].plain) return false;
  const BlockIndex::Entry& entry = index.items[k];
  for (uint32_t d = entry.first; d < entry.last; ++d) {
    if (index.name[d] == 0) return false;
  }
  auto mix = [&h](uint64_t x) { h = (h ^ x) * 0x100000001b3ULL; };
  mix('S');
  TwinPrintTokens(n.begin, n.end, h, whole);
  mix('{');
  for (uint32_t d = entry.first; d < entry.last; ++d) mix(index.hash[d]);
  mix('}');
  return true;
}

bool Optimizer::DropTwins(std::vector<Node>& items, BlockIndex& index) {
  // The first rule of the sheet voids every @import and @namespace after
  // it; dropped, it would let the next one wake them. It stays when one
  // follows.
  size_t keep = items.size();
  bool voided = false;
  size_t rules = 0;
  for (size_t k = 0; k < items.size(); ++k) {
    const Node& n = items[k];
    if (n.kind != NodeKind::StyleRule && n.kind != NodeKind::AtRule) continue;
    ++rules;
    if (voided) continue;
    const std::string name = n.kind == NodeKind::AtRule ? AtName(n) : std::string();
    if (keep == items.size()) {
      if (name == "charset" || name == "import" || name == "namespace" || (name == "layer" && !n.hasBlock)) continue;
      keep = k;
    } else if (name == "import" || name == "namespace") {
      voided = true;
    }
  }
  if (rules < 2) return false;
  // Prints, not texts, are kept for the whole block: a large sheet's block
  // holds a rule per few dozen bytes.
  std::vector<std::pair<uint32_t, uint32_t>> prints;  // print, index
  prints.reserve(rules);
  for (size_t k = 0; k < items.size(); ++k) {
    const Node& n = items[k];
    if ((n.kind != NodeKind::StyleRule && n.kind != NodeKind::AtRule) || (voided && k == keep)) continue;
    uint64_t h = 0xcbf29ce484222325ULL;
    if (IndexedPrint(n, index, k, h, false) || TwinPrint(n, h, 0)) {
      prints.emplace_back(static_cast<uint32_t>(h ^ h >> 32), static_cast<uint32_t>(k));
    }
  }
  std::sort(prints.begin(), prints.end());
  std::vector<bool> drop;
  bool any = false;
  std::unordered_set<std::string> later;
  std::string key;
  for (size_t a = 0; a < prints.size();) {
    size_t b = a + 1;
    while (b < prints.size() && prints[b].first == prints[a].first) ++b;
    if (b - a > 2) {
      // A large group is mostly rules of one family ("col-xs-1", "col-sm-1"):
      // their whole prints part them before any key is written.
      for (size_t k = a; k < b; ++k) {
        uint64_t h = 0xcbf29ce484222325ULL;
        if (!IndexedPrint(items[prints[k].second], index, prints[k].second, h, true)) {
          TwinPrint(items[prints[k].second], h, 0, true);
        }
        prints[k].first = static_cast<uint32_t>(h ^ h >> 32);
      }
      std::sort(prints.begin() + static_cast<std::ptrdiff_t>(a), prints.begin() + static_cast<std::ptrdiff_t>(b));
    }
    for (size_t c = a; c < b;) {
      size_t d = c + 1;
      while (d < b && prints[d].first == prints[c].first) ++d;
      if (d - c > 1) {
        // A group is in source order: from its last rule back, a rule whose
        // key a later one has is dead (prints may meet by chance).
        later.clear();
        for (size_t k = d; k-- > c;) {
          key.clear();
          if (!TwinKey(items[prints[k].second], key, 0)) continue;
          if (!later.insert(std::move(key)).second) {
            if (drop.empty()) drop.assign(items.size(), false);
            drop[prints[k].second] = true;
            any = true;
          }
        }
      }
      c = d;
    }
    a = b;
  }
  if (any) Compact(items, drop, index);
  return any;
}

// A prefixed @keyframes before an unprefixed one of the same name in the
// same block is dead where every target browser reads @keyframes: the later
// definition of a name wins, and a browser that reads only the unprefixed
// one never saw the other.
bool Optimizer::DropPrefixedKeyframes(std::vector<Node>& items, BlockIndex& index) {
  if (!target_.keyframes) return false;
  std::unordered_set<std::string> later;
  std::vector<bool> drop(items.size(), false);
  bool any = false;
  for (size_t k = items.size(); k-- > 0;) {
    const Node& n = items[k];
    if (n.kind != NodeKind::AtRule || n.verbatim || !n.hasBlock || AtName(n) != "keyframes") continue;
    const std::string keyword = AsciiLower(Text(n.begin - 1));
    if (keyword == "@keyframes") {
      later.insert(Canonical(n.begin, n.end));
    } else if (later.count(Canonical(n.begin, n.end)) != 0) {
      drop[k] = true;
      any = true;
    }
  }
  if (any) Compact(items, drop, index);
  return any;
}

}  // namespace cssformat::opt
