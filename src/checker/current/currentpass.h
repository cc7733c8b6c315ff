// The checking level for today's CSS: the sheet is read as a browser reads
// it (CSS Syntax error recovery: a fault drops the declaration, rule or block
// it is in, and reading goes on), and every declaration, selector and at-rule
// is judged by the definitions generated from the W3C specifications.
//
// It fills the same result records as the classic levels, so every caller
// shows its results unchanged; positions point at the offending token.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "checker/current/baseline.h"
#include "checker/current/definitions.h"
#include "checker/validcss.h"

namespace stylora {

namespace current {
class Pass;
}

// What a check of a style sheet leaves for the check of its next version:
// the verdict on each top-level rule, by the rule's text and what stood
// before it. An edit changes a rule or two; the others are taken from here
// instead of being judged again, so a re-check costs the reading of the text
// and the rules that changed. It keeps what the last check used and nothing
// older, and serves one level, Baseline line and kind of text (sheet or page)
// at a time: the caller clears it when those change. Not for sharing
// between threads.
class CheckMemo {
 public:
  void Clear() {
    last_.clear();
    now_.clear();
  }
  // The rules known, for tests of the memo itself.
  size_t Size() const { return last_.size(); }

 private:
  friend class current::Pass;
  friend CssCheck ValidateCurrentCss(std::string_view text, bool is_markup, const current::Definitions& defs,
                                     const current::BaselineTable* baseline, const BaselineTarget& target,
                                     CheckMemo* memo);

  // One top-level rule's verdict: what held before it, what it found (at
  // offsets from its first byte) and what it leaves for the rules after it.
  struct Item {
    bool seenRule = false;  // before it
    bool seenNamespace = false;
    bool atStart = false;   // the rule opens the text
    bool atEnd = false;     // and ends it
    std::vector<TCSSVldtnRslt> records;
    TVldtnMsgs sheetMessages;  // said about the sheet as a whole
    int undecided = 0;
    bool seenRuleAfter = false;
    bool seenNamespaceAfter = false;
  };
  // A rule's text with its hash, worked out once per rule and check: the
  // same key is looked up in both tables and kept in one of them.
  struct Key {
    size_t hash;
    std::string text;
  };
 public:
  struct Probe {
    explicit Probe(std::string_view t) : hash(std::hash<std::string_view>{}(t)), text(t) {}
    size_t hash;
    std::string_view text;
  };

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(const Key& k) const { return k.hash; }
    size_t operator()(const Probe& p) const { return p.hash; }
  };
  struct Equal {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return a.hash == b.hash && std::string_view(a.text) == std::string_view(b.text);
    }
  };
  using Table = std::unordered_map<Key, std::vector<Item>, Hash, Equal>;

  // A check starts: what the one before it used is what may be reused.
  void Begin() { now_.clear(); }
  // The rule with text `text` and these circumstances, moved into this
  // check's table when known; null otherwise.
  const Item* Find(const Probe& text, bool seenRule, bool seenNamespace, bool atStart, bool atEnd);
  void Keep(const Probe& text, Item item);
  // A check ends: the rules it did not meet are forgotten.
  void End() {
    last_ = std::move(now_);
    now_.clear();
  }

  Table last_;
  Table now_;
};

// Checks `text` (an HTML page when is_markup: each style element on its own)
// with the definitions in `defs`, without Baseline warnings.
CssCheck ValidateCurrentCss(std::string_view text, bool is_markup, const current::Definitions& defs);

// The same, with a Baseline warning at each use of a feature in `baseline`
// that falls short of `target` (none when `baseline` is null).
CssCheck ValidateCurrentCss(std::string_view text, bool is_markup, const current::Definitions& defs,
                            const current::BaselineTable* baseline, const BaselineTarget& target);

// The same, taking the verdicts on unchanged top-level rules from `memo`
// (when not null) and leaving this check's in it. The records are the same
// as without it.
CssCheck ValidateCurrentCss(std::string_view text, bool is_markup, const current::Definitions& defs,
                            const current::BaselineTable* baseline, const BaselineTarget& target, CheckMemo* memo);

// The definitions and the Baseline table of a definition folder (relative
// to the program's folder unless absolute), read once per folder and process
// and frozen: every thread may share them. The table is read on the first
// call that asks for it; an unreadable file leaves its part empty.
struct CurrentLevelData {
  current::Definitions defs;
  current::BaselineTable baseline;
};
const CurrentLevelData& CurrentLevel(const std::string& defs_folder, bool with_baseline);

// The same, reading the definitions and the Baseline table from
// `defs_folder` (relative to the program's folder unless absolute).
CssCheck ValidateCurrentCss(std::string_view text, bool is_markup, const std::string& defs_folder,
                            const BaselineTarget& target = {});

}  // namespace stylora
