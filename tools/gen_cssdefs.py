#!/usr/bin/env python3
"""Writes the CSS definition files of the syntax checker (data/cssdefs/).

Input: the W3C property tables of CSS1, CSS2 and CSS 2.1, their type and unit
tables, and the property list of current CSS, all as tab-separated files in
../shared/reference/ (relative to the repository root). Output: css.dat and
one sectioned .ini file per level. The output is committed; the build never
runs this script.

    python3 tools/gen_cssdefs.py [--reference DIR] [--output DIR] [--check]

--check writes nothing: it regenerates in memory and fails when the files on
disk differ, so a stale data file cannot slip through.

The checker's item model
------------------------
The checker does not parse a value grammar. Each property has a flat list of
items; every whitespace-separated token of a value must match one of them on
its own. So every grammar is flattened: keywords become items, the value
types the checker tests itself become the built-in item names (<length>,
<number>, <color>, ...), shared keyword lists become %types entries, and all
structure (juxtaposition, "||", "&&", multipliers, brackets) is dropped. The
files therefore accept every conformant value whose tokens are expressible,
plus some non-conformant orders and counts; that is the model, not a fault
of the data.

What the item model cannot express (such values are reported as invalid):
  * functional notation other than url(), rgb() with commas, and counter()/
    counters() inside `content`: calc(), var(), min()/max()/clamp(), rgba(),
    hsl(), rgb() with spaces, gradients, transforms, attr(), rect() of `clip`,
    repeat()/minmax() in grids, cubic-bezier()/steps(), filter functions,
    basic shapes;
  * author-chosen identifiers (<custom-ident>, <dashed-ident>, <identifier>):
    animation names, grid line and area names, container names, the CSS2
    `page` name. Counter names are checked by the checker itself;
  * a #hex colour directly followed by a comma (the colour test reads the
    comma as part of the word) and a number joined to "/" without spaces
    (16/9) outside `font`;
  * ranges and integer-ness: <integer> is written as <number>;
  * custom properties (--*) are not listed at all.

Design decisions
----------------
Time and frequency. The checker's time item "<timer>" takes its units from
the %units key "<frequency>" and accepts only whole numbers with an optional
"+". Real sheets write 0.5s, .3s and -1s (negative delays), so <timer> alone
would reject conformant values. The only decimal, signed test with a
configurable unit list is "<angle>". So the "<frequency>" units hold the time
and frequency units (for <timer>), the "<angle>" units hold the angle units
plus the time and frequency units (plus, in CSS General, fr for <flex>, dB
and st for the speech drafts), and a <time> or <frequency> in a grammar
becomes the two items "<timer>|<angle>". The price: a property that takes
angles also accepts a time (azimuth: 2s), and the other way round. CSS1 has
no angle, time or frequency values, so its file has neither key.

Commas after dimensions. The checker skips a comma after a keyword, a number
or a percentage, but the length and angle tests read "px," as the unit. In
levels whose grammars have comma-separated lists of dimensions (CSS2
text-shadow; transitions, animations, shadows and backgrounds in CSS General)
every unit is also listed with a trailing comma, so "1px, 2px" and ".3s, .5s"
pass as their keywords do. CSS1 and CSS 2.1 have no such list and keep plain
unit lists.

Colours. The checker's colour test knows only the sixteen HTML names, #rgb,
#rrggbb and rgb(). "<color>" in a grammar therefore becomes "<color>" plus
the type <named-color> (the level's colour keywords, the sixteen included so
that "red," in a comma list matches as a keyword) and, from CSS2 on,
<system-color>. A type named "<color>" is impossible: the type would replace
the built-in item and could only bring it back by naming itself.

Fonts. <family-name> becomes "<font>", which makes the checker accept
installed families and report unknown ones as a warning; generic families are
keywords (<generic-family>). <string> is deliberately not added to font-family,
or every quoted misspelling would pass silently.

inherit is left out of every list: the checker accepts it for every property.
CSS General adds the other CSS-wide keywords (<css-wide-keywords>) to every
property instead.

Shorthands and references. A reference to another property ('border-style',
<'margin-top'>) is replaced by that property's items; named types of the
standards (<border-style>, <margin-width>, <absolute-size>, ...) become %types
entries. A type that flattens to a single item is written in place; one that
flattens to nothing (a function-only type) is dropped. An item that the other
items of its list already stand for is dropped, so merged grammars read as one
list.

Slashes. Outside `font` (where the checker splits tokens at "/") a literal "/"
of a grammar becomes the keyword "/", so "border-radius: 12px / 8px",
"grid-row: 1 / 3" and "aspect-ratio: 16 / 9" pass.

CSS General lists every property of the three levels and the standard
properties of current CSS (status standard, or no status because the draft
is newer than the status data). Its grammar for a property is the current
grammar, plus every item of an older level that the current items do not
already cover, so a sheet that is valid in any of the levels stays valid.
transition-property and will-change name properties: their <custom-ident> is
written as the list of all property names (<property-name>).

<mixed> with sub entries is not used: sub lists are merged into the same flat
list as the value itself, so they would only split one list in two.
"""

import argparse
import csv
import os
import re
import sys

