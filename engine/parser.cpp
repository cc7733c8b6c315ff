#include "parser.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "ascii.h"

namespace cssformat {
namespace {

constexpr uint32_t kNone = UINT32_MAX;
// Far beyond any real style sheet; it keeps the recursive parser and printer
// within the stack whatever the input.
constexpr int kMaxBlockDepth = 256;

bool IsOpener(Tok k) {
  return k == Tok::LeftCurly || k == Tok::LeftParen || k == Tok::LeftSquare || k == Tok::Function;
}

// The closing partner of each opening bracket, kept for the openers only and
// in token order. The parser asks for them nearly in that order, so a search
// starts where the last one ended.
class BracketPairs {
 public:
  void Open(uint32_t i) { pairs_.push_back({i, kNone}); }
  void Close(size_t pair, uint32_t i) { pairs_[pair].close = i; }
  size_t Count() const { return pairs_.size(); }
  uint32_t OpenerOf(size_t pair) const { return pairs_[pair].open; }
  // The partner of opener i, or kNone when it has none.
  uint32_t operator[](uint32_t i) const {
    if (hint_ < pairs_.size() && pairs_[hint_].open == i) return pairs_[hint_].close;
    if (hint_ + 1 < pairs_.size() && pairs_[hint_ + 1].open == i) return pairs_[++hint_].close;
    const auto at = std::lower_bound(pairs_.begin(), pairs_.end(), i,
                                     [](const Pair& p, uint32_t open) { return p.open < open; });
    if (at == pairs_.end() || at->open != i) return kNone;
    hint_ = static_cast<size_t>(at - pairs_.begin());
    return at->close;
  }

 private:
  struct Pair {
    uint32_t open;
    uint32_t close;
  };
  std::vector<Pair> pairs_;
  mutable size_t hint_ = 0;
};

// Pairs every bracket with its partner. A ")" or "]" that closes nothing is
// an ordinary token to a browser and stays one; a "}" that closes nothing, or
// meets a "(" or "[" still open, is the mistake a user wants to be told about.
bool MatchBrackets(const TokenArray& toks, BracketPairs& match, SyntaxError& error) {
  std::vector<size_t> stack;  // pairs still open
  int curlyDepth = 0;
  auto openError = [&](uint32_t i) {
    const Token& t = toks[i];
    switch (t.kind) {
      case Tok::LeftCurly: error.detail = "\"{\" is not closed"; break;
      case Tok::LeftSquare: error.detail = "\"[\" is not closed"; break;
      default: error.detail = "\"(\" is not closed"; break;
    }
    error.offset = t.end - 1;  // the bracket itself, also at the end of a function name
    return false;
  };
  for (uint32_t i = 0; i < toks.size(); ++i) {
    const Tok k = toks[i].kind;
    if (IsOpener(k)) {
      if (k == Tok::LeftCurly && ++curlyDepth > kMaxBlockDepth) {
        error.detail = "blocks are nested too deeply";
        error.offset = toks[i].begin;
        return false;
      }
      stack.push_back(match.Count());
      match.Open(i);
      continue;
    }
    if (k == Tok::RightParen || k == Tok::RightSquare) {
      if (stack.empty()) continue;
      const Tok top = toks[match.OpenerOf(stack.back())].kind;
      const bool pairs = k == Tok::RightParen ? (top == Tok::LeftParen || top == Tok::Function)
                                              : top == Tok::LeftSquare;
      if (pairs) {
        match.Close(stack.back(), i);
        stack.pop_back();
      }
      continue;
    }
    if (k == Tok::RightCurly) {
      if (stack.empty()) {
        error.detail = "\"}\" has no block to close";
        error.offset = toks[i].begin;
        return false;
      }
      if (toks[match.OpenerOf(stack.back())].kind != Tok::LeftCurly) return openError(match.OpenerOf(stack.back()));
      --curlyDepth;
      match.Close(stack.back(), i);
      stack.pop_back();
    }
  }
  if (!stack.empty()) return openError(match.OpenerOf(stack.back()));
  return true;
}

// At-rules whose prelude and block the engine understands; any other keeps
// its source text, since its grammar may be one we have never seen.
constexpr std::string_view kKnownAtRules[] = {
    "charset", "import", "namespace", "layer", "media", "supports", "container", "scope",
    "document", "starting-style", "font-face", "page", "property", "counter-style", "keyframes",
    "font-feature-values", "font-palette-values", "swash", "stylistic", "styleset",
    "character-variant", "ornaments", "annotation", "view-transition", "position-try",
    "viewport", "top-left-corner", "top-left", "top-center", "top-right", "top-right-corner",
    "bottom-left-corner", "bottom-left", "bottom-center", "bottom-right", "bottom-right-corner",
    "left-top", "left-middle", "left-bottom", "right-top", "right-middle", "right-bottom",
    "footnote", "color-profile"};

bool KnownAtRule(std::string_view bare) {
  return std::find(std::begin(kKnownAtRules), std::end(kKnownAtRules), bare) != std::end(kKnownAtRules);
}

class Parser {
 public:
  Parser(Sheet& sheet, const BracketPairs& match)
      : s_(sheet), t_(sheet.tokens), text_(sheet.text), match_(match) {}

