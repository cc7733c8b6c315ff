/*
 * Compiles a small pattern language into one of four forms and runs the general one. Parser turns
 * the text into a tree of Nodes whose sets already hold both cases of a letter; Compile then tries
 * the end-of-line mark, a literal, and a class with or without a run, and falls back to a program
 * of instructions. FirstFrom works out which bytes can come next in that program, both to turn
 * down a position early and to find repeated classes that need not give bytes back. MatchGeneral
 * starts RunProgram, a backtracking search whose recursive calls share one budget of steps.
 */
#include "assist/patterns.h"

#include <utility>

namespace stylora {

void TByteSet::AddRange(unsigned char low, unsigned char high) {
  // The counter is an int because an unsigned char could not pass a high of 255, and the loop
  // would not end.
  for (int c = low; c <= high; ++c) Add(static_cast<unsigned char>(c));
}

void TByteSet::AddSet(const TByteSet& other) {
  for (int i = 0; i < 4; ++i) bits_[i] |= other.bits_[i];
}

void TByteSet::Invert() {
  for (uint64_t& word : bits_) word = ~word;
}

bool TByteSet::Empty() const { return (bits_[0] | bits_[1] | bits_[2] | bits_[3]) == 0; }

bool TByteSet::Intersects(const TByteSet& other) const {
  for (int i = 0; i < 4; ++i)
    if (bits_[i] & other.bits_[i]) return true;
  return false;
}

namespace {

bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
unsigned char Lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

// Every letter of the set joined by its other case.
void FoldCase(TByteSet& set) {
  for (unsigned char c = 'a'; c <= 'z'; ++c) {
    const unsigned char upper = static_cast<unsigned char>(c - 32);
    if (set.Has(c) || set.Has(upper)) {
      set.Add(c);
      set.Add(upper);
    }
  }
}

struct Node {
  enum Type { kSet, kGroup, kEnd } type = kSet;
  // '?' is written "|" in the pattern text; Sequence translates it.
  char quant = '1';  // '1', '*', '+', '?'
  TByteSet set;
  bool negated = false;  // a class written with a leading caret
  std::vector<Node> children;
};

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  bool Parse(std::vector<Node>& nodes, std::string& error) {
    if (!Sequence(nodes, false)) {
      error = error_;
      return false;
    }
    return true;
  }

 private:
  bool Fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  bool AtEnd() const { return i_ >= text_.size(); }
  unsigned char Peek(size_t ahead = 0) const {
    return i_ + ahead < text_.size() ? static_cast<unsigned char>(text_[i_ + ahead]) : 0;
  }
  static bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

  // "#" and a decimal code, at i_; false when i_ holds no such form.
  bool Code(unsigned char& out) {
    // Peek gives 0 past the end, which is no digit, so a lone "#" at the end is not taken for a
    // code. All digits that follow belong to the code: "#65" is the byte 65, while "#650" fails.
    if (Peek() != '#' || !IsDigit(Peek(1))) return false;
    ++i_;
    int code = 0;
    while (IsDigit(Peek())) {
      code = code * 10 + (Peek() - '0');
      if (code > 255) return Fail("character code above 255");
      ++i_;
    }
    out = static_cast<unsigned char>(code);
    return true;
  }

  // One character of the text or of a class: "\x", "#nn" or a plain one.
  bool Char(unsigned char& out) {
    // The byte after a backslash is taken as it stands, which is how a pattern names "[", "*", "#"
    // or the backslash itself. Callers make sure that at least one byte is left.
    if (Peek() == '\\') {
      if (i_ + 1 >= text_.size()) return Fail("a backslash at the end");
      out = Peek(1);
      i_ += 2;
      return true;
    }
    if (Peek() == '#' && IsDigit(Peek(1))) return Code(out);
    out = Peek();
    ++i_;
    return true;
  }

  bool Class(TByteSet& set, bool& negated) {
    ++i_;  // "["
    negated = Peek() == '^';
    if (negated) ++i_;
    bool any = false;
    while (true) {
      if (AtEnd()) return Fail("a class without \"]\"");
      const unsigned char c = Peek();
      if (c == ']') {
        ++i_;
        break;
      }
      // In a negated class each member may have its own caret: "[^a^b]" leaves out a and b. To
      // leave out the caret itself, write it as "\^".
      if (negated && c == '^') {  // introduces the next member
        ++i_;
        continue;
      }
      unsigned char low = 0;
      if (!Char(low)) return false;
      unsigned char high = low;
      // A "-" right before "]" is an ordinary member, so "[a-]" holds a and the hyphen, whereas
      // "[0-9]" is a range.
      if (Peek() == '-' && i_ + 1 < text_.size() && Peek(1) != ']') {
        ++i_;
        if (!Char(high)) return false;
        if (high < low) return Fail("a range that runs backwards");
      }
      set.AddRange(low, high);
      any = true;
    }
    if (!any) return Fail("an empty class");
    // Folding has to come before the inversion. "[^a]" must leave out both a and A; inverted
    // first, the set would still hold A, and folding would then bring a back in.
    FoldCase(set);
    if (negated) set.Invert();
    return true;
  }

