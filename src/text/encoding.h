// Encodings of documents: which one a file uses and the conversions between
// its bytes and the editors' UTF-16 text.
//
// The 8-bit texts of the logic are UTF-8. Files without the byte-order mark
// that do not look like UTF-8 are Windows-1252 (`encAnsi`), the code page such
// style sheets were written in. Decoding never fails: every byte sequence
// gives some text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace stylora {

// UTF-16 files are read only with their mark, which they are written with
// again.
enum TextEncoding : uint8_t { encAnsi = 0, encUtf8Bom = 1, encUtf8 = 2, encUtf16Le = 3, encUtf16Be = 4 };

// Detects the encoding (a UTF-16 or UTF-8 mark, then LooksLikeUtf8, else
// Windows-1252) and decodes.
std::u16string DecodeText(std::string_view raw, TextEncoding& encoding);
// DecodeText to UTF-8 at once: the same as WideToUtf8(DecodeText(raw)),
// without the detour through UTF-16 for ASCII and UTF-8.
std::string DecodeToUtf8(std::string_view raw, TextEncoding& encoding);

// encUtf8Bom: mark + UTF-8; encUtf8: UTF-8; encUtf16Le/Be: mark + UTF-16;
// anything else: Windows-1252 with "?" for each character the code page lacks.
std::string EncodeText(std::u16string_view text, TextEncoding encoding);

// EncodeText for UTF-8 text: the same as EncodeText(Utf8ToWide(utf8)),
// without the detour through UTF-16 when UTF-8 is written as UTF-8.
std::string EncodeUtf8Text(std::string utf8, TextEncoding encoding);

// False for bytes that DecodeText cannot carry to a text and back unchanged,
// which are then no text file it knows: NUL bytes (UTF-16 without its mark,
// UTF-32), and UTF-16 of an odd length or with an unpaired surrogate.
bool DecodesWhole(std::string_view raw);

// True when neighbouring byte pairs show more proper UTF-8 sequences than
// broken ones (and at least one proper one).
bool LooksLikeUtf8(std::string_view raw);

// True when `raw` is well-formed UTF-8 (no overlong forms, surrogates or
// values past U+10FFFF): exactly the texts that WideToUtf8(Utf8ToWide(raw))
// gives back unchanged.
bool IsWellFormedUtf8(std::string_view raw);

// UTF-8 decoding that loses no byte: a byte that is no part of a well-formed
// sequence becomes the lone surrogate U+DC00 + byte (U+DC80..U+DCFF), which
// WideToUtf8 and WideToAnsi write back as that byte.
std::u16string Utf8ToWide(std::string_view utf8);
// UTF-16 to UTF-8; a surrogate pair becomes one four-byte sequence, an
// escaped byte (above) that byte, and any other lone surrogate U+FFFD.
std::string WideToUtf8(std::u16string_view wide);

// Windows-1252. Its five unassigned bytes map to the C1 controls of the same
// code, so every byte survives a round trip.
std::u16string AnsiToWide(std::string_view ansi);
std::string WideToAnsi(std::u16string_view wide);

// The index of the first character that `encoding` cannot write (EncodeText
// would put "?" in its place), or npos when it can write them all.
size_t FirstUnencodable(std::u16string_view text, TextEncoding encoding);

}  // namespace stylora