  void Run() { Items(0, static_cast<uint32_t>(t_.size()), true, false, s_.items); }

 private:
  Tok K(uint32_t i) const { return t_[i].kind; }
  // The index after the bracket group that starts at i, or i + 1.
  uint32_t Skip(uint32_t i) const {
    return IsOpener(K(i)) && match_[i] != kNone ? match_[i] + 1 : i + 1;
  }
  uint32_t TrimEnd(uint32_t b, uint32_t e) const {
    while (e > b && K(e - 1) == Tok::Whitespace) --e;
    return e;
  }
  uint32_t TrimBegin(uint32_t b, uint32_t e) const {
    while (b < e && K(b) == Tok::Whitespace) ++b;
    return b;
  }

  void Items(uint32_t i, uint32_t end, bool top, bool keyframes, std::vector<Node>& out) {
    while (i < end) {
      const Tok k = K(i);
      if (k == Tok::Whitespace) {
        ++i;
      } else if (k == Tok::Comment) {
        Node n(NodeKind::Comment);
        n.trailing = !out.empty() && !out.back().hasBlock && out.back().kind != NodeKind::Comment &&
                     SameLineAsPrevious(i);
        n.begin = i;
        n.end = i + 1;
        out.push_back(std::move(n));
        ++i;
      } else if (top && (k == Tok::Cdo || k == Tok::Cdc)) {
        Node n(k == Tok::Cdo ? NodeKind::Cdo : NodeKind::Cdc);
        n.begin = i;
        n.end = i + 1;
        out.push_back(std::move(n));
        ++i;
      } else if (!top && k == Tok::Semicolon) {
        Node n(NodeKind::Empty);
        n.begin = i;
        n.end = i + 1;
        out.push_back(std::move(n));
        ++i;
      } else if (k == Tok::AtKeyword) {
        i = AtRule(i, end, out);
      } else if (top) {
        i = TopRule(i, end, keyframes, out);
      } else {
        i = BlockItem(i, end, keyframes, out);
      }
    }
  }

  // A comment after a declaration or statement on its line remarks on it,
  // and stays beside it.
  bool SameLineAsPrevious(uint32_t i) const {
    if (i == 0) return false;
    uint32_t j = i - 1;
    if (K(j) == Tok::Whitespace) {
      if (TokenText(text_, t_[j]).find_first_of("\r\n\f") != std::string_view::npos || j == 0) return false;
      --j;
    }
    return K(j) != Tok::LeftCurly;
  }

