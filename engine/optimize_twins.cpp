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

bool Optimizer::DropTwins(std::vector<Node>& items) {
  // The first rule of the sheet voids every @import and @namespace after
  // it; dropped, it would let the next one wake them. It stays when one
  // follows.
  size_t keep = items.size();
  bool voided = false;
  for (size_t k = 0; k < items.size(); ++k) {
    const Node& n = items[k];
    if (n.kind != NodeKind::StyleRule && n.kind != NodeKind::AtRule) continue;
    const std::string name = AtName(n);
    if (keep == items.size()) {
      if (name == "charset" || name == "import" || name == "namespace" || (name == "layer" && !n.hasBlock)) continue;
      keep = k;
    } else if (name == "import" || name == "namespace") {
      voided = true;
      break;
    }
  }
  // Hashes, not texts, are kept for the whole block: a large sheet's block
  // holds a rule per few dozen bytes.
  std::vector<std::pair<size_t, uint32_t>> hashes;  // hash, index
  std::string key;
  for (size_t k = 0; k < items.size(); ++k) {
    const Node& n = items[k];
    if ((n.kind != NodeKind::StyleRule && n.kind != NodeKind::AtRule) || (voided && k == keep)) continue;
    key.clear();
    if (TwinKey(n, key, 0)) hashes.emplace_back(std::hash<std::string>()(key), static_cast<uint32_t>(k));
  }
  if (hashes.size() < 2) return false;
  std::sort(hashes.begin(), hashes.end());
  std::vector<bool> drop(items.size(), false);
  bool any = false;
  std::string later;
  for (size_t a = 0; a < hashes.size();) {
    size_t b = a + 1;
    while (b < hashes.size() && hashes[b].first == hashes[a].first) ++b;
    if (b - a > 1) {
      // The last of a group is its latest rule; the texts are compared, as
      // hashes may meet by chance.
      later.clear();
      TwinKey(items[hashes[b - 1].second], later, 0);
      for (size_t k = a; k + 1 < b; ++k) {
        key.clear();
        TwinKey(items[hashes[k].second], key, 0);
        if (key == later) {
          drop[hashes[k].second] = true;
          any = true;
        }
      }
    }
    a = b;
  }
  if (any) Compact(items, drop);
  return any;
}

// A prefixed @keyframes before an unprefixed one of the same name in the
// same block is dead where every target browser reads @keyframes: the later
// definition of a name wins, and a browser that reads only the unprefixed
// one never saw the other.
bool Optimizer::DropPrefixedKeyframes(std::vector<Node>& items) {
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
  if (any) Compact(items, drop);
  return any;
}

}  // namespace cssformat::opt
