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

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Tag names compare without case, as browsers read them.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

// A script's content is text up to the first "</script" in any case, so a
// "<style>" in a string of the script is no element. p goes onto that "<",
// or past the end when the script is never closed.
void SkipScriptContent(std::string_view text, int& p) {
  constexpr std::string_view kClose = "</script";
  for (size_t i = static_cast<size_t>(p); i + kClose.size() <= text.size(); ++i) {
    if (text[i] == '<' && SameName(text.substr(i, kClose.size()), kClose)) {
      p = static_cast<int>(i) + 1;
      return;
    }
  }
  p = TextLength(text) + 1;
}

// From the "<" of "<!--" at lt: p goes just past the comment's end. As
// browsers read it, "<!-->" and "<!--->" are whole comments, and the dashes
// that open one may also close it ("<!---->").
void SkipComment(std::string_view text, int lt, int& p) {
  p = lt + 4;
  if (CharAt(text, p) == '>') {
    ++p;
  } else if (CharAt(text, p) == '-' && CharAfter(text, p) == '>') {
    p += 2;
  } else {
    SkipPast(text, "-->", p);
  }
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
      const bool found = wanted.empty() || SameName(name, wanted);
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
          if (SameName(name, "script")) SkipScriptContent(text, p);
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
          if (p - dashes >= 2) SkipComment(text, lt, p);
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
    if (SameName(tag.Name, name)) {
      ++depth;
    } else if (SameName(tag.Name, closing)) {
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

std::string HtmlEscaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace stylora
