// Walks every style block of arbitrary bytes and checks the block invariants
// that callers rely on when they cut blocks out and put them back.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "text/markup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view page(reinterpret_cast<const char*>(data), size);
  const int len = static_cast<int>(size);
  stylora::TMarkupBlock b;
  int pos = 1;
  while (stylora::FindMarkupBlock(page, pos, "style", b)) {
    if (!(b.BlockPos >= pos && b.BlockPos < b.ContentPos && b.ContentPos < b.BlockEnd &&
          b.BlockEnd <= len + 1 && page.substr(b.ContentPos - 1, b.Content.size()) == b.Content)) {
      std::abort();
    }
    pos = b.BlockEnd;
  }
  stylora::TMarkupTag tag;
  for (int start = 1; stylora::ScanTag(page, start, "", tag); start = tag.TagPos + tag.TagLen) {
    if (tag.TagPos < start || tag.TagLen < 2 || tag.TagPos + tag.TagLen - 1 > len ||
        page[tag.TagPos - 1] != '<' || page[tag.TagPos + tag.TagLen - 2] != '>') {
      std::abort();
    }
  }
  return 0;
}
