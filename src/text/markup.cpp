#include "text/markup.h"

#include <algorithm>
#include <vector>

#include "text/ascii.h"
#include "text/charset.h"
#include "text/scan.h"

namespace stylora {

namespace {

const CharSet kNameChars = CharSet("-") + CharSet::Range('0', '9') + CharSet::Range('A', 'Z') +
                           CharSet::Range('a', 'z');
const CharSet kBlanks("\n\r ");
const CharSet kAttrStops("\n\r =>");
const CharSet kLt("<");
const CharSet kGt(">");
const CharSet kDash("-");

// Moves p just past the next `close` from p on; onto the last character when
// there is none.
void SkipPast(std::string_view text, const std::string& close, int& p) {
  const std::vector<std::string> patterns{close};
  TakeUntilAnyOf(text, patterns, true, p);
}

}  // namespace

bool ScanTag(std::string_view text, int start, std::string_view wanted, TMarkupTag& tag) {
  tag.Inner.clear();
  tag.TagPos = 0;
  tag.TagLen = 0;
  const int len = TextLength(text);
  if (len == 0) return false;
  int p = std::max(start, 1);
  while (true) {
    SkipCharsUntil(text, kLt, p);
    const int lt = p;
    ++p;
    if (CharAt(text, p) == '/') ++p;
    SkipCharsIn(text, kNameChars, p);
    const std::string_view name = text.substr(std::min(lt, len), p - lt - 1);
    if (!name.empty()) {
      const bool found = wanted.empty() || name == wanted;
      if (found) {
        tag.Name = name;
        tag.TagPos = lt;
      }
      while (p <= len) {
        SkipCharsIn(text, kBlanks, p);
        SkipCharsUntil(text, kAttrStops, p);
        SkipCharsIn(text, kBlanks, p);
        const char c = CharAt(text, p);
        if (c == '=') {
          ++p;
        } else if (c == '>') {
          if (found) {
            tag.TagLen = p - lt + 1;
            tag.Inner.assign(text.substr(lt, tag.TagLen - 2));
            return true;
          }
          break;
        }
      }
    } else {
      switch (CharAfter(text, lt)) {
        case '?':
          SkipPast(text, "?>", p);
          break;
        case '%':
          SkipPast(text, "%>", p);
          break;
        case '!': {
          ++p;
          const int dashes = p;
          SkipCharsIn(text, kDash, p);
          if (p - dashes >= 2) SkipPast(text, "-->", p);
          break;
        }
        default:
          SkipCharsUntil(text, kGt, p);
          break;
      }
    }
    if (p > len) return false;
    // Every pass must move on; an unclosed block leaves p on the last character.
    if (p <= lt) p = lt + 1;
  }
}

bool FindClosingTag(std::string_view text, int start, std::string_view name, TMarkupTag& tag) {
  std::string closing(1, '/');
  closing.append(name);
  int depth = 1;
  int p = start;
  while (depth > 0) {
    if (!ScanTag(text, p, {}, tag)) return false;
    if (tag.Name == name) {
      ++depth;
    } else if (tag.Name == closing) {
      --depth;
    }
    p = tag.TagPos + tag.TagLen;
  }
  return true;
}

bool FindMarkupBlock(std::string_view text, int start, std::string_view name, TMarkupBlock& block) {
  block = TMarkupBlock{};
  TMarkupTag tag;
  if (!ScanTag(text, start, name, tag)) return false;
  block.BlockPos = tag.TagPos;
  block.ContentPos = tag.TagPos + tag.TagLen;
  if (!FindClosingTag(text, block.ContentPos, name, tag)) return false;
  block.BlockEnd = tag.TagPos + tag.TagLen;
  block.Content.assign(text.substr(block.ContentPos - 1, tag.TagPos - block.ContentPos));
  return true;
}

void BlankStyleWrappers(std::string& content) {
  for (std::string_view marker : {"<!--", "-->", "/*<![CDATA[*/", "/*]]>*/"}) {
    ReplaceAll(content, marker, std::string(marker.size(), ' '));
  }
}

}  // namespace stylora