LEVELS = [
    # (name offered to the user, level id of the reference files, properties file)
    ("CSS Level 1", "css1", "css1-properties.tsv"),
    ("CSS Level 2", "css2", "css2-properties.tsv"),
    ("CSS Level 2.1", "css21", "css21-properties.tsv"),
]
GENERAL = "CSS General"
CURRENT = "CSS Current"
# The last line of every generated data file: the program takes a file whose
# header says it was generated and that lacks this line for one cut short.
END_LINE = "; end of data"

# Items the checker tests itself; anything else in angle brackets must be a
# %types key.
BUILTIN_ITEMS = {"<number>", "<length>", "<percentage>", "<angle>", "<timer>",
                 "<color>", "<url>", "<imageurl>", "<font>", "<string>", "<mixed>"}

# Properties whose counter syntax the checker checks itself. A <number> item
# would accept a lone integer before the counter test could report it.
COUNTER_BUILTIN = {"counter-reset", "counter-increment"}

# The checker splits `font` values at "/", so "/" never reaches it as a token.
SLASH_SEPARATED = {"font"}

# Placeholders of editors' drafts, not keywords.
DRAFT_PLACEHOLDERS = {"bikeshed-this"}

CSS_WIDE = ["initial", "unset", "revert", "revert-layer"]

# CSS Color 4 named colours (148).
NAMED_COLORS = """
aliceblue antiquewhite aqua aquamarine azure beige bisque black blanchedalmond
blue blueviolet brown burlywood cadetblue chartreuse chocolate coral
cornflowerblue cornsilk crimson cyan darkblue darkcyan darkgoldenrod darkgray
darkgreen darkgrey darkkhaki darkmagenta darkolivegreen darkorange darkorchid
darkred darksalmon darkseagreen darkslateblue darkslategray darkslategrey
darkturquoise darkviolet deeppink deepskyblue dimgray dimgrey dodgerblue
firebrick floralwhite forestgreen fuchsia gainsboro ghostwhite gold goldenrod
gray green greenyellow grey honeydew hotpink indianred indigo ivory khaki
lavender lavenderblush lawngreen lemonchiffon lightblue lightcoral lightcyan
lightgoldenrodyellow lightgray lightgreen lightgrey lightpink lightsalmon
lightseagreen lightskyblue lightslategray lightslategrey lightsteelblue
lightyellow lime limegreen linen magenta maroon mediumaquamarine mediumblue
mediumorchid mediumpurple mediumseagreen mediumslateblue mediumspringgreen
mediumturquoise mediumvioletred midnightblue mintcream mistyrose moccasin
navajowhite navy oldlace olive olivedrab orange orangered orchid
palegoldenrod palegreen paleturquoise palevioletred papayawhip peachpuff peru
pink plum powderblue purple rebeccapurple red rosybrown royalblue saddlebrown
salmon sandybrown seagreen seashell sienna silver skyblue slateblue slategray
slategrey snow springgreen steelblue tan teal thistle tomato turquoise violet
wheat white whitesmoke yellow yellowgreen
""".split()

# CSS Color 4 system colours; the CSS2 ones (deprecated there, still valid)
# come from the reference tables.
MODERN_SYSTEM_COLORS = """
accentcolor accentcolortext activetext buttonborder buttonface buttontext
canvas canvastext field fieldtext graytext highlight highlighttext linktext
mark marktext selecteditem selecteditemtext visitedtext
""".split()

# Units of current CSS for the length test.
MODERN_LENGTH_UNITS = """
em rem ex rex cap rcap ch rch ic ric lh rlh
vw svw lvw dvw vh svh lvh dvh vi svi lvi dvi vb svb lvb dvb
vmin svmin lvmin dvmin vmax svmax lvmax dvmax
cqw cqh cqi cqb cqmin cqmax
px cm mm q in pt pc
""".split()
MODERN_ANGLE_UNITS = ["deg", "grad", "rad", "turn"]
MODERN_EXTRA_DIMENSIONS = ["fr", "db", "st"]   # <flex>, <decibel>, <semitones>

