#include "text/encoding.h"

#include <cstring>
#include <array>

namespace stylora {

namespace {

constexpr std::string_view kMark = "\xEF\xBB\xBF";
constexpr char16_t kReplacement = 0xFFFD;

// Windows-1252 0x80..0x9F; the unassigned bytes keep their own code.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The length of the well-formed sequence that the byte at i (0x80 or more)
// starts; 0 when it starts none (no overlong forms, surrogates or values
// past U+10FFFF).
size_t WellFormedSequenceAt(const unsigned char* p, size_t n, size_t i) {
  const unsigned char b = p[i];
  size_t len;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (i + len > n || p[i + 1] < lo || p[i + 1] > hi) return 0;
  for (size_t k = 2; k < len; ++k) {
    if (!IsContinuation(p[i + k])) return 0;
  }
  return len;
}

// A byte that is no part of well-formed UTF-8 is kept apart as the lone
// surrogate U+DC00 + byte, and written back as that byte: nothing the user
// did not touch changes on the way through.
constexpr char16_t kEscapeBase = 0xDC00;
bool IsEscapedByte(char16_t u) { return u >= 0xDC80 && u <= 0xDCFF; }

}  // namespace

namespace {

constexpr std::string_view kMarkLe = "\xFF\xFE";
constexpr std::string_view kMarkBe = "\xFE\xFF";

// The UTF-16 encoding that `raw` starts with the mark of, or encAnsi for none.
TextEncoding Utf16Mark(std::string_view raw) {
  if (raw.substr(0, 2) == kMarkLe) return encUtf16Le;
  if (raw.substr(0, 2) == kMarkBe) return encUtf16Be;
  return encAnsi;
}

// Units as they stand, unpaired surrogates too; an odd last byte is U+FFFD.
std::u16string Utf16ToWide(std::string_view bytes, bool big_endian) {
  std::u16string out(bytes.size() / 2, u'\0');
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t k = 0; k < out.size(); ++k) {
    const unsigned hi = p[2 * k + (big_endian ? 0 : 1)];
    const unsigned lo = p[2 * k + (big_endian ? 1 : 0)];
    out[k] = static_cast<char16_t>(hi << 8 | lo);
  }
  if (bytes.size() % 2 != 0) out += kReplacement;
  return out;
}

std::string WideToUtf16(std::u16string_view wide, bool big_endian) {
  std::string out(big_endian ? kMarkBe : kMarkLe);
  out.reserve(2 + 2 * wide.size());
  for (const char16_t u : wide) {
    const char hi = static_cast<char>(u >> 8);
    const char lo = static_cast<char>(u & 0xFF);
    out += big_endian ? hi : lo;
    out += big_endian ? lo : hi;
  }
  return out;
}

}  // namespace

std::u16string DecodeText(std::string_view raw, TextEncoding& encoding) {
  if (const TextEncoding utf16 = Utf16Mark(raw); utf16 != encAnsi) {
    encoding = utf16;
    return Utf16ToWide(raw.substr(2), utf16 == encUtf16Be);
  }
  if (raw.size() >= 3 && raw.substr(0, 3) == kMark) {
    encoding = encUtf8Bom;
    return Utf8ToWide(raw.substr(3));
  }
  if (LooksLikeUtf8(raw)) {
    encoding = encUtf8;
    return Utf8ToWide(raw);
  }
  encoding = encAnsi;
  return AnsiToWide(raw);
}

