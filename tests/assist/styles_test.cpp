// The style tables, and the contrast rule: the tables' colours exactly on a
// light palette; on a dark one every style reads at 4.5:1 in its own hue.
#include "assist/styles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace stylora {
namespace {

struct Palette {
  const char* name;
  TRgb window;
  TRgb window_text;
};

const Palette kLight[] = {
    {"white", RgbOf(0xFFFFFF), RgbOf(0x000000)},
    {"Fusion light", RgbOf(0xFFFFFF), RgbOf(0x000000)},
    {"a light grey window", RgbOf(0xF0F0F0), RgbOf(0x202020)},
};
// These windows are dark enough that black or navy table text cannot be read on them, so a row
// added here has to stay dark too.
const Palette kDark[] = {
    {"Breeze dark", RgbOf(0x1B1E20), RgbOf(0xFCFCFC)},
    {"Adwaita dark", RgbOf(0x2D2D2D), RgbOf(0xFFFFFF)},
    {"black", RgbOf(0x000000), RgbOf(0xC0C0C0)},
    {"a dark blue window", RgbOf(0x1E2A44), RgbOf(0xE0E0E0)},
    // A palette whose own text is too dim: lifted as well.
    {"dim text", RgbOf(0x303030), RgbOf(0x606060)},
};

// Eight bytes hold the hash sign, six digits and the terminator exactly, as long as each channel
// fits in a byte.
std::string Hex(TRgb c) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", c.r, c.g, c.b);
  return buffer;
}

TEST(Styles, TablesHaveThePartsRows) {
  EXPECT_EQ(CssParserStyles().size(), 15u + 1u);
  EXPECT_EQ(HtmlParserStyles().size(), 26u + 7u + 1u + 1u);
  // Custom properties have a colour of their own in both sets.
  for (const auto* styles : {&CssParserStyles(), &HtmlParserStyles()}) {
    const TTokenStyle* custom = FindTokenStyle(*styles, "tcsscustom");
    ASSERT_NE(custom, nullptr);
    EXPECT_STREQ(custom->description, "CSS Custom Property");
    EXPECT_NE(custom->text, FindTokenStyle(*styles, "tcssproperty")->text);
  }
  // Token names and descriptions run crosswise: tcssresword is the known property, while
  // tcssproperty, looked up below, is the unknown one.
  const TTokenStyle* known = FindTokenStyle(CssParserStyles(), "tcssresword");
  ASSERT_NE(known, nullptr);
  EXPECT_STREQ(known->description, "CSS Known Property");
  EXPECT_EQ(known->text, RgbOf(0x6688FF));
  // FindTokenStyle is given a description here instead of a token name and still has to return the
  // row, with tcssproperty as its token.
  const TTokenStyle* unknown = FindTokenStyle(CssParserStyles(), "CSS Unknown Property");
  ASSERT_NE(unknown, nullptr);
  EXPECT_STREQ(unknown->token, "tcssproperty");
  EXPECT_EQ(unknown->font, fsBold);
  // The two sets differ in comments, known properties and values.
  EXPECT_EQ(FindTokenStyle(HtmlParserStyles(), "tcsscomment")->font, fsItalic);
  EXPECT_EQ(FindTokenStyle(CssParserStyles(), "tcsscomment")->font, fsNormal);
  EXPECT_EQ(FindTokenStyle(HtmlParserStyles(), "tcssresword")->text, RgbOf(0x000000));
  EXPECT_EQ(FindTokenStyle(HtmlParserStyles(), "tcssvalue")->text, RgbOf(0x0000FF));
  EXPECT_EQ(FindTokenStyle(CssParserStyles(), "tcssvalue")->text, RgbOf(0x000000));
  EXPECT_EQ(FindTokenStyle(HtmlParserStyles(), "tcssmedia")->font, fsBold | fsItalic);
  EXPECT_EQ(FindTokenStyle(HtmlParserStyles(), "turl")->font, fsUnderline);
  EXPECT_TRUE(FindTokenStyle(HtmlParserStyles(), "tnone")->window_text);
  EXPECT_EQ(FindTokenStyle(HtmlParserStyles(), "nothing"), nullptr);
  EXPECT_EQ(FindEditorStyle(CssParserEditorStyles(), "Search Match")->background, TSystemColour::kBlack);
  EXPECT_EQ(FindEditorStyle(HtmlParserEditorStyles(), "Inactive Selection")->background, TSystemColour::kButtonFace);
  EXPECT_EQ(CssParserEditorStyles().size(), 5u);
  EXPECT_EQ(HtmlParserEditorStyles().size(), 5u);
}