# Value types of current CSS that the property syntaxes use, in the value
# definition syntax of the CSS standards (css-values, css-backgrounds,
# css-align, css-grid, css-display, css-fonts, css-color, ...). Only what the
# item model can use matters: function-only types are written as "" and
# vanish.
MODERN_TYPES = {
    "length-percentage": "<length> | <percentage>",
    "line-width": "<length> | thin | medium | thick",
    "line-style": "none | hidden | dotted | dashed | solid | double | groove | ridge | inset | outset",
    "outline-line-style": "none | dotted | dashed | solid | double | groove | ridge | inset | outset",
    "inset-value": "auto | <length-percentage>",
    "box-size": "<length-percentage> | min-content | max-content | fit-content"
                " | fit-content(<length-percentage>) | stretch | contain",
    "visual-box": "content-box | padding-box | border-box",
    "shape-box": "<visual-box> | margin-box | half-border-box",
    "geometry-box": "<shape-box> | fill-box | stroke-box | view-box",
    "coord-box": "content-box | padding-box | border-box | fill-box | stroke-box | view-box",
    "paint-box": "content-box | padding-box | border-box | fill-box | stroke-box",
    "position": "[ left | center | right | top | bottom | <length-percentage> ]"
                " | [ left | center | right ] && [ top | center | bottom ]"
                " | [ left | center | right | <length-percentage> ] [ top | center | bottom | <length-percentage> ]",
    "bg-position": "[ left | center | right | top | bottom | x-start | x-end | y-start | y-end"
                   " | block-start | block-end | inline-start | inline-end | <length-percentage> ]{1,4}",
    "bg-image": "<image> | none",
    "bg-size": "[ <length-percentage> | auto ]{1,2} | cover | contain",
    "bg-clip": "<visual-box> | border-area | text",
    "bg-layer": "<bg-image> || <bg-position> [ / <bg-size> ]? || <repeat-style> || <attachment>"
                " || <visual-box> || <visual-box>",
    "final-bg-layer": "<bg-layer> || <'background-color'>",
    "attachment": "scroll | fixed | local",
    "repetition": "repeat | space | round | no-repeat",
    "repeat-style": "repeat-x | repeat-y | repeat-block | repeat-inline | <repetition>{1,2}",
    "border-radius": "<length-percentage>{1,2}",
    "corner-shape-value": "round | scoop | bevel | notch | square | squircle | superellipse()",
    "image-1D": "",            # stripes() only
    "overflow-position": "unsafe | safe",
    "baseline-position": "[ first | last ]? && baseline",
    "self-position": "center | start | end | self-start | self-end | flex-start | flex-end",
    "content-position": "center | start | end | flex-start | flex-end",
    "content-distribution": "space-between | space-around | space-evenly | stretch",
    "baseline-metric": "text-bottom | alphabetic | ideographic | middle | central | mathematical"
                       " | hanging | text-top",
    "display-outside": "block | inline | run-in",
    "display-inside": "flow | flow-root | table | flex | grid | ruby",
    "display-listitem": "<display-outside>? && [ flow | flow-root ]? && list-item",
    "display-internal": "table-row-group | table-header-group | table-footer-group | table-row"
                        " | table-cell | table-column-group | table-column | table-caption"
                        " | ruby-base | ruby-text | ruby-base-container | ruby-text-container",
    "display-box": "contents | none",
    "display-legacy": "inline-block | inline-table | inline-flex | inline-grid",
    "grid-line": "auto | <custom-ident> | <integer> && <custom-ident>? | span && [ <integer> || <custom-ident> ]",
    "track-breadth": "<length-percentage> | <flex> | min-content | max-content | auto",
    "track-size": "<track-breadth> | minmax(<track-breadth>, <track-breadth>)"
                  " | fit-content(<length-percentage>)",
    "track-list": "[ <line-names>? <track-size> ]+ <line-names>?",
    "auto-track-list": "<track-list>",
    "explicit-track-list": "<track-list>",
    "line-names": "",          # names in brackets: author identifiers
    "line-name-list": "",
    "timeline-range-name": "cover | contain | entry | exit | entry-crossing | exit-crossing",
    "timeline-range-center-subject": "",
    "target-name": "<string>",
    "id": "",
    "paint": "none | <color> | <url> [ none | <color> ]? | context-fill | context-stroke",
    "marker-ref": "<url>",
    "clip-source": "<url>",
    "basic-shape": "",         # inset(), circle(), polygon(), path(), ...
    "offset-path": "<url>",
    "mask-reference": "none | <image>",
    "mask-layer": "<mask-reference> || <position> [ / <bg-size> ]? || <repeat-style> || <geometry-box>"
                  " || [ <geometry-box> | no-clip ] || <compositing-operator> || <masking-mode>",
    "masking-mode": "alpha | luminance | match-source",
    "compositing-operator": "add | subtract | intersect | exclude",
    "isolation-mode": "auto | isolate",
    "blend-mode": "normal | multiply | screen | overlay | darken | lighten | color-dodge | color-burn"
                  " | hard-light | soft-light | difference | exclusion | hue | saturation | color"
                  " | luminosity",
    "filter-value-list": "[ <url> ]+",
    "transform-list": "",
    "opacity-value": "<number> | <percentage>",
    "ratio": "<number> [ / <number> ]?",
    "text-edge": "[ text | ideographic | ideographic-ink ] | [ text | ideographic | ideographic-ink"
                 " | cap | ex | alphabetic ]",
    "autospace": "no-autospace | [ ideograph-alpha || ideograph-numeric || punctuation ]"
                 " || [ insert | replace ]",
    "spacing-trim": "space-all | normal | space-first | trim-start | trim-both | trim-all",
    "easing-function": "linear | ease | ease-in | ease-out | ease-in-out | step-start | step-end",
    "single-transition": "[ none | <single-transition-property> ] || <time> || <easing-function>"
                         " || <time> || <transition-behavior-value>",
    "single-transition-property": "all | <property-name>",
    "transition-behavior-value": "normal | allow-discrete",
    "single-animation": "<time> || <easing-function> || <time> || <single-animation-iteration-count>"
                        " || <single-animation-direction> || <single-animation-fill-mode>"
                        " || <single-animation-play-state> || [ none | <keyframes-name> ]",
    "single-animation-iteration-count": "infinite | <number>",
    "single-animation-direction": "normal | reverse | alternate | alternate-reverse",
    "single-animation-fill-mode": "none | forwards | backwards | both",
    "single-animation-play-state": "running | paused",
    "single-animation-composition": "replace | add | accumulate",
    "keyframes-name": "<custom-ident> | <string>",
    "animation-action": "none | play | play-once | play-forwards | play-backwards | pause | reset | replay",
    "event-function": "",
    "animateable-feature": "scroll-position | contents | <property-name>",
    "shadow": "<color>? && [ <length>{2} <length>? ]",
    "spread-shadow": "<color>? && [ [ none | <length>{2} ] [ <length> <length>? ]? ] && [ inset | outset ]?",
    "absolute-size": "xx-small | x-small | small | medium | large | x-large | xx-large | xxx-large",
    "relative-size": "larger | smaller",
    "generic-font-family": "serif | sans-serif | system-ui | cursive | fantasy | math | monospace"
                           " | ui-serif | ui-sans-serif | ui-monospace | ui-rounded | emoji | fangsong",
    "system-font-family-name": "caption | icon | menu | message-box | small-caption | status-bar",
    "font-variant-css2": "normal | small-caps",
    "font-width-css3": "normal | ultra-condensed | extra-condensed | condensed | semi-condensed"
                       " | semi-expanded | expanded | extra-expanded | ultra-expanded",
    "font-weight-absolute": "normal | bold | <number>",
    "font-feature-value-name": "<custom-ident>",
    "feature-tag-value": "<opentype-tag> [ <integer> | on | off ]?",
    "opentype-tag": "<string>",
    "palette-identifier": "<dashed-ident>",
    "common-lig-values": "common-ligatures | no-common-ligatures",
    "discretionary-lig-values": "discretionary-ligatures | no-discretionary-ligatures",
    "historical-lig-values": "historical-ligatures | no-historical-ligatures",
    "contextual-alt-values": "contextual | no-contextual",
    "numeric-figure-values": "lining-nums | oldstyle-nums",
    "numeric-spacing-values": "proportional-nums | tabular-nums",
    "numeric-fraction-values": "diagonal-fractions | stacked-fractions",
    "east-asian-variant-values": "jis78 | jis83 | jis90 | jis04 | simplified | traditional",
    "east-asian-width-values": "full-width | proportional-width",
    "content-list": "[ <string> | <counter> | <quote> | contents | <image> | <target> | <leader()>"
                    " | <attr()> ]+",
    "quote": "open-quote | close-quote | no-open-quote | no-close-quote",
    "target": "",
    "content-replacement": "<image>",
    "content-level": "element | content | text | attr() | counter() | counters()",
    "alt-text": "[ <string> | <counter> | <attr()> ]+",
    "counter-style": "<counter-style-name> | symbols()",
    "counter-style-name": "decimal | decimal-leading-zero | arabic-indic | armenian | upper-armenian"
                          " | lower-armenian | bengali | cambodian | khmer | cjk-decimal | devanagari"
                          " | georgian | gujarati | gurmukhi | hebrew | kannada | lao | malayalam"
                          " | mongolian | myanmar | oriya | persian | lower-roman | upper-roman"
                          " | tamil | telugu | thai | tibetan | lower-alpha | lower-latin"
                          " | upper-alpha | upper-latin | lower-greek | hiragana | hiragana-iroha"
                          " | katakana | katakana-iroha | disc | circle | square | disclosure-open"
                          " | disclosure-closed | cjk-earthly-branch | cjk-heavenly-stem"
                          " | cjk-ideographic | japanese-informal | japanese-formal"
                          " | korean-hangul-formal | korean-hanja-informal | korean-hanja-formal"
                          " | simp-chinese-informal | simp-chinese-formal | trad-chinese-informal"
                          " | trad-chinese-formal | ethiopic-numeric",
    "counter-name": "<custom-ident>",
    "reversed-counter-name": "",   # reversed() only
    "cursor-image": "<url> <number>{2}?",
    "cursor-predefined": "auto | default | none | context-menu | help | pointer | progress | wait"
                         " | cell | crosshair | text | vertical-text | alias | copy | move | no-drop"
                         " | not-allowed | grab | grabbing | e-resize | n-resize | ne-resize"
                         " | nw-resize | s-resize | se-resize | sw-resize | w-resize | ew-resize"
                         " | ns-resize | nesw-resize | nwse-resize | col-resize | row-resize"
                         " | all-scroll | zoom-in | zoom-out",
    "compat-auto": "searchfield | textarea | checkbox | radio | menulist | listbox | meter"
                   " | progress-bar | button",
    "compat-special": "textfield | menulist-button",
    "generic-voice": "[ <age>? <gender> <integer>? ]",
    "age": "child | young | old",
    "gender": "male | female | neutral",
    "voice-family-name": "<string> | <custom-ident>+",
    # The rule lists of css-gaps: repeat() aside, a list of widths, styles or
    # colours.
    "line-width-list": "<line-width>+",
    "auto-line-width-list": "<line-width>+",
    "line-style-list": "<line-style>+",
    "auto-line-style-list": "<line-style>+",
    "line-color-list": "<color>+",
    "auto-line-color-list": "<color>+",
    "gap-rule-list": "<line-width> || <line-style> || <color>",
    "gap-auto-rule-list": "<line-width> || <line-style> || <color>",
}

