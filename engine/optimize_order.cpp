// The orders an author may ask for: declarations by name where no two that
// touch the same longhand pass each other, and the selectors of a list by
// kind or alphabetically.
#include "optimize_block.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "properties.h"

namespace cssformat::opt {
namespace {

// Where a selector goes when lists are ordered by kind: elements and "*",
// classes, ids, then anything else.
int SelectorGroup(const std::string& sel) {
  if (sel.empty()) return 3;
  const char c = sel[0];
  if (c == '.') return 1;
  if (c == '#') return 2;
  if (c == '*' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
      static_cast<unsigned char>(c) >= 0x80) {
    return 0;
  }
  return 3;
}

}  // namespace

// A stable insertion sort by name in which no declaration passes one that
// may set the same longhand; comments and rules hold their places.
void Optimizer::OrderDeclarations(std::vector<Node>& items, Owner owner) {
  size_t k = 0;
  while (k < items.size()) {
    if (items[k].kind != NodeKind::Declaration) {
      ++k;
      continue;
    }
    size_t end = k;
    while (end < items.size() && items[end].kind == NodeKind::Declaration) ++end;
    // The sort takes quadratic time; a block of thousands of declarations
    // is no hand-written one and keeps its order.
    constexpr size_t kLongest = 1000;
    if (end - k > kLongest) {
      k = end;
      continue;
    }
    std::vector<std::pair<Decl, Node>> run;
    for (size_t i = k; i < end; ++i) run.emplace_back(Read(items[i], owner), std::move(items[i]));
    for (size_t i = 1; i < run.size(); ++i) {
      size_t j = i;
      while (j > 0 && !run[j - 1].first.opaque && !run[j].first.opaque &&
             run[j].first.name < run[j - 1].first.name && !Overlaps(run[j].first.name, run[j - 1].first.name)) {
        std::swap(run[j], run[j - 1]);
        --j;
      }
    }
    for (size_t i = k; i < end; ++i) items[i] = std::move(run[i - k].second);
    k = end;
  }
}

void Optimizer::OrderSelectors(Node& n) {
  if (n.begin >= n.end) return;
  std::vector<std::string> parts = SplitSelectors(n);
  if (parts.size() < 2) return;
  const std::vector<std::string> before = parts;
  if (o_.SelectorOrder == SelectorOrder::ByType) {
    std::stable_sort(parts.begin(), parts.end(),
                     [](const std::string& a, const std::string& b) { return SelectorGroup(a) < SelectorGroup(b); });
  } else {
    std::stable_sort(parts.begin(), parts.end());
  }
  if (parts == before) return;
  std::string joined;
  for (const auto& p : parts) {
    if (!joined.empty()) joined += ',';
    joined += p;
  }
  TokenRange r;
  if (!AppendText(s_, joined, r)) return;
  n.begin = r.begin;
  n.end = r.end;
}

}  // namespace cssformat::opt
