// The styles of the highlighters' tokens and the colour rule for dark
// palettes: every hue of the tables is kept, and on a window colour of low
// lightness each text colour is lifted until it reads at WCAG AA contrast.
//
// Backgrounds are always the system window colour; "window text" is the
// system window-text colour. Both come from the desktop's palette.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace stylora {

struct TRgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const TRgb&) const = default;
};
constexpr TRgb RgbOf(uint32_t hex) {
  return TRgb{static_cast<uint8_t>(hex >> 16), static_cast<uint8_t>(hex >> 8), static_cast<uint8_t>(hex)};
}

enum TFontStyle : uint8_t { fsNormal = 0, fsBold = 1, fsItalic = 2, fsUnderline = 4 };

struct TTokenStyle {
  const char* token;
  const char* description;
  uint8_t font;      // TFontStyle bits
  bool window_text;  // drawn in the window-text colour, `text` unused
  TRgb text;
};

// The rows of the two style tables, in their order. The HTML table adds rows
// of our own choosing: the seven script tokens and the server-script token.
const std::vector<TTokenStyle>& CssParserStyles();
const std::vector<TTokenStyle>& HtmlParserStyles();
// The row of a token: looked up by token name, then by description; nullptr
// when neither is there.
const TTokenStyle* FindTokenStyle(const std::vector<TTokenStyle>& styles, std::string_view name);

// The five editor styles: "Active Selection", "Inactive Selection", "Search
// Match", "Disabled Color", "ReadOnly Color".
enum class TSystemColour {
  kNone,
  kWindow,
  kWindowText,
  kHighlight,
  kHighlightText,
  kButtonFace,
  kGray,
  kWhite,
  kBlack
};
struct TEditorStyle {
  const char* name;
  TSystemColour text;
  TSystemColour background;
};
const std::vector<TEditorStyle>& CssParserEditorStyles();
const std::vector<TEditorStyle>& HtmlParserEditorStyles();
const TEditorStyle* FindEditorStyle(const std::vector<TEditorStyle>& styles, std::string_view name);

// WCAG 2: relative luminance of an sRGB colour, and the contrast ratio of
// two colours (1 to 21).
double RelativeLuminance(TRgb colour);
double ContrastRatio(TRgb a, TRgb b);
constexpr double kMinimumContrast = 4.5;

// Hue in degrees [0, 360), saturation and lightness in [0, 1].
struct THsl {
  double h = 0, s = 0, l = 0;
};
THsl ToHsl(TRgb colour);
TRgb FromHsl(const THsl& hsl);

// HSL lightness below one half.
bool IsDarkWindow(TRgb window);
// The colour with its hue and saturation and the least lightness, not below
// its own, whose contrast against `background` is at least `ratio` (white
// when none is).
TRgb LiftLightness(TRgb colour, TRgb background, double ratio = kMinimumContrast);
// The colour a style's text is drawn in: the table's colour (or the window
// text) on a light window, lifted to kMinimumContrast on a dark one.
TRgb TextColour(const TTokenStyle& style, TRgb window, TRgb window_text);

}  // namespace stylora
