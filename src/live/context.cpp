/*
 * Turns a byte offset in CSS text into the kind of thing being written there. RegionAt picks the
 * CSS out of a sheet or page, CssTokens tokenizes it once, and PlaceAt and CustomProperties read
 * those tokens without changing them. PlaceAt walks the tokens up to the offset with a stack of
 * open blocks, then judges the unfinished statement by the innermost one. Its offset counts from
 * the start of the region, so a page offset needs Base() taken off first. The tokens hold offsets
 * into a viewed text, which must outlive them.
 */
#include "live/context.h"

#include <algorithm>
#include <set>

#include "text/ascii.h"
#include "text/markup.h"
#include "tokenizer.h"

namespace stylora::live {

using cssformat::Tok;
using cssformat::Token;

namespace {

// Bytes from 0x80 up count, so a UTF-8 name is never cut inside a character.
bool WordChar(char c) {
  return c == '-' || c == '_' || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') ||
         static_cast<unsigned char>(c) >= 0x80;
}

bool Blank(const Token& t) { return t.kind == Tok::Whitespace || t.kind == Tok::Comment; }

enum class Block { Rules, Declarations, Descriptors, Keyframes };

// atRule is filled for Descriptors blocks only.
struct Frame {
  Block kind;
  std::string atRule;
};

}  // namespace

CssTokens::CssTokens(std::string_view text) : css(text) {
  cssformat::SyntaxError error;
  if (cssformat::Tokenize(css, tokens, error)) return;
  tokens.clear();
  // The second pass reads just the text before the fault; if that fails too, no tokens remain and
  // any offset above 0 is Elsewhere.
  const size_t cut = std::min<size_t>(error.offset, css.size());
  if (!cssformat::Tokenize(css.substr(0, cut), tokens, error)) tokens.clear();
}

CssPlace PlaceAt(const CssTokens& read, size_t offset, const current::Definitions& defs) {
  const std::string_view css = read.css;
  const std::vector<Token>& tokens = read.tokens;
  CssPlace place;
  offset = std::min(offset, css.size());
  place.wordBegin = place.wordEnd = offset;
  while (place.wordBegin > 0 && WordChar(css[place.wordBegin - 1])) --place.wordBegin;
  if (place.wordBegin > 0 && css[place.wordBegin - 1] == '@') --place.wordBegin;
  while (place.wordEnd < css.size() && WordChar(css[place.wordEnd])) ++place.wordEnd;

  // A place inside a comment or string, or past where the tokenizer had to
  // stop, is no place to help.
  if (offset > (tokens.empty() ? 0 : tokens.back().end)) return place;
  for (const Token& t : tokens) {
    if (t.begin >= offset) break;
    // Both ends are exclusive: with a comment over bytes 0 to 7, offset 7 is already outside it.
    if (offset < t.end && (t.kind == Tok::Comment || t.kind == Tok::String || t.kind == Tok::Url)) return place;
  }

  // The blocks around the place, and where the statement it is in begins.
  std::vector<Frame> frames{{Block::Rules, {}}};
  // Index of the first token after the last ";", "{" or "}" before the place.
  size_t statement = 0;
  size_t i = 0;
  for (; i < tokens.size() && tokens[i].begin < offset; ++i) {
    const Token& t = tokens[i];
    if (t.kind == Tok::Semicolon) {
      if (t.end <= offset) statement = i + 1;
    } else if (t.kind == Tok::RightCurly) {
      // The bottom frame stays even on a stray "}", so frames.back() is valid throughout.
      if (frames.size() > 1) frames.pop_back();
      statement = i + 1;
    } else if (t.kind == Tok::LeftCurly) {
      size_t first = statement;
      while (first < i && Blank(tokens[first])) ++first;
      const Frame& outer = frames.back();
      Frame inner{Block::Declarations, {}};
      if (first < i && tokens[first].kind == Tok::AtKeyword) {
        const std::string name = LowerAscii(cssformat::TokenText(css, tokens[first]));
        if (defs.HasDescriptors(name)) {
          inner = {Block::Descriptors, name};
        } else if (name.ends_with("keyframes")) {
          // The suffix test takes prefixed forms such as "@-webkit-keyframes" as well.
          inner = {Block::Keyframes, {}};
        } else if (outer.kind != Block::Declarations && name != "@page") {
          // At the top "@media" holds rules; inside a style rule it falls through and keeps
          // Declarations, as "@page" does anywhere.
          inner = {Block::Rules, {}};
        }
      }
      // The frames stay few however deep the text nests: only the kinds matter.
      if (frames.size() < 1024) frames.push_back(std::move(inner));
      statement = i + 1;
    }
  }
  const Frame& frame = frames.back();
  if (frame.kind != Block::Declarations && frame.kind != Block::Descriptors) {
    size_t first = statement;
    while (first < i && Blank(tokens[first])) ++first;
    // When only blanks precede the place, first equals i, and an at-keyword starting exactly at
    // the offset still counts.
    if (first < tokens.size() && tokens[first].kind == Tok::AtKeyword && tokens[first].begin <= offset &&
        offset <= tokens[first].end) {
      place.kind = CssPlace::AtRule;
    }
    return place;
  }
  place.atRule = frame.atRule;

  size_t first = statement;
  while (first < tokens.size() && first < i && Blank(tokens[first])) ++first;
  // Nothing before the place in the statement, or the place in its first word: a name.
  if (first >= i) {
    place.kind = CssPlace::Name;
    return place;
  }
  // The end is inclusive, so a place right behind a half-typed name still completes it.
  if (offset <= tokens[first].end) {
    if (tokens[first].kind == Tok::Ident) place.kind = CssPlace::Name;
    return place;
  }
  if (tokens[first].kind != Tok::Ident) return place;
  size_t colon = first + 1;
  while (colon < i && Blank(tokens[colon])) ++colon;
  if (colon >= i || tokens[colon].kind != Tok::Colon) return place;
  place.kind = CssPlace::Value;
  place.property = LowerAscii(cssformat::TokenText(css, tokens[first]));
  // In "a{color: red; top: 0}" at offset 11, property is "color", valueBegin 8 (the blank counts),
  // valueEnd 12 and the word 9 to 12.
  place.valueBegin = tokens[colon].end;
  place.valueEnd = css.size();
  int depth = 0;
  for (size_t k = colon + 1; k < tokens.size(); ++k) {
    const Tok kind = tokens[k].kind;
    if (kind == Tok::Function || kind == Tok::LeftParen || kind == Tok::LeftSquare) ++depth;
    if ((kind == Tok::RightParen || kind == Tok::RightSquare) && depth > 0) --depth;
    // A ";" inside brackets does not end the value, but a curly does at any depth, so an unclosed
    // "rgb(" cannot run on into later rules.
    if (kind == Tok::RightCurly || kind == Tok::LeftCurly || (kind == Tok::Semicolon && depth == 0)) {
      place.valueEnd = tokens[k].begin;
      break;
    }
  }
  return place;
}

std::vector<std::string> CustomProperties(const CssTokens& read) {
  const std::string_view css = read.css;
  const std::vector<Token>& tokens = read.tokens;
  std::set<std::string> names;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind != Tok::Ident) continue;
    const std::string_view name = cssformat::TokenText(css, tokens[i]);
    if (!name.starts_with("--") || name.size() < 3) continue;
    size_t k = i + 1;
    while (k < tokens.size() && Blank(tokens[k])) ++k;
    // The colon tells a declaration from a use: "var(--x)" adds nothing.
    if (k < tokens.size() && tokens[k].kind == Tok::Colon) names.emplace(name);
  }
  return {names.begin(), names.end()};
}

std::optional<CssRegion> RegionAt(std::string_view text, bool markup, size_t offset) {
  if (!markup) return CssRegion(text);
  TMarkupBlock block;
  for (int pos = 1; FindMarkupBlock(text, pos, "style", block); pos = block.BlockEnd) {
    // ContentPos counts from 1, offsets from 0.
    const size_t begin = static_cast<size_t>(block.ContentPos) - 1;
    if (offset < begin) break;
    // The end is inclusive, so a place just before the closing tag, or in an empty element,
    // belongs to the region.
    if (offset <= begin + block.Content.size()) {
      BlankStyleWrappers(block.Content);
      return CssRegion(std::move(block.Content), begin);
    }
  }
  return std::nullopt;
}

}  // namespace stylora::live
