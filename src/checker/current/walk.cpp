// The walk: tokens, their pairing, rule lists and blocks, and the records
// the messages go into.
#include "checker/current/pass.h"

#include <algorithm>
#include <string>

#include "text/ascii.h"

namespace stylora::current {

void Pass::Run() {
  // The sheet's own entry must exist before Tokenize() and Pair(), because both report their
  // faults against sheet_.
  sheet_ = NewRecord(0, 0, 0, 0);
  Tokenize();
  Pair();
  // Stored results are used only when no bracket was nested too deeply. Deep blocks are left
  // unread, and neither the item's text nor the state given to the look-up tells of that.
  if (memo_ && deep_.empty()) {
    MemoRuleList();
    return;
  }
  size_t i = 0;
  RuleList(i, tokens_.size(), BlockKind::RuleList, true);
}

// Finds the token index just past the top-level item at `i` without judging it. It has to agree
// with where AtRule and QualifiedRule stop, since MemoRuleList skips to this index on a hit and
// stores nothing when the two differ.
size_t Pass::ItemEnd(size_t i) const {
  const size_t end = tokens_.size();
  const auto stopAt = [&](size_t k, Tok a, Tok b) {
    while (k < end && tokens_[k].kind != a && tokens_[k].kind != b) k = After(k);
    return std::min(k, end);
  };
  if (tokens_[i].kind == Tok::AtKeyword) {
    const size_t k = stopAt(i + 1, Tok::Semicolon, Tok::LeftCurly);
    // match_ holds tokens_.size() for a block that is never closed, so the result is clamped to
    // the end of the list.
    if (k < end && tokens_[k].kind == Tok::LeftCurly) return std::min(std::min(match_[k], end) + 1, end);
    return std::min(k + 1, end);
  }
  if (tokens_[i].kind == Tok::Ident) {
    size_t j = i + 1;
    SkipBlank(j, end);
    if (j < end && tokens_[j].kind == Tok::Colon) {
      const size_t k = stopAt(j, Tok::Semicolon, Tok::LeftCurly);
      // The same recovery as in QualifiedRule: "color: red;" between rules ends at its ";". In
      // "a:hover {" the brace comes first, so it falls through and is measured as a rule.
      if (k < end && tokens_[k].kind == Tok::Semicolon) return k + 1;
    }
  }
  const size_t k = stopAt(i, Tok::LeftCurly, Tok::LeftCurly);
  return k >= end ? end : std::min(match_[k] + 1, end);
}

// Does the work of the top-level RuleList, item by item, but looks each item up by its text first.
// A hit replays the stored messages and state at the new place; a miss is judged as usual and then
// stored with positions counted from the item's start.
void Pass::MemoRuleList() {
  const size_t end = tokens_.size();
  // Counts without calling RecordOf(), which would create a record for a sheet that has no
  // messages.
  const auto sheetMessages = [&]() -> size_t {
    const size_t r = rules_[sheet_].record;
    return r == SIZE_MAX ? 0 : pending_[r].Messages.size();
  };
  size_t i = 0;
  while (i < end) {
    const Token& t = tokens_[i];
    if (Blank(i) || t.kind == Tok::Cdo || t.kind == Tok::Cdc) {
      ++i;
      continue;
    }
    if (t.kind == Tok::RightCurly) {
      AddAt(sheet_, i, vkError, msg::kStrayBrace);
      ++i;
      continue;
    }
    const size_t start = i;
    const size_t stop = ItemEnd(start);
    const uint32_t base = t.begin;
    const CheckMemo::Probe text(workText_.substr(base, ItemEndOffset(stop) - base));
    const bool atStart = base == 0;
    const bool atEnd = stop == end;
    // A declared namespace prefix changes how later selectors read: past
    // one, every rule is judged afresh.
    const bool memo = namespaces_.empty();
    if (memo) {
      // The state before the item goes into the look-up with its text, because rules and
      // namespaces already seen, or a place at either end of the sheet, can change the verdict on
      // equal text.
      if (const CheckMemo::Item* known = memo_->Find(text, seenRule_, seenNamespace_, atStart, atEnd)) {
        for (const TVldtnMsg& m : known->sheetMessages) {
          TVldtnMsg copy = m;
          // Stored positions are relative to the item and still count from 1. A message at byte 45
          // of an item starting at byte 40 has Pos 46 and is stored as 6; replayed at base 100 it
          // becomes 106.
          copy.Pos += static_cast<int>(base);
          RecordOf(sheet_).Messages.push_back(std::move(copy));
          anyMessage_ = true;
        }
        for (const TCSSVldtnRslt& r : known->records) {
          // The rule entry is empty because the stored record already has its selector and length.
          // Setting `record` by hand keeps RecordOf() from building another, and the made_ entry
          // gives the record its place in Records().
          const size_t rule = NewRecord(0, 0, 0, 0);
          pending_.push_back(r);
          TCSSVldtnRslt& record = pending_.back();
          record.StartPos += static_cast<int>(base);
          for (TVldtnMsg& m : record.Messages) m.Pos += static_cast<int>(base);
          rules_[rule].record = pending_.size() - 1;
          made_.push_back({rule, rules_[rule].record});
          anyMessage_ = true;
        }
        // Leaves the pass as judging the item would have left it; otherwise the next item would be
        // looked up or judged with the wrong state.
        undecided_ += known->undecided;
        seenRule_ = known->seenRuleAfter;
        seenNamespace_ = known->seenNamespaceAfter;
        i = stop;
        continue;
      }
    }
    CheckMemo::Item item;
    // Taken before AtRule or QualifiedRule runs, since these are the conditions under which the
    // result holds, and judging may change them.
    item.seenRule = seenRule_;
    item.seenNamespace = seenNamespace_;
    item.atStart = atStart;
    item.atEnd = atEnd;
    const size_t firstRule = rules_.size();
    const size_t saidBefore = sheetMessages();
    const int undecidedBefore = undecided_;
    if (t.kind == Tok::AtKeyword) {
      AtRule(i, end, BlockKind::RuleList);
    } else {
      QualifiedRule(i, end, BlockKind::RuleList);
      seenRule_ = true;
    }
    // Kept only where the rule ended where its text was taken to end, and
    // left no namespace behind.
    if (!memo || i != stop || !namespaces_.empty()) continue;
    // Every rule entry made since firstRule belongs to this item, nested rules included. Those
    // without a message never got a record and are passed over.
    for (size_t r = firstRule; r < rules_.size(); ++r) {
      if (rules_[r].record == SIZE_MAX) continue;
      // A copy, because the record in pending_ is still part of this run's own result.
      TCSSVldtnRslt record = pending_[rules_[r].record];
      record.StartPos -= static_cast<int>(base);
      for (TVldtnMsg& m : record.Messages) m.Pos -= static_cast<int>(base);
      item.records.push_back(std::move(record));
    }
    if (const size_t r = rules_[sheet_].record; r != SIZE_MAX) {
      const TVldtnMsgs& said = pending_[r].Messages;
      // The sheet's record is shared by all items, so only messages added after saidBefore belong
      // to this one.
      for (size_t k = saidBefore; k < said.size(); ++k) {
        item.sheetMessages.push_back(said[k]);
        item.sheetMessages.back().Pos -= static_cast<int>(base);
      }
    }
    item.undecided = undecided_ - undecidedBefore;
    item.seenRuleAfter = seenRule_;
    item.seenNamespaceAfter = seenNamespace_;
    memo_->Keep(text, std::move(item));
  }
}

// Rule numbers are given when a rule is opened, but records are made at its first message. Sorting
// the (rule, index) pairs restores rule order: {2,0} and {1,1} come out with rule 1 first.
// Clearing made_ lets a second call return the same list without adding to it.
TCSSVldtnRslts& Pass::Records() {
  std::sort(made_.begin(), made_.end());
  for (const auto& [rule, index] : made_) records_.push_back(std::move(pending_[index]));
  made_.clear();
  return records_;
}

void Pass::Tokenize() {
  // The text is read where it lies until a fault; then fault by fault from
  // a copy in which each fault is blanked. The tokens before a fault stay
  // as they are and reading goes on from the fault, so that many faults
  // cost no more than one pass over the text.
  std::string_view view = text_;
  tokens_.clear();
  std::vector<Token> part;
  for (uint32_t base = 0;;) {
    cssformat::SyntaxError error;
    std::vector<Token>& into = base == 0 ? tokens_ : part;
    into.clear();
    const bool whole = cssformat::Tokenize(view.substr(base), into, error);
    // The error offset counts from `base`, so it is shifted back to an offset in the whole text.
    // Without an error, the text's end serves as the limit for the tokens to keep.
    const uint32_t at = whole ? static_cast<uint32_t>(view.size()) : base + error.offset;
    if (base == 0) {
      while (!tokens_.empty() && tokens_.back().end > at) tokens_.pop_back();
    } else {
      // Tokens of a later stretch are also counted from `base`: with base 100, a token at 3..8
      // becomes 103..108. A token reaching past the next fault is dropped, as it will be read
      // again.
      for (Token t : part) {
        t.begin += base;
        t.end += base;
        if (t.end > at) break;
        tokens_.push_back(t);
      }
    }
    if (whole) break;
    // The copy is made once, at the first fault. Later blanking overwrites bytes in place and
    // never changes the length, so `view` stays valid and offsets still match text_.
    if (ownText_.empty()) {
      ownText_ = std::string(text_);
      view = ownText_;
    }
    uint32_t stop = static_cast<uint32_t>(ownText_.size());
    const Msg* message = &msg::kOpenUrl;
    // A line break ends the damage at that line, and the break itself is kept. The other faults
    // swallow the text up to its end. The order of the tests counts when a detail contains more
    // than one of these words.
    if (error.detail.find("line break") != std::string::npos) {
      stop = static_cast<uint32_t>(std::min(ownText_.find_first_of("\r\n\f", at), ownText_.size()));
      message = &msg::kBrokenString;
    } else if (error.detail.find("comment") != std::string::npos) {
      message = &msg::kOpenComment;
    } else if (error.detail.find("string") != std::string::npos) {
      message = &msg::kOpenString;
    }
    Add(sheet_, at, stop - at, vkError, *message);
    blanked_.push_back({at, stop});
    // Spaces replace the fault byte for byte, so reading can resume at `at` and meet only
    // whitespace there. With a fault at 10 and the line break at 18, bytes 10 to 17 are blanked.
    for (uint32_t k = at; k < stop; ++k) ownText_[k] = ' ';
    if (at == stop || at < base) break;  // nothing blanked: no way on
    base = at;
  }
  // The text the tokens were cut from: the original, or the copy with its faults blanked.
  workText_ = view;
}

// Fills match_ with the index of each opener's closer, using a stack of open brackets. An opener
// without a closer keeps tokens_.size(), which is past the last token, so users of match_ must
// clamp or test it.
void Pass::Pair() {
  match_.assign(tokens_.size(), tokens_.size());
  std::vector<size_t> open;
  for (size_t i = 0; i < tokens_.size(); ++i) {
    const Tok k = tokens_[i].kind;
    if (k == Tok::LeftParen || k == Tok::Function || k == Tok::LeftSquare || k == Tok::LeftCurly) {
      if (open.size() >= static_cast<size_t>(kMaxNesting)) {
        // deep_ is allocated, and the message given, only at the first bracket beyond the limit.
        // An empty deep_ therefore means that nothing is nested too deeply, which Run() relies on.
        if (deep_.empty()) {
          deep_.assign(tokens_.size(), false);
          AddAt(sheet_, i, vkError, Fill(msg::kTooDeep, Text(i), ""));
        }
        deep_[i] = true;
      }
      // Brackets beyond the limit are still pushed, so that their closers pair correctly and the
      // outer blocks keep their ends.
      open.push_back(i);
    } else if (!open.empty() && (k == Tok::RightParen || k == Tok::RightSquare || k == Tok::RightCurly)) {
      const Tok o = tokens_[open.back()].kind;
      const bool fits = (k == Tok::RightParen && (o == Tok::LeftParen || o == Tok::Function)) ||
                        (k == Tok::RightSquare && o == Tok::LeftSquare) ||
                        (k == Tok::RightCurly && o == Tok::LeftCurly);
      // A closer that does not fit the innermost opener is ignored and leaves the stack alone: in
      // "( ] )" the "]" is passed over and the ")" closes the "(".
      if (fits) {
        match_[open.back()] = i;
        open.pop_back();
      } else if (k == Tok::RightCurly && o != Tok::LeftCurly) {
        // A "}" inside an open "(" or "[" is an ordinary token there.
      }
    }
  }
  // Openers still open at the end nest in each other: the innermost one is
  // the fault, the others only could not close past it.
  if (!open.empty()) {
    const Token& t = tokens_[open.back()];
    if (t.kind == Tok::LeftCurly) {
      Add(sheet_, t.begin, 1, vkError, msg::kUnclosedBlock);
    } else {
      std::string what(Text(t));
      Add(sheet_, t.begin, t.end - t.begin, vkError, Fill(msg::kUnclosedParen, what, ""));
    }
  }
}

// Makes only the rule entry and returns its index in rules_. The result record follows in
// RecordOf() at the first message, so a rule without messages yields none.
size_t Pass::NewRecord(size_t preludeBegin, size_t preludeEnd, uint32_t start, uint32_t length) {
  rules_.push_back(Rule{preludeBegin, preludeEnd, start, length});
  return rules_.size() - 1;
}

TCSSVldtnRslt& Pass::RecordOf(size_t rule) {
  Rule& r = rules_[rule];
  if (r.record == SIZE_MAX) {
    TCSSVldtnRslt record;
    record.Selector = LowerAscii(TrimmedSource(r.preludeBegin, r.preludeEnd));
    record.StartPos = static_cast<int>(r.start) + 1;
    record.Length = static_cast<int>(r.length);
    pending_.push_back(std::move(record));
    r.record = pending_.size() - 1;
    made_.push_back({rule, r.record});
  }
  return pending_[r.record];
}

// Takes an offset counted from 0 and stores a position counted from 1. Line breaks, tabs and nulls
// are dropped from the text, since messages may quote source that runs over several lines.
void Pass::Add(size_t record, uint32_t at, uint32_t len, uint8_t kind, const Said& said) {
  TVldtnMsg m;
  m.Pos = static_cast<int>(at) + 1;
  m.Len = static_cast<int>(len);
  m.Kind = kind;
  m.Rule = said.rule;
  for (char c : said.text) {
    if (c != '\r' && c != '\n' && c != '\t' && c != '\0') m.Text += c;
  }
  RecordOf(record).Messages.push_back(std::move(m));
  anyMessage_ = true;
}

void Pass::AddAt(size_t record, size_t token, uint8_t kind, const Said& said) {
  const Token& t = tokens_[token];
  Add(record, t.begin, t.end - t.begin, kind, said);
}

// Reads rules from `i` up to `end` and leaves `i` past what it read. A stray ";" is skipped only
// in a nested list; at the top it becomes the start of the next rule's prelude, as in CSS.
void Pass::RuleList(size_t& i, size_t end, BlockKind kind, bool top) {
  while (i < end) {
    const Token& t = tokens_[i];
    if (Blank(i) || t.kind == Tok::Cdo || t.kind == Tok::Cdc) {
      ++i;
    } else if (t.kind == Tok::AtKeyword) {
      AtRule(i, end, kind);
    } else if (t.kind == Tok::RightCurly) {
      AddAt(sheet_, i, vkError, msg::kStrayBrace);
      ++i;
    } else if (t.kind == Tok::Semicolon && !top) {
      ++i;
    } else {
      QualifiedRule(i, end, kind);
      seenRule_ = true;
    }
  }
}

// Reads one rule and moves `i` past it, also when it is faulty, so the calling loops always
// advance. Blocks recurse through Declarations, which calls back here for nested rules.
void Pass::QualifiedRule(size_t& i, size_t end, BlockKind kind) {
  const size_t start = i;
  // A declaration where only rules may stand: report it and go on after
  // its ";", rather than let it swallow the next rule as a browser does.
  if (tokens_[i].kind == Tok::Ident && kind != BlockKind::Keyframes) {
    size_t j = i + 1;
    SkipBlank(j, end);
    if (j < end && tokens_[j].kind == Tok::Colon) {
      size_t k = j;
      while (k < end && tokens_[k].kind != Tok::Semicolon && tokens_[k].kind != Tok::LeftCurly) k = After(k);
      // Whichever comes first decides: "color: red; a {}" meets the ";" and is a misplaced
      // declaration, while "a:hover {}" meets the brace and is read as a rule.
      if (k < end && tokens_[k].kind == Tok::Semicolon) {
        AddAt(sheet_, i, vkError, Fill(msg::kOutsideBlock, Text(i), ""));
        i = k + 1;
        return;
      }
    }
  }
  size_t k = i;
  while (k < end && tokens_[k].kind != Tok::LeftCurly) k = After(k);
  if (k >= end) {
    AddAt(sheet_, start, vkError, Fill(msg::kNoBlock, TrimmedSource(start, k), ""));
    i = end;
    return;
  }
  const size_t close = match_[k];
  // For an unclosed block `close` is tokens_.size() and names no token, so the rule's length then
  // runs to the end of the text.
  const size_t record = NewRecord(
      start, k, tokens_[start].begin,
      (close < tokens_.size() ? tokens_[close].end : static_cast<uint32_t>(workText_.size())) - tokens_[start].begin);
  if (kind == BlockKind::Keyframes) {
    KeyframeSelector(record, start, k);
  } else {
    // A nested rule may start with a combinator: it is relative to its parent.
    SelectorList(record, start, k, kind == BlockKind::Style ? kRelative : 0);
  }
  i = std::min(close + 1, tokens_.size());
  // `i` has already been moved past the block, so the caller goes on behind it. Leaving the
  // contents unread is what bounds the recursion.
  if (Deep(k)) return;
  size_t b = k + 1;
  const size_t blockEnd = std::min(close, tokens_.size());
  Declarations(record, b, blockEnd, kind == BlockKind::Keyframes ? BlockKind::Keyframes : BlockKind::Style, "");
  // Tests from k + 1 because Declarations has moved `b` to the end of the block.
  if (IsEmptyBlock(k + 1, blockEnd)) {
    AddAt(record, start, vkWarning, Fill(msg::kEmptyRule, TrimmedSource(start, k), ""));
  }
}

// An empty range, as in "a{}", counts as empty; a lone ";" does not.
bool Pass::IsEmptyBlock(size_t b, size_t e) const {
  for (size_t i = b; i < e; ++i) {
    if (tokens_[i].kind != Tok::Whitespace) return false;
  }
  return true;
}

// Splits a block into at-rules, declarations and nested rules. `seen` lives for one block, so what
// it gathers does not carry over into a nested or later one.
void Pass::Declarations(size_t record, size_t& i, size_t end, BlockKind kind, std::string_view atRule) {
  std::unordered_map<std::string, Declared> seen;
  while (i < end) {
    const Token& t = tokens_[i];
    if (Blank(i) || t.kind == Tok::Semicolon) {
      ++i;
      continue;
    }
    if (t.kind == Tok::AtKeyword) {
      AtRule(i, end, kind == BlockKind::Style ? BlockKind::Style : kind);
      continue;
    }
    // The end of this item: the next ";" outside brackets, or the block's end.
    size_t stop = i;
    bool hasBlock = false;
    while (stop < end && tokens_[stop].kind != Tok::Semicolon) {
      if (tokens_[stop].kind == Tok::LeftCurly) hasBlock = true;
      stop = After(stop);
    }
    stop = std::min(stop, end);
    size_t colon = i + 1;
    SkipBlank(colon, stop);
    const bool ieStar = t.kind == Tok::Delim && Text(i) == "*" && i + 1 < stop && tokens_[i + 1].kind == Tok::Ident;
    if (ieStar) {
      AddAt(record, i, vkWarning, Fill(msg::kIeHack, Source(i, i + 2), ""));
      i = stop;
      continue;
    }
    const bool declaration = t.kind == Tok::Ident && colon < stop && tokens_[colon].kind == Tok::Colon;
    const bool custom = declaration && Text(i).starts_with("--");
    // A brace in the item means a nested rule such as "a:hover { }", although it starts like a
    // declaration. Custom properties are the exception, as their value may hold a block: "--x: {
    // a: b }".
    if (declaration && (!hasBlock || custom)) {
      Declaration(record, i, colon + 1, stop, kind, atRule, seen);
      i = stop;
      continue;
    }
    if (kind == BlockKind::Style || kind == BlockKind::Keyframes || kind == BlockKind::Page) {
      if (hasBlock) {
        // `stop` may lie well past the nested block, because a rule needs no ";" after it.
        // QualifiedRule sets `i` just behind the closing brace, so whatever follows is read as an
        // item of its own.
        QualifiedRule(i, end, kind == BlockKind::Keyframes ? BlockKind::Keyframes : BlockKind::Style);
        continue;
      }
    }
    AddAt(record, i, vkError, Fill(msg::kBadDeclaration, TrimmedSource(i, stop), ""));
    i = stop;
  }
}

}  // namespace stylora::current
