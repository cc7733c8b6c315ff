#include "tree_compare.h"

#include <algorithm>
#include <cctype>

#include "parser.h"

namespace cssformat_test {
namespace {

using cssformat::Node;
using cssformat::NodeKind;
using cssformat::Tok;
using cssformat::Token;

enum class Where { Selector, Other };

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return r;
}

class Dumper {
 public:
  Dumper(const cssformat::Sheet& s, CaseFolding fold) : s_(s), fold_(fold) {}

  std::string Run() {
    Items(s_.items, 0);
    return std::move(out_);
  }

 private:
  std::string_view Text(uint32_t i) const { return cssformat::TokenText(s_.text, s_.tokens[i]); }
  bool Delim(uint32_t i, char c) const {
    return s_.tokens[i].kind == Tok::Delim && s_.text[s_.tokens[i].begin] == c;
  }

  // Whitespace beside these tokens is no separator in CSS.
  bool Insignificant(uint32_t i, Where w, bool tokenFollows) const {
    const Tok k = s_.tokens[i].kind;
    if (k == Tok::Comma) return true;
    if (tokenFollows && (k == Tok::LeftParen || k == Tok::Function || k == Tok::LeftSquare)) return true;
    if (!tokenFollows && (k == Tok::RightParen || k == Tok::RightSquare)) return true;
    if (w == Where::Selector) return Delim(i, '>') || Delim(i, '+') || Delim(i, '~');
    return k == Tok::Colon || Delim(i, '!');
  }

  std::string Tokens(uint32_t b, uint32_t e, Where w, bool foldNames) const {
    std::string r;
    uint32_t prev = UINT32_MAX;
    bool ws = false;
    for (uint32_t i = b; i < e; ++i) {
      const Tok k = s_.tokens[i].kind;
      if (k == Tok::Whitespace) {
        ws = true;
        continue;
      }
      if (k == Tok::Comment) continue;
      if (prev != UINT32_MAX) {
        const bool sep = ws && !Insignificant(prev, w, true) && !Insignificant(i, w, false);
        r += sep ? " " : "|";
      }
      const bool classy = prev != UINT32_MAX && !ws && Delim(prev, '.');
      const bool fold = foldNames && (k == Tok::Ident || k == Tok::Function) && !classy;
      std::string text(Text(i));
      // The blank ending a hex escape is part of the escape, not of the name.
      const size_t hex = text.find_last_of('\\');
      if (hex != std::string::npos && hex + 1 < text.size() &&
          std::isxdigit(static_cast<unsigned char>(text[hex + 1]))) {
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
      }
      r += fold ? Lower(text) : text;
      prev = i;
      ws = false;
    }
    return r;
  }

  uint32_t TokenAt(uint32_t offset) const {
    const auto it = std::lower_bound(s_.tokens.begin(), s_.tokens.end(), offset,
                                     [](const Token& t, uint32_t o) { return t.begin < o; });
    return static_cast<uint32_t>(it - s_.tokens.begin());
  }

  void Line(int depth, const std::string& s) {
    out_.append(static_cast<size_t>(depth) * 2, ' ');
    out_ += s;
    out_ += '\n';
  }

  void Items(const std::vector<Node>& items, int depth) {
    for (const Node& n : items) {
      switch (n.kind) {
        case NodeKind::Comment:
        case NodeKind::Empty:
          break;
        case NodeKind::Cdo:
          Line(depth, "<!--");
          break;
        case NodeKind::Cdc:
          Line(depth, "-->");
          break;
        case NodeKind::Junk:
          Line(depth, "junk " + Tokens(n.begin, n.end, Where::Other, false));
          break;
        case NodeKind::Declaration: {
          std::string name = Tokens(n.begin, n.end, Where::Other, false);
          if (fold_.properties && !n.custom) name = Lower(name);
          std::string value;
          if (n.custom && n.valueBegin < n.valueEnd) {
            const uint32_t from = s_.tokens[n.valueBegin].begin;
            value = "=" + std::string(s_.text.substr(from, s_.tokens[n.valueEnd - 1].end - from));
            // Blanks can end the value only inside a final hex escape.
            while (std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
          } else {
            value = Tokens(n.valueBegin, n.valueEnd, Where::Other, false);
          }
          Line(depth, "decl " + name + " : " + value);
          break;
        }
        case NodeKind::StyleRule:
          Line(depth, "rule " + (n.keyframe ? Tokens(n.begin, n.end, Where::Other, false)
                                            : Tokens(n.begin, n.end, Where::Selector, fold_.selectors)));
          Items(n.children, depth + 1);
          Line(depth, "}");
          break;
        case NodeKind::AtRule:
          if (n.verbatim) {
            Line(depth, "raw " + Tokens(n.begin - 1, TokenAt(n.srcEnd), Where::Other, false));
            break;
          }
          Line(depth, std::string(Text(n.begin - 1)) + " " + Tokens(n.begin, n.end, Where::Other, false) +
                          (n.hasBlock ? " {" : " ;"));
          if (n.hasBlock) {
            Items(n.children, depth + 1);
            Line(depth, "}");
          }
          break;
      }
    }
  }

  const cssformat::Sheet& s_;
  CaseFolding fold_;
  std::string out_;
};

}  // namespace

std::string Meaning(std::string_view css, CaseFolding fold) {
  if (css.substr(0, 3) == "\xEF\xBB\xBF") css.remove_prefix(3);  // browsers drop it before reading
  // Browsers read CR LF, CR and form feed as LF before anything else.
  std::string text;
  text.reserve(css.size());
  for (size_t i = 0; i < css.size(); ++i) {
    if (css[i] == '\r' && i + 1 < css.size() && css[i + 1] == '\n') continue;
    text += css[i] == '\r' || css[i] == '\f' ? '\n' : css[i];
  }
  cssformat::Sheet sheet;
  cssformat::SyntaxError error;
  if (!cssformat::Parse(text, sheet, error)) return "parse error: " + error.detail;
  return Dumper(sheet, fold).Run();
}

}  // namespace cssformat_test
