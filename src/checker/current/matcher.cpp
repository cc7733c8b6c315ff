// The walk of the syntax tree: sequences, alternatives, unordered groups,
// repetitions, functions and blocks.
#include "checker/current/matcher.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace stylora::current {

MatchResult Matcher::Run(const SyntaxNode& syntax, uint32_t begin, uint32_t end, uint32_t endByte) {
  root_ = &syntax;
  listBegin_ = begin;
  listEndByte_ = endByte;
  MatchResult r;
  // A value that is whole before its end is blamed at what follows.
  uint32_t whole = UINT32_MAX;
  r.ok = Match(syntax, begin, end, [&](uint32_t p) {
    if (p == end) return true;
    Fail(p, end);
    whole = std::max(whole == UINT32_MAX ? 0 : whole, p);
    return false;
  });
  if (undecided_) {
    r.ok = true;
    r.undecided = true;
    return r;
  }
  if (!r.ok) {
    if (furthestByte_ == UINT32_MAX) {
      // Nothing in particular failed (a count not reached): blame the start.
      furthestByte_ = begin < end ? items_[begin].begin : endByte;
      furthestItem_ = begin < end ? begin : UINT32_MAX;
    }
    if (furthestItem_ != UINT32_MAX) {
      r.errorBegin = items_[furthestItem_].begin;
      r.errorEnd = std::max(items_[furthestItem_].end, furthestItem_ == wideItem_ ? wideEnd_ : 0u);
      if (whole == furthestItem_ && whole > begin) {
        r.afterWhole = true;
        r.beforeBegin = items_[whole - 1].begin;
        r.beforeEnd = items_[whole - 1].end;
      }
    } else {
      r.errorBegin = r.errorEnd = furthestByte_;
      r.endedEarly = true;
    }
    r.expectedKeywords.reserve(expected_.size());
    for (const std::string* keyword : expected_) r.expectedKeywords.push_back(*keyword);
    r.detail = std::move(detail_);
  }
  return r;
}

void Matcher::Fail(uint32_t pos, uint32_t end, const std::string* keyword) {
  const uint32_t byte = pos < end ? items_[pos].begin : listEndByte_;
  if (furthestByte_ == UINT32_MAX || byte > furthestByte_ ||
      (byte == furthestByte_ && furthestItem_ == UINT32_MAX && pos < end)) {
    if (byte != furthestByte_) expected_.clear();
    furthestByte_ = byte;
    furthestItem_ = pos < end ? pos : UINT32_MAX;
  }
  if (keyword && byte == furthestByte_ && expected_.size() < 64) expected_.push_back(keyword);
}

bool Matcher::Match(const SyntaxNode& n, uint32_t pos, uint32_t end, Cont cont) {
  if (++steps_ > budget_ || depth_ > kMaxDepth) {
    // Too costly to decide: the value is left unjudged, never wrongly judged.
    undecided_ = true;
    return true;
  }
  ++depth_;
  bool r;
  if (n.nonEmpty) {
    r = Repeat(n, pos, end, [&](uint32_t p) { return p > pos && cont(p); });
  } else if (n.repeatMin == 1 && n.repeatMax == 1 && !n.commaList) {
    r = Once(n, pos, end, cont);
  } else {
    r = Repeat(n, pos, end, cont);
  }
  --depth_;
  return r;
}

bool Matcher::Repeat(const SyntaxNode& n, uint32_t pos, uint32_t end, Cont cont) {
  Failed failed{pos, {}};
  return Items(n, pos, end, 0, cont, failed);
}

bool Matcher::Items(const SyntaxNode& n, uint32_t pos, uint32_t end, int count, Cont cont, Failed& failed) {
  if (count == kFewItems) return ItemsLoop(n, pos, end, count, cont);
  const size_t key = static_cast<size_t>(pos - failed.first) * kFewItems + static_cast<size_t>(count);
  if (key < failed.bits.size() && failed.bits[key]) return false;
  if (n.repeatMax < 0 || count < n.repeatMax) {
    uint32_t start = pos;
    bool canTry = true;
    if (count > 0 && n.commaList) {
      if (pos < end && items_[pos].kind == Tok::Comma) {
        start = pos + 1;
      } else {
        canTry = false;
        if (count < n.repeatMin) Fail(pos, end);
      }
    }
    if (canTry && Once(n, start, end, [&](uint32_t p) {
          if (p == start) return count + 1 >= n.repeatMin && cont(p);
          return Items(n, p, end, count + 1, cont, failed);
        })) {
      return true;
    }
  }
  if (count >= n.repeatMin && cont(pos)) return true;
  if (undecided_) return true;
  // Grown as far as failures reach: most repetitions fail near their start.
  if (key >= failed.bits.size()) failed.bits.resize(std::max(key + 1, 2 * failed.bits.size()), false);
  failed.bits[key] = true;
  return false;
}

