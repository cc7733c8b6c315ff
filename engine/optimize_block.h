// The optimiser's shared view of a sheet: how it reads a declaration out of
// the tokens, and the one class whose parts (values, duplicates, shorthands,
// rules, orders) live in the optimize_*.cpp files beside this one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "colors.h"
#include "format.h"
#include "parser.h"
#include "printer.h"
#include "targets.h"
#include "values.h"

namespace cssformat::opt {

inline bool IsBlankOrComment(Tok k) { return k == Tok::Whitespace || k == Tok::Comment; }

// What the optimiser needs to know of one declaration.
struct Decl {
  std::string name;     // lower case; custom properties as written
  uint32_t vb = 0;      // value without "!important"
  uint32_t ve = 0;
  bool important = false;
  bool opaque = false;  // a name we cannot read: it stays where it is and blocks moves
  bool substitution = false;  // var(), env() or attr() in the value
};

// The latest item of a block by a hash of its text, for passes that pair
// each rule with an earlier one: two flat arrays, open addressing, instead
// of a node per rule. A block holds fewer than 2^32 items. The table is
// filled up to four fifths: a sheet of many small rules puts every rule in,
// and at half full the table alone would weigh more than the sheet's text.
class LatestByHash {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;
  // The item stored under `hash`, or kNone.
  uint32_t Find(size_t hash) const {
    if (indices_.empty()) return kNone;
    for (size_t k = Slot(hash);; k = (k + 1) & mask_) {
      if (indices_[k] == kNone) return kNone;
      if (hashes_[k] == hash) return indices_[k];
    }
  }
  // Room for `n` entries without growing, made before the first Put.
  void Reserve(size_t n) {
    size_t size = 64;
    while (Full(n, size)) size *= 2;
    if (size > indices_.size()) Resize(size);
  }
  // Stores `index` under `hash`; returns what was there before, or kNone.
  uint32_t Put(size_t hash, uint32_t index) {
    if (Full(count_ + 1, indices_.size())) Resize(indices_.empty() ? 64 : indices_.size() * 2);
    for (size_t k = Slot(hash);; k = (k + 1) & mask_) {
      if (indices_[k] == kNone) {
        hashes_[k] = hash;
        indices_[k] = index;
        ++count_;
        return kNone;
      }
      if (hashes_[k] == hash) return std::exchange(indices_[k], index);
    }
  }

 private:
  static bool Full(size_t count, size_t size) { return count * 5 > size * 4; }
  // The high bits of the hash scrambled: a folded hash may vary little in its low bits.
  size_t Slot(size_t hash) const { return static_cast<size_t>((uint64_t{hash} * 0x9e3779b97f4a7c15ULL) >> shift_); }
  void Resize(size_t size) {
    std::vector<size_t> hashes = std::move(hashes_);
    std::vector<uint32_t> indices = std::move(indices_);
    hashes_.assign(size, 0);
    indices_.assign(size, kNone);
    mask_ = size - 1;
    shift_ = 64 - static_cast<unsigned>(__builtin_ctzll(size));
    count_ = 0;
    for (size_t k = 0; k < indices.size(); ++k) {
      if (indices[k] != kNone) Put(hashes[k], indices[k]);
    }
  }

  std::vector<size_t> hashes_;
  std::vector<uint32_t> indices_;
  size_t mask_ = 0;
  unsigned shift_ = 64;
  size_t count_ = 0;
};

// Where a block sits, which decides what may change inside it.
enum class Owner { Sheet, Style, Keyframe, Group, Descriptors };

class Optimizer {
 public:
  Optimizer(Sheet& sheet, const Options& o, const ColorTable& colors, const Target& target);

  void Run() {
    Items(s_.items, Owner::Sheet);
    DropOldBoxProperties();
  }

 private:
  Token T(uint32_t i) const { return s_.tokens[i]; }
  std::string_view Text(uint32_t i) const { return TokenText(s_.text, s_.tokens[i]); }
  // Source text of tokens [b, e), comments and all.
  std::string Span(uint32_t b, uint32_t e) const {
    if (b >= e) return {};
    return std::string(s_.text.substr(T(b).begin, T(e - 1).end - T(b).begin));
  }
  bool IsDelim(uint32_t i, char c) const { return T(i).kind == Tok::Delim && s_.text[T(i).begin] == c; }

