/*
 * Turns the text of a value definition syntax into a tree of SyntaxNode by recursive descent. Each
 * level of combinator first reads its operands through the next tighter level, down to single
 * terms with their multipliers, and brackets, functions and blocks start again at the loosest
 * level. All levels of one Reader share one position in the text, which only moves forward, so
 * what comes next is decided from the characters just ahead. A failure travels up as false, and
 * the caller gets null and a message instead of a tree.
 */
#include "checker/current/valuesyntax.h"

#include <cstdlib>

namespace stylora::current {
namespace {

bool IsNameChar(char c) {
  // Bytes from 0x80 up count as name characters, so a multi-byte UTF-8 character stays inside its
  // word. The cast is needed because plain char may be signed, which would make those bytes
  // negative.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Folds ASCII letters only, whatever the locale, and leaves the bytes of other characters as they
// are.
std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return r;
}

// Reads "1", "-1.5", "0px", "∞", "-∞" at the start of a range bound.
double ReadBound(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  // The sign is taken off by hand because it may stand before "∞", which strtod can't read.
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  if (s.substr(i).starts_with("\xE2\x88\x9E") || s.substr(i).starts_with("inf")) {
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  const std::string digits(s.substr(i));
  // strtod stops at the first character that isn't part of the number, so a unit is dropped: "0px"
  // gives 0. For "-1.5" the sign is already gone, 1.5 is read and then negated.
  const double v = std::strtod(digits.c_str(), nullptr);
  return negative ? -v : v;
}

// Good for one Run, since the position is never reset. It holds only a view, so the text must
// outlive it.
class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  std::unique_ptr<SyntaxNode> Run(std::string& error) {
    auto node = std::make_unique<SyntaxNode>();
    // '\0' stands for "no closer": the list may end only with the text.
    if (!Alternatives(*node, '\0')) {
      error = error_.empty() ? "unreadable syntax" : error_;
      return nullptr;
    }
    Skip();
    if (i_ < s_.size()) {
      error = "unexpected \"" + std::string(1, s_[i_]) + "\"";
      return nullptr;
    }
    return node;
  }

 private:
  void Skip() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n')) ++i_;
  }
  // Skips blanks even when the answer is no. After a yes the position is at the first character of
  // `what`, so a caller steps over it by adding its length.
  bool Peek(std::string_view what) {
    Skip();
    return s_.substr(i_).starts_with(what);
  }
  // Keeps the first message only, and returns false so that a caller can fail in one statement.
  bool Fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return false;
  }

  // One level of the precedence ladder: the children joined by `op`.
  template <typename Next>
  bool Level(SyntaxNode& out, std::string_view op, SyntaxKind kind, char closer, Next next) {
    SyntaxNode first;
    if (!(this->*next)(first, closer)) return false;
    // A lone operand is passed up as it is, so a level adds a node only where its operator really
    // occurs.
    if (!IsOp(op)) {
      out = std::move(first);
      return true;
    }
    out = SyntaxNode{};
    out.kind = kind;
    out.children.push_back(std::move(first));
    while (IsOp(op)) {
      i_ += op.size();
      SyntaxNode more;
      if (!(this->*next)(more, closer)) return false;
      out.children.push_back(std::move(more));
    }
    return true;
  }
  // "|" is not "||", "&&" has no look-alike.
  bool IsOp(std::string_view op) {
    if (!Peek(op)) return false;
    if (op == "|" && Peek("||")) return false;
    return true;
  }

  // The ladder from loosest to tightest: "a b | c && d || e" becomes a OneOf of the sequence "a b"
  // and an AnyOf, whose children are the AllOf of c and d, and e.
  bool Alternatives(SyntaxNode& out, char closer) { return Level(out, "|", SyntaxKind::OneOf, closer, &Reader::AnyOf); }
  bool AnyOf(SyntaxNode& out, char closer) { return Level(out, "||", SyntaxKind::AnyOf, closer, &Reader::AllOf); }
  bool AllOf(SyntaxNode& out, char closer) { return Level(out, "&&", SyntaxKind::AllOf, closer, &Reader::Juxtaposed); }

