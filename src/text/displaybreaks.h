// Line breaks that exist only on the screen. A minified sheet is one line of
// a megabyte or more, and the editor lays a whole line out again after every
// change to it; shown split after its rules, no line on the screen is long.
// The editor holds the breaks as single "\n" characters it alone knows about;
// everything read from it or placed in it goes through a DisplayBreaks map
// between the editor's positions and the document's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace stylora {

// A line of the document longer than this (in bytes) is shown broken.
inline constexpr size_t kLongDisplayLine = 10000;
// Inside a long block, a break after a ";" once the shown line is this long.
inline constexpr size_t kLongDisplaySegment = 200;

// The offsets of `text` where a display break goes in front of: after every
// "}" of a line longer than `long_line`, and after a ";" once the shown line
// has `segment` bytes, never inside a string, a comment or url(...), nor where
// a line break follows already. Ascending; empty when no line is long.
std::vector<size_t> DisplayBreakPlaces(std::string_view text, size_t long_line = kLongDisplayLine,
                                       size_t segment = kLongDisplaySegment);

// `text` with a "\n" in front of each of `places` (ascending offsets of it).
std::string InsertDisplayBreaks(std::string_view text, const std::vector<size_t>& places);

// The display breaks of an editor by their positions there.
class DisplayBreaks {
 public:
  DisplayBreaks() = default;
  // `breaks`: the editor positions of the break characters, ascending.
  explicit DisplayBreaks(std::vector<size_t> breaks);

  bool Empty() const { return breaks_.empty(); }
  const std::vector<size_t>& Positions() const { return breaks_; }
  bool IsBreak(size_t position) const;
  // How many breaks lie before the editor position.
  size_t Before(size_t position) const;
  // The document offset of an editor position (a break counts as the place
  // in front of the character after it).
  size_t ToDocument(size_t position) const { return position - Before(position); }
  // The editor position of a document offset: of the character there, so
  // past a break in front of it.
  size_t FromDocument(size_t offset) const;
  // The breaks in [from, to), as offsets from `from`.
  std::vector<size_t> Within(size_t from, size_t to) const;

  // Following the editor's text: `length` bytes inserted at `position` (in
  // front of a break there), or deleted from it (with the breaks among them).
  void Inserted(size_t position, size_t length);
  void Deleted(size_t position, size_t length);
  // A break character at `position`, already in the text.
  void Add(size_t position);

  // The document's part of `text`, the editor's bytes from position `from`.
  std::string Strip(std::string_view text, size_t from = 0) const;
  // The same, added to the end of `document`.
  void StripTo(std::string& document, std::string_view text, size_t from = 0) const;

 private:
  std::vector<size_t> breaks_;
};

}  // namespace stylora
