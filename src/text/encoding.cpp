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

// What the reference converter subtracts to drop the marker bits of a
// sequence with n following bytes.
constexpr std::array<uint32_t, 6> kOffsetsFromUtf8 = {0x00000000u, 0x00003080u, 0x000E2080u,
                                                      0x03C82080u, 0xFA082080u, 0x82082080u};

int FollowingBytes(unsigned char b) {
  if (b < 0xC0) return 0;
  if (b < 0xE0) return 1;
  if (b < 0xF0) return 2;
  if (b < 0xF8) return 3;
  if (b < 0xFC) return 4;
  return 5;
}

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

std::u16string DecodeText(std::string_view raw, TextEncoding& encoding) {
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
  if (mark || LooksLikeUtf8(raw)) {
    encoding = mark ? encUtf8Bom : encUtf8;
    if (IsWellFormedUtf8(body)) return std::string(body);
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
    default:
      return WideToAnsi(text);
  }
}

std::string EncodeUtf8Text(std::string utf8, TextEncoding encoding) {
  if (encoding == encAnsi || !IsWellFormedUtf8(utf8)) return EncodeText(Utf8ToWide(utf8), encoding);
  if (encoding == encUtf8Bom) utf8.insert(0, kMark);
  return utf8;
}

bool LooksLikeUtf8(std::string_view raw) {
  long long good = 0;
  long long bad = 0;
  for (size_t i = 0; i + 1 < raw.size(); ++i) {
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
    const unsigned char b = p[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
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
      return false;
    }
    if (i + len > n || p[i + 1] < lo || p[i + 1] > hi) return false;
    for (size_t k = 2; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
    }
    i += len;
  }
  return true;
}

std::u16string Utf8ToWide(std::string_view utf8) {
  // Every byte gives at most one unit (a four-byte sequence gives two), so
  // the result fits in as many units as there are bytes.
  std::u16string out(utf8.size(), u'\0');
  char16_t* w = out.data();
  const size_t n = utf8.size();
  size_t i = 0;
  while (i < n) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      *w++ = b;
      ++i;
      continue;
    }
    const size_t extra = FollowingBytes(b);
    // A following byte that is no continuation byte means the lead byte was
    // not UTF-8 at all: it stands for itself and the next byte is read anew.
    bool broken = false;
    for (size_t k = 1; k <= extra && i + k < n; ++k) {
      if (!IsContinuation(static_cast<unsigned char>(utf8[i + k]))) broken = true;
    }
    if (broken) {
      *w++ = b;
      ++i;
      continue;
    }
    if (i + extra >= n) {
      *w++ = kReplacement;  // cut short by the end of the text
      break;
    }
    uint32_t v = 0;
    for (size_t k = 0; k < extra; ++k) v = (v + static_cast<unsigned char>(utf8[i + k])) << 6;
    v += static_cast<unsigned char>(utf8[i + extra]);
    v -= kOffsetsFromUtf8[extra];
    i += extra + 1;
    if (v <= 0xFFFF) {
      *w++ = static_cast<char16_t>(v);
    } else if (v <= 0x10FFFF) {
      v -= 0x10000;
      *w++ = static_cast<char16_t>(0xD800 + (v >> 10));
      *w++ = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    } else {
      *w++ = kReplacement;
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

std::string WideToAnsi(std::u16string_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) {
    const char16_t u = wide[i];
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
      out += static_cast<char>(u);
      continue;
    }
    char byte = '?';
    for (size_t k = 0; k < kCp1252High.size(); ++k) {
      if (kCp1252High[k] == u) byte = static_cast<char>(0x80 + k);
    }
    // A surrogate pair is one character and gets one "?".
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
        wide[i + 1] <= 0xDFFF) {
      ++i;
    }
    out += byte;
  }
  return out;
}

}  // namespace stylora