# Value types that the checker tests itself, or that the item model cannot
# express at all (empty list). Shared by every level: a type name means the
# same thing in each standard.
def builtin_items(name, profile):
    if name in ("length",):
        return ["<length>"]
    if name == "percentage":
        return ["<percentage>"]
    if name in ("number", "integer"):
        return ["<number>"]
    if name == "angle":
        return ["<angle>"]
    if name in ("time", "frequency"):
        return ["<timer>", "<angle>"]
    if name in ("flex", "decibel", "semitones"):
        return ["<angle>"]
    if name == "color":
        items = ["<color>"]
        for t in ("named-color", "system-color"):
            if t in profile.type_sources:
                items += profile.type_items(t)
        return items
    if name in ("url", "uri"):
        return ["<url>"]
    if name == "image":
        return ["<imageurl>"]
    if name == "string":
        return ["<string>"]
    if name in ("family-name", "font-family-name"):
        return ["<font>"]
    # Quoted voice names, as quoted font family names.
    if name in ("specific-voice",):
        return ["<string>"]
    # Author identifiers and functions: nothing a single item could match.
    # <counter> appears only in `content`, whose counter() the checker tests.
    if name in ("identifier", "custom-ident", "dashed-ident", "counter", "shape"):
        return []
    if name.endswith("()"):
        return []
    return None


