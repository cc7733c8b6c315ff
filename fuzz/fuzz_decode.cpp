// Decodes arbitrary bytes and checks that what a user could type survives
// encoding again: UTF-8 files round-trip through the editor text, and every
// file that is taken in keeps every byte.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "text/encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  stylora::TextEncoding enc;
  const std::u16string text = stylora::DecodeText(raw, enc);
  if (enc == stylora::encAnsi && stylora::EncodeText(text, enc) != raw) std::abort();
  // Every file that is taken in comes back byte for byte, stray bytes too.
  if (stylora::DecodesWhole(raw) && stylora::EncodeText(text, enc) != raw) std::abort();
  const std::string utf8 = stylora::WideToUtf8(text);
  if (stylora::WideToUtf8(stylora::Utf8ToWide(utf8)) != utf8) std::abort();
  if (stylora::LooksLikeUtf8(raw) && enc == stylora::encAnsi) std::abort();
  stylora::TextEncoding fast_enc;
  if (stylora::DecodeToUtf8(raw, fast_enc) != utf8 || fast_enc != enc) std::abort();
  return 0;
}
