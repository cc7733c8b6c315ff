#include "text/encoding.h"

#include <gtest/gtest.h>

namespace stylora {
namespace {

TEST(DecodeText, DetectsTheEncoding) {
  struct Case {
    const char* name;
    std::string raw;
    TextEncoding enc;
    std::u16string text;
  };
  const Case cases[] = {
      {"mark is dropped", "\xEF\xBB\xBF" "a{}", encUtf8Bom, u"a{}"},
      {"mark alone", "\xEF\xBB\xBF", encUtf8Bom, u""},
      {"two bytes of a mark are a cut-short sequence", "\xEF\xBB", encUtf8, u"\xDCEF\xDCBB"},
      {"UTF-16 LE mark", std::string("\xFF\xFE" "a\0\xE9\0\x3D\xD8\x00\xDE", 10), encUtf16Le, u"a\u00E9\U0001F600"},
      {"UTF-16 BE mark", std::string("\xFE\xFF" "\0a\0\xE9\xD8\x3D\xDE\x00", 10), encUtf16Be, u"a\u00E9\U0001F600"},
      {"UTF-16 mark alone", "\xFF\xFE", encUtf16Le, u""},
      {"UTF-16 of an odd length ends in a replacement", std::string("\xFE\xFF" "\0a\0", 5), encUtf16Be, u"a\uFFFD"},
      {"plain ASCII is ANSI", "a { color: red }", encAnsi, u"a { color: red }"},
      {"UTF-8 between letters", "caf\xC3\xA9s", encUtf8, u"caf\u00E9s"},
      {"Latin-1 byte between letters", "caf\xE9s", encAnsi, u"caf\u00E9s"},
      {"one good and one bad pair still UTF-8", "\xC3\xA9 \xC3x", encUtf8, u"\u00E9 \xDCC3x"},
      {"Windows-1252 punctuation", "\x93q\x94 \x80", encAnsi, u"\u201Cq\u201D \u20AC"},
      {"empty", "", encAnsi, u""},
  };
  for (const auto& c : cases) {
    TextEncoding enc = encUtf8Bom;
    EXPECT_EQ(DecodeText(c.raw, enc), c.text) << c.name;
    EXPECT_EQ(enc, c.enc) << c.name;
  }
}

TEST(LooksLikeUtf8, CountsNeighbouringPairs) {
  struct Case {
    const char* name;
    std::string raw;
    bool utf8;
  };
  const Case cases[] = {
      {"fewer than two bytes", "\xC3", false},
      {"one proper pair", "\xC3\xA9", true},
      {"ASCII only has no good pair", "abc", false},
      {"continuation after ASCII is bad", "a\x80\xC3\xA9", true},
      {"two bad against one good", "a\x80 b\x80 \xC3\xA9", false},
      {"lead byte before ASCII is bad", "\xC3x\xC3x\xC3\xA9", false},
      {"continuation after continuation counts nothing", "\xE2\x82\xAC", true},
      // Pairs that straddle the ends of long ASCII runs, at every offset.
      {"pair right after eight ASCII bytes", "abcdefgh\xC3\xA9", true},
      {"pair at the seventh byte", "abcdefg\xC3\xA9" "abcdefgh", true},
      {"pair at the very end of a long run", std::string(23, 'a') + "\xC3\xA9", true},
      {"bad leads after long runs outnumber the good pair",
       "\xC3\xA9" + std::string(16, 'a') + "\xC3" "b" + std::string(8, 'c') + "\xC3" "z", false},
      {"continuation after a long run is bad", std::string(15, 'a') + "\x80" + std::string(9, 'b') + "\xC3\xA9",
       true},
      {"two bad after long runs against one good",
       std::string(9, 'a') + "\x80" + std::string(16, 'b') + "\x80" + std::string(8, 'c') + "\xC3\xA9", false},
  };
  for (const auto& c : cases) EXPECT_EQ(LooksLikeUtf8(c.raw), c.utf8) << c.name;
}

TEST(Utf8ToWide, KeepsBytesThatAreNoUtf8Apart) {
  struct Case {
    const char* name;
    std::string utf8;
    std::u16string wide;
  };
  const Case cases[] = {
      {"two-byte", "\xC3\xA9", u"\u00E9"},
      {"three-byte", "\xE2\x82\xAC", u"\u20AC"},
      {"four-byte becomes a surrogate pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"stray continuation byte", "a\x80z", u"a\xDC80z"},
      {"cut short at the end", "ab\xE2\x82", u"ab\xDCE2\xDC82"},
      {"lead byte alone at the end", "ab\xC3", u"ab\xDCC3"},
      {"broken sequence keeps the next characters", "caf\xE9 x", u"caf\xDCE9 x"},
      {"broken four-byte sequence", "\xF0\x9F" "ab", u"\xDCF0\xDC9F" u"ab"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},
      {"five-byte form", "\xF8\x88\x80\x80\x80", u"\xDCF8\xDC88\xDC80\xDC80\xDC80"},
      {"overlong slash is no slash", "\xC0\xAF", u"\xDCC0\xDCAF"},
      {"encoded surrogate", "\xED\xB2\x80", u"\xDCED\xDCB2\xDC80"},
      {"a valid sequence after a stray byte", "\xFF\xC3\xA9", u"\xDCFF\u00E9"},
      {"NUL is kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"empty", "", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToWide(c.utf8), c.wide) << c.name;
}

TEST(WideToUtf8, Encodes) {
  struct Case {
    const char* name;
    std::u16string wide;
    std::string utf8;
  };
  const Case cases[] = {
      {"e acute", u"\u00E9", "\xC3\xA9"},
      {"euro", u"\u20AC", "\xE2\x82\xAC"},
      {"surrogate pair is one four-byte sequence", u"\U0001F600", "\xF0\x9F\x98\x80"},
      {"lone high surrogate", std::u16string(1, char16_t(0xD83D)) + u"x", "\xEF\xBF\xBD" "x"},
      {"lone low surrogate", std::u16string(1, char16_t(0xDE00)), "\xEF\xBF\xBD"},
      {"escaped bytes are written as they were", u"caf\u00E9 \xDCFF\xDC80", "caf\xC3\xA9 \xFF\x80"},
      {"escapes end below U+DC80", u"\xDC7F", "\xEF\xBF\xBD"},
      {"reversed pair", std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"empty", u"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(WideToUtf8(c.wide), c.utf8) << c.name;
}

TEST(Encodings, RoundTrips) {
  // What a user typed survives every save in UTF-8, and every byte of an ANSI
  // file survives a load and a save.
  const std::u16string typed = u"a::before{content:\"\u00E9\u20AC\u4E2D\U0001F600\"}\r\n";
  EXPECT_EQ(Utf8ToWide(WideToUtf8(typed)), typed);
  std::string all_bytes;
  for (int b = 0; b < 256; ++b) all_bytes += static_cast<char>(b);
  EXPECT_EQ(WideToAnsi(AnsiToWide(all_bytes)), all_bytes);
  // Every byte also survives the way through UTF-8 decoding, whatever follows it.
  std::string pairs;
  for (int b = 0x80; b < 256; ++b) pairs += std::string{static_cast<char>(b), 'x', static_cast<char>(b)};
  EXPECT_EQ(WideToUtf8(Utf8ToWide(all_bytes)), all_bytes);
  EXPECT_EQ(WideToUtf8(Utf8ToWide(pairs)), pairs);
  // A stray byte of a UTF-8 file comes back as that byte from an ANSI save too.
  EXPECT_EQ(WideToAnsi(Utf8ToWide("caf\xC3\xA9 \xFF")), "caf\xE9 \xFF");
  // UTF-16 keeps every unit, unpaired surrogates included.
  const std::u16string units{u'a', char16_t(0xD800), char16_t(0xFEFF), char16_t(0xDFFF), u'\r', u'\n'};
  for (const auto encoding : {encUtf16Le, encUtf16Be}) {
    TextEncoding read = encAnsi;
    EXPECT_EQ(DecodeText(EncodeText(units, encoding), read), units);
    EXPECT_EQ(read, encoding);
  }
}

TEST(EncodeText, PerEncoding) {
  struct Case {
    const char* name;
    std::u16string text;
    TextEncoding enc;
    std::string raw;
  };
  const Case cases[] = {
      {"mark written again", u"a", encUtf8Bom, "\xEF\xBB\xBF" "a"},
      {"UTF-8 without mark", u"\u00E9", encUtf8, "\xC3\xA9"},
      {"ANSI Latin-1 range", u"\u00E9\u00FF", encAnsi, "\xE9\xFF"},
      {"ANSI Windows-1252 extras", u"\u20AC\u2122\u0178", encAnsi, "\x80\x99\x9F"},
      {"ANSI lacks CJK", u"a\u4E2Db", encAnsi, "a?b"},
      {"ANSI: one question mark for a pair", u"\U0001F600", encAnsi, "?"},
      {"UTF-16 LE with its mark", u"a\r\n\U0001F600", encUtf16Le, std::string("\xFF\xFE" "a\0\r\0\n\0\x3D\xD8\x00\xDE", 12)},
      {"UTF-16 BE with its mark", u"a\u20AC", encUtf16Be, std::string("\xFE\xFF" "\0a\x20\xAC", 6)},
      {"UTF-16 of nothing is the mark", u"", encUtf16Le, "\xFF\xFE"},
      {"unknown value encodes as ANSI", u"\u00E9", static_cast<TextEncoding>(7), "\xE9"},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeText(c.text, c.enc), c.raw) << c.name;
}

}  // namespace
}  // namespace stylora

namespace stylora {
namespace {

TEST(DecodeToUtf8, SameAsTheWayThroughUtf16) {
  const std::string cases[] = {
      "",
      "plain ascii a{b:c}\r\n",
      "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
      "\xEF\xBB\xBF" "marked \xC3\xA9",
      "\xEF\xBB\xBF" "marked but broken \xE9 x",
      "caf\xE9 latin-1",
      "\xC3\xA9\xC3\xA9 one stray \xE9 among good pairs",
      "surrogate in UTF-8 \xED\xA0\x80 \xC3\xA9\xC3\xA9",
      "overlong \xC0\xAF \xC3\xA9\xC3\xA9",
      "cut short \xC3\xA9\xE2\x82",
      "above U+10FFFF \xF4\x90\x80\x80 \xC3\xA9",
      std::string("nul \0 inside \xC3\xA9", 16),
      std::string("\xFF\xFE" "a\0\xE9\0\x3D\xD8\x00\xDE\r\0\n\0", 14),
      std::string("\xFE\xFF" "\0a\xD8\x00", 6),
  };
  for (const auto& raw : cases) {
    TextEncoding fast = encUtf8Bom;
    TextEncoding slow = encUtf8Bom;
    const std::string expected = WideToUtf8(DecodeText(raw, slow));
    EXPECT_EQ(DecodeToUtf8(raw, fast), expected) << raw;
    EXPECT_EQ(fast, slow) << raw;
  }
}

}  // namespace
}  // namespace stylora

namespace {

// Well-formed or not, the way through UTF-16 gives the bytes back.
TEST(IsWellFormedUtf8, EveryTextComesBackEitherWay) {
  const struct {
    const char* name;
    std::string bytes;
    bool wellFormed;
  } cases[] = {
      {"empty", "", true},
      {"ASCII longer than a word", "a{color:red;margin:0}", true},
      {"two, three and four bytes", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true},
      {"multi-byte after eight ASCII bytes", "abcdefgh\xC3\xA9", true},
      {"highest code point", "\xF4\x8F\xBF\xBF", true},
      {"overlong two bytes", "\xC0\xAF", false},
      {"overlong three bytes", "\xE0\x80\xAF", false},
      {"encoded surrogate", "\xED\xA0\x80", false},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
      {"stray continuation", "a\x80z", false},
      {"cut short at the end", "abc\xE2\x82", false},
      {"Latin-1 byte", "caf\xE9 x", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stylora::IsWellFormedUtf8(c.bytes), c.wellFormed) << c.name;
    EXPECT_EQ(stylora::WideToUtf8(stylora::Utf8ToWide(c.bytes)), c.bytes) << c.name;
    for (const auto encoding : {stylora::encAnsi, stylora::encUtf8Bom, stylora::encUtf8, stylora::encUtf16Le,
                                stylora::encUtf16Be}) {
      EXPECT_EQ(stylora::EncodeUtf8Text(c.bytes, encoding),
                stylora::EncodeText(stylora::Utf8ToWide(c.bytes), encoding))
          << c.name << ", encoding " << static_cast<int>(encoding);
    }
  }
}

}  // namespace

namespace stylora {
namespace {

// What the command line refuses rather than rewrite it with other bytes.
TEST(DecodesWhole, RefusesWhatItCannotCarryBack) {
  const struct {
    const char* name;
    std::string raw;
    bool whole;
  } cases[] = {
      {"empty", "", true},
      {"UTF-8 with a stray byte", "caf\xC3\xA9 \xFF", true},
      {"Windows-1252", "caf\xE9", true},
      {"UTF-16 LE with its mark", std::string("\xFF\xFE" "a\0{\0}\0", 8), true},
      {"UTF-16 BE with a pair", std::string("\xFE\xFF" "\xD8\x3D\xDE\x00", 6), true},
      {"UTF-16 without its mark", std::string("a\0{\0}\0", 6), false},
      {"UTF-32 LE with its mark", std::string("\xFF\xFE\0\0" "a\0\0\0", 8), false},
      {"UTF-16 of an odd length", std::string("\xFF\xFE" "a\0{", 5), false},
      {"UTF-16 with an unpaired high surrogate", std::string("\xFF\xFE" "\x3D\xD8" "a\0", 6), false},
      {"UTF-16 with an unpaired low surrogate", std::string("\xFE\xFF" "\xDE\x00", 4), false},
      {"a NUL in UTF-8", std::string("a\0b", 3), false},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodesWhole(c.raw), c.whole) << c.name;
}

}  // namespace
}  // namespace stylora

namespace stylora {
namespace {

TEST(Encodings, FirstCharacterAnEncodingCannotWrite) {
  constexpr size_t kAll = std::u16string_view::npos;
  struct Case {
    const char* name;
    std::u16string text;
    TextEncoding encoding;
    size_t first;
  };
  const Case cases[] = {
      {"Windows-1252 letters and its high block", u"caf\u00E9 \u20AC \u2122 \u0081", encAnsi, kAll},
      {"a kept stray byte", Utf8ToWide("a\xFF"), encAnsi, kAll},
      {"a CJK character", u"caf\u00E9 \u4E2D", encAnsi, 5},
      {"a character past the BMP", u"x\U0001F600", encAnsi, 1},
      {"an unknown encoding number writes Windows-1252", u"\u4E2D", static_cast<TextEncoding>(9), 0},
      {"UTF-8 holds everything", u"\u4E2D\U0001F600", encUtf8, kAll},
      {"UTF-8 with mark", u"\u4E2D", encUtf8Bom, kAll},
      {"UTF-16", u"\u4E2D", encUtf16Be, kAll},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FirstUnencodable(c.text, c.encoding), c.first) << c.name;
  }
}

}  // namespace
}  // namespace stylora
