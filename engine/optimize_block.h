// The optimiser's shared view of a sheet: how it reads a declaration out of
// the tokens, and the one class whose parts (values, duplicates, shorthands,
// rules, orders) live in the optimize_*.cpp files beside this one.
#pragma once

#include <array>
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
    SqueezedPieces(b, e, meaningless, [&out](std::string_view piece) { out += piece; });
  }

  // Calls `piece` with each piece of Squeezed(b, e, meaningless) in turn,
  // without writing it anywhere.
  template <typename Blank, typename Piece>
  void SqueezedPieces(uint32_t b, uint32_t e, Blank meaningless, Piece piece) const {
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
      if (prev != UINT32_MAX && (blank || comment) && !meaningless(prev, i)) {
        piece(blank ? std::string_view(" ") : std::string_view("/**/"));
      }
      blank = comment = false;
      piece(Text(i));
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

  // Calls `piece` with each piece of Canonical(b, e) in turn.
  template <typename Piece>
  void CanonicalPieces(uint32_t b, uint32_t e, Piece piece) const {
    SqueezedPieces(b, e, [](uint32_t, uint32_t) { return false; }, piece);
  }

  // ---- property names as numbers (optimize.cpp) ------------------------------

  // The number of a declaration's name, the same for names that StableName
  // gives alike; 0 for a name that is no plain identifier.
  uint32_t NameId(const Node& n) const;
  uint32_t InternName(std::string_view name) const;
  // Overlaps for two numbers NameId gave, neither of them 0.
  bool NamesOverlap(uint32_t a, uint32_t b) const {
    if (a == b) return true;
    const NameInfo& x = names_[a];
    const NameInfo& y = names_[b];
    if (x.custom || y.custom) return false;
    if (!x.plain || !y.plain || x.all || y.all || x.base == y.base) return true;
    for (uint8_t i = 0; i < x.families; ++i) {
      for (uint8_t j = 0; j < y.families; ++j) {
        if (x.family[i] == y.family[j]) return true;
      }
    }
    return false;
  }
  const std::string& NameText(uint32_t id) const { return nameTexts_[id]; }

  // The plain rules of a block read once for the passes that pair rules by
  // their declarations: per declaration the number of its name and the hash
  // and length of the text that RunKey writes for it.
  struct BlockIndex {
    struct Entry {
      uint32_t first = 0;  // the rule's declarations in the arrays below
      uint32_t last = 0;
      bool plain = false;  // PlainRule of the item
      bool walked = false;  // any other item: its names are in `walk`
      uint32_t walkFirst = 0;
      uint32_t walkLast = 0;
    };
    bool built = false;
    std::vector<Entry> items;     // one per item of the block
    std::vector<uint32_t> child;  // the declaration's place among the rule's children
    std::vector<uint32_t> name;   // NameId
    std::vector<uint32_t> size;
    std::vector<uint64_t> hash;
    // The names of the declarations in and under items that are no plain
    // rule, as CollectNodeNameIds meets them, up to the first it cannot
    // read (a 0, or kStop for an item that is none).
    static constexpr uint32_t kStop = UINT32_MAX;
    std::vector<uint32_t> walk;
  };
  void IndexBlock(const std::vector<Node>& items, BlockIndex& index) const;
  // Removes the items marked in `drop` and their entries in `index`.
  static void Compact(std::vector<Node>& items, const std::vector<bool>& drop, BlockIndex& index);
  // The hash of "name:value;" as RunKey writes it, and its length, for a
  // declaration with a readable name.
  uint64_t DeclHash(const Node& n, size_t& size) const;
  // Names in and under item `k` as CollectNames finds them, by number.
  bool CollectNameIds(const std::vector<Node>& items, BlockIndex& index, size_t k, std::vector<uint32_t>& ids,
                      size_t& budget) const;
  bool WalkNames(const Node& n, std::vector<uint32_t>& walk) const;
  // Whether declarations [af, al) of `a` write the same RunKey as [bf, bl) of `b`.
  bool SameRun(const Node& a, size_t af, size_t al, const Node& b, size_t bf, size_t bl) const;
  // Marks of the names found harmless in one attempt: a name is marked when
  // its entry holds the attempt's round.
  bool Harmless(uint32_t id) const { return id < harmless_.size() && harmless_[id] == round_; }
  void MarkHarmless(uint32_t id) {
    if (id >= harmless_.size()) harmless_.resize(names_.size() + 64, 0);
    harmless_[id] = round_;
  }
  void NextRound() { ++round_; }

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
  bool HostAfter(const Node& n, uint32_t i) const;
  void MediaRanges(Node& n);

  // ---- duplicates (optimize_duplicates.cpp) ---------------------------------

  std::string Signature(const Decl& d) const;
  bool NamesRepeat(const std::vector<Node>& items) const;
  bool HoldsPrefixed(const std::vector<Node>& items) const;
  // False, with nothing changed, where no readable name stands twice.
  bool RemoveDuplicates(std::vector<Node>& items, Owner owner);
  bool UnreadValue(const Decl& d) const;
  static bool KeywordsOnly(std::string_view property);
  bool AlwaysRead(const Decl& d) const;
  std::vector<std::string> TransitionShapes(const Decl& d) const;
  std::vector<std::string> UnprefixedFunctions(const Decl& d) const;
  bool PrefixedTwinLater(const Decl& d, const std::unordered_map<std::string, bool>& later) const;
  bool UnreadSelector(const Node& n) const;
  void DropUnreadSelectors(std::vector<Node>& items);
  void DropOldBoxProperties();
  // `repeats`: a readable name may stand twice in the block.
  void DropPrefixedTwins(std::vector<Node>& items, Owner owner, bool repeats);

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
  void AppendSelectorKey(const Node& n, std::string& out) const;
  bool ConditionRule(const Node& n) const;
  std::string ConditionKey(const Node& n) const;
  template <typename Same>
  std::vector<size_t> MergeAdjacent(std::vector<Node>& items, Same same);
  void MergeSameConditions(std::vector<Node>& items);
  std::vector<size_t> MergeSameSelectors(std::vector<Node>& items);
  bool SafeSelectors(const Node& n) const;
  void MergeSameDeclarations(std::vector<Node>& items, BlockIndex& index);
  bool FindJoins(std::vector<Node>& items, BlockIndex& index, std::unordered_map<size_t, Join>& joins,
                 std::vector<bool>& drop);
  Join& JoinAt(const std::vector<Node>& items, size_t i, std::unordered_map<size_t, Join>& joins) const;
  // Writes the selector list of `first` with `added` joined to it; false,
  // and `first` as it was, when the text is too large to write.
  bool JoinSelectors(Node& first, const std::vector<std::string>& added);
  void WriteJoinedLists(std::vector<Node>& items, const std::unordered_map<size_t, Join>& joins,
                        std::vector<bool>& drop);
  bool TryJoin(std::vector<Node>& items, BlockIndex& index, size_t i, size_t j, std::vector<bool>& drop,
               size_t& budget, Join& join);
  std::vector<std::string> SplitSelectors(const Node& n) const;

  // ---- identical rules (optimize_twins.cpp) ---------------------------------

  bool TwinKey(const Node& n, std::string& out, int depth) const;
  void TwinPrintTokens(uint32_t b, uint32_t e, uint64_t& h, bool whole) const;
  bool TwinPrint(const Node& n, uint64_t& h, int depth, bool whole = false) const;
  bool IndexedPrint(const Node& n, const BlockIndex& index, size_t k, uint64_t& h, bool whole) const;
  bool DropTwins(std::vector<Node>& items, BlockIndex& index);
  bool DropPrefixedKeyframes(std::vector<Node>& items, BlockIndex& index);

  // ---- declarations shared by rules (optimize_restructure.cpp) --------------

  std::string RunKey(const Node& n, size_t first, size_t last) const;
  void MoveSharedDeclarations(std::vector<Node>& items, BlockIndex& index);

  Sheet& s_;
  const Options& o_;
  const Target& target_;
  bool everyBrowser_;  // the target is every browser, the oldest too
  bool namespaces_ = false;  // the sheet declares a namespace
  ValueRules rules_;
  std::unordered_map<size_t, size_t> joinedInto_;  // dropped rule to the rule that took its selectors
  mutable std::unordered_set<std::string> lowered_;  // names written in capitals, lowered

  struct NameInfo {
    uint64_t hash = 0;  // of the name's text
    bool custom = false;
    bool plain = false;  // PlainPropertyName
    bool all = false;    // "all", prefixed or not
    uint8_t families = 0;
    uint32_t base = 0;   // the unprefixed name, by its number among words_
    std::array<uint32_t, 3> family{};  // by number among words_
  };
  // Lookup by std::string_view in maps keyed by std::string.
  struct ViewHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Numbers = std::unordered_map<std::string, uint32_t, ViewHash, std::equal_to<>>;
  uint32_t Word(std::string_view word) const;
  mutable std::vector<uint32_t> nameSlots_;      // numbers by the hash of their name; 0 is free
  mutable std::vector<NameInfo> names_{1};       // by number; 0 stands for no plain identifier
  mutable std::vector<std::string> nameTexts_{1};
  mutable Numbers words_;                        // unprefixed names and families
  std::vector<uint32_t> harmless_;
  uint32_t round_ = 0;
};

}  // namespace cssformat::opt
