// A highlighter rule set: the rule text read as data, and the
// tokenizer it configures. One line is tokenized from the state it starts in
// to spans and the state it ends in, `state = HighlightLine(line, state)`, so
// an editor that keeps every line's end state can start at any line.
//
// The rule text: "//" lines are comments; "State=" and "Token=" declare, in
// order from 0 (state 0 starts the text, token 0 is "tnone"); "Delimiters="
// lists the delimiters; every other line is a rule "from pattern to token"
// (patterns: assist/patterns.h; "'word'" is a keyword, a whole run of letters,
// digits, "_" and "-" compared without case).
//
// At each position of a line, in the current state:
//  1. a keyword rule whose word equals the run of word characters there;
//  2. else the literal rules (fixed texts): the longest that matches;
//  3. else the other pattern rules: the longest match, the earlier rule on a tie;
//  4. else token 0 for the run of word characters with the blanks and control
//     characters after it, or for one character; the state stays.
// No match of step 3 runs over a position where a literal rule of the state
// matches: so "</style>" ends a style sheet also inside a string or comment,
// and the escape rules of strings ("\\\'") meet their text. At the end of the
// line a "$" rule of the state sets the state the next line starts in.
//
// A rule that names an undeclared state or token declares it after the
// declared ones (the HTML set's server-script rules do); Problems() says so.
//
// Nesting: in a set with the style-sheet states (scssnormal, scssstyle,
// scssvalue, scssmedia) braces open and close blocks at any depth, and a
// block inside a style rule holds declarations and nested rules alike. What
// begins in scssstyle is a nested rule when it starts with "@", or when "{"
// comes on its line before ";" or "}" (else see NestedRuleAt in rules.cpp);
// its selector or at-rule is tokenized from scssnormal, and its "{" enters
// scssstyle one block deeper; "}" goes back to the block around, or to
// scssnormal from the outermost. The state a line ends in (its line state)
// then carries the depth (saturating at kMaxDepth) and whether the item of
// its block has begun, beside the rule state in the low byte.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace stylora {

struct TTokenSpan {
  int token = 0;
  int offset = 0;  // 0-based byte offset in the line
  int length = 0;
  bool operator==(const TTokenSpan&) const = default;
};

class TRuleSet {
 public:
  TRuleSet();
  explicit TRuleSet(std::vector<std::string> lines);
  ~TRuleSet();
  TRuleSet(TRuleSet&&) noexcept;
  TRuleSet& operator=(TRuleSet&&) noexcept;

  // Replaces the rule text and reads it anew.
  void SetLines(std::vector<std::string> lines);
  const std::vector<std::string>& Lines() const { return lines_; }
  // Every line followed by CR LF.
  std::string Text() const;

  int StateCount() const { return static_cast<int>(states_.size()); }
  // The name of a rule state, or of a line state's rule state.
  const std::string& StateName(int state) const { return states_.at(RuleStateOf(state)); }
  // The rule state of a state HighlightLine returned.
  int RuleStateOf(int line_state) const;
  static constexpr int kRuleStates = 256;
  static constexpr int kDepthShift = 8;
  static constexpr int kDepthMask = 0x7F;
  static constexpr int kMaxDepth = 100;
  static constexpr int kItemBegun = 1 << 15;
  int StateIndex(std::string_view name) const;  // -1 when unknown
  int TokenCount() const { return static_cast<int>(tokens_.size()); }
  const std::string& TokenName(int token) const { return tokens_.at(token); }
  int TokenIndex(std::string_view name) const;  // -1 when unknown
  const std::string& Delimiters() const { return delimiters_; }
  // Lines that are not understood, and names declared by use, one message each.
  const std::vector<std::string>& Problems() const { return problems_; }

  // Tokenizes one line without its line break, starting in `state` (a line
  // state, or a rule state; a rule state out of range is taken as 0); `spans`
  // is replaced by spans that cover the line from left to right. Returns the
  // state the next line starts in.
  int HighlightLine(std::string_view line, int state, std::vector<TTokenSpan>& spans) const;

  // The same without spans: one token number per byte of the line.
  int HighlightLine(std::string_view line, int state, uint8_t* tokens) const;

  // The same, where a span of the token of the span before it (one bracket
  // aside) carries kApartMark unless that span carries it: whoever draws the
  // line sees every span apart, and a long run of one token never comes as one.
  static constexpr uint8_t kApartMark = 0x80;
  int HighlightLineApart(std::string_view line, int state, uint8_t* tokens) const;

 private:
  struct Tables;
  template <class Sink>
  int Tokenize(std::string_view line, int state, Sink& sink) const;
  void Read();

  std::vector<std::string> lines_;
  std::vector<std::string> states_;
  std::vector<std::string> tokens_;
  std::string delimiters_;
  std::vector<std::string> problems_;
  std::unique_ptr<Tables> tables_;
};

// Splits a text into lines at CR LF, CR or LF, as a list of lines is set from
// a text: a line break at the very end adds no empty line.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace stylora