  // Tokens [b, e) with comments dropped and each run of blanks as one space,
  // or as none where `meaningless(before, after)` says (token indices). A
  // comment alone between two tokens still keeps them apart ("a/**/b" is two
  // names, "ab" one), so it leaves "/**/" unless it means nothing there.
  template <typename Blank>
  std::string Squeezed(uint32_t b, uint32_t e, Blank meaningless) const {
    std::string out;
    AppendSqueezed(b, e, meaningless, out);
    return out;
  }

  // Squeezed(b, e, meaningless) added to `out`, without a string of its own.
  template <typename Blank>
  void AppendSqueezed(uint32_t b, uint32_t e, Blank meaningless, std::string& out) const {
    bool blank = false;
    bool comment = false;
    uint32_t prev = UINT32_MAX;
    for (uint32_t i = b; i < e; ++i) {
      const Tok k = T(i).kind;
      if (k == Tok::Comment) {
        comment = true;
        continue;
      }
      if (k == Tok::Whitespace) {
        blank = true;
        continue;
      }
      if (prev != UINT32_MAX && (blank || comment) && !meaningless(prev, i)) out += blank ? " " : "/**/";
      blank = comment = false;
      out += Text(i);
      prev = i;
    }
  }

  std::string Canonical(uint32_t b, uint32_t e) const {
    return Squeezed(b, e, [](uint32_t, uint32_t) { return false; });
  }

  // Canonical(b, e) added to `out`, without a string of its own.
  void AppendCanonical(uint32_t b, uint32_t e, std::string& out) const {
    AppendSqueezed(b, e, [](uint32_t, uint32_t) { return false; }, out);
  }

  bool HasComment(uint32_t b, uint32_t e) const {
    for (uint32_t i = b; i < e; ++i) {
      if (T(i).kind == Tok::Comment) return true;
    }
    return false;
  }

  Decl Read(const Node& n, Owner owner) const;
  std::string_view NameView(const Node& n, std::string& buffer) const;
  // NameView that stays valid as long as the optimiser, without a copy of
  // the name where it is lower case already.
  std::string_view StableName(const Node& n) const;

  bool Printed(const Node& n) const { return Prints(s_, n, o_); }

  // Removes the items marked in `drop`, keeping the order of the rest.
  static void Compact(std::vector<Node>& items, const std::vector<bool>& drop);

  // ---- the walk (optimize.cpp) ---------------------------------------------

  std::string AtName(const Node& n) const;
  Owner OwnerOf(const Node& n) const;
  void Items(std::vector<Node>& items, Owner owner);
  void Declarations(std::vector<Node>& items, Owner owner);

  // ---- values and minimal selectors (optimize_values.cpp) ------------------

  void RewriteValues(std::vector<Node>& items, Owner owner);
  void MinimalPrelude(Node& n);
  void MediaRanges(Node& n);

  // ---- duplicates (optimize_duplicates.cpp) ---------------------------------

  std::string Signature(const Decl& d) const;
  void RemoveDuplicates(std::vector<Node>& items, Owner owner);
  bool UnreadValue(const Decl& d) const;
  static bool KeywordsOnly(std::string_view property);
  bool AlwaysRead(const Decl& d) const;
  std::vector<std::string> TransitionShapes(const Decl& d) const;
  std::vector<std::string> UnprefixedFunctions(const Decl& d) const;
  bool PrefixedTwinLater(const Decl& d, const std::unordered_map<std::string, bool>& later) const;
  bool UnreadSelector(const Node& n) const;
  void DropUnreadSelectors(std::vector<Node>& items);
  void DropOldBoxProperties();
  void DropPrefixedTwins(std::vector<Node>& items, Owner owner);

  // ---- shorthands (optimize_shorthands.cpp) ---------------------------------

  using Builder = std::function<std::optional<std::string>(const std::vector<std::string>&)>;