TEST(Contrast, KnownFigures) {
  // The ratio is (lighter + 0.05) / (darker + 0.05), so it runs from 1 for equal colours to 1.05 /
  // 0.05 = 21 for black and white.
  EXPECT_NEAR(ContrastRatio(RgbOf(0x000000), RgbOf(0xFFFFFF)), 21.0, 1e-9);
  EXPECT_NEAR(ContrastRatio(RgbOf(0xFFFFFF), RgbOf(0xFFFFFF)), 1.0, 1e-9);
  EXPECT_NEAR(ContrastRatio(RgbOf(0x777777), RgbOf(0xFFFFFF)), 4.48, 0.01);
  EXPECT_TRUE(IsDarkWindow(RgbOf(0x2D2D2D)));
  EXPECT_FALSE(IsDarkWindow(RgbOf(0xF0F0F0)));
}

TEST(Contrast, HslRoundTrip) {
  // Equality is exact, so rounding on the way back has to hit the same bytes. White and black have
  // no saturation, and their hue carries no meaning.
  for (uint32_t hex : {0x800000u, 0x6688FFu, 0x008080u, 0x808000u, 0x123456u, 0xFFFFFFu, 0x000000u}) {
    const TRgb c = RgbOf(hex);
    EXPECT_EQ(FromHsl(ToHsl(c)), c) << Hex(c);
  }
}

void ExpectSameHue(TRgb original, TRgb lifted, const std::string& what) {
  const THsl a = ToHsl(original), b = ToHsl(lifted);
  // Grey has no hue to compare, so the three channels have to stay equal instead.
  if (a.s == 0) {
    EXPECT_TRUE(lifted.r == lifted.g && lifted.g == lifted.b) << what << " stays grey: " << Hex(lifted);
    return;
  }
  // Hue is an angle: 359 and 1 differ by 358 here, and the smaller of 358 and 2 is the real
  // distance. The two degrees of slack absorb rounding to whole channel values.
  const double d = std::fabs(a.h - b.h);
  EXPECT_LE(std::min(d, 360 - d), 2.0) << what << ": " << Hex(original) << " -> " << Hex(lifted);
}

TEST(Contrast, LightPalettesKeepThePartsColours) {
  for (const Palette& p : kLight) {
    for (const auto* table : {&CssParserStyles(), &HtmlParserStyles()}) {
      for (const TTokenStyle& s : *table) {
        const TRgb expected = s.window_text ? p.window_text : s.text;
        EXPECT_EQ(TextColour(s, p.window, p.window_text), expected) << p.name << " " << s.token;
      }
    }
  }
}

TEST(Contrast, DarkPalettesReadAtAA) {
  for (const Palette& p : kDark) {
    for (const auto* table : {&CssParserStyles(), &HtmlParserStyles()}) {
      for (const TTokenStyle& s : *table) {
        const std::string what = std::string(p.name) + " " + s.token;
        // Styles flagged window_text are drawn in the palette's text colour, so that is the one to
        // compare with. In the dim text palette it is 606060 on 303030, about 2.1:1, which has to
        // be lifted like a table colour.
        const TRgb own = s.window_text ? p.window_text : s.text;
        const TRgb drawn = TextColour(s, p.window, p.window_text);
        EXPECT_GE(ContrastRatio(drawn, p.window), kMinimumContrast) << what << " " << Hex(drawn);
        ExpectSameHue(own, drawn, what);
        // Lifted no further than needed: a colour that already reads stays.
        if (ContrastRatio(own, p.window) >= kMinimumContrast) {
          // For instance C0C0C0 window text on black reads at about 11.5:1, so it must come back
          // unchanged.
          EXPECT_EQ(drawn, own) << what;
        }
        EXPECT_GE(ToHsl(drawn).l + 1e-9, ToHsl(own).l) << what;
      }
    }
  }
}

TEST(Contrast, LiftIsTheLeastThatReads) {
  const TRgb window = RgbOf(0x2D2D2D);
  // Dark red starts at roughly 1.3:1 on this window, so there is something to lift.
  const TRgb lifted = LiftLightness(RgbOf(0x800000), window);
  EXPECT_GE(ContrastRatio(lifted, window), kMinimumContrast);
  THsl less = ToHsl(lifted);
  // A small step back down must fall below the limit, which keeps any overshoot of LiftLightness
  // within about 0.01 of lightness.
  less.l -= 0.01;
  EXPECT_LT(ContrastRatio(FromHsl(less), window), kMinimumContrast) << Hex(lifted);
}

}  // namespace
}  // namespace stylora