  bool Sequence(std::vector<Node>& nodes, bool in_group) {
    while (!AtEnd()) {
      const unsigned char c = Peek();
      if (c == '}') {
        if (!in_group) return Fail("\"}\" without \"{\"");
        ++i_;
        return true;
      }
      if (c == '*' || c == '+' || c == '|') {
        // The mark applies to the last node of this sequence only, so it cannot open a group,
        // follow another mark ("a*+" fails) or repeat "$".
        if (nodes.empty() || nodes.back().quant != '1' || nodes.back().type == Node::kEnd)
          return Fail(std::string("\"") + static_cast<char>(c) + "\" with nothing to repeat");
        // "|" makes the item before it optional and does not separate alternatives: "ab|" matches
        // "ab" and also "a".
        nodes.back().quant = c == '|' ? '?' : static_cast<char>(c);
        ++i_;
        continue;
      }
      Node node;
      if (c == '{') {
        ++i_;
        node.type = Node::kGroup;
        // The inner call consumes the closing "}", so reading goes on right after the group.
        if (!Sequence(node.children, true)) return false;
        if (node.children.empty()) return Fail("an empty group");
      } else if (c == '[') {
        if (!Class(node.set, node.negated)) return false;
      } else if (c == '$') {
        ++i_;
        node.type = Node::kEnd;
      } else {
        unsigned char ch = 0;
        if (!Char(ch)) return false;
        node.set.Add(ch);
        FoldCase(node.set);
      }
      nodes.push_back(std::move(node));
    }
    if (in_group) return Fail("\"{\" without \"}\"");
    return true;
  }

  std::string_view text_;
  size_t i_ = 0;
  std::string error_;
};

// The one byte (lower case for a letter) a set stands for, or -1 when it
// stands for more than one character.
int SingleChar(const TByteSet& set) {
  // Both cases of one letter count as one character: a set of K and k gives 'k', a set of 0 and 1
  // gives -1. An empty set gives -1 too.
  int found = -1;
  for (int c = 0; c < 256; ++c) {
    if (!set.Has(static_cast<unsigned char>(c))) continue;
    if (IsLetter(static_cast<unsigned char>(c))) {
      if (found >= 0 && found != Lower(static_cast<unsigned char>(c))) return -1;
      found = Lower(static_cast<unsigned char>(c));
    } else {
      if (found >= 0) return -1;
      found = c;
    }
  }
  return found;
}

}  // namespace