TOKEN_RE = re.compile(r"""
    (?P<space>\s+)
  | (?P<type><[^<>]*>)
  | (?P<propref>'[A-Za-z0-9-]+')
  | (?P<func>[A-Za-z-][A-Za-z0-9-]*\()
  | (?P<op>\|\||&&|\||\[|\]|\?|\*|\+|\#|!|,|/|\{[^}]*\}|\))
  | (?P<kw>[A-Za-z0-9-][A-Za-z0-9_.-]*)
""", re.X)


def tokenize(grammar):
    """Yields (kind, text) of a value definition; function calls are skipped whole."""
    pos, depth = 0, 0
    while pos < len(grammar):
        m = TOKEN_RE.match(grammar, pos)
        if not m:
            raise ValueError(f"cannot read grammar at {grammar[pos:]!r} in {grammar!r}")
        pos = m.end()
        kind = m.lastgroup
        text = m.group()
        if kind == "space":
            continue
        if kind == "func":
            depth += 1
            continue
        if depth:
            # Inside a function: only its parentheses matter.
            if kind == "op" and text == ")":
                depth -= 1
            continue
        if kind == "op" and text == ")":
            raise ValueError(f"unbalanced ')' in {grammar!r}")
        yield kind, text
    if depth:
        raise ValueError(f"unclosed function in {grammar!r}")


class GrammarError(Exception):
    pass