  bool AtSequenceEnd(char closer) {
    Skip();
    if (i_ >= s_.size()) return true;
    const char c = s_[i_];
    // A single "&" doesn't end the sequence; it goes on to Term, which rejects it.
    if (c == '|' || (c == '&' && Peek("&&"))) return true;
    return closer != '\0' && c == closer;
  }

  bool Juxtaposed(SyntaxNode& out, char closer) {
    std::vector<SyntaxNode> terms;
    while (!AtSequenceEnd(closer)) {
      SyntaxNode term;
      if (!Term(term)) return false;
      // A multiplier must touch its term, as no blanks are skipped between the two: "a+" repeats
      // a, while "a +" is a followed by a literal plus sign.
      if (!Multiplier(term)) return false;
      terms.push_back(std::move(term));
    }
    // Reached when an operator has no operand, as in "a |" or "a || || b".
    if (terms.empty()) return Fail("empty alternative");
    if (terms.size() == 1) {
      out = std::move(terms.front());
    } else {
      out = SyntaxNode{};
      out.kind = SyntaxKind::Sequence;
      out.children = std::move(terms);
    }
    return true;
  }

  // The contents up to `closer`, as one node (a sequence when empty).
  bool Enclosed(SyntaxNode& out, char closer) {
    Skip();
    // Empty contents, as in "foo()", have to be caught here, because Juxtaposed fails on an empty
    // list.
    if (Peek(std::string_view(&closer, 1))) {
      out = SyntaxNode{};
      ++i_;
      return true;
    }
    if (!Alternatives(out, closer)) return false;
    if (!Peek(std::string_view(&closer, 1))) return Fail(std::string("missing \"") + closer + "\"");
    ++i_;
    return true;
  }