bool TPattern::Compile(std::string_view text, TPattern& out, std::string& error) {
  // The result is reset before anything can fail, so a failed Compile leaves a default pattern and
  // not the previous one.
  out = TPattern();
  std::vector<Node> nodes;
  if (text.empty()) {
    error = "an empty pattern";
    return false;
  }
  if (!Parser(text).Parse(nodes, error)) return false;

  if (nodes.size() == 1 && nodes[0].type == Node::kEnd) {
    out.kind_ = Kind::kEndOfLine;
    return true;
  }

  // A literal needs every node to be one unrepeated character; a class of one member, such as
  // "[x]", qualifies. Parse has succeeded on a non-empty text, so there is at least one node and
  // nodes[0] exists.
  bool literal = true;
  std::string chars;
  for (const Node& n : nodes) {
    const int c = n.type == Node::kSet && n.quant == '1' ? SingleChar(n.set) : -1;
    if (c < 0) {
      literal = false;
      break;
    }
    chars += static_cast<char>(c);
  }
  if (literal) {
    out.kind_ = Kind::kLiteral;
    // The letters here are in lower case only, while first_ accepts both cases: "Foo" is kept as
    // "foo" with F and f as first bytes.
    out.literal_ = chars;
    out.first_ = nodes[0].set;
    return true;
  }

  const auto plain_set = [](const Node& n) { return n.type == Node::kSet; };
  const auto repeated = [](const Node& n) { return n.quant == '*' || n.quant == '+'; };
  // The shapes that fit a run are one class ("[a-z]", lead only), one repeated class ("[a-z]+",
  // run only, at least 1) and a class before a repeated one ("x[0-9]*", lead x, run of at least
  // 0). Others, such as "[0-9]+[a-z]" or an optional class, go on to the general form.
  if (nodes.size() <= 2 && plain_set(nodes[0]) && (nodes.size() == 1 || plain_set(nodes[1]))) {
    const Node& a = nodes[0];
    if (nodes.size() == 1 && (a.quant == '1' || repeated(a))) {
      out.kind_ = Kind::kRun;
      if (a.quant == '1') {
        out.has_lead_ = true;
        out.lead_ = a.set;
      } else {
        out.has_run_ = true;
        out.run_ = a.set;
        out.run_min_ = a.quant == '+' ? 1 : 0;
      }
      out.first_ = a.set;
      return true;
    }
    if (nodes.size() == 2 && a.quant == '1' && repeated(nodes[1])) {
      out.kind_ = Kind::kRun;
      out.has_lead_ = true;
      out.lead_ = a.set;
      out.has_run_ = true;
      out.run_ = nodes[1].set;
      out.run_min_ = nodes[1].quant == '+' ? 1 : 0;
      out.first_ = a.set;
      return true;
    }
  }

  // The general form: a program with greedy branches. A repeated class is
  // one instruction (kSplit with y == -1 marks it, see RunProgram), so that
  // the depth of the search follows the pattern, not the text.
  out.kind_ = Kind::kGeneral;
  std::vector<Instr>& program = out.program_;
  std::vector<TByteSet>& sets = out.sets_;
  // The lambda is handed itself as self, since it has no name of its own to recurse into groups
  // with.
  const auto emit_sequence = [&](const auto& self, const std::vector<Node>& seq) -> void {
    for (const Node& n : seq) {
      const auto emit_atom = [&] {
        if (n.type == Node::kSet) {
          sets.push_back(n.set);
          // x = 1: a negated class, which also takes the end of the line.
          program.push_back({Instr::kSet, static_cast<int>(sets.size()) - 1, n.negated ? 1 : 0, 0});
        } else if (n.type == Node::kEnd) {
          program.push_back({Instr::kEnd, 0, 0, 0});
        } else {
          self(self, n.children);
        }
      };
      if (n.type == Node::kSet && (n.quant == '*' || n.quant == '+')) {
        sets.push_back(n.set);
        // A repeated class: kSplit with y < 0, x the least count.
        program.push_back({Instr::kSplit, static_cast<int>(sets.size()) - 1, n.quant == '+' ? 1 : 0, -1});
        continue;
      }
      switch (n.quant) {
        case '1':
          emit_atom();
          break;
        case '?': {
          // The split is remembered by index, not by reference, because emitting the body can make
          // the vector reallocate. Its y is filled in once the end of the body is known.
          const size_t split = program.size();
          program.push_back({Instr::kSplit, 0, static_cast<int>(split) + 1, 0});
          emit_atom();
          program[split].y = static_cast<int>(program.size());
          break;
        }
        case '*': {
          // "{ab}*c" becomes 0 split (x 1, y 4), 1 set a, 2 set b, 3 jump to 0, 4 set c, 5 match.
          // x, the way into the body, is tried first, which makes the loop greedy.
          const size_t split = program.size();
          program.push_back({Instr::kSplit, 0, static_cast<int>(split) + 1, 0});
          emit_atom();
          program.push_back({Instr::kJump, 0, static_cast<int>(split), 0});
          program[split].y = static_cast<int>(program.size());
          break;
        }
        case '+': {
          // The body comes before the split, so it runs at least once: "{ab}+" gives 0 set a, 1
          // set b, 2 split (x 0, y 3).
          const int begin = static_cast<int>(program.size());
          emit_atom();
          program.push_back({Instr::kSplit, 0, begin, static_cast<int>(program.size()) + 1});
          break;
        }
      }
    }
  };
  emit_sequence(emit_sequence, nodes);
  program.push_back({Instr::kMatch, 0, 0, 0});

  out.first_ = out.FirstFrom(0);
  // A repeated class that shares no byte with what can follow it gains nothing by giving bytes
  // back: in "[0-9]+[a-z]" a returned digit could never begin the letter. This needs the finished
  // program, as FirstFrom looks ahead through jumps and splits.
  for (size_t pc = 0; pc < program.size(); ++pc)
    if (program[pc].op == Instr::kSplit && program[pc].y < 0)
      program[pc].possessive = !sets[program[pc].set].Intersects(out.FirstFrom(static_cast<int>(pc) + 1));
  return true;
}