class Profile:
    """One definition file: its property grammars, types and units."""

    def __init__(self, name):
        self.name = name
        self.properties = []          # names to list, in output order
        self.prop_sources = {}        # property -> [grammar, ...], best first
        self.ref_sources = {}         # grammars for references to unlisted properties
        self.level_grammars = {}      # level -> {property: grammar}, for CSS General
        self.type_sources = {}        # type name (no brackets) -> [grammar, ...]
        self.units = {}               # %units key -> [unit, ...]
        self.comma_units = False
        self.css_wide = False
        self.types_out = {}           # "<name>" -> [item, ...]
        self._type_memo = {}
        self._prop_memo = {}
        self._stack = []

    # -- flattening -------------------------------------------------------

    def flatten(self, grammar, prop, level=None):
        """Items of a grammar; `level` names the table whose grammars its
        property references mean (None: this profile's own properties)."""
        items = []
        for kind, text in tokenize(grammar):
            if kind == "kw":
                kw = text.lower()
                if kw == "inherit" or kw in DRAFT_PLACEHOLDERS:
                    continue
                add_items(items, [kw])
            elif kind == "type":
                inner = text[1:-1].strip()
                if inner.startswith("'"):
                    add_items(items, self.property_items(inner.strip("'"), level))
                else:
                    add_items(items, self.named_items(inner.split()[0], level))
            elif kind == "propref":
                add_items(items, self.property_items(text.strip("'"), level))
            elif text == "/" and prop not in SLASH_SEPARATED:
                add_items(items, ["/"])
        return items

    def named_items(self, name, level=None):
        b = builtin_items(name, self)
        if b is not None:
            return b
        if name in self.type_sources:
            return self.type_items(name)
        # CSS1 names a property's values as <font-style>, <border-style>, ...
        if name in self.prop_sources or name in self.ref_sources:
            return self.property_items(name, level)
        raise GrammarError(f"{self.name}: unknown type <{name}>")

    def type_items(self, name):
        """Items that stand for type `name` in a grammar."""
        if name in self._type_memo:
            return self._type_memo[name]
        key = "type " + name
        if key in self._stack:
            raise GrammarError(f"{self.name}: type <{name}> refers to itself via {self._stack}")
        self._stack.append(key)
        items = []
        for g in self.type_sources[name]:
            add_items(items, self.flatten(g, None))
        self._stack.pop()
        if len(items) <= 1:
            result = items          # empty or an alias: written in place
        else:
            self.types_out["<" + name + ">"] = items
            result = ["<" + name + ">"]
        self._type_memo[name] = result
        return result

    def property_items(self, prop, level=None):
        """Items of a property: of its grammar in the table `level`, or (None)
        of all its grammars in this profile, the best one first."""
        memo = (prop, level)
        if memo in self._prop_memo:
            return self._prop_memo[memo]
        key = f"property {prop} ({level})"
        if key in self._stack:
            raise GrammarError(f"{self.name}: property {prop} refers to itself via {self._stack}")
        if level is not None:
            if prop not in self.level_grammars[level]:
                raise GrammarError(f"{self.name}: {level} refers to unknown property {prop}")
            sources = [(level, self.level_grammars[level][prop])]
        else:
            sources = self.prop_sources.get(prop) or self.ref_sources.get(prop)
            if not sources:
                raise GrammarError(f"{self.name}: reference to unknown property {prop}")
        self._stack.append(key)
        items = self.flatten(sources[0][1], prop, sources[0][0])
        # Older grammars add only what the best one does not already cover.
        for src_level, g in sources[1:]:
            covered = self.leaves(items)
            for item in self.flatten(g, prop, src_level):
                if not self.covered_by(item, covered):
                    add_items(items, [item])
                    covered |= self.leaves([item])
        self._stack.pop()
        self._prop_memo[memo] = items
        return items

    def prune(self, items):
        """Drops items that the others already stand for (smallest first), so
        a union of grammars reads as one list."""
        items = list(items)
        for item in sorted(items, key=lambda i: len(self.leaves([i]))):
            others = [i for i in items if i != item]
            if self.covered_by(item, self.leaves(others)):
                items = others
        return items

    def covered_by(self, item, covered):
        for leaf in self.leaves([item]):
            if leaf in covered:
                continue
            if "<number>" in covered and re.fullmatch(r"[0-9]+", leaf):
                continue     # font-weight 100 ... 900 under <number>
            return False
        return True

    def leaves(self, items, seen=None):
        """The keywords and built-in items a list finally stands for."""
        out = set()
        seen = seen or set()
        for item in items:
            if item in self.types_out and item not in seen:
                out |= self.leaves(self.types_out[item], seen | {item})
            elif item == "<imageurl>":
                out.add("<url>")     # the same test
            else:
                out.add(item.lower())
        return out

    # -- output ----------------------------------------------------------

    def value_of(self, prop):
        items = self.prune(self.property_items(prop))
        if prop in COUNTER_BUILTIN:
            items = [i for i in items if i != "<number>"]
        if self.css_wide:
            add_items(items, ["<css-wide-keywords>"])
        return items

    def render(self, header):
        values = {p: self.value_of(p) for p in self.properties}
        used = set()

        def use(items):
            for i in items:
                if i in self.types_out and i not in used:
                    used.add(i)
                    use(self.types_out[i])
        for items in values.values():
            use(items)

        lines = [f"; {self.name}: definitions of the syntax checker."] + \
                [f"; {h}" for h in header] + [""]
        lines.append("[%properties]")
        lines += self.properties
        lines.append("")
        lines.append("[%types]")
        for t in sorted(used):
            lines.append(f"{t}={'|'.join(self.prune(self.types_out[t]))}")
        lines.append("")
        lines.append("[%units]")
        for key in ("<length>", "<angle>", "<frequency>", "<percentage>"):
            if key in self.units:
                units = self.units[key]
                if self.comma_units and key != "<percentage>":
                    units = units + [u + "," for u in units]
                lines.append(f"{key}={'|'.join(units)}")
        lines.append("")
        for p in self.properties:
            lines.append(f"[{p}]")
            lines.append(f"value={'|'.join(values[p])}")
            lines.append("")
        return "\n".join(lines)


def add_items(items, new):
    have = {i.lower() for i in items}
    for i in new:
        if i.lower() not in have:
            items.append(i)
            have.add(i.lower())


# -- reference tables ---------------------------------------------------------

def read_tsv(path):
    with open(path, encoding="utf-8", newline="") as f:
        return list(csv.DictReader(f, delimiter="\t", quoting=csv.QUOTE_NONE))


def type_grammar(definition):
    """The grammar part of a css-types definition: remarks after " -- " or in
    a trailing parenthesis are prose."""
    text = definition.split(" -- ")[0].strip()
    text = re.sub(r"\s*\([^()]*\)\s*$", "", text)
    return text


# css-types rows whose definition is prose; their meaning is built in.
PROSE_TYPES = {"<length>", "<percentage>", "<color>", "<url>", "<uri>", "<integer>",
               "<number>", "<counter>", "<angle>", "<time>", "<frequency>", "<string>",
               "<identifier>", "<shape>", "<family-name>", "<specific-voice>",
               "<'property-name'>", "<color> (system colors)"}


def level_tables(refdir):
    types = {}    # level -> {name: grammar}
    colors = {}   # level -> (named, system)
    for row in read_tsv(os.path.join(refdir, "css-types.tsv")):
        level, t, d = row["level"], row["type"], row["definition"]
        named, system = colors.setdefault(level, ([], []))
        if t == "<color>":
            m = re.search(r"Keywords \(\d+[^)]*\):\s*([a-z |]+)", d)
            if not m:
                raise GrammarError(f"{level}: no colour keywords in {d!r}")
            named += [k.strip() for k in m.group(1).split("|") if k.strip()]
        elif t == "<color> (system colors)":
            system += [k.strip().lower() for k in d.split(" -- ")[0].split("|")]
        if t in PROSE_TYPES:
            continue
        types.setdefault(level, {})[t[1:-1]] = type_grammar(d)
    units = {}
    for row in read_tsv(os.path.join(refdir, "css-units.tsv")):
        units.setdefault(row["level"], {})[row["kind"]] = row["units"].split("|")
    return types, colors, units


