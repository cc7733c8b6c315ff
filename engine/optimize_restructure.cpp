// Restructuring: when every declaration of a rule also stands in a later
// rule, the later rule's selectors join the earlier list and those
// declarations leave the later rule, where that makes the sheet shorter and
// nothing can tell: no rule between sets a property that overlaps theirs,
// and none of the later rule's other declarations does.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "optimize_block.h"

namespace cssformat::opt {
namespace {

// A run of declarations that moves out of a rule into an earlier list.
struct Move {
  size_t into;                   // the earlier rule
  size_t from;                   // the later rule
  std::vector<size_t> children;  // the run, as indices into the later rule's block
};

}  // namespace

// The declarations [first, last) of a plain rule, counted among its
// declarations only, as DeclarationKey writes them.
std::string Optimizer::RunKey(const Node& n, size_t first, size_t last) const {
  std::string key;
  std::string buffer;
  size_t k = 0;
  for (const Node& c : n.children) {
    if (c.kind != NodeKind::Declaration) continue;
    if (k >= first && k < last) {
      const std::string_view name = NameView(c, buffer);
      key += name.empty() ? Span(c.begin, c.end) : name;
      key += ':';
      key += Canonical(c.valueBegin, c.valueEnd);
      key += ';';
    }
    ++k;
  }
  return key;
}

void Optimizer::MoveSharedDeclarations(std::vector<Node>& items, BlockIndex& index) {
  // A move needs two rules.
  if (std::count_if(items.begin(), items.end(), [](const Node& n) { return n.kind == NodeKind::StyleRule; }) < 2) {
    return;
  }
  if (!index.built) IndexBlock(items, index);
  constexpr size_t kLongestRun = 3;
  // Rules looked at between two rules, for the whole block: a sheet built so
  // that every rule is a candidate stays linear.
  size_t budget = 400000;
  // A run of declarations by the hashes of its declarations, folded, so that
  // a run's hash costs nothing once each declaration is hashed; texts are
  // only compared where hashes meet.
  auto fold = [&index](uint32_t first, uint32_t last) {
    size_t x = 0;
    for (uint32_t k = first; k < last; ++k) x = x * 1000003u ^ index.hash[k];
    return x;
  };
  LatestByHash latest;  // hash of a rule's declarations to the latest such rule
  latest.Reserve(items.size());
  std::unordered_map<size_t, Join> joins;
  std::vector<Move> moves;
  std::vector<size_t> movedInto(items.size(), SIZE_MAX);  // the rule that took a rule's run
  std::vector<uint32_t> between;
  for (size_t j = 0; j < items.size(); ++j) {
    const Node& rule = items[j];
    const BlockIndex::Entry& entry = index.items[j];
    if (!entry.plain || rule.children.empty()) continue;
    const uint32_t at = entry.first;
    const size_t count = entry.last - entry.first;
    const uint32_t* names = index.name.data() + at;
    const bool readable = std::find(names, names + count, 0u) == names + count;
    bool done = false;
    if (readable && count >= 2 && budget > 0) {
      size_t selectors = 0;  // known once a run is found
      for (size_t len = std::min(kLongestRun, count - 1); len >= 1 && !done; --len) {
        for (size_t a = 0; a + len <= count && !done; ++a) {
          const uint32_t found = latest.Find(fold(static_cast<uint32_t>(at + a), static_cast<uint32_t>(at + a + len)));
          if (found == LatestByHash::kNone) continue;
          const size_t i = found;
          // What leaves must outweigh the selectors that come in.
          size_t leaving = 0;
          for (size_t k = a; k < a + len; ++k) leaving += index.size[at + k];
          if (selectors == 0) selectors = SafeSelectors(rule) ? Canonical(rule.begin, rule.end).size() + 1 : SIZE_MAX;
          if (leaving <= selectors) continue;
          if (!SameRun(items[i], 0, SIZE_MAX, rule, a, a + len)) continue;
          // The rest of the rule stays behind: none of it may touch what moves.
          bool apart = true;
          for (size_t r = 0; r < count && apart; ++r) {
            if (r >= a && r < a + len) continue;
            for (size_t p = a; p < a + len && apart; ++p) apart = !NamesOverlap(names[r], names[p]);
          }
          if (!apart) continue;
          Join& join = JoinAt(items, i, joins);
          if (!join.safe) continue;
          bool clear = true;
          NextRound();
          size_t left = std::min<size_t>(budget, 4000);  // names looked at for this attempt
          for (size_t m = std::max(i + 1, join.checked); m < j && clear; ++m) {
            if (left == 0) {
              clear = false;
              break;
            }
            --left;
            --budget;
            // A rule that gave this same list its run keeps nothing that
            // overlaps it (its run still stands in it until the end).
            if (movedInto[m] == i) continue;
            between.clear();
            const size_t before = left;
            if (!CollectNameIds(items, index, m, between, left)) {
              clear = false;
              break;
            }
            budget -= std::min(budget, before - left);
            for (const uint32_t b : between) {
              if (Harmless(b)) continue;
              for (size_t p = a; p < a + len && clear; ++p) clear = !NamesOverlap(b, names[p]);
              if (clear) MarkHarmless(b);
            }
          }
          if (!clear) continue;
          for (std::string& sel : SplitSelectors(rule)) {
            if (join.have.insert(sel).second) join.added.push_back(std::move(sel));
          }
          join.checked = j + 1;
          moves.push_back({i, j,
                           std::vector<size_t>(index.child.begin() + static_cast<std::ptrdiff_t>(at + a),
                                               index.child.begin() + static_cast<std::ptrdiff_t>(at + a + len))});
          movedInto[j] = i;
          done = true;
        }
      }
    }
    // Only a rule no longer than a run can give its list to a later one.
    if (!done && readable && count <= kLongestRun) {
      latest.Put(fold(entry.first, entry.last), static_cast<uint32_t>(j));
    }
  }
  if (moves.empty()) return;
  // Each list is written once with all it took; a list too large to write
  // leaves its rules as they were.
  std::unordered_map<size_t, bool> written;
  for (auto& [i, join] : joins) {
    if (!join.added.empty()) written[i] = JoinSelectors(items[i], join.added);
  }
  for (const Move& m : moves) {
    if (!written[m.into]) continue;
    std::vector<Node>& children = items[m.from].children;
    std::vector<bool> drop(children.size(), false);
    for (size_t c : m.children) drop[c] = true;
    Compact(children, drop);
  }
}

}  // namespace cssformat::opt
