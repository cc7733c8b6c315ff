// Rule merging: neighbours with the same selectors or the same condition
// become one, and rules with the same declarations share one selector list
// where nothing between them could decide differently.
#include "optimize_block.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ascii.h"
#include "properties.h"

namespace cssformat::opt {

// A rule whose block holds only declarations (and what prints as nothing).
bool Optimizer::PlainRule(const Node& n) const {
  if (n.kind != NodeKind::StyleRule || n.keyframe || !n.hasBlock) return false;
  return std::all_of(n.children.begin(), n.children.end(), [&](const Node& c) {
    return c.kind == NodeKind::Declaration || ((c.kind == NodeKind::Comment || c.kind == NodeKind::Empty) && !Printed(c));
  });
}

// The selector list without comments and without blanks that mean nothing.
std::string Optimizer::SelectorKey(const Node& n) const {
  std::string key;
  AppendSelectorKey(n, key);
  return key;
}

void Optimizer::AppendSelectorKey(const Node& n, std::string& out) const {
  auto combinator = [&](uint32_t i) {
    return T(i).kind == Tok::Comma || IsDelim(i, '>') || IsDelim(i, '+') || IsDelim(i, '~');
  };
  AppendSqueezed(n.begin, n.end, [&](uint32_t a, uint32_t b) { return combinator(a) || combinator(b); }, out);
}

// Whether `n` is a conditional rule (@media, @supports) with a block.
bool Optimizer::ConditionRule(const Node& n) const {
  if (n.kind != NodeKind::AtRule || n.verbatim || !n.hasBlock) return false;
  const std::string name = AtName(n);
  return name == "media" || name == "supports";
}

// The condition of an at-rule without comments and without blanks beside
// ":", ",", "(" and ")", where they mean nothing.
std::string Optimizer::ConditionKey(const Node& n) const {
  auto tight = [&](uint32_t i, bool after) {
    const Tok t = T(i).kind;
    return t == Tok::Colon || t == Tok::Comma ||
           (after ? t == Tok::RightParen : (t == Tok::LeftParen || t == Tok::Function));
  };
  return AsciiLower(Text(n.begin - 1)) + ' ' +
         Squeezed(n.begin, n.end, [&](uint32_t a, uint32_t b) { return tight(a, false) || tight(b, true); });
}

// Joins each run of neighbours that `same(first, next)` accepts into the
// first of the run, whose block takes theirs in order; items that print
// nothing may lie between. Returns the indices, after the join, of the
// items that grew.
template <typename Same>
std::vector<size_t> Optimizer::MergeAdjacent(std::vector<Node>& items, Same same) {
  std::vector<bool> drop;  // made at the first join: most lists have none
  std::vector<size_t> grown;
  size_t removed = 0;
  size_t k = 0;
  while (k < items.size()) {
    size_t m = k + 1;
    const size_t before = removed;
    while (true) {
      while (m < items.size() && !Printed(items[m])) ++m;
      if (m >= items.size() || !same(items[k], items[m])) break;
      for (Node& c : items[m].children) items[k].children.push_back(std::move(c));
      items[m].children.clear();
      if (drop.empty()) drop.assign(items.size(), false);
      drop[m] = true;
      ++removed;
      ++m;
    }
    if (removed != before) grown.push_back(k - before);
    k = removed != before ? m : k + 1;
  }
  if (!grown.empty()) Compact(items, drop);
  return grown;
}

// Adjacent @media (or @supports) rules with the same condition become one:
// their rules stay in the same order, under the same condition.
void Optimizer::MergeSameConditions(std::vector<Node>& items) {
  MergeAdjacent(items, [&](const Node& a, const Node& b) {
    return ConditionRule(a) && ConditionRule(b) && ConditionKey(a) == ConditionKey(b);
  });
}

// Adjacent rules with the same selector list become one. Returns the
// indices (after the merge) of the rules that grew.
std::vector<size_t> Optimizer::MergeSameSelectors(std::vector<Node>& items) {
  // The first rule of a run grows with every rule it takes; whether it is
  // plain is asked once per run, not once per rule taken.
  const Node* first = nullptr;
  bool firstPlain = false;
  std::string keyA, keyB;
  // A rule that did not join the one before it starts the next run: it is
  // not read twice.
  const Node* last = nullptr;
  bool lastPlain = false;
  const Node* keyed = nullptr;  // the rule whose key keyB holds
  return MergeAdjacent(items, [&](const Node& a, const Node& b) {
    if (&a != first) {
      first = &a;
      firstPlain = &a == last ? lastPlain : PlainRule(a);
      // The key of `a`, when it was written as the `b` before.
      if (&a == keyed) {
        keyA.swap(keyB);
      } else {
        keyA.clear();
      }
    }
    if (!firstPlain) return false;
    last = &b;
    lastPlain = PlainRule(b);
    if (!lastPlain) return false;
    // Lists that start or end differently never match; most neighbours
    // differ there.
    if (a.begin >= a.end || b.begin >= b.end || Text(a.begin) != Text(b.begin) ||
        Text(a.end - 1) != Text(b.end - 1)) {
      return false;
    }
    // Written into buffers kept for the whole block: most lists compared differ.
    if (keyA.empty()) AppendSelectorKey(a, keyA);
    keyB.clear();
    AppendSelectorKey(b, keyB);
    keyed = &b;
    return keyA == keyB;
  });
}

// Selectors every browser knows: a browser that does not know one of a
// list drops the whole list, so only such lists are joined.
bool Optimizer::SafeSelectors(const Node& n) const {
  static const std::unordered_set<std::string> kPseudo = {
      "hover", "active", "focus", "visited", "link", "first-child", "last-child", "only-child",
      "first-of-type", "last-of-type", "only-of-type", "empty", "root", "target", "checked", "disabled",
      "enabled", "before", "after", "first-line", "first-letter"};
  static const std::unordered_set<std::string> kFunctions = {"nth-child(", "nth-last-child(", "nth-of-type(",
                                                             "nth-last-of-type(", "lang(", "not("};
  int square = 0;
  for (uint32_t i = n.begin; i < n.end; ++i) {
    const Token& t = T(i);
    if (t.escaped) return false;
    switch (t.kind) {
      case Tok::Whitespace:
      case Tok::Comment:
      case Tok::Comma:
      case Tok::Ident:
      case Tok::Hash:
        break;
      case Tok::String:
        if (square == 0) return false;
        break;
      case Tok::LeftSquare:
        ++square;
        break;
      case Tok::RightSquare:
        --square;
        break;
      case Tok::Delim: {
        const char c = s_.text[t.begin];
        if (std::string_view(".*>+~").find(c) == std::string_view::npos &&
            !(square > 0 && std::string_view("=~|^$*").find(c) != std::string_view::npos)) {
          return false;
        }
        break;
      }
      case Tok::Colon: {
        uint32_t j = i + 1;
        if (j < n.end && T(j).kind == Tok::Colon) ++j;
        if (j >= n.end) return false;
        const std::string name = AsciiLower(Text(j));
        if (T(j).kind == Tok::Ident) {
          if (!kPseudo.count(name)) return false;
          i = j;
          break;
        }
        if (T(j).kind != Tok::Function || !kFunctions.count(name)) return false;
        // The argument: an+b, a language, or one simple selector for :not().
        uint32_t k = j + 1;
        for (; k < n.end && T(k).kind != Tok::RightParen; ++k) {
          const Tok a = T(k).kind;
          const bool ok = a == Tok::Ident || a == Tok::Number || a == Tok::Dimension ||
                          (a == Tok::Delim && std::string_view("+-.*").find(s_.text[T(k).begin]) != std::string_view::npos) ||
                          (name == "lang(" && a == Tok::String) ||
                          (name == "not(" && (a == Tok::Hash || a == Tok::LeftSquare || a == Tok::RightSquare ||
                                              a == Tok::String || a == Tok::Delim)) ||
                          (name != "not(" && a == Tok::Whitespace);
          if (!ok || (a == Tok::Ident && AsciiLower(Text(k)) == "of")) return false;
        }
        if (k >= n.end) return false;
        i = k;
        break;
      }
      default:
        return false;
    }
  }
  return square == 0;
}

// Rules of one block with exactly the same declarations become one rule
// with both selector lists, where nothing between them sets an
// overlapping property and both lists are safe to join.
void Optimizer::MergeSameDeclarations(std::vector<Node>& items, BlockIndex& index) {
  // A join needs two rules; a rule's own declarations hold none.
  if (std::count_if(items.begin(), items.end(), [](const Node& n) { return n.kind == NodeKind::StyleRule; }) < 2) {
    return;
  }
  if (!index.built) IndexBlock(items, index);
  std::unordered_map<size_t, Join> joins;
  std::vector<bool> drop(items.size(), false);
  if (!FindJoins(items, index, joins, drop)) return;
  WriteJoinedLists(items, joins, drop);
  joinedInto_.clear();
  // The rules that stay keep their declarations: the index only loses the dropped ones.
  Compact(items, drop, index);
}

// Pairs each plain rule with the latest earlier one of the same declarations
// and joins it there when it may; marks the joined rules in `drop`. True
// when any was joined.
bool Optimizer::FindJoins(std::vector<Node>& items, BlockIndex& index,
                          std::unordered_map<size_t, Join>& joins, std::vector<bool>& drop) {
  // Declarations looked at between two rules, per attempt and for the
  // whole block: a sheet built to make every rule a candidate stays linear.
  constexpr size_t kBudget = 4000;
  size_t total = 400000;
  // The latest rule of each set of declarations, by the set's hash: a sheet
  // of rules that all differ would otherwise hold its declarations twice.
  LatestByHash seen;
  seen.Reserve(items.size());
  bool any = false;
  for (size_t j = 0; j < items.size(); ++j) {
    const BlockIndex::Entry& entry = index.items[j];
    if (!entry.plain || entry.first == entry.last) continue;
    size_t hash = 0;
    for (uint32_t d = entry.first; d < entry.last; ++d) hash = hash * 1000003u ^ index.hash[d];
    const uint32_t before = seen.Put(hash, static_cast<uint32_t>(j));
    if (before == LatestByHash::kNone) continue;
    if (!SameRun(items[before], 0, SIZE_MAX, items[j], 0, SIZE_MAX)) continue;  // another set of the same hash
    // The earlier rule stays the one to join into until a join fails.
    seen.Put(hash, before);
    const size_t i = before;
    Join& join = JoinAt(items, i, joins);
    const size_t given = std::min(kBudget, total);
    size_t left = given;
    const bool joined = given > 0 && join.safe && TryJoin(items, index, i, j, drop, left, join);
    total -= given - left;
    if (!joined) {
      // The later rule takes the earlier one's place; a join that took
      // nothing is never met again.
      if (join.added.empty()) joins.erase(i);
      seen.Put(hash, static_cast<uint32_t>(j));
      continue;
    }
    any = true;
  }
  return any;
}

// The join of the rule at `i`, begun with its own selectors the first time.
Optimizer::Join& Optimizer::JoinAt(const std::vector<Node>& items, size_t i,
                                   std::unordered_map<size_t, Join>& joins) const {
  auto [at, fresh] = joins.try_emplace(i);
  Join& join = at->second;
  if (fresh) {
    join.safe = SafeSelectors(items[i]);
    for (std::string& sel : SplitSelectors(items[i])) join.have.insert(std::move(sel));
  }
  return join;
}

bool Optimizer::JoinSelectors(Node& first, const std::vector<std::string>& added) {
  std::string text = Span(first.begin, first.end);
  for (const std::string& sel : added) {
    text += ',';
    text += sel;
  }
  TokenRange r;
  if (!AppendText(s_, text, r)) return false;
  first.begin = r.begin;
  first.end = r.end;
  return true;
}

// Writes each list that took selectors once, with all it took. A list too
// large to write leaves every rule joined into it as it was.
void Optimizer::WriteJoinedLists(std::vector<Node>& items, const std::unordered_map<size_t, Join>& joins,
                                 std::vector<bool>& drop) {
  for (const auto& [i, join] : joins) {
    if (join.added.empty()) continue;
    if (!JoinSelectors(items[i], join.added)) {
      // Too large to write: every rule stays as it was.
      for (size_t m = 0; m < items.size(); ++m) {
        if (drop[m] && joinedInto_[m] == i) drop[m] = false;
      }
    }
  }
}

bool Optimizer::TryJoin(std::vector<Node>& items, BlockIndex& index, size_t i, size_t j,
                        std::vector<bool>& drop, size_t& budget, Join& join) {
  const Node& second = items[j];
  if (!SafeSelectors(second)) return false;
  const BlockIndex::Entry& entry = index.items[j];
  std::vector<uint32_t> props;
  std::vector<std::string> unread;  // names that are no plain identifier, as written
  for (uint32_t d = entry.first; d < entry.last; ++d) {
    if (index.name[d] != 0) {
      props.push_back(index.name[d]);
    } else {
      const Node& c = second.children[index.child[d]];
      unread.push_back(Span(c.begin, c.end));
    }
  }
  NextRound();  // no name between is known harmless yet
  std::vector<uint32_t> between;
  // Every rule looked at costs budget, a dropped one too, so that a block
  // of many twins stays linear.
  for (size_t m = std::max(i + 1, join.checked); m < j; ++m) {
    if (budget == 0) return false;
    --budget;
    if (drop[m]) continue;
    between.clear();
    if (!CollectNameIds(items, index, m, between, budget)) return false;
    for (const uint32_t b : between) {
      if (Harmless(b)) continue;
      for (const uint32_t p : props) {
        if (NamesOverlap(b, p)) return false;
      }
      for (const std::string& p : unread) {
        if (Overlaps(NameText(b), p)) return false;
      }
      MarkHarmless(b);
    }
  }
  // The later rule's selectors join the earlier list, except those it
  // already holds.
  for (std::string& sel : SplitSelectors(second)) {
    if (join.have.insert(sel).second) join.added.push_back(std::move(sel));
  }
  drop[j] = true;
  joinedInto_[j] = i;
  join.checked = j + 1;
  return true;
}

// The selectors of a list, each as written without the blanks around it.
std::vector<std::string> Optimizer::SplitSelectors(const Node& n) const {
  std::vector<std::string> out;
  Brackets brackets;
  uint32_t start = n.begin;
  auto flush = [&](uint32_t end) {
    uint32_t b = start, e = end;
    while (b < e && T(b).kind == Tok::Whitespace) ++b;
    while (e > b && T(e - 1).kind == Tok::Whitespace) --e;
    out.push_back(Span(b, e));
  };
  for (uint32_t i = n.begin; i < n.end; ++i) {
    const Tok k = T(i).kind;
    brackets.Step(T(i), s_.text);
    if (k == Tok::Comma && brackets.Top()) {
      flush(i);
      start = i + 1;
    }
  }
  flush(n.end);
  return out;
}

}  // namespace cssformat::opt
