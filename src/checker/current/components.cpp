// A value's tokens grouped into component values: a function or a bracketed
// block becomes one component holding its contents; blanks and comments
// drop out.
#include "checker/current/valuematch.h"

#include <utility>
#include <vector>

namespace stylora::current {

using cssformat::Tok;

namespace {

class Builder {
 public:
  Builder(std::string_view text, const std::vector<cssformat::Token>& tokens, ComponentList& out, size_t most)
      : text_(text), tokens_(tokens), out_(out) {
    // A component per token at most: neither vector grows while it is built.
    pending_.reserve(most);
    out_.items.reserve(most);
  }

  // Builds the list of tokens from i up to `closer` (or `last`); returns its
  // range. Past kMaxNesting levels the contents are skipped, not read.
  std::pair<uint32_t, uint32_t> List(uint32_t& i, uint32_t last, Tok closer, int depth) {
    // This list's components gather on a stack the lists inside it share,
    // above theirs, which have gone to the output by then.
    const size_t mine = pending_.size();
    while (i < last) {
      const cssformat::Token& t = tokens_[i];
      // Blanks first: the top level passes Comment as a closer nothing has.
      if (t.kind == Tok::Whitespace || t.kind == Tok::Comment) {
        ++i;
        continue;
      }
      if (t.kind == closer) break;
      Component c;
      c.kind = t.kind;
      c.begin = t.begin;
      c.end = t.end;
      c.name = cssformat::TokenText(text_, t);
      ++i;
      const Tok inner = Closer(t.kind);
      if (t.kind == Tok::Function) c.name.remove_suffix(1);
      if (t.kind == Tok::RightParen || t.kind == Tok::RightSquare || t.kind == Tok::RightCurly) {
        out_.unbalanced = true;
      }
      if (inner != Tok::Comment) {
        if (depth >= kMaxNesting) {
          out_.tooDeep = true;
          SkipNested(i, last, inner);
        } else {
          const auto range = List(i, last, inner, depth + 1);
          c.childBegin = range.first;
          c.childEnd = range.second;
        }
        if (i < last) {
          c.end = tokens_[i].end;
          ++i;
        } else {
          out_.unbalanced = true;
          c.end = last > 0 ? tokens_[last - 1].end : c.end;
        }
      }
      pending_.push_back(c);
    }
    const uint32_t begin = static_cast<uint32_t>(out_.items.size());
    out_.items.insert(out_.items.end(), pending_.begin() + static_cast<std::ptrdiff_t>(mine), pending_.end());
    pending_.resize(mine);
    return {begin, static_cast<uint32_t>(out_.items.size())};
  }

 private:
  // The closer a token opens a block for; Comment for none.
  static Tok Closer(Tok k) {
    if (k == Tok::Function || k == Tok::LeftParen) return Tok::RightParen;
    if (k == Tok::LeftSquare) return Tok::RightSquare;
    if (k == Tok::LeftCurly) return Tok::RightCurly;
    return Tok::Comment;
  }

  // Moves i to the `closer` of a block whose opener was just read, counting
  // the blocks inside instead of building them.
  void SkipNested(uint32_t& i, uint32_t last, Tok closer) {
    std::vector<Tok> open{closer};
    for (; i < last; ++i) {
      const Tok k = tokens_[i].kind;
      if (k == open.back()) {
        open.pop_back();
        if (open.empty()) return;
      } else if (Closer(k) != Tok::Comment) {
        open.push_back(Closer(k));
      }
    }
  }

 private:
  std::string_view text_;
  const std::vector<cssformat::Token>& tokens_;
  ComponentList& out_;
  std::vector<Component> pending_;
};

}  // namespace

ComponentList BuildComponents(std::string_view text, const std::vector<cssformat::Token>& tokens, uint32_t first,
                              uint32_t last) {
  ComponentList out;
  Builder builder(text, tokens, out, last > first ? last - first : 0);
  uint32_t i = first;
  // No token kind closes the top level (comments are skipped before the
  // test), so a stray closer there becomes a component of its own.
  const auto range = builder.List(i, last, Tok::Comment, 0);
  out.topBegin = range.first;
  out.topEnd = range.second;
  return out;
}

}  // namespace stylora::current