  struct Group;    // a shorthand and the longhands it replaces
  struct GroupAt;  // where their declarations stand in a block

  bool Combine(std::vector<Node>& items, Owner owner, const Group& g, std::vector<std::string>& present);
  static bool NamesPresent(const Group& g, const std::vector<std::string>& present);
  bool LocateGroup(const std::vector<Node>& items, Owner owner, const Group& g, GroupAt& at) const;
  bool JoinableValues(const GroupAt& at, std::optional<std::string>& keyword) const;
  bool MemberValues(const Group& g, const GroupAt& at, bool keyword, std::vector<std::string>& values) const;
  bool NothingBetween(const std::vector<Node>& items, const GroupAt& at, std::string_view shorthand) const;
  bool ReplaceMembers(std::vector<Node>& items, const Group& g, const GroupAt& at, const std::string& value);
  bool Shorthands(std::vector<Node>& items, Owner owner);

  // ---- declaration and selector order (optimize_order.cpp) -------------------

  void OrderDeclarations(std::vector<Node>& items, Owner owner);
  void OrderSelectors(Node& n);

  // ---- rules (optimize_rules.cpp) -------------------------------------------

  // A rule that takes the selectors of later rules: they are collected and
  // written once, so a thousand joins cost a thousand selectors, not a
  // thousand lists.
  struct Join {
    bool safe = false;
    // Rules before this index hold nothing that overlaps the declarations
    // (the same for every rule joined here): the next attempt starts there.
    size_t checked = 0;
    std::unordered_set<std::string> have;
    std::vector<std::string> added;
  };

  bool PlainRule(const Node& n) const;
  std::string SelectorKey(const Node& n) const;
  bool ConditionRule(const Node& n) const;
  std::string ConditionKey(const Node& n) const;
  template <typename Same>
  std::vector<size_t> MergeAdjacent(std::vector<Node>& items, Same same);
  void MergeSameConditions(std::vector<Node>& items);
  std::vector<size_t> MergeSameSelectors(std::vector<Node>& items);
  bool CollectNames(const Node& n, std::vector<std::string_view>& names, size_t& budget) const;
  bool SafeSelectors(const Node& n) const;
  std::string DeclarationKey(const Node& n) const;
  void MergeSameDeclarations(std::vector<Node>& items);
  bool FindJoins(std::vector<Node>& items, std::unordered_map<size_t, Join>& joins, std::vector<bool>& drop);
  Join& JoinAt(const std::vector<Node>& items, size_t i, std::unordered_map<size_t, Join>& joins) const;
  // Writes the selector list of `first` with `added` joined to it; false,
  // and `first` as it was, when the text is too large to write.
  bool JoinSelectors(Node& first, const std::vector<std::string>& added);
  void WriteJoinedLists(std::vector<Node>& items, const std::unordered_map<size_t, Join>& joins,
                        std::vector<bool>& drop);
  bool TryJoin(std::vector<Node>& items, size_t i, size_t j, std::vector<bool>& drop, size_t& budget, Join& join);
  std::vector<std::string> SplitSelectors(const Node& n) const;

  // ---- identical rules (optimize_twins.cpp) ---------------------------------

  bool TwinKey(const Node& n, std::string& out, int depth) const;
  bool TwinPrint(const Node& n, uint64_t& h, int depth, bool whole = false) const;
  bool DropTwins(std::vector<Node>& items);
  bool DropPrefixedKeyframes(std::vector<Node>& items);

  // ---- declarations shared by rules (optimize_restructure.cpp) --------------

  std::string RunKey(const Node& n, size_t first, size_t last) const;
  void MoveSharedDeclarations(std::vector<Node>& items);

  Sheet& s_;
  const Options& o_;
  const Target& target_;
  bool everyBrowser_;  // the target is every browser, the oldest too
  ValueRules rules_;
  std::unordered_map<size_t, size_t> joinedInto_;  // dropped rule to the rule that took its selectors
  mutable std::unordered_set<std::string> lowered_;  // names written in capitals, lowered
};

}  // namespace cssformat::opt