def level_units(u):
    """%units of a CSS level; see the module comment on time and frequency."""
    out = {"<length>": u["length"], "<percentage>": u["percentage"]}
    timefreq = u.get("time", []) + u.get("frequency", [])
    if "angle" in u:
        out["<angle>"] = u["angle"] + timefreq
    if timefreq:
        out["<frequency>"] = timefreq
    return out


def build(refdir):
    ltypes, lcolors, lunits = level_tables(refdir)
    level_rows = {}
    profiles = []
    for title, level, fname in LEVELS:
        rows = read_tsv(os.path.join(refdir, fname))
        level_rows[level] = {r["name"]: r["values"] for r in rows}
        p = Profile(title)
        p.properties = [r["name"] for r in rows]
        p.prop_sources = {r["name"]: [(None, r["values"])] for r in rows}
        p.type_sources = {k: [v] for k, v in ltypes.get(level, {}).items()}
        named, system = lcolors[level]
        p.type_sources["named-color"] = [" | ".join(named)]
        if system:
            p.type_sources["system-color"] = [" | ".join(system)]
        p.units = level_units(lunits[level])
        # CSS2 text-shadow is a comma list of lengths.
        p.comma_units = level == "css2"
        profiles.append(p)

    # CSS General
    modern = read_tsv(os.path.join(refdir, "modern-properties.tsv"))
    extra = read_tsv(os.path.join(refdir, "modern-properties-extra.tsv"))
    standard = {r["name"]: r["syntax"] for r in modern
                if r["status"] in ("standard", "") and r["name"] != "--*"}
    g = Profile(GENERAL)
    names = set(standard)
    for rows in level_rows.values():
        names |= set(rows)
    g.properties = sorted(names)
    for prop in g.properties:
        # The current grammar first; a level's grammar means that level's
        # properties where it names one.
        src = []
        if prop in standard:
            src.append((None, standard[prop]))
        for level in ("css21", "css2", "css1"):
            if prop in level_rows[level]:
                src.append((level, level_rows[level][prop]))
        g.prop_sources[prop] = src
    g.level_grammars = level_rows
    # Properties that standard syntaxes refer to but that are not listed
    # themselves (experimental or obsolete ones).
    for r in modern + extra:
        if r["name"] not in g.prop_sources and r["syntax"]:
            g.ref_sources[r["name"]] = [(None, r["syntax"])]
    for level in ("css1", "css2", "css21"):
        for k, v in ltypes.get(level, {}).items():
            g.type_sources.setdefault(k, []).append(v)
    for k, v in MODERN_TYPES.items():
        g.type_sources.setdefault(k, []).insert(0, v)
    if len(NAMED_COLORS) != 148:
        raise GrammarError(f"expected 148 named colours, have {len(NAMED_COLORS)}")
    g.type_sources["named-color"] = [" | ".join(NAMED_COLORS + ["transparent", "currentcolor"])]
    system = list(MODERN_SYSTEM_COLORS)
    add_items(system, lcolors["css21"][1])
    g.type_sources["system-color"] = [" | ".join(system)]
    g.type_sources["property-name"] = [" | ".join(g.properties)]
    g.type_sources["css-wide-keywords"] = [" | ".join(CSS_WIDE)]
    g.css_wide = True
    g.comma_units = True
    u21 = lunits["css21"]
    g.units = {
        "<length>": MODERN_LENGTH_UNITS,
        "<angle>": MODERN_ANGLE_UNITS + u21["time"] + u21["frequency"] + MODERN_EXTRA_DIMENSIONS,
        "<frequency>": u21["time"] + u21["frequency"],
        "<percentage>": u21["percentage"],
    }
    # The type is added by value_of, not by a grammar: register it.
    g.type_items("css-wide-keywords")
    profiles.append(g)
    return profiles


HEADER = [
    "Generated by tools/gen_cssdefs.py from the W3C property, type and unit tables",
    "and the current CSS property list; edit the generator, not this file.",
    "Sections: %properties (names), one section per property (value=items),",
    "%types (shared item lists), %units (units after a number, lower case).",
]


# -- checks on the output, reading it as the checker's file reader does -------

def read_datafile(text):
    sections = []
    for line in re.split(r"\r\n|\r|\n", text):
        if line == "" or line.startswith(";"):
            continue
        if line.startswith("[") and line.endswith("]"):
            sections.append((line[1:-1], []))
        elif sections:
            sections[-1][1].append(line)
    return sections


def section(sections, name):
    for n, lines in sections:
        if n.lower() == name.lower():
            return lines
    return None


def get_string(sections, sec, key, default=None):
    lines = section(sections, sec)
    if lines is None:
        return default
    for line in lines:
        if "=" in line and line.split("=", 1)[0].lower() == key.lower():
            return line.split("=", 1)[1]
    return default