namespace {


bool IsAscii(std::string_view s) {
  unsigned char any = 0;
  for (char c : s) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

}  // namespace

std::string DecodeToUtf8(std::string_view raw, TextEncoding& encoding) {
  const bool mark = raw.size() >= 3 && raw.substr(0, 3) == kMark;
  const std::string_view body = mark ? raw.substr(3) : raw;
  if (Utf16Mark(raw) != encAnsi) {
    // decoded below
  } else if (mark || LooksLikeUtf8(raw)) {
    // Bytes that are no UTF-8 are kept as they are, so the text is the file.
    encoding = mark ? encUtf8Bom : encUtf8;
    return std::string(body);
  } else if (IsAscii(raw)) {
    encoding = encAnsi;
    return std::string(raw);
  }
  return WideToUtf8(DecodeText(raw, encoding));
}

std::string EncodeText(std::u16string_view text, TextEncoding encoding) {
  switch (encoding) {
    case encUtf8Bom:
      return std::string(kMark) + WideToUtf8(text);
    case encUtf8:
      return WideToUtf8(text);
    case encUtf16Le:
    case encUtf16Be:
      return WideToUtf16(text, encoding == encUtf16Be);
    default:
      return WideToAnsi(text);
  }
}

std::string EncodeUtf8Text(std::string utf8, TextEncoding encoding) {
  // Bytes that are no UTF-8 stand for themselves, in UTF-8 as they are.
  if (encoding != encUtf8 && encoding != encUtf8Bom) return EncodeText(Utf8ToWide(utf8), encoding);
  if (encoding == encUtf8Bom) utf8.insert(0, kMark);
  return utf8;
}

bool DecodesWhole(std::string_view raw) {
  const TextEncoding utf16 = Utf16Mark(raw);
  if (utf16 == encAnsi) return raw.find('\0') == std::string_view::npos;
  if (raw.size() % 2 != 0) return false;
  const std::u16string units = Utf16ToWide(raw.substr(2), utf16 == encUtf16Be);
  for (size_t k = 0; k < units.size(); ++k) {
    const char16_t u = units[k];
    if (u == 0) return false;
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units.size() && units[k + 1] >= 0xDC00 && units[k + 1] <= 0xDFFF) {
      ++k;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

bool LooksLikeUtf8(std::string_view raw) {
  long long good = 0;
  long long bad = 0;
  for (size_t i = 0; i + 1 < raw.size(); ++i) {
    // Eight ASCII bytes hold seven pairs that count nothing.
    uint64_t chunk;
    while (i + 8 <= raw.size() && (std::memcpy(&chunk, raw.data() + i, 8), (chunk & 0x8080808080808080ULL) == 0)) {
      i += 7;
    }
    if (i + 1 >= raw.size()) break;
    const auto b = static_cast<unsigned char>(raw[i]);
    if ((b | static_cast<unsigned char>(raw[i + 1])) < 0x80) continue;  // two ASCII bytes count nothing
    const bool lead = (b & 0xC0) == 0xC0;
    if (IsContinuation(static_cast<unsigned char>(raw[i + 1]))) {
      if (lead) {
        ++good;
      } else if (b < 0x80) {
        ++bad;
      }
    } else if (lead) {
      ++bad;
    }
  }
  return good > 0 && bad <= good;
}

bool IsWellFormedUtf8(std::string_view raw) {
  const auto* p = reinterpret_cast<const unsigned char*>(raw.data());
  const size_t n = raw.size();
  size_t i = 0;
  while (i < n) {
    // Eight ASCII bytes at a time.
    if (i + 8 <= n) {
      uint64_t chunk;
      std::memcpy(&chunk, p + i, 8);
      if ((chunk & 0x8080808080808080ULL) == 0) {
        i += 8;
        continue;
      }
    }
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    const size_t len = WellFormedSequenceAt(p, n, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::u16string Utf8ToWide(std::string_view utf8) {
  // Every byte gives at most one unit (a four-byte sequence gives two), so
  // the result fits in as many units as there are bytes.
  std::u16string out(utf8.size(), u'\0');
  char16_t* w = out.data();
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      *w++ = b;
      ++i;
      continue;
    }
    const size_t len = WellFormedSequenceAt(p, n, i);
    if (len == 0) {
      *w++ = static_cast<char16_t>(kEscapeBase + b);
      ++i;
      continue;
    }
    uint32_t v = b & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) v = (v << 6) | (p[i + k] & 0x3F);
    i += len;
    if (v <= 0xFFFF) {
      *w++ = static_cast<char16_t>(v);
    } else {
      v -= 0x10000;
      *w++ = static_cast<char16_t>(0xD800 + (v >> 10));
      *w++ = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    }
  }
  out.resize(static_cast<size_t>(w - out.data()));
  return out;
}

std::string WideToUtf8(std::u16string_view wide) {
  std::string out(wide.size() * 3, '\0');  // no unit takes more than three bytes
  char* o = out.data();
  auto put = [&o](char32_t v) {
    if (v < 0x800) {
      *o++ = static_cast<char>(0xC0 | (v >> 6));
      *o++ = static_cast<char>(0x80 | (v & 0x3F));
    } else if (v < 0x10000) {
      *o++ = static_cast<char>(0xE0 | (v >> 12));
      *o++ = static_cast<char>(0x80 | ((v >> 6) & 0x3F));
      *o++ = static_cast<char>(0x80 | (v & 0x3F));
    } else {
      *o++ = static_cast<char>(0xF0 | (v >> 18));
      *o++ = static_cast<char>(0x80 | ((v >> 12) & 0x3F));
      *o++ = static_cast<char>(0x80 | ((v >> 6) & 0x3F));
      *o++ = static_cast<char>(0x80 | (v & 0x3F));
    }
  };
  for (size_t i = 0; i < wide.size(); ++i) {
    const char16_t u = wide[i];
    if (u < 0x80) {
      *o++ = static_cast<char>(u);
    } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
               wide[i + 1] <= 0xDFFF) {
      put(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (wide[i + 1] - 0xDC00));
      ++i;
    } else if (IsEscapedByte(u)) {
      *o++ = static_cast<char>(u - kEscapeBase);
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      put(kReplacement);
    } else {
      put(u);
    }
  }
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

std::u16string AnsiToWide(std::string_view ansi) {
  std::u16string out(ansi.size(), u'\0');
  for (size_t i = 0; i < ansi.size(); ++i) {
    const auto b = static_cast<unsigned char>(ansi[i]);
    out[i] = (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : static_cast<char16_t>(b);
  }
  return out;
}

namespace {

// The Windows-1252 byte of `u`, if the code page has one.
bool AnsiByte(char16_t u, char& byte) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
    byte = static_cast<char>(u);
    return true;
  }
  if (IsEscapedByte(u)) {
    byte = static_cast<char>(u - kEscapeBase);
    return true;
  }
  for (size_t k = 0; k < kCp1252High.size(); ++k) {
    if (kCp1252High[k] == u) {
      byte = static_cast<char>(0x80 + k);
      return true;
    }
  }
  return false;
}

bool IsSurrogatePair(std::u16string_view wide, size_t i) {
  return wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
         wide[i + 1] <= 0xDFFF;
}

}  // namespace

std::string WideToAnsi(std::u16string_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) {
    char byte = '?';
    if (!AnsiByte(wide[i], byte) && IsSurrogatePair(wide, i)) ++i;  // one character, one "?"
    out += byte;
  }
  return out;
}

size_t FirstUnencodable(std::u16string_view text, TextEncoding encoding) {
  switch (encoding) {
    case encUtf8Bom:
    case encUtf8:
    case encUtf16Le:
    case encUtf16Be:
      return std::u16string_view::npos;
    default:
      break;  // Windows-1252, as EncodeText writes it
  }
  char byte;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!AnsiByte(text[i], byte)) return i;
  }
  return std::u16string_view::npos;
}

}  // namespace stylora