bool Matcher::ItemsLoop(const SyntaxNode& n, uint32_t pos, uint32_t end, int done, Cont cont) {
  const int min = n.repeatMin, max = n.repeatMax;
  // Past this count every further one is alike: a position met again
  // there leads nowhere new.
  const int settled = std::max(min, 1);
  std::vector<uint32_t> reached{pos};  // the positions of every level, level after level
  std::vector<uint32_t> levelStart{0, 1};
  std::vector<uint32_t> next;
  std::vector<std::pair<uint32_t, int>> emptyItem;  // an item that took nothing ends the list there
  std::vector<bool> walked;                         // positions walked at a settled count, from pos on
  uint32_t lastWalked = 0;
  for (int level = 0; max < 0 || done + level < max; ++level) {
    const int count = done + level;
    next.clear();
    const size_t from = levelStart[level], to = levelStart[level + 1];
    for (size_t k = from; k < to; ++k) {
      const uint32_t p = reached[k];
      uint32_t start = p;
      if (count > 0 && n.commaList) {
        if (p >= end || items_[p].kind != Tok::Comma) {
          if (count < min) Fail(p, end);
          continue;
        }
        start = p + 1;
      }
      Once(n, start, end, [&](uint32_t q) {
        if (q == start) {
          emptyItem.emplace_back(q, level + 1);
        } else {
          next.push_back(q);
        }
        return false;
      });
      if (undecided_) return true;
    }
    if (next.empty()) break;
    std::sort(next.begin(), next.end());
    next.erase(std::unique(next.begin(), next.end()), next.end());
    if (max < 0 && count + 1 >= settled) {
      // Positions only grow with the count unless an item can end in
      // several places; only then are the walked ones marked.
      if (walked.empty() && next.front() <= lastWalked) {
        walked.assign(end - pos + 1, false);
        const int firstSettled = std::clamp(settled - done, 0, level + 1);
        for (size_t k = levelStart[firstSettled]; k < reached.size(); ++k) walked[reached[k] - pos] = true;
      }
      if (!walked.empty()) {
        std::erase_if(next, [&](uint32_t q) { return walked[q - pos]; });
        if (next.empty()) break;
        for (uint32_t q : next) walked[q - pos] = true;
      }
      lastWalked = std::max(lastWalked, next.back());
    }
    reached.insert(reached.end(), next.begin(), next.end());
    levelStart.push_back(static_cast<uint32_t>(reached.size()));
  }
  const int levels = static_cast<int>(levelStart.size()) - 1;
  size_t empties = emptyItem.size();  // in the order of their levels
  for (int level = levels - 1; level >= 0; --level) {
    for (; empties > 0 && emptyItem[empties - 1].second == level + 1; --empties) {
      if (done + level + 1 >= min && cont(emptyItem[empties - 1].first)) return true;
    }
    if (done + level < min) continue;
    for (size_t k = levelStart[level + 1]; k-- > levelStart[level];) {
      if (cont(reached[k])) return true;
    }
  }
  return false;
}

bool Matcher::Sequence(const std::vector<SyntaxNode>& c, size_t i, uint32_t pos, uint32_t end, Cont cont) {
  if (i == c.size()) return cont(pos);
  return Match(c[i], pos, end, [&](uint32_t p) { return Sequence(c, i + 1, p, end, cont); });
}

bool Matcher::Unordered(const SyntaxNode& n, uint64_t used, bool all, uint32_t pos, uint32_t end, Cont cont) {
  const size_t count = n.children.size();
  const uint64_t full = count >= 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
  if (!all && used != 0 && cont(pos)) return true;
  if (all && used == full) return cont(pos);
  for (size_t i = 0; i < count && i < 64; ++i) {
    if (used & (uint64_t{1} << i)) continue;
    const uint64_t next = used | (uint64_t{1} << i);
    if (Match(n.children[i], pos, end, [&](uint32_t p) {
          if (p == pos && !all) return false;  // an empty "||" member adds nothing
          return Unordered(n, next, all, p, end, cont);
        })) {
      return true;
    }
  }
  return false;
}

