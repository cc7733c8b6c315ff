// Where the caret stands for completion: at a place where a CSS property
// name may be written, inside a declaration's value, or elsewhere; and for a
// name, which range it replaces and which punctuation comes with it.
//
// The analysis reads a TContextText: a UTF-8 text seen as characters at
// 1-based positions (0 before the text, Length()+1 after it; a character read
// outside is NUL), each with the highlighter token that covers it. Editors
// hand it their buffer and the state each line starts in; tests hand it a
// string. Positions never leave the analysis as bytes: ByteOf converts them
// at the edge.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "assist/rules.h"

namespace stylora {

class TContextText {
 public:
  // The state the line that begins at byte `line_start` starts in (the first
  // line too: the text may be a view into a longer one). Without one, states
  // come from tokenizing the text from its first line.
  using StartState = std::function<int(int line_start)>;

  // `text` must stay unchanged while this object lives.
  TContextText(std::string_view text, const TRuleSet& rules, StartState start_state = {});

  // The number of characters (counted once, on first use).
  int Length();
  // The character at position i; NUL outside 1..Length().
  char32_t At(int i);
  // The byte offset (0-based) of the character at position i, for i from 1
  // to Length()+1 (the latter gives the text's size); clamped outside.
  int ByteOf(int i);
  // The position of the character that holds byte `byte` (0-based); a byte at
  // or past the end gives Length()+1.
  int PositionOfByte(int byte);
  // The number of characters of the line that holds position i, its line
  // break not counted.
  int LineLengthAt(int i);

  // The name of the token covering the character at position i. Positions
  // on a line break or past the end of the text get the token a blank would
  // get just past the end of their line; positions below 1 get "tnone".
  const std::string& TokenAt(int i);
  // The token a blank gets at the start of the line that holds position i,
  // tokenized from the state the line starts in (so that a comment continued
  // from the line before counts).
  const std::string& LineStartTokenAt(int i);

  std::string_view Bytes() const { return text_; }

 private:
  struct Line {
    int start = -1;  // byte offset of the line's first byte
    int end = 0;     // byte offset of its line break (or the text's end)
    int state = 0;
    std::vector<uint8_t> tokens;  // one per byte of the line
    int eol_token = -1;           // the token of a blank past its end; -1 until needed
    unsigned use = 0;
  };
  Line& LineAt(int byte);
  int LineStartOf(int byte) const;
  int CountStarts(int from, int to) const;
  int LineEndOf(int byte) const;
  int StateOfLineAt(int line_start);
  int BlankToken(const Line& line, bool at_start);

  std::string_view text_;
  const TRuleSet& rules_;
  StartState start_state_;
  int length_ = -1;
  // The last position converted, so that neighbouring ones cost a step.
  int cursor_pos_ = 1;
  int cursor_byte_ = 0;
  // Line starts and end states tokenized from the first line (no StartState).
  std::vector<std::pair<int, int>> states_;
  std::array<Line, 4> lines_;
  unsigned clock_ = 0;
  std::vector<uint8_t> scratch_;
  std::string blank_line_;
};

// The result of the analysis.
struct CompletionContext {
  bool found = false;
  int kind = 0;       // 1 a property name, 2 a value; 0 while none
  int start = 0;      // the first position the inserted text replaces; 0 while unknown
  int length = 0;     // the number of characters replaced
  int form = 2;       // what comes with a chosen name: 0 ": ;", 1 ";", 2 nothing, 3 ": "
  int beyondEnd = 0;  // the columns by which the caret stands beyond the end of its line
  bool operator==(const CompletionContext&) const = default;
};

// Where the caret is: `offset` characters before it, `column` (counted from
// 0, virtual space included), `selection` characters selected after it.
struct TCaretPlace {
  int offset = 0;
  int column = 0;
  int selection = 0;
};

class TContextAnalysis {
 public:
  explicit TContextAnalysis(TContextText& text) : t_(text) {}

  // TokenAt restricted to CSS tokens: the empty name, and the stop flag set,
  // for any other (a "%" or "/" right after a CSS token counts as CSS).
  const std::string& CssTokenAt(int i);
  // Moves i out of a CSS comment, backward or forward, and back over blanks.
  void SkipCommentBack(int& i);
  void SkipCommentForward(int& i);
  // Whether the identifier ending at i (after a colon and blanks at i) begins
  // a declaration; sets the result's start to its first position when still 0.
  bool IsPropertyNameAt(int i);
  // The analysis; `explicit_request` is true for the keyboard shortcut.
  CompletionContext FindCompletionContext(const TCaretPlace& caret, bool explicit_request);

  bool Stopped() const { return stop_; }
  const CompletionContext& Result() const { return r_; }

 private:
  bool FindValueContext(int p);
  TContextText& t_;
  bool stop_ = false;
  CompletionContext r_;
};

}  // namespace stylora