  uint32_t Block(Node& n, uint32_t open, bool keyframes) {
    const uint32_t close = match_[open];
    n.hasBlock = true;
    // Blocks are many and small: each gets exactly the room it needs, its
    // items gathered first in a list kept for its depth.
    if (scratch_.size() <= depth_) scratch_.emplace_back();
    std::vector<Node> items = std::move(scratch_[depth_]);
    ++depth_;
    Items(open + 1, close, false, keyframes, items);
    --depth_;
    if (!items.empty()) {
      std::vector<Node>& children = n.children.Items();
      children.reserve(items.size());
      std::move(items.begin(), items.end(), std::back_inserter(children));
    }
    items.clear();
    scratch_[depth_] = std::move(items);
    return close + 1;
  }

  uint32_t TopRule(uint32_t i, uint32_t end, bool keyframes, std::vector<Node>& out) {
    uint32_t j = i;
    while (j < end && K(j) != Tok::LeftCurly) j = Skip(j);
    Node n(j < end ? NodeKind::StyleRule : NodeKind::Junk);
    n.begin = i;
    n.end = TrimEnd(i, std::min(j, end));
    n.keyframe = keyframes;
    const uint32_t next = j < end ? Block(n, j, false) : end;
    out.push_back(std::move(n));
    return next;
  }

  bool StartsCustomProperty(uint32_t i, uint32_t end) const {
    if (K(i) != Tok::Ident) return false;
    const std::string_view name = TokenText(text_, t_[i]);
    if (name.size() < 2 || name[0] != '-' || name[1] != '-') return false;
    uint32_t j = i + 1;
    while (j < end && (K(j) == Tok::Whitespace || K(j) == Tok::Comment)) ++j;
    return j < end && K(j) == Tok::Colon;
  }

  // Inside a block an item is a declaration unless a "{" comes before its
  // ";" (a nested rule); a custom property's value may itself hold blocks.
  uint32_t BlockItem(uint32_t i, uint32_t end, bool keyframes, std::vector<Node>& out) {
    const bool custom = StartsCustomProperty(i, end);
    uint32_t j = i;
    while (j < end && K(j) != Tok::Semicolon && (custom || K(j) != Tok::LeftCurly)) j = Skip(j);
    j = std::min(j, end);
    if (j < end && K(j) == Tok::LeftCurly) {
      Node n(NodeKind::StyleRule);
      n.begin = i;
      n.end = TrimEnd(i, j);
      n.keyframe = keyframes;
      const uint32_t next = Block(n, j, false);
      out.push_back(std::move(n));
      return next;
    }
    uint32_t colon = i;
    while (colon < j && K(colon) != Tok::Colon) colon = Skip(colon);
    const uint32_t nameEnd = TrimEnd(i, std::min(colon, j));
    Node n(colon < j && nameEnd > i ? NodeKind::Declaration : NodeKind::Junk);
    n.begin = i;
    if (n.kind == NodeKind::Declaration) {
      n.end = nameEnd;
      n.custom = custom;
      n.valueEnd = TrimEnd(colon + 1, j);
      n.valueBegin = TrimBegin(colon + 1, n.valueEnd);
      n.rawValue = !custom && n.valueBegin + 1 < n.valueEnd && K(n.valueBegin) == Tok::Ident &&
                   K(n.valueBegin + 1) == Tok::Colon && EqualsLower(TokenText(text_, t_[n.valueBegin]), "progid");
    } else {
      n.end = TrimEnd(i, j);
    }
    out.push_back(std::move(n));
    return j < end ? j + 1 : j;
  }

  uint32_t AtRule(uint32_t i, uint32_t end, std::vector<Node>& out) {
    std::string buffer;
    const std::string_view bare = BareAtName(TokenText(text_, t_[i]).substr(1), buffer);
    uint32_t j = i + 1;
    while (j < end && K(j) != Tok::Semicolon && K(j) != Tok::LeftCurly) j = Skip(j);
    j = std::min(j, end);
    Node n(NodeKind::AtRule);
    n.begin = i + 1;
    n.end = TrimEnd(i + 1, j);
    n.verbatim = !KnownAtRule(bare);
    uint32_t next;
    if (j < end && K(j) == Tok::LeftCurly) {
      n.hasBlock = true;
      if (n.verbatim) {
        next = match_[j] + 1;
      } else {
        next = Block(n, j, bare == "keyframes");
        // Inside @font-feature-values the names are feature names an author
        // made up, and those are case-sensitive.
        if (bare == "swash" || bare == "stylistic" || bare == "styleset" || bare == "character-variant" ||
            bare == "ornaments" || bare == "annotation") {
          for (Node& child : n.children) child.literalName = true;
        }
      }
      n.srcEnd = t_[next - 1].end;
    } else if (j < end) {  // ";"
      next = j + 1;
      n.srcEnd = t_[j].end;
    } else {
      next = j;
      n.srcEnd = n.end > n.begin ? t_[n.end - 1].end : t_[i].end;
    }
    out.push_back(std::move(n));
    return next;
  }