  bool Term(SyntaxNode& out) {
    Skip();
    // Reads without a bounds check: the caller must have seen AtSequenceEnd return false, which
    // means a character is left.
    const char c = s_[i_];
    if (c == '[') {
      ++i_;
      return Enclosed(out, ']') && Wrap(out);
    }
    if (c == '<') return Angle(out);
    if (c == '\'') {
      const size_t close = s_.find('\'', i_ + 1);
      if (close == std::string_view::npos) return Fail("unclosed quote");
      const std::string_view word = s_.substr(i_ + 1, close - i_ - 1);
      i_ = close + 1;
      if (word == "[" || word == "(") return Bracketed(out, word == "[" ? "']'" : "')'", word[0]);
      // A quoted word of two or more characters that starts with a name character is a keyword; a
      // single character or punctuation is a literal. The blank stands in for an empty word, which
      // has no first character to test.
      out.kind = IsNameChar(word.empty() ? ' ' : word[0]) && word.size() > 1 ? SyntaxKind::Keyword
                                                                             : SyntaxKind::Literal;
      out.name = Lower(word);
      return true;
    }
    if (c == '(') {
      ++i_;
      return Bracketed(out, ")", '(');
    }
    // Digits are name characters too, so they are kept out here to reach the literal branch below.
    if (IsNameChar(c) && !(c >= '0' && c <= '9')) {
      const size_t start = i_;
      while (i_ < s_.size() && IsNameChar(s_[i_])) ++i_;
      const std::string_view word = s_.substr(start, i_ - start);
      // The "(" must follow the word directly. After a blank it would be read as a separate block.
      if (i_ < s_.size() && s_[i_] == '(') {
        ++i_;
        out.kind = SyntaxKind::Function;
        out.name = Lower(word);
        SyntaxNode args;
        if (!Enclosed(args, ')')) return false;
        out.children.push_back(std::move(args));
        return true;
      }
      out.kind = SyntaxKind::Keyword;
      out.name = Lower(word);
      return true;
    }
    if (c == ',' || c == '/' || c == ':' || c == ';' || c == '=' || c == '%' || c == '.' || c == '*' || c == '+' ||
        (c >= '0' && c <= '9')) {
      // Punctuation is taken one character at a time, but a run of digits such as "100" makes one
      // literal.
      const size_t start = i_;
      ++i_;
      while (c >= '0' && c <= '9' && i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
      out.kind = SyntaxKind::Literal;
      out.name = std::string(s_.substr(start, i_ - start));
      return true;
    }
    return Fail("unexpected \"" + std::string(1, c) + "\"");
  }

  // A group kept as a node of its own, so a multiplier after "]" applies to
  // the whole group and not to its last term.
  bool Wrap(SyntaxNode& inner) {
    // "[a | b]" gives a OneOf without a multiplier, which can take one itself. "[a+]" already
    // repeats, so it moves into an outer node and "[a+]?" keeps both counts.
    if (inner.kind == SyntaxKind::Sequence || inner.repeatMin != 1 || inner.repeatMax != 1) {
      SyntaxNode group;
      group.kind = SyntaxKind::Sequence;
      group.children.push_back(std::move(inner));
      inner = std::move(group);
    }
    return true;
  }

  // "( ... )" or "'[' ... ']'": a bracketed block of the value.
  bool Bracketed(SyntaxNode& out, std::string_view closer, char open) {
    SyntaxNode inner;
    Skip();
    if (Peek(closer)) {
      i_ += closer.size();
    } else {
      // The closer is found by the plain reader; a quoted one is read as a
      // literal and taken off the end.
      if (closer.size() == 1) {
        if (!Enclosed(inner, closer[0])) return false;
      } else {
        const size_t save = i_;
        size_t depth = 0, j = i_;
        for (; j + closer.size() <= s_.size(); ++j) {
          if (s_.substr(j).starts_with(closer)) {
            // Stopping at depth 0 before counting down keeps the unsigned depth from wrapping. In
            // "'[' a '[' b ']' ']'" the inner opener raises it to 1, the first closer brings it
            // back to 0 and the second one ends the block.
            if (depth == 0) break;
            --depth;
          } else if (s_.substr(j).starts_with(open == '[' ? "'['" : "'('")) {
            ++depth;
          }
        }
        if (j + closer.size() > s_.size()) return Fail("missing " + std::string(closer));
        // Enclosed can only stop at a single-character closer, so the contents are cut out and
        // read by a Reader of their own. Its position is separate, which is why this one is then
        // moved past the closer by hand.
        Reader sub(s_.substr(save, j - save));
        std::string error;
        auto node = sub.Run(error);
        if (!node) return Fail(error);
        inner = std::move(*node);
        i_ = j + closer.size();
      }
    }
    out = SyntaxNode{};
    out.kind = SyntaxKind::Block;
    // The opener is kept as the name, to tell a "(" block from a "[" block.
    out.name = std::string(1, open);
    out.children.push_back(std::move(inner));
    return true;
  }

  bool Angle(SyntaxNode& out) {
    // Find the ">" that closes this "<", past any "[...]" inside it.
    size_t j = i_ + 1;
    int depth = 0;
    for (; j < s_.size(); ++j) {
      // In "<boolean-expr[ <test> ]>" the ">" after test is at depth 1 and is passed over; only
      // the last one closes the type.
      if (s_[j] == '[') ++depth;
      if (s_[j] == ']') --depth;
      if (s_[j] == '>' && depth == 0) break;
    }
    if (j >= s_.size()) return Fail("unclosed \"<\"");
    std::string_view inside = s_.substr(i_ + 1, j - i_ - 1);
    i_ = j + 1;
    while (!inside.empty() && inside.front() == ' ') inside.remove_prefix(1);
    while (!inside.empty() && inside.back() == ' ') inside.remove_suffix(1);
    if (inside.size() >= 2 && inside.front() == '\'' && inside.back() == '\'') {
      out.kind = SyntaxKind::Property;
      out.name = Lower(inside.substr(1, inside.size() - 2));
      return true;
    }
    // Parentheses belong to the name here, so "<rgb()>" gives the type name "rgb()".
    size_t n = 0;
    while (n < inside.size() && (IsNameChar(inside[n]) || inside[n] == '(' || inside[n] == ')')) ++n;
    out.kind = SyntaxKind::Type;
    out.name = Lower(inside.substr(0, n));
    std::string_view rest = inside.substr(n);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    if (rest.size() >= 2 && rest.front() == '[' && rest.back() == ']') {
      const std::string_view bounds = rest.substr(1, rest.size() - 2);
      const size_t comma = bounds.find(',');
      // The comma decides between the two readings: "<number [0,∞]>" has one, and gets a range
      // from 0 to infinity.
      if (comma != std::string_view::npos) {
        out.hasRange = true;
        out.rangeMin = ReadBound(bounds.substr(0, comma));
        out.rangeMax = ReadBound(bounds.substr(comma + 1));
      } else {
        // A type with an argument (<boolean-expr[ <test> ]>): the argument is
        // kept as its only child.
        std::string error;
        auto arg = ParseValueSyntax(bounds, error);
        if (!arg) return Fail(error);
        out.children.push_back(std::move(*arg));
      }
    } else if (!rest.empty()) {
      return Fail("unreadable type <" + std::string(inside) + ">");
    }
    return true;
  }

  bool ReadInt(int& value) {
    size_t start = i_;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    // Without a digit, neither the value nor the position changes.
    if (i_ == start) return false;
    value = std::atoi(std::string(s_.substr(start, i_ - start)).c_str());
    return true;
  }

  // {A} {A,} {A,B} after "#" or alone.
  bool Braces(int& lo, int& hi) {
    ++i_;
    if (!ReadInt(lo)) return Fail("bad multiplier");
    hi = lo;
    if (i_ < s_.size() && s_[i_] == ',') {
      ++i_;
      // -1 means no upper limit: "{2}" gives 2 and 2, "{2,}" gives 2 and -1, "{2,4}" gives 2 and
      // 4.
      hi = -1;
      if (i_ < s_.size() && s_[i_] != '}' && !ReadInt(hi)) return Fail("bad multiplier");
    }
    if (i_ >= s_.size() || s_[i_] != '}') return Fail("bad multiplier");
    ++i_;
    return true;
  }

  // A multiplier on a term that already has one (a "+#" or "#?") wraps it.
  void Nest(SyntaxNode& term) {
    // Counts of 1 and 1 without a comma list mean the node is still free. For "a+#" the "+" uses
    // up a's node, so "#" goes on a new outer sequence: a comma list whose items are runs of a.
    if (term.repeatMin == 1 && term.repeatMax == 1 && !term.commaList) return;
    SyntaxNode outer;
    outer.kind = SyntaxKind::Sequence;
    outer.children.push_back(std::move(term));
    term = std::move(outer);
  }

  bool Multiplier(SyntaxNode& term) {
    for (;;) {
      if (i_ >= s_.size()) return true;
      const char c = s_[i_];
      if (c == '?') {
        Nest(term);
        term.repeatMin = 0;
        term.repeatMax = 1;
      } else if (c == '*') {
        Nest(term);
        term.repeatMin = 0;
        term.repeatMax = -1;
      } else if (c == '+') {
        Nest(term);
        term.repeatMin = 1;
        term.repeatMax = -1;
      } else if (c == '#') {
        Nest(term);
        term.commaList = true;
        term.repeatMin = 1;
        term.repeatMax = -1;
        // Braces right after "#" set the counts of the same list instead of nesting: "#{1,4}" is a
        // comma list of one to four items.
        if (i_ + 1 < s_.size() && s_[i_ + 1] == '{') {
          ++i_;
          if (!Braces(term.repeatMin, term.repeatMax)) return false;
          continue;
        }
      } else if (c == '{') {
        Nest(term);
        if (!Braces(term.repeatMin, term.repeatMax)) return false;
        // Braces has already moved past "}", so the step at the end of the loop must be skipped or
        // it would swallow the next character.
        continue;
      } else if (c == '!') {
        // Sets a flag and leaves the counts alone, so the node needs no nesting.
        term.nonEmpty = true;
      } else {
        return true;
      }
      ++i_;
    }
  }

  std::string_view s_;
  size_t i_ = 0;
  std::string error_;
};

}  // namespace

// Returns null on failure with the reason in `error`, which is left untouched on success. Angle
// calls it as well, for the argument inside a type.
std::unique_ptr<SyntaxNode> ParseValueSyntax(std::string_view text, std::string& error) {
  Reader reader(text);
  return reader.Run(error);
}

}  // namespace stylora::current
