// The patterns of highlighter rules, compiled once and matched at
// a position of one line of bytes.
//
// Forms: a plain character matches itself, letters without regard to case; "\"
// makes the next character literal; "#32" is the character of that code;
// "[...]" a class with ranges ("a-z"), negated by a leading "^" with every
// member introduced by "^" ("[^\>^#32]"); "*" repeats the item before it zero
// or more times, "+" once or more, "|" makes it optional; "{...}" groups items
// (so "{\.[0-9]+}|" is an optional fraction); "$" is the end of the line.
// Letters compare without case because the rule sets are written so
// ("0X[0-9A-F]+", "\#[0-9A-F]+", "<\!DOCTYPE" all meet lower-case text).
// The line break counts as one character that only a negated class names,
// taken without a byte of the line: "\*[^/]" matches a "*" that ends a line
// inside a comment, so "/**" at the end of a line stays a comment.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stylora {

class TByteSet {
 public:
  bool Has(unsigned char c) const { return (bits_[c >> 6] >> (c & 63)) & 1u; }
  void Add(unsigned char c) { bits_[c >> 6] |= uint64_t{1} << (c & 63); }
  void AddRange(unsigned char low, unsigned char high);
  void AddSet(const TByteSet& other);
  void Invert();
  bool Empty() const;
  bool Intersects(const TByteSet& other) const;
  bool operator==(const TByteSet& other) const = default;

 private:
  uint64_t bits_[4] = {0, 0, 0, 0};
};

// Where a match may not run on: positions at which a literal rule of the same
// state begins (see TRuleSet). The first position of a match is never one.
class TBarrier {
 public:
  virtual ~TBarrier() = default;
  // `first` holds the bytes at which Blocks can be true.
  TByteSet first;
  virtual bool Blocks(std::string_view line, int pos) const = 0;
};

class TPattern {
 public:
  enum class Kind {
    kLiteral,    // fixed text, letters without case
    kRun,        // an optional lead character class, then a repeated class
    kGeneral,    // anything else: a small backtracking program
    kEndOfLine,  // "$" alone
  };

  // Compiles `text`; false with a reason in `error` when it is not a pattern.
  static bool Compile(std::string_view text, TPattern& out, std::string& error);

  Kind kind() const { return kind_; }
  // The bytes a non-empty match can begin with.
  const TByteSet& First() const { return first_; }
  // The text of a literal pattern, letters in lower case.
  const std::string& Literal() const { return literal_; }

  // The length of the match that begins at byte `pos` of `line` (0-based), 0
  // when there is none; an empty match counts as none. Never runs past a
  // position that `barrier` blocks (nullptr: no barrier).
  int Match(std::string_view line, int pos, const TBarrier* barrier) const {
    const int n = static_cast<int>(line.size());
    if (pos >= n) return 0;
    if (kind_ == Kind::kRun) {
      int p = pos;
      if (has_lead_) {
        if (!lead_.Has(static_cast<unsigned char>(line[p]))) return 0;
        ++p;
      }
      if (has_run_) {
        const int from = p;
        while (p < n && run_.Has(static_cast<unsigned char>(line[p])) && !Blocked(barrier, line, pos, p)) ++p;
        if (p - from < run_min_) return 0;
      }
      return p - pos;
    }
    if (kind_ == Kind::kLiteral) {
      const int length = static_cast<int>(literal_.size());
      if (n - pos < length) return 0;
      for (int i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(line[pos + i]);
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
        if (c != static_cast<unsigned char>(literal_[i])) return 0;
      }
      return length;
    }
    return MatchGeneral(line, pos, barrier);
  }

 private:
  static bool Blocked(const TBarrier* barrier, std::string_view line, int start, int pos) {
    return barrier != nullptr && pos > start && barrier->first.Has(static_cast<unsigned char>(line[pos])) &&
           barrier->Blocks(line, pos);
  }
  int MatchGeneral(std::string_view line, int pos, const TBarrier* barrier) const;

  struct Instr {
    enum Op : uint8_t { kSet, kSplit, kJump, kEnd, kMatch } op;
    int set = 0;  // kSet: index into sets_
    int x = 0;    // kSplit: preferred branch; kJump: target; kSet: 1 for a negated class
    int y = 0;    // kSplit: other branch; -1 for a repeated class (x its least count)
    // A repeated class whose continuation cannot begin with one of its
    // characters: giving characters back cannot help, so none are.
    bool possessive = false;
  };
  TByteSet FirstFrom(int pc) const;
  int RunProgram(std::string_view line, int start, int pc, int pos, const TBarrier* barrier, int& budget,
                 bool end_taken) const;

  Kind kind_ = Kind::kGeneral;
  TByteSet first_;
  std::string literal_;
  // kRun
  bool has_lead_ = false;
  TByteSet lead_;
  TByteSet run_;
  int run_min_ = 0;  // 0 for "*", 1 for "+", 0 without a run
  bool has_run_ = false;
  // kGeneral
  std::vector<TByteSet> sets_;
  std::vector<Instr> program_;
};

}  // namespace stylora
