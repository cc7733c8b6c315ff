// Places in a document as the Language Server Protocol counts them: a
// 0-based line and a 0-based column in UTF-16 code units, with CR LF, CR or
// LF ending a line. Editors send and expect these; the checker works on byte
// offsets into UTF-8, and this is where the two meet.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace stylora::live {

struct CssTokens;

struct LspPosition {
  int line = 0;
  int character = 0;
  bool operator==(const LspPosition&) const = default;
  auto operator<=>(const LspPosition&) const = default;
};

struct LspRange {
  LspPosition start;
  LspPosition end;
  bool operator==(const LspRange&) const = default;
};

// The line starts of a text it does not own: the text must outlive it and
// stay unchanged. Not for sharing between threads: it remembers its last
// answer.
class LineTable {
 public:
  explicit LineTable(std::string_view text);
  // A table over `text` whose line starts are known already (LineStarts(text)).
  LineTable(std::string_view text, std::vector<size_t> starts) : text_(text), starts_(std::move(starts)) {}

  // The place of byte `offset`; an offset inside a line break or a UTF-8
  // sequence is taken back to its start, one past the end to the end.
  // Offsets asked in ascending order on a line cost the distance between
  // them, not a walk from the line's start each.
  LspPosition PositionOf(size_t offset) const { return PlaceOf(offset).position; }
  // The place of byte `offset` as PositionOf gives it, with the byte offset
  // that place stands for.
  struct Place {
    LspPosition position;
    size_t offset = 0;
  };
  Place PlaceOf(size_t offset) const;
  // The byte offset where line `line` starts (0-based, clamped to the lines there are).
  size_t LineStart(int line) const {
    return starts_[static_cast<size_t>(std::clamp(line, 0, LineCount() - 1))];
  }
  // The byte offset of a place; a line past the last gives the text's end, a
  // column past its line's end the end of the line, a column inside a
  // surrogate pair the start of its character.
  size_t OffsetOf(LspPosition p) const;
  LspRange RangeOf(size_t begin, size_t end) const { return {PositionOf(begin), PositionOf(end)}; }
  int LineCount() const { return static_cast<int>(starts_.size()); }
  const std::vector<size_t>& Starts() const { return starts_; }
  // The byte offset where line `line` ends, before its line break.
  size_t LineEnd(int line) const;

 private:
  friend class LiveText;
  // The same table over an equal text kept elsewhere (copied or moved).
  void Rebind(std::string_view text) {
    text_ = text;
    lastLine_ = -1;
  }
  // `text` is the old text with the bytes from `begin` to `oldEnd` replaced
  // by `length` others: the lines around them are read again, the starts
  // after them moved.
  void Replaced(std::string_view text, size_t begin, size_t oldEnd, size_t length);

  std::string_view text_;
  std::vector<size_t> starts_;
  // The last answer: the character boundary reached on its line and the
  // UTF-16 units before it.
  mutable int lastLine_ = -1;
  mutable size_t lastAt_ = 0;
  mutable int lastUnits_ = 0;
};

// A document as an editor keeps it: its text and line starts, changed in
// place by the edits the editor sends.
class LiveText {
 public:
  explicit LiveText(std::string text = {}) : text_(std::move(text)), lines_(text_) {}
  // The line starts go with the text: neither a copy nor a move reads it again.
  LiveText(const LiveText& other) : text_(other.text_), lines_(other.lines_) { lines_.Rebind(text_); }
  LiveText(LiveText&& other) : text_(std::move(other.text_)), lines_(std::move(other.lines_)) {
    lines_.Rebind(text_);
    other.SetText({});
  }
  LiveText& operator=(const LiveText& other);
  LiveText& operator=(LiveText&& other);

  const std::string& Text() const { return text_; }
  const LineTable& Lines() const { return lines_; }
  void SetText(std::string text);
  // Replaces the range (its ends clamped as OffsetOf does; a start after the
  // end is taken as the end) with `with`.
  void Replace(const LspRange& range, std::string_view with);
  // The CSS tokens of the whole text, read by the first request after a
  // change and kept for the requests after it (completion, hover), as long
  // as the text stays unchanged. Not for calling on one document from two
  // threads at once.
  const CssTokens& Tokens() const;

 private:
  std::string text_;
  LineTable lines_;
  mutable std::shared_ptr<const CssTokens> tokens_;  // none until asked for
};

}  // namespace stylora::live