// Every class reachable from `pc` without consuming a byte.
TByteSet TPattern::FirstFrom(int start) const {
  TByteSet first;
  // Jumps lead backwards, so without this mark a loop around a body that can be skipped would be
  // walked for ever.
  std::vector<bool> seen(program_.size(), false);
  std::vector<int> todo{start};
  while (!todo.empty()) {
    const int pc = todo.back();
    todo.pop_back();
    if (pc < 0 || pc >= static_cast<int>(program_.size()) || seen[pc]) continue;
    seen[pc] = true;
    const Instr& in = program_[pc];
    switch (in.op) {
      case Instr::kSet:
        first.AddSet(sets_[in.set]);
        break;
      case Instr::kSplit:
        if (in.y < 0) {
          first.AddSet(sets_[in.set]);
          // A class with a least count of 0 can be passed over, so what follows it counts as well:
          // "[0-9]*x" can begin with a digit or with x.
          if (in.x == 0) todo.push_back(pc + 1);
        } else {
          todo.push_back(in.x);
          todo.push_back(in.y);
        }
        break;
      case Instr::kJump:
        todo.push_back(in.x);
        break;
      // A path that gets here takes no further byte of the line, so it adds nothing to the set.
      case Instr::kEnd:
      case Instr::kMatch:
        break;
    }
  }
  return first;
}

int TPattern::RunProgram(std::string_view line, int start, int pc, int pos, const TBarrier* barrier, int& budget,
                         bool end_taken) const {
  const int n = static_cast<int>(line.size());
  while (true) {
    // The budget is passed by reference, so all branches draw on the same count. It also ends
    // loops that do not advance, as in "{a|}*", whose body can match nothing. Once it runs out,
    // the whole attempt counts as no match.
    if (--budget < 0) return -1;
    const Instr& in = program_[pc];
    switch (in.op) {
      case Instr::kSet:
        // For example "x[^a-z]" matches a line that is just "x": the class takes the line break,
        // pos stays at 1, and the match is 1 byte long. end_taken is passed by value, so a branch
        // that fails does not use up the break for the next one.
        if (pos >= n) {
          // The line break: a character only a negated class names; taken
          // once, without a byte of the line.
          if (in.x == 0 || end_taken) return -1;
          end_taken = true;
          ++pc;
          break;
        }
        if (!sets_[in.set].Has(static_cast<unsigned char>(line[pos])) || Blocked(barrier, line, start, pos)) return -1;
        ++pos;
        ++pc;
        break;
      case Instr::kJump:
        pc = in.x;
        break;
      case Instr::kEnd:
        if (pos != n) return -1;
        ++pc;
        break;
      case Instr::kMatch:
        return pos;
      case Instr::kSplit:
        if (in.y < 0) {
          // A repeated class: take all it can, then give back one at a time.
          const TByteSet& set = sets_[in.set];
          int end = pos;
          while (end < n && set.Has(static_cast<unsigned char>(line[end])) && !Blocked(barrier, line, start, end))
            ++end;
          if (end - pos < in.x) return -1;
          // With nothing left to match, the longest run is the answer and no recursion is needed.
          if (program_[pc + 1].op == Instr::kMatch) return end;
          // "[a-z]*b" on "aab" first takes all 3 bytes, fails at the end of the line, gives one
          // back, finds b at 2 and returns 3. A possessive class has least equal to end and so
          // gets a single try.
          const int least = in.possessive ? end : pos + in.x;
          for (int at = end; at >= least; --at) {
            const int result = RunProgram(line, start, pc + 1, at, barrier, budget, end_taken);
            if (result >= 0) return result;
            if (budget < 0) return -1;
          }
          return -1;
        } else {
          // Only the preferred way recurses; the other goes on in this loop with the same pos,
          // which the failed call could not change.
          const int result = RunProgram(line, start, in.x, pos, barrier, budget, end_taken);
          if (result >= 0) return result;
          if (budget < 0) return -1;
          pc = in.y;
        }
        break;
    }
  }
}

int TPattern::MatchGeneral(std::string_view line, int pos, const TBarrier* barrier) const {
  // pos must lie inside the line, since its byte is read here before anything else is tried.
  if (kind_ != Kind::kGeneral || !first_.Has(static_cast<unsigned char>(line[pos]))) return 0;
  // The work grows with the rest of the line, not with the number of ways to divide it: 80 bytes
  // left allow 4 * 80 + 256 = 576 instructions. A repeated class counts as one, however long its
  // run.
  int budget = 4 * (static_cast<int>(line.size()) - pos) + 256;
  const int end = RunProgram(line, pos, 0, pos, barrier, budget, false);
  // A match that takes no byte gives 0, the same as no match.
  return end > pos ? end - pos : 0;
}

}  // namespace stylora
