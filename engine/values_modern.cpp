// Shorter spellings of a value that today's browsers read exactly as they
// read the longer one, but that some old browser reads otherwise or not at
// all: 2D transform functions for 3D ones with nothing in the third
// dimension, unquoted url() and font family names, no blank after ")".
#include <algorithm>
#include <array>
#include <vector>

#include "ascii.h"
#include "properties.h"
#include "targets.h"
#include "values.h"

namespace cssformat {
namespace {

bool Numeric(Tok k) { return k == Tok::Number || k == Tok::Percentage || k == Tok::Dimension; }

bool ZeroNumber(std::string_view token) {
  const NumberParts p = SplitNumber(token);
  auto zeros = [](std::string_view d) { return std::all_of(d.begin(), d.end(), [](char c) { return c == '0'; }); };
  return !p.exponent && (!p.whole.empty() || !p.fraction.empty()) && zeros(p.whole) && zeros(p.fraction);
}

bool AngleUnit(std::string_view lower) { return lower == "deg" || lower == "rad" || lower == "grad" || lower == "turn"; }

// One argument of a transform function: a single number token.
struct Arg {
  Tok kind;
  std::string text;  // as MinimalNumber writes it
  bool zero;
  std::string unit;  // lower case
};

// The arguments of the function at `open`: single numbers between commas,
// with the index of its ")". Nothing for anything else in it.
std::optional<std::pair<std::vector<Arg>, size_t>> NumberArgs(std::string_view text, const std::vector<Token>& toks,
                                                              size_t open) {
  std::vector<Arg> args;
  size_t i = open + 1;
  auto skip = [&] {
    while (i < toks.size() && toks[i].kind == Tok::Whitespace) ++i;
  };
  for (;;) {
    skip();
    if (i >= toks.size() || !Numeric(toks[i].kind) || toks[i].escaped) return std::nullopt;
    const std::string_view s = TokenText(text, toks[i]);
    if (SplitNumber(s).exponent) return std::nullopt;
    args.push_back({toks[i].kind, MinimalNumber(s), ZeroNumber(s), AsciiLower(SplitNumber(s).unit)});
    ++i;
    skip();
    if (i >= toks.size()) return std::nullopt;
    if (toks[i].kind == Tok::RightParen) return std::make_pair(std::move(args), i);
    if (toks[i].kind != Tok::Comma || args.size() == 4) return std::nullopt;
    ++i;
  }
}

// A length or percentage of translate(): zero without its unit. Nothing for
// a plain number other than zero, which is no length.
std::optional<std::string> Offset(const Arg& a) {
  if (a.zero) return std::string("0");
  if (a.kind == Tok::Number) return std::nullopt;
  return a.text;
}

// translate(x, y) in its shortest form.
std::string Translate(const std::string& x, const std::string& y) {
  if (y == "0") return "translate(" + x + ")";
  if (x == "0") return "translateY(" + y + ")";
  return "translate(" + x + "," + y + ")";
}

// scale(a, b) of two plain numbers in its shortest form.
std::string Scale(const std::string& a, const std::string& b) {
  if (a == b) return "scale(" + a + ")";
  if (b == "1") return "scaleX(" + a + ")";
  if (a == "1") return "scaleY(" + b + ")";
  return "scale(" + a + "," + b + ")";
}

// The shortest function that transforms as `name` (lower case, with its "(")
// does with `args`; nothing where it stays as written.
std::optional<std::string> MinimalTransform(std::string_view name, const std::vector<Arg>& args) {
  const size_t n = args.size();
  if (name == "translate(" || name == "translatex(" || name == "translate3d(") {
    if ((name == "translatex(" && n != 1) || (name == "translate(" && n > 2) || (name == "translate3d(" && n != 3)) {
      return std::nullopt;
    }
    std::vector<std::string> v;
    for (const Arg& a : args) {
      auto o = Offset(a);
      if (!o) return std::nullopt;
      v.push_back(std::move(*o));
    }
    if (name == "translate3d(") {
      if (args[2].kind == Tok::Percentage) return std::nullopt;  // no percentage in depth
      if (v[2] != "0") return v[0] == "0" && v[1] == "0" ? std::optional<std::string>("translateZ(" + v[2] + ")")
                                                          : std::nullopt;
    }
    return Translate(v[0], n == 1 ? std::string("0") : v[1]);
  }
  if (name == "scale(" || name == "scale3d(") {
    if ((name == "scale(" && (n < 1 || n > 2)) || (name == "scale3d(" && n != 3)) return std::nullopt;
    for (const Arg& a : args) {
      if (a.kind != Tok::Number) return std::nullopt;
    }
    if (name == "scale3d(" && args[2].text != "1") return std::nullopt;
    return Scale(args[0].text, n == 1 ? args[0].text : args[1].text);
  }
  // A turn about the z axis alone is rotate().
  if (name == "rotate3d(") {
    if (n != 4 || args[0].kind != Tok::Number || args[1].kind != Tok::Number || args[2].kind != Tok::Number ||
        !args[0].zero || !args[1].zero || args[2].zero || args[2].text[0] == '-') {
      return std::nullopt;
    }
    return MinimalTransform("rotate(", {args[3]});
  }
  if (name == "rotate(" || name == "rotatex(" || name == "rotatey(" || name == "rotatez(" || name == "skew(" ||
      name == "skewx(" || name == "skewy(") {
    if (n > (name == "skew(" ? 2u : 1u)) return std::nullopt;
    std::string out(name.substr(0, name.size() - 1));
    // Keep the author's case of the name: rotateX, skewY.
    out = name == "rotatex(" ? "rotateX(" : name == "rotatey(" ? "rotateY(" : name == "rotatez(" ? "rotateZ("
          : name == "skewx(" ? "skewX(" : name == "skewy(" ? "skewY(" : out + "(";
    for (size_t k = 0; k < n; ++k) {
      const Arg& a = args[k];
      if (!a.zero && (a.kind != Tok::Dimension || !AngleUnit(a.unit))) return std::nullopt;
      if (a.zero && a.kind != Tok::Number && !AngleUnit(a.unit)) return std::nullopt;
      out += (k ? "," : "") + (a.zero ? std::string("0") : a.text);
    }
    return out + ")";
  }
  return std::nullopt;
}

bool IdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

// One word of an unquoted family name: an identifier of ASCII letters,
// digits, "-" and "_", not one that a family list reads as a keyword.
bool FamilyWord(std::string_view w) {
  // Nor a word that starts with "-": unquoted, "-apple-system" is a
  // keyword of Safari's, quoted a family of that name.
  if (w.empty() || !IdentStart(w[0])) return false;
  if (!std::all_of(w.begin(), w.end(), [](char c) {
        return IdentStart(c) || (c >= '0' && c <= '9') || c == '-';
      })) {
    return false;
  }
  static constexpr std::array<std::string_view, 20> kReserved = {
      "inherit",   "initial",   "unset",      "revert",   "revert-layer", "default",       "serif",
      "sans-serif", "cursive",  "fantasy",    "monospace", "system-ui",   "emoji",         "math",
      "fangsong",  "ui-serif",  "ui-sans-serif", "ui-monospace", "ui-rounded", "blinkmacsystemfont"};
  const std::string lower = AsciiLower(w);
  return std::find(kReserved.begin(), kReserved.end(), lower) == kReserved.end();
}

// The family name of a quoted string as identifiers, or nothing where it
// must stay quoted.
std::optional<std::string> UnquotedFamily(std::string_view quoted) {
  if (quoted.size() < 3 || quoted.back() != quoted.front()) return std::nullopt;
  const std::string_view name = quoted.substr(1, quoted.size() - 2);
  size_t start = 0;
  for (;;) {
    const size_t space = name.find(' ', start);
    if (!FamilyWord(name.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start))) {
      return std::nullopt;
    }
    if (space == std::string_view::npos) break;
    start = space + 1;
  }
  return std::string(name);
}

// The address of a quoted url() that reads the same unquoted.
std::optional<std::string> UnquotedUrl(std::string_view quoted) {
  if (quoted.size() < 3 || quoted.back() != quoted.front()) return std::nullopt;
  const std::string_view address = quoted.substr(1, quoted.size() - 2);
  for (char ch : address) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7F || c == '"' || c == '\'' || c == '(' || c == ')' || c == '\\') return std::nullopt;
  }
  return std::string(address);
}

}  // namespace