  Sheet& s_;
  const TokenArray& t_;
  std::string_view text_;
  const BracketPairs& match_;
  std::vector<std::vector<Node>> scratch_;  // per block depth
  size_t depth_ = 0;
};

}  // namespace

std::string_view BareAtName(std::string_view name, std::string& buffer) {
  if (name.size() > 2 && name[0] == '-' && name[1] != '-') {
    const size_t dash = name.find('-', 1);
    if (dash != std::string_view::npos) name = name.substr(dash + 1);
  }
  buffer.assign(name);
  for (char& c : buffer) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return buffer;
}

void Brackets::Step(const Token& t, std::string_view text) {
  const auto closes = [this](Tok opener, Tok alt) {
    if (!open_.empty() && (open_.back().kind == opener || open_.back().kind == alt)) open_.pop_back();
  };
  switch (t.kind) {
    case Tok::Function:
      open_.push_back({t.kind, AsciiLower(TokenText(text, t))});
      break;
    case Tok::LeftParen:
    case Tok::LeftSquare:
    case Tok::LeftCurly:
      open_.push_back({t.kind, {}});
      break;
    case Tok::RightParen:
      closes(Tok::LeftParen, Tok::Function);
      break;
    case Tok::RightSquare:
      closes(Tok::LeftSquare, Tok::LeftSquare);
      break;
    case Tok::RightCurly:
      closes(Tok::LeftCurly, Tok::LeftCurly);
      break;
    default:
      break;
  }
}

bool AppendText(Sheet& sheet, std::string_view text, TokenRange& range) {
  std::vector<Token> added;
  SyntaxError error;
  if (!Tokenize(text, added, error)) return false;
  if (sheet.text.data() != sheet.storage.data()) {
    if (sheet.text.size() + text.size() > kMaxTextSize) return false;
    sheet.storage.reserve(sheet.text.size() + sheet.text.size() / 8 + 256);
    sheet.storage.assign(sheet.text);
  }
  if (sheet.storage.size() + text.size() > kMaxTextSize) return false;
  const auto offset = static_cast<uint32_t>(sheet.storage.size());
  // The sheet's tokens run on without a gap: the new ones start where its text ends.
  if (!sheet.tokens.empty() && sheet.tokens.End() != offset) return false;
  sheet.storage.append(text);
  sheet.text = sheet.storage;
  range.begin = static_cast<uint32_t>(sheet.tokens.size());
  for (Token t : added) {
    t.begin += offset;
    t.end += offset;
    sheet.tokens.push_back(t);
  }
  range.end = static_cast<uint32_t>(sheet.tokens.size());
  return true;
}

namespace {

bool ParseText(Sheet& sheet, SyntaxError& error) {
  sheet.items.clear();
  if (!Tokenize(sheet.text, sheet.tokens, error)) return false;
  BracketPairs match;
  if (!MatchBrackets(sheet.tokens, match, error)) return false;
  Parser(sheet, match).Run();
  return true;
}

}  // namespace

bool Parse(std::string_view text, Sheet& sheet, SyntaxError& error) {
  sheet.storage.clear();
  sheet.text = text;
  return ParseText(sheet, error);
}

bool Parse(std::string&& text, Sheet& sheet, SyntaxError& error) {
  sheet.storage = std::move(text);
  sheet.text = sheet.storage;
  return ParseText(sheet, error);
}

}  // namespace cssformat