def expand_value(sections, value, limit=100000):
    """The allowed items of a value, by the checker's type walk (fonts left out)."""
    items = []
    add_items(items, value.split("|"))
    i = 0
    steps = 0
    while i < len(items):
        steps += 1
        if steps > limit:
            raise GrammarError("type expansion does not end")
        t = get_string(sections, "%types", items[i], "")
        if items[i] != "<font>" and t:
            del items[i]
            add_items(items, t.split("|"))
            continue
        i += 1
    return items


ITEM_RE = re.compile(r"^[a-z0-9][a-z0-9.-]*$|^-[a-z][a-z0-9.-]*$|^/$")


def check_file(title, text, expected_props=None):
    problems = []
    if not text.isascii():
        problems.append("non-ASCII characters")
    sections = read_datafile(text)
    names = [n.lower() for n, _ in sections]
    if len(names) != len(set(names)):
        problems.append("a section header is written twice")
    props = section(sections, "%properties")
    if not props:
        return [f"{title}: no %properties"]
    if len({p.lower() for p in props}) != len(props):
        problems.append("a property is listed twice")
    if expected_props is not None and set(props) != set(expected_props):
        problems.append(f"properties differ from the table: {set(props) ^ set(expected_props)}")
    types = {}
    for line in section(sections, "%types") or []:
        if "=" not in line:
            problems.append(f"%types line without '=': {line!r}")
            continue
        k, v = line.split("=", 1)
        types[k] = v
        if not v:
            problems.append(f"empty type {k}")
    # No type may reach itself.
    state = {}

    def visit(t, path):
        state[t] = 1
        for item in types[t].split("|"):
            if item in types:
                if state.get(item) == 1:
                    problems.append(f"type cycle: {' -> '.join(path + [item])}")
                elif item not in state:
                    visit(item, path + [item])
        state[t] = 2
    for t in types:
        if t not in state:
            visit(t, [t])
    units = section(sections, "%units") or []
    for line in units:
        k, _, v = line.partition("=")
        if k not in ("<length>", "<angle>", "<frequency>", "<percentage>"):
            problems.append(f"unknown %units key {k!r}")
        if v != v.lower():
            problems.append(f"%units {k} not lower case")
    for p in props:
        if not re.fullmatch(r"-?[a-z][a-z0-9-]*", p):
            problems.append(f"property name {p!r} is not a plain identifier")
        value = get_string(sections, p, "value")
        if not value:
            problems.append(f"{p}: no value")
            continue
        if value.startswith("<mixed>"):
            problems.append(f"{p}: <mixed> is not used by this generator")
        for item in value.split("|"):
            if item != item.strip() or not item:
                problems.append(f"{p}: blank or padded item {item!r}")
            elif item.startswith("<") and item not in BUILTIN_ITEMS and item not in types:
                problems.append(f"{p}: {item} is neither built in nor a type")
        try:
            allowed = expand_value(sections, value)
        except GrammarError as e:
            problems.append(f"{p}: {e}")
            continue
        for item in allowed:
            if item.startswith("<"):
                if item not in BUILTIN_ITEMS:
                    problems.append(f"{p}: item {item} stays unexpanded")
            elif not ITEM_RE.match(item):
                problems.append(f"{p}: odd keyword {item!r}")
        if all(i in CSS_WIDE for i in allowed):
            problems.append(f"{p}: no item beyond the CSS-wide keywords")
    return [f"{title}: {m}" for m in problems]


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--reference", default=os.path.join(root, "..", "shared", "reference"),
                    help="folder of the reference .tsv files")
    ap.add_argument("--output", default=os.path.join(root, "data", "cssdefs"))
    ap.add_argument("--check", action="store_true",
                    help="compare with the files on disk instead of writing them")
    args = ap.parse_args()

    try:
        profiles = build(args.reference)
        # The current level's definitions come from tools/gen_current_css.mjs;
        # it is listed last, after the classic levels written here.
        files = {"css.dat": "\n".join([p.name for p in profiles] + [CURRENT]) + "\n"}
        problems = []
        for p, (_, _, fname) in zip(profiles, LEVELS + [(None, None, None)]):
            text = p.render(HEADER) + "\n" + END_LINE + "\n"
            expected = None
            if fname:
                expected = [r["name"] for r in read_tsv(os.path.join(args.reference, fname))]
            problems += check_file(p.name, text, expected)
            files[p.name + ".ini"] = text
    except (GrammarError, ValueError) as e:
        sys.exit(f"gen_cssdefs: {e}")
    if problems:
        sys.exit("gen_cssdefs: the generated files are not sound:\n  " + "\n  ".join(problems))

    stale = []
    for fname, text in files.items():
        path = os.path.join(args.output, fname)
        if args.check:
            try:
                with open(path, encoding="ascii", newline="") as f:
                    if f.read() != text:
                        stale.append(fname)
            except FileNotFoundError:
                stale.append(fname)
        else:
            os.makedirs(args.output, exist_ok=True)
            with open(path, "w", encoding="ascii", newline="") as f:
                f.write(text)
    if stale:
        sys.exit("gen_cssdefs: out of date, run tools/gen_cssdefs.py: " + ", ".join(stale))
    for p in profiles:
        print(f"{p.name}: {len(p.properties)} properties")


if __name__ == "__main__":
    main()