std::optional<std::string> ModernValue(std::string_view name, std::string_view value) {
  std::vector<Token> toks;
  SyntaxError error;
  if (!Tokenize(value, toks, error)) return std::nullopt;
  const bool transform = name == "transform" || name == "-webkit-transform";
  const bool family = name == "font-family";
  std::string out;
  out.reserve(value.size());
  bool changed = false;
  int depth = 0;
  // The last token written at the top level, for the blank after it.
  const Token* prevTop = nullptr;
  auto nextSolid = [&](size_t i) {
    while (i < toks.size() && toks[i].kind == Tok::Whitespace) ++i;
    return i;
  };
  for (size_t i = 0; i < toks.size(); ++i) {
    const Token& t = toks[i];
    const std::string_view s = TokenText(value, t);
    if (depth == 0 && t.kind == Tok::Whitespace && prevTop &&
        (prevTop->kind == Tok::RightParen || prevTop->kind == Tok::Url) && i + 1 < toks.size()) {
      const Token& next = toks[i + 1];
      const bool word = next.kind == Tok::Ident || next.kind == Tok::Function || next.kind == Tok::Url ||
                        next.kind == Tok::Hash || next.kind == Tok::String || Numeric(next.kind);
      if (word && !NeedSeparator(value, *prevTop, next)) {
        changed = true;
        continue;
      }
    }
    if (t.kind == Tok::Function && !t.escaped) {
      const std::string fn = AsciiLower(s);
      if (fn == "url(") {
        const size_t str = nextSolid(i + 1);
        const size_t close = str < toks.size() ? nextSolid(str + 1) : str;
        if (close < toks.size() && toks[str].kind == Tok::String && !toks[str].escaped &&
            toks[close].kind == Tok::RightParen) {
          if (auto address = UnquotedUrl(TokenText(value, toks[str]))) {
            out += "url(" + *address + ")";
            changed = true;
            i = close;
            if (depth == 0) prevTop = &toks[close];
            continue;
          }
        }
      }
      if (transform && depth == 0) {
        if (auto args = NumberArgs(value, toks, i)) {
          if (auto shorter = MinimalTransform(fn, args->first)) {
            const std::string_view original =
                value.substr(t.begin, toks[args->second].end - t.begin);
            changed |= *shorter != original;
            out += *shorter;
            i = args->second;
            prevTop = &toks[i];
            continue;
          }
        }
      }
    }
    if (family && depth == 0 && t.kind == Tok::String && !t.escaped) {
      size_t before = i;
      while (before > 0 && toks[before - 1].kind == Tok::Whitespace) --before;
      const size_t after = nextSolid(i + 1);
      if ((before == 0 || toks[before - 1].kind == Tok::Comma) &&
          (after == toks.size() || toks[after].kind == Tok::Comma)) {
        if (auto plain = UnquotedFamily(s)) {
          out += *plain;
          changed = true;
          prevTop = &t;
          continue;
        }
      }
    }
    if (t.kind == Tok::Function || t.kind == Tok::LeftParen || t.kind == Tok::LeftSquare || t.kind == Tok::LeftCurly) {
      ++depth;
    } else if ((t.kind == Tok::RightParen || t.kind == Tok::RightSquare || t.kind == Tok::RightCurly) && depth > 0) {
      --depth;
    }
    out += s;
    if (depth == 0 && t.kind != Tok::Whitespace) prevTop = &t;
  }
  if (!changed) return std::nullopt;
  // What was written must come back as tokens of its own.
  std::vector<Token> check;
  if (!Tokenize(out, check, error)) return std::nullopt;
  return out;
}

}  // namespace cssformat