bool Matcher::Descend(const Component& c, const SyntaxNode& inner, uint32_t closeByte) {
  const uint32_t savedBegin = listBegin_, savedEnd = listEndByte_;
  listBegin_ = c.childBegin;
  listEndByte_ = closeByte;
  const uint32_t e = c.childEnd;
  const bool ok = Match(inner, c.childBegin, e, [&](uint32_t p) {
    if (p == e) return true;
    Fail(p, e);
    return false;
  });
  listBegin_ = savedBegin;
  listEndByte_ = savedEnd;
  return ok;
}

bool Matcher::Once(const SyntaxNode& n, uint32_t pos, uint32_t end, Cont cont) {
  switch (n.kind) {
    case SyntaxKind::Keyword:
      if (pos < end && items_[pos].kind == Tok::Ident && EqualsLower(items_[pos].name, n.name)) {
        return cont(pos + 1);
      }
      Fail(pos, end, &n.name);
      return false;
    case SyntaxKind::Literal:
      return Literal(n, pos, end, cont);
    case SyntaxKind::Type:
      return Type(n, pos, end, cont);
    case SyntaxKind::Property: {
      Resolve(n, defs_);
      const SyntaxNode* def = n.target;
      if (!def) return AnyRun(pos, end, cont);
      return Match(*def, pos, end, cont);
    }
    case SyntaxKind::Function: {
      if (pos < end && items_[pos].kind == Tok::Function && EqualsLower(items_[pos].name, n.name)) {
        const Component& fn = items_[pos];
        if (n.name == "calc-size") return CalcSize(fn) && cont(pos + 1);
        // Relative colour syntax: "from <color>", then the channels may
        // be named (r, h, l, ...) where numbers stand.
        const bool relative = fn.childBegin < fn.childEnd && items_[fn.childBegin].kind == Tok::Ident &&
                              EqualsLower(items_[fn.childBegin].name, "from");
        relativeColor_ += relative;
        const bool ok = Descend(fn, n.children.front(), fn.end - 1);
        relativeColor_ -= relative;
        if (ok) return cont(pos + 1);
        return false;
      }
      Fail(pos, end);
      return false;
    }
    case SyntaxKind::Block: {
      const Tok want = n.name == "[" ? Tok::LeftSquare : Tok::LeftParen;
      if (pos < end && items_[pos].kind == want) {
        if (Descend(items_[pos], n.children.front(), items_[pos].end - 1)) return cont(pos + 1);
        return false;
      }
      Fail(pos, end);
      return false;
    }
    case SyntaxKind::Sequence:
      return Sequence(n.children, 0, pos, end, cont);
    case SyntaxKind::OneOf: {
      // Plain keywords are compared here, not walked one by one: <color>
      // alone offers some 170, and a list tries it at every token.
      const bool word = pos < end && items_[pos].kind == Tok::Ident;
      bool skipped = false;
      for (const SyntaxNode& c : n.children) {
        if (c.kind == SyntaxKind::Keyword && c.repeatMin == 1 && c.repeatMax == 1 && !c.commaList) {
          if (!word) {
            skipped = true;
          } else if (EqualsLower(items_[pos].name, c.name)) {
            if (cont(pos + 1)) return true;
          } else {
            Fail(pos, end, &c.name);
          }
          continue;
        }
        if (Match(c, pos, end, cont)) return true;
      }
      if (skipped) Fail(pos, end);
      return false;
    }
    case SyntaxKind::AllOf:
      return Unordered(n, 0, true, pos, end, cont);
    case SyntaxKind::AnyOf:
      return Unordered(n, 0, false, pos, end, cont);
  }
  return false;
}

bool Matcher::Literal(const SyntaxNode& n, uint32_t pos, uint32_t end, Cont cont) {
  if (n.name == ",") {
    if (pos < end && items_[pos].kind == Tok::Comma && cont(pos + 1)) return true;
    // A comma next to an omitted optional part is omitted with it.
    const bool elidable = pos == listBegin_ || pos == end || (pos > listBegin_ && items_[pos - 1].kind == Tok::Comma);
    if (elidable && cont(pos)) return true;
    Fail(pos, end);
    return false;
  }
  if (pos < end) {
    const Component& c = items_[pos];
    const bool same = (c.kind == Tok::Delim || c.kind == Tok::Colon || c.kind == Tok::Semicolon ||
                       c.kind == Tok::Number) &&
                      c.name == n.name;
    if (same) return cont(pos + 1);
  }
  Fail(pos, end);
  return false;
}

bool Matcher::AnyRun(uint32_t pos, uint32_t end, Cont cont) {
  for (uint32_t p = end; p > pos; --p) {
    if (cont(p)) return true;
  }
  return false;
}

}  // namespace stylora::current
