/*
 * Supplies the fixed style tables for highlighted tokens and editor elements, and works out the
 * colour a token's text is drawn in. A caller finds a row by name and passes it with the window
 * colours to the colour rule, which takes either the row's own colour or the window text. On a
 * dark window that colour goes through HSL, where its lightness is searched against the contrast
 * ratio, and comes back as bytes. The tables are built on first use and never change afterwards;
 * everything else computes from its arguments alone, so no call order is needed.
 */
#include "assist/styles.h"

#include <algorithm>
#include <cmath>

namespace stylora {

namespace {

// Readable values for the `window_text` column. Rows with kWindowText leave the colour as {},
// which is black, but TextColour doesn't read it for them.
constexpr bool kWindowText = true;
constexpr bool kColour = false;

}  // namespace

// clang-format off
const std::vector<TTokenStyle>& HtmlParserStyles() {
  // Built once, on the first call, and kept until the program ends, so the returned reference and
  // row pointers into it stay valid.
  static const std::vector<TTokenStyle> styles = {
      {"tnone",        "Default",                    fsNormal,           kWindowText, {}},
      {"turl",         "URL",                        fsUnderline,        kColour, RgbOf(0x0000FF)},
      {"twhitespace",  "Whitespace",                 fsNormal,           kWindowText, {}},
      {"tresword",     "HTML Known Tag Name",        fsNormal,           kColour, RgbOf(0x0000FF)},
      {"tunknown",     "HTML Unknown Tag Name",      fsNormal,           kColour, RgbOf(0xFF0000)},
      {"tident",       "HTML Identifier",            fsNormal,           kColour, RgbOf(0x000080)},
      {"tcomment",     "HTML Comment",               fsItalic,           kColour, RgbOf(0x808080)},
      {"tstring",      "HTML Value",                 fsNormal,           kColour, RgbOf(0x008080)},
      {"tsymbol",      "HTML Symbol",                fsNormal,           kColour, RgbOf(0x0000FF)},
      {"tentity",      "HTML Entity",                fsNormal,           kColour, RgbOf(0x008000)},
      {"thtmlstyle",   "HTML Style Tag",             fsNormal,           kColour, RgbOf(0x800080)},
      {"thtmlscript",  "HTML JavaScript Tag",        fsNormal,           kColour, RgbOf(0x800080)},
      {"tdoctype",     "DOCTYPE Section",            fsItalic,           kColour, RgbOf(0x808000)},
      {"tXMLinstr",    "XML Processing Instruction", fsItalic,           kColour, RgbOf(0x008080)},
      {"tcssstring",   "CSS String",                 fsNormal,           kColour, RgbOf(0x008000)},
      {"tcsscomment",  "CSS Comment",                fsItalic,           kColour, RgbOf(0x808080)},
      {"tcssinteger",  "CSS Integer",                fsNormal,           kColour, RgbOf(0x800080)},
      {"tcssfloat",    "CSS Float",                  fsNormal,           kColour, RgbOf(0x800080)},
      {"tcssresword",  "CSS Known Property",         fsNormal,           kColour, RgbOf(0x000000)},
      {"tcssproperty", "CSS Unknown Property",       fsNormal,           kColour, RgbOf(0xFF0000)},
      {"tcssbracket",  "CSS Bracket",                fsBold,             kColour, RgbOf(0x000080)},
      {"tcssselector", "CSS Selector",               fsBold,             kColour, RgbOf(0x800000)},
      {"tcssvalue",    "CSS Value",                  fsNormal,           kColour, RgbOf(0x0000FF)},
      {"tcsssymbol",   "CSS Symbol",                 fsNormal,           kWindowText, {}},
      {"tcssimport",   "CSS @import",                fsItalic,           kColour, RgbOf(0x008080)},
      {"tcssmedia",    "CSS @media",                 fsBold | fsItalic,  kColour, RgbOf(0x000000)},
      // Our own choice: custom properties in a hue of their own.
      {"tcsscustom",   "CSS Custom Property",        fsNormal,           kColour, RgbOf(0x008080)},
      // Our own choice: the script tokens, in the hues of the rows above.
      {"tjsstring",    "JavaScript String",          fsNormal,           kColour, RgbOf(0x008000)},
      {"tjscomment",   "JavaScript Comment",         fsItalic,           kColour, RgbOf(0x808080)},
      {"tjsident",     "JavaScript Identifier",      fsNormal,           kWindowText, {}},
      {"tjsinteger",   "JavaScript Integer",         fsNormal,           kColour, RgbOf(0x800080)},
      {"tjsfloat",     "JavaScript Float",           fsNormal,           kColour, RgbOf(0x800080)},
      {"tjsresword",   "JavaScript Reserved Word",   fsBold,             kColour, RgbOf(0x000080)},
      {"tjssymbol",    "JavaScript Symbol",          fsNormal,           kColour, RgbOf(0x0000FF)},
      // The server-script blocks' token, declared by its rules' use.
      {"thtmlasp",     "Server Script Block",        fsNormal,           kColour, RgbOf(0x808000)},
  };
  return styles;
}

const std::vector<TTokenStyle>& CssParserStyles() {
  // Tokens shared with the HTML table have rows of their own here and may differ: tcssresword is
  // 0x6688FF here and 0x000000 there. A change to one table doesn't reach the other.
  static const std::vector<TTokenStyle> styles = {
      {"tcssstring",   "CSS String",                 fsNormal,           kColour, RgbOf(0x008000)},
      {"tcsscomment",  "CSS Comment",                fsNormal,           kColour, RgbOf(0x808080)},
      {"tcssinteger",  "CSS Integer",                fsNormal,           kColour, RgbOf(0x800080)},
      {"tcssfloat",    "CSS Float",                  fsNormal,           kColour, RgbOf(0x800080)},
      {"tcssresword",  "CSS Known Property",         fsNormal,           kColour, RgbOf(0x6688FF)},
      {"tcssproperty", "CSS Unknown Property",       fsBold,             kColour, RgbOf(0xFF0000)},
      {"tcssbracket",  "CSS Bracket",                fsBold,             kColour, RgbOf(0x000000)},
      {"tcssselector", "CSS Selector",               fsBold,             kColour, RgbOf(0x800000)},
      {"tcssvalue",    "CSS Value",                  fsNormal,           kColour, RgbOf(0x000000)},
      {"tcsssymbol",   "CSS Symbol",                 fsNormal,           kColour, RgbOf(0x000000)},
      {"tcssimport",   "CSS @import",                fsBold | fsItalic,  kColour, RgbOf(0x008080)},
      {"tcssmedia",    "CSS @media",                 fsBold | fsItalic,  kColour, RgbOf(0x000000)},
      // Our own choice: custom properties in a hue of their own.
      {"tcsscustom",   "CSS Custom Property",        fsNormal,           kColour, RgbOf(0x008080)},
      {"twhitespace",  "Whitespace",                 fsNormal,           kWindowText, {}},
      {"turl",         "URL",                        fsUnderline,        kColour, RgbOf(0x800080)},
      {"tnone",        "Default",                    fsNormal,           kWindowText, {}},
  };
  return styles;
}

const std::vector<TEditorStyle>& HtmlParserEditorStyles() {
  using C = TSystemColour;
  // The cells name colour roles, not RGB values, so nothing here passes through the contrast rule
  // below.
  static const std::vector<TEditorStyle> styles = {
      {"Active Selection",   C::kHighlightText, C::kHighlight},
      {"Inactive Selection", C::kNone,          C::kButtonFace},
      {"Search Match",       C::kHighlightText, C::kHighlight},
      {"Disabled Color",     C::kGray,          C::kNone},
      {"ReadOnly Color",     C::kButtonFace,    C::kNone},
  };
  return styles;
}

const std::vector<TEditorStyle>& CssParserEditorStyles() {
  using C = TSystemColour;
  // Unlike in the HTML table, the inactive selection repeats the active pair, and a search match
  // has a fixed white on black.
  static const std::vector<TEditorStyle> styles = {
      {"Active Selection",   C::kHighlightText, C::kHighlight},
      {"Inactive Selection", C::kHighlightText, C::kHighlight},
      {"Search Match",       C::kWhite,         C::kBlack},
      {"Disabled Color",     C::kButtonFace,    C::kNone},
      {"ReadOnly Color",     C::kButtonFace,    C::kNone},
  };
  return styles;
}
// clang-format on

const TTokenStyle* FindTokenStyle(const std::vector<TTokenStyle>& styles, std::string_view name) {
  // Two passes, so a token name in a late row wins over an equal description in an earlier one.
  // "Default" matches no token and is found by description, giving the tnone row. The comparison
  // is exact, case included.
  for (const TTokenStyle& s : styles)
    if (name == s.token) return &s;
  for (const TTokenStyle& s : styles)
    if (name == s.description) return &s;
  return nullptr;
}

const TEditorStyle* FindEditorStyle(const std::vector<TEditorStyle>& styles, std::string_view name) {
  // The pointer leads into the caller's vector and is valid only as long as that is unchanged.
  for (const TEditorStyle& s : styles)
    if (name == s.name) return &s;
  return nullptr;
}

namespace {

double Linear(uint8_t channel) {
  // Undoes the sRGB transfer curve. Channels up to 10 (10/255 = 0.039) take the straight part, 11
  // and above the power curve.
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

double RelativeLuminance(TRgb colour) {
  // The weights add up to 1, so black gives 0 and white 1.
  return 0.2126 * Linear(colour.r) + 0.7152 * Linear(colour.g) + 0.0722 * Linear(colour.b);
}

double ContrastRatio(TRgb a, TRgb b) {
  const double la = RelativeLuminance(a);
  const double lb = RelativeLuminance(b);
  // The lighter colour goes on top, so the argument order doesn't matter. The 0.05 keeps the
  // divisor above zero: white and black give 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

THsl ToHsl(TRgb colour) {
  const double r = colour.r / 255.0, g = colour.g / 255.0, b = colour.b / 255.0;
  const double high = std::max({r, g, b});
  const double low = std::min({r, g, b});
  THsl hsl;
  hsl.l = (high + low) / 2;
  const double d = high - low;
  // Greys leave here with hue and saturation 0. Going on would divide by zero in the hue, and for
  // black and white in the saturation too.
  if (d == 0) return hsl;
  hsl.s = hsl.l > 0.5 ? d / (2 - high - low) : d / (high + low);
  double h = 0;
  // Exact comparison works because `high` is a copy of one of the three. The 6 keeps reds that
  // lean to blue from going negative: 0xFF0080 gives -0.502 + 6, about 330 degrees.
  if (high == r)
    h = (g - b) / d + (g < b ? 6 : 0);
  else if (high == g)
    h = (b - r) / d + 2;
  else
    h = (r - g) / d + 4;
  hsl.h = h * 60;
  return hsl;
}

TRgb FromHsl(const THsl& hsl) {
  const double l = std::clamp(hsl.l, 0.0, 1.0);
  const double s = std::clamp(hsl.s, 0.0, 1.0);
  // Clamping before the scaling keeps a value slightly outside [0, 1] from wrapping around in the
  // cast to a byte.
  const auto to_byte = [](double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  if (s == 0) return TRgb{to_byte(l), to_byte(l), to_byte(l)};
  // `q` is the largest channel and `p` the smallest, with `l` halfway between: l = 0.25 and s = 1
  // give q = 0.5 and p = 0.
  const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
  const double p = 2 * l - q;
  const auto channel = [p, q](double t) {
    // One wrap each way is enough, since a hue in [0, 360) shifted by a third stays between -1/3
    // and 4/3.
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 1.0 / 2) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
  };
  const double h = hsl.h / 360;
  // Red and blue read the same curve a third of a turn to either side of green. For hue 240 with s
  // = 1 and l = 0.5 they come to 0, 0 and 255.
  return TRgb{to_byte(channel(h + 1.0 / 3)), to_byte(channel(h)), to_byte(channel(h - 1.0 / 3))};
}

// Judged by HSL lightness, not luminance: pure blue has exactly 0.5 and counts as light, though
// its luminance is only 0.0722.
bool IsDarkWindow(TRgb window) { return ToHsl(window).l < 0.5; }

TRgb LiftLightness(TRgb colour, TRgb background, double ratio) {
  // A colour that already reads well is returned byte for byte, without a trip through HSL.
  if (ContrastRatio(colour, background) >= ratio) return colour;
  THsl hsl = ToHsl(colour);
  // With hue and saturation fixed, every channel grows with the lightness, so
  // the contrast against a darker background does too: search the least one.
  double low = hsl.l, high = 1.0;
  // `low` stays on the failing side, and `high` is the least lightness that passed, or the
  // untested 1.0. A colour darker than the background fits too: it fails until it has risen far
  // enough above it. On black, 4.5 needs a luminance of 4.5 * 0.05 - 0.05 = 0.175, so pure blue at
  // 0.0722 ends up paler, above lightness 0.5.
  for (int i = 0; i < 40; ++i) {
    const double mid = (low + high) / 2;
    hsl.l = mid;
    if (ContrastRatio(FromHsl(hsl), background) >= ratio)
      high = mid;
    else
      low = mid;
  }
  // The last `mid` may have failed, so the result is taken from `high`.
  hsl.l = high;
  TRgb lifted = FromHsl(hsl);
  // Rounding to bytes may lose a little; step on until it holds.
  while (ContrastRatio(lifted, background) < ratio && hsl.l < 1.0) {
    // The cap at 1.0 also ends the loop when no lightness is enough.
    hsl.l = std::min(1.0, hsl.l + 1.0 / 512);
    lifted = FromHsl(hsl);
  }
  // White can fall short of `ratio` as well: against 0x7F7F7F it reaches about 4.0. Callers get
  // the best lighter colour there, not the ratio asked for.
  return ContrastRatio(lifted, background) >= ratio ? lifted : TRgb{255, 255, 255};
}

TRgb TextColour(const TTokenStyle& style, TRgb window, TRgb window_text) {
  // The window text is lifted like a table colour, so a dark palette with dim text gets brighter
  // default text too. On a light window neither is tested for contrast.
  const TRgb colour = style.window_text ? window_text : style.text;
  return IsDarkWindow(window) ? LiftLightness(colour, window) : colour;
}

}  // namespace stylora