namespace cssformat {
namespace {

bool VendorPrefixed(std::string_view lower) {
  for (std::string_view p : {"-webkit-", "-moz-", "-ms-", "-o-"}) {
    if (lower.size() > p.size() && lower.substr(0, p.size()) == p) return true;
  }
  return false;
}

// One item of a transition list: its text, and the property it names where
// that is vendor-prefixed (lower case), with the text it would have under
// the unprefixed name.
struct Item {
  std::string text;
  std::string prefixed;
  std::string asTwin;
  std::string property;  // an unprefixed name given as a word of the item
};

}  // namespace

std::optional<std::string> TransitionWithoutPrefixes(const Target& target, std::string_view value) {
  std::vector<Token> toks;
  SyntaxError error;
  if (!Tokenize(value, toks, error)) return std::nullopt;
  std::vector<Item> items(1);
  int depth = 0;
  for (const Token& t : toks) {
    const std::string_view s = TokenText(value, t);
    if (t.kind == Tok::Comment || t.kind == Tok::BadUrl) return std::nullopt;
    if (depth == 0 && t.kind == Tok::Comma) {
      items.emplace_back();
      continue;
    }
    Item& item = items.back();
    if (t.kind == Tok::Function || t.kind == Tok::LeftParen || t.kind == Tok::LeftSquare) ++depth;
    if (t.kind == Tok::RightParen || t.kind == Tok::RightSquare) --depth;
    if (depth < 0 || t.kind == Tok::LeftCurly) return std::nullopt;
    if (depth == 0 && t.kind == Tok::Ident && !t.escaped) {
      const std::string lower = AsciiLower(s);
      if (VendorPrefixed(lower)) {
        if (!item.prefixed.empty()) return std::nullopt;  // no item names two properties
        item.prefixed = lower;
        item.text += s;
        item.asTwin += Unprefixed(lower);
        continue;
      }
      static constexpr std::array<std::string_view, 9> kKeywords = {
          "ease", "linear", "ease-in", "ease-out", "ease-in-out", "step-start", "step-end", "normal", "allow-discrete"};
      if (item.property.empty() && std::find(kKeywords.begin(), kKeywords.end(), lower) == kKeywords.end()) {
        item.property = lower;
      }
    }
    item.text += s;
    item.asTwin += s;
  }
  if (depth != 0 || items.size() < 2) return std::nullopt;
  auto trim = [](std::string& s) {
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    while (!s.empty() && s.back() == ' ') s.pop_back();
  };
  for (Item& item : items) {
    trim(item.text);
    trim(item.asTwin);
  }
  std::vector<bool> drop(items.size(), false);
  for (size_t k = 0; k < items.size(); ++k) {
    const Item& item = items[k];
    if (item.prefixed.empty()) continue;
    // A property no target browser knows transitions nothing.
    if (ReadByNone(target, item.prefixed)) {
      drop[k] = true;
      continue;
    }
    // Where every target browser reads the property unprefixed, the
    // prefixed name is the same property: an item for it later in the list
    // wins anyway, and an earlier one of the same timing says the same.
    const std::string_view bare = Unprefixed(item.prefixed);
    if (!ReadsUnprefixed(target, bare)) continue;
    for (size_t j = 0; j < items.size(); ++j) {
      if (j == k || drop[j] || !items[j].prefixed.empty() || items[j].property != bare) continue;
      if (j > k || items[j].text == item.asTwin) {
        drop[k] = true;
        break;
      }
    }
  }
  if (std::find(drop.begin(), drop.end(), true) == drop.end()) return std::nullopt;
  if (std::find(drop.begin(), drop.end(), false) == drop.end()) return std::nullopt;
  std::string out;
  for (size_t k = 0; k < items.size(); ++k) {
    if (drop[k]) continue;
    if (!out.empty()) out += ',';
    out += items[k].text;
  }
  return out;
}

}  // namespace cssformat
