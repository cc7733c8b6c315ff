// Shorthands: the longhands of one family, each declared once, become their
// shorthand where it sets exactly what they set and a browser reads it as
// it read them.
#include "optimize_block.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ascii.h"
#include "properties.h"

namespace cssformat::opt {
namespace {

// Top-level parts of a value: blank-separated components, with a function
// or bracket group as one. Commas and slashes count as parts of their own.
std::vector<std::string> Components(std::string_view text) {
  std::vector<Token> toks;
  SyntaxError error;
  std::vector<std::string> parts;
  if (!Tokenize(text, toks, error)) return parts;
  Brackets brackets;
  std::string current;
  for (const Token& t : toks) {
    const Tok k = t.kind;
    if (brackets.Top() && k == Tok::Whitespace) {
      if (!current.empty()) parts.push_back(std::move(current));
      current.clear();
      continue;
    }
    if (brackets.Top() && (k == Tok::Comma || (k == Tok::Delim && TokenText(text, t) == "/"))) {
      if (!current.empty()) parts.push_back(std::move(current));
      current.clear();
      parts.emplace_back(TokenText(text, t));
      continue;
    }
    brackets.Step(t, text);
    current += TokenText(text, t);
  }
  if (!current.empty()) parts.push_back(std::move(current));
  return parts;
}

bool OneComponent(const std::string& v) {
  const auto parts = Components(v);
  return parts.size() == 1 && parts[0] != "," && parts[0] != "/";
}

bool HasSeparator(const std::string& v) {
  const auto parts = Components(v);
  return std::any_of(parts.begin(), parts.end(), [](const std::string& p) { return p == "," || p == "/"; });
}

// Whether `value` can be a value of the longhand `name`, as far as a
// shorthand needs to know: each of its words of a kind the longhand takes.
bool Plausible(std::string_view name, const std::string& value) {
  static const std::unordered_set<std::string> kStyles = {
      "none", "hidden", "dotted", "dashed", "solid", "double", "groove", "ridge", "inset", "outset"};
  static const std::unordered_set<std::string> kSizes = {
      "xx-small", "x-small", "small", "medium", "large", "x-large", "xx-large", "xxx-large", "larger", "smaller"};
  static const std::unordered_set<std::string> kBackground = {
      "repeat", "repeat-x", "repeat-y", "no-repeat", "space", "round", "scroll", "fixed", "local", "left",
      "right", "top", "bottom", "center", "auto", "cover", "contain", "none"};
  auto ends = [&](std::string_view suffix) {
    return name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
  };
  auto starts = [&](std::string_view prefix) { return name.substr(0, prefix.size()) == prefix; };
  const std::vector<std::string> words = Components(value);
  if (words.empty()) return false;
  for (const std::string& w : words) {
    std::vector<Token> toks;
    SyntaxError error;
    if (!Tokenize(w, toks, error) || toks.empty()) return false;
    const Tok k = toks[0].kind;
    const std::string lower = AsciiLower(w);
    const bool quantity = k == Tok::Number || k == Tok::Dimension || k == Tok::Percentage || k == Tok::Function;
    const bool negative = w[0] == '-';
    bool ok;
    if (name == "font-size") {
      ok = (quantity && !negative) || kSizes.count(lower);
    } else if (starts("font-")) {
      ok = true;  // checked by the shorthand's own builder
    } else if (starts("margin-")) {
      ok = quantity || lower == "auto";
    } else if (starts("padding-")) {
      ok = quantity && !negative;
    } else if (ends("-radius")) {
      ok = quantity && !negative;
    } else if (ends("-width")) {
      ok = (quantity && !negative) || lower == "thin" || lower == "medium" || lower == "thick";
    } else if (ends("-style")) {
      ok = kStyles.count(lower) || (name == "outline-style" && lower == "auto");
    } else if (ends("-color")) {
      ok = k == Tok::Hash || k == Tok::Ident || k == Tok::Function;
    } else if (name == "list-style-position") {
      ok = lower == "inside" || lower == "outside";
    } else if (name == "list-style-type") {
      ok = k == Tok::Ident || k == Tok::String || k == Tok::Function;
    } else if (name == "list-style-image" || name == "background-image") {
      ok = lower == "none" || k == Tok::Url || k == Tok::Function;
    } else if (name == "line-height") {
      ok = (quantity && !negative) || lower == "normal";
    } else if (starts("background-") && name != "background-color") {
      ok = (quantity && name != "background-attachment" && name != "background-repeat") || kBackground.count(lower) ||
           name == "background-origin" || name == "background-clip";
    } else {
      ok = true;  // checked by the shorthand's own builder
    }
    if (!ok || (toks.size() > 1 && k != Tok::Function)) return false;
  }
  return true;
}

std::optional<std::string> Box(const std::vector<std::string>& v) {
  for (const auto& x : v) {
    if (!OneComponent(x)) return std::nullopt;
  }
  const std::string &t = v[0], &r = v[1], &b = v[2], &l = v[3];
  if (l != r) return t + " " + r + " " + b + " " + l;
  if (b != t) return t + " " + r + " " + b;
  if (r != t) return t + " " + r;
  return t;
}

std::optional<std::string> Spaced(const std::vector<std::string>& v) {
  std::string out;
  for (const auto& x : v) {
    if (!OneComponent(x)) return std::nullopt;
    if (!out.empty()) out += ' ';
    out += x;
  }
  return out;
}

std::optional<std::string> AllEqual(const std::vector<std::string>& v) {
  for (const auto& x : v) {
    if (x != v[0]) return std::nullopt;
  }
  return v[0];
}

template <size_t N>
bool In(const std::string& v, const std::array<std::string_view, N>& list) {
  const std::string lower = AsciiLower(v);
  return std::find(list.begin(), list.end(), lower) != list.end();
}

// font-style, font-variant, font-weight, font-stretch, font-size,
// line-height, font-family; "normal" parts are left out, since the
// shorthand sets them to just that.
std::optional<std::string> Font(const std::vector<std::string>& v) {
  static constexpr std::array<std::string_view, 3> kStyles = {"normal", "italic", "oblique"};
  static constexpr std::array<std::string_view, 2> kVariants = {"normal", "small-caps"};
  static constexpr std::array<std::string_view, 4> kWeights = {"normal", "bold", "bolder", "lighter"};
  static constexpr std::array<std::string_view, 9> kStretches = {
      "normal", "ultra-condensed", "extra-condensed", "condensed", "semi-condensed",
      "semi-expanded", "expanded", "extra-expanded", "ultra-expanded"};
  const std::string &style = v[0], &variant = v[1], &weight = v[2], &stretch = v[3], &size = v[4],
                    &lineHeight = v[5], &family = v[6];
  if (!In(style, kStyles) || !In(variant, kVariants) || !In(stretch, kStretches)) return std::nullopt;
  const bool numericWeight = OneComponent(weight) && !weight.empty() && weight[0] >= '1' && weight[0] <= '9' &&
                             weight.find_first_not_of("0123456789") == std::string::npos &&
                             std::stoi(weight.substr(0, 5)) <= 1000;
  if (!In(weight, kWeights) && !numericWeight) return std::nullopt;
  if (!OneComponent(size) || !OneComponent(lineHeight) || family.find('/') != std::string::npos) {
    return std::nullopt;
  }
  std::string out;
  for (const std::string* part : {&style, &variant, &weight, &stretch}) {
    if (AsciiLower(*part) == "normal") continue;
    out += *part;
    out += ' ';
  }
  out += size;
  if (AsciiLower(lineHeight) != "normal") out += "/" + lineHeight;
  out += ' ';
  out += family;
  return out;
}

// color, image, repeat, attachment, position, size, origin, clip: one layer.
std::optional<std::string> Background(const std::vector<std::string>& v) {
  static constexpr std::array<std::string_view, 3> kBoxes = {"border-box", "padding-box", "content-box"};
  for (const auto& x : v) {
    if (HasSeparator(x)) return std::nullopt;
  }
  const std::string &color = v[0], &image = v[1], &repeat = v[2], &attachment = v[3], &position = v[4],
                    &size = v[5], &origin = v[6], &clip = v[7];
  if (!In(origin, kBoxes) || !In(clip, kBoxes) || !OneComponent(color) || !OneComponent(image) ||
      !OneComponent(attachment)) {
    return std::nullopt;
  }
  std::string out = image + " " + position + "/" + size + " " + repeat + " " + attachment + " " + origin;
  if (AsciiLower(clip) != AsciiLower(origin)) out += " " + clip;
  return out + " " + color;
}

}  // namespace

struct Optimizer::Group {
  std::string_view shorthand;
  std::vector<std::string_view> members;  // merged into the shorthand
  std::vector<std::string_view> resets;   // must be declared; stay after it
  Builder build;
};

// Where the declarations of one group stand in a block, read once.
struct Optimizer::GroupAt {
  std::vector<Decl> decls;       // per item; read for declarations only
  std::vector<bool> isDecl;
  std::vector<size_t> memberAt;  // in the order of Group::members
  std::vector<size_t> all;       // the members, then the resets
  bool important = false;        // of the first of them; the others must agree
  size_t lo = 0, hi = 0;         // the first and the last of them in the block
};

// Replaces the members of `g` in `items` by one shorthand when the result
// sets exactly what they set. True when it did.
bool Optimizer::Combine(std::vector<Node>& items, Owner owner, const Group& g, std::vector<std::string>& present) {
  if (!NamesPresent(g, present)) return false;
  GroupAt at;
  if (!LocateGroup(items, owner, g, at)) return false;
  std::optional<std::string> keyword;
  if (!JoinableValues(at, keyword)) return false;
  std::vector<std::string> values;
  if (!MemberValues(g, at, keyword.has_value(), values)) return false;
  if (!NothingBetween(items, at, g.shorthand)) return false;
  std::optional<std::string> value = keyword ? keyword : g.build(values);
  if (!value) return false;
  if (at.important) *value += " !important";
  if (!ReplaceMembers(items, g, at, *value)) return false;
  present.emplace_back(g.shorthand);
  return true;
}

// Most blocks lack most groups: the names are looked up before any value
// is read.
bool Optimizer::NamesPresent(const Group& g, const std::vector<std::string>& present) {
  for (const auto* list : {&g.members, &g.resets}) {
    for (std::string_view m : *list) {
      if (std::find(present.begin(), present.end(), m) == present.end()) return false;
    }
  }
  return true;
}

// Reads the block's declarations and finds each member and reset of `g`
// exactly once among those whose names can be read; false when one is
// missing or declared twice.
bool Optimizer::LocateGroup(const std::vector<Node>& items, Owner owner, const Group& g, GroupAt& at) const {
  at.decls.assign(items.size(), Decl{});
  at.isDecl.assign(items.size(), false);
  for (size_t k = 0; k < items.size(); ++k) {
    if (items[k].kind != NodeKind::Declaration) continue;
    at.decls[k] = Read(items[k], owner);
    at.isDecl[k] = true;
  }
  auto findOne = [&](std::string_view name, std::vector<size_t>& out) {
    size_t found = items.size(), count = 0;
    for (size_t k = 0; k < items.size(); ++k) {
      if (at.isDecl[k] && !at.decls[k].opaque && at.decls[k].name == name) {
        found = k;
        ++count;
      }
    }
    if (count != 1) return false;
    out.push_back(found);
    return true;
  };
  std::vector<size_t> resetAt;
  for (std::string_view m : g.members) {
    if (!findOne(m, at.memberAt)) return false;
  }
  for (std::string_view r : g.resets) {
    if (!findOne(r, resetAt)) return false;
  }
  at.all = at.memberAt;
  at.all.insert(at.all.end(), resetAt.begin(), resetAt.end());
  at.important = at.decls[at.all[0]].important;
  at.lo = *std::min_element(at.all.begin(), at.all.end());
  at.hi = *std::max_element(at.all.begin(), at.all.end());
  return true;
}

// Whether the values can go into one declaration: all of one importance,
// none empty, none holding var() or a comment, and either no CSS-wide
// keyword or the same one in each, which `keyword` then holds.
bool Optimizer::JoinableValues(const GroupAt& at, std::optional<std::string>& keyword) const {
  bool mixed = false;
  for (size_t k : at.all) {
    const Decl& d = at.decls[k];
    if (d.important != at.important || d.substitution || HasComment(d.vb, d.ve)) return false;
    const std::string v = Canonical(d.vb, d.ve);
    if (v.empty()) return false;
    const std::string lower = AsciiLower(v);
    if (IsCssWideKeyword(lower)) {
      if (keyword && *keyword != lower) mixed = true;
      if (!keyword && k != at.all[0]) mixed = true;
      keyword = lower;
    } else if (keyword) {
      mixed = true;
    }
  }
  return !mixed;
}

// The members' values in the order of the group, for its builder.
bool Optimizer::MemberValues(const Group& g, const GroupAt& at, bool keyword, std::vector<std::string>& values) const {
  for (size_t m = 0; m < at.memberAt.size(); ++m) {
    values.push_back(Canonical(at.decls[at.memberAt[m]].vb, at.decls[at.memberAt[m]].ve));
    // One value a browser rejects would take the others down with it.
    if (!keyword && !Plausible(g.members[m], values.back())) return false;
  }
  return true;
}

// The shorthand takes the place of the first member, so nothing between the
// first and the last of the group may be a rule, a declaration we cannot
// read, or one that sets a longhand of the shorthand.
bool Optimizer::NothingBetween(const std::vector<Node>& items, const GroupAt& at, std::string_view shorthand) const {
  for (size_t k = at.lo + 1; k < at.hi; ++k) {
    if (std::find(at.all.begin(), at.all.end(), k) != at.all.end()) continue;
    const Node& n = items[k];
    if (n.kind == NodeKind::StyleRule || n.kind == NodeKind::AtRule) return false;
    if (at.isDecl[k] && (at.decls[k].opaque || Overlaps(at.decls[k].name, shorthand))) return false;
  }
  return true;
}

// Writes the shorthand in place of the first member and drops the members;
// the resets stay where they are. False, with nothing changed, when the
// text cannot be added.
bool Optimizer::ReplaceMembers(std::vector<Node>& items, const Group& g, const GroupAt& at, const std::string& value) {
  TokenRange name, val;
  if (!AppendText(s_, g.shorthand, name) || !AppendText(s_, value, val)) return false;
  Node n(NodeKind::Declaration);
  n.begin = name.begin;
  n.end = name.end;
  n.valueBegin = val.begin;
  n.valueEnd = val.end;
  std::vector<bool> drop(items.size(), false);
  for (size_t k : at.memberAt) drop[k] = true;
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(at.lo), std::move(n));
  drop.insert(drop.begin() + static_cast<std::ptrdiff_t>(at.lo), false);
  Compact(items, drop);
  return true;
}

// True when a shorthand was made.
bool Optimizer::Shorthands(std::vector<Node>& items, Owner owner) {
  static const Group kSides[] = {
      {"border-top", {"border-top-width", "border-top-style", "border-top-color"}, {}, Spaced},
      {"border-right", {"border-right-width", "border-right-style", "border-right-color"}, {}, Spaced},
      {"border-bottom", {"border-bottom-width", "border-bottom-style", "border-bottom-color"}, {}, Spaced},
      {"border-left", {"border-left-width", "border-left-style", "border-left-color"}, {}, Spaced}};
  static const Group kMargin{"margin", {"margin-top", "margin-right", "margin-bottom", "margin-left"}, {}, Box};
  static const Group kPadding{
      "padding", {"padding-top", "padding-right", "padding-bottom", "padding-left"}, {}, Box};
  static const Group kWidth{
      "border-width",
      {"border-top-width", "border-right-width", "border-bottom-width", "border-left-width"}, {}, Box};
  static const Group kStyle{
      "border-style",
      {"border-top-style", "border-right-style", "border-bottom-style", "border-left-style"}, {}, Box};
  static const Group kColor{
      "border-color",
      {"border-top-color", "border-right-color", "border-bottom-color", "border-left-color"}, {}, Box};
  static const Group kBorder{
      "border", {"border-top", "border-right", "border-bottom", "border-left"}, {"border-image"}, AllEqual};
  // One radius a corner: a corner of two ("4px 2px") needs the slash form.
  static const Group kRadius{"border-radius",
                             {"border-top-left-radius", "border-top-right-radius", "border-bottom-right-radius",
                              "border-bottom-left-radius"},
                             {},
                             Box};
  static const Group kOutline{"outline", {"outline-width", "outline-style", "outline-color"}, {}, Spaced};
  static const Group kList{"list-style", {"list-style-type", "list-style-position", "list-style-image"}, {}, Spaced};
  static const Group kFont{"font",
                           {"font-style", "font-variant", "font-weight", "font-stretch", "font-size",
                            "line-height", "font-family"},
                           {"font-size-adjust", "font-kerning", "font-language-override", "font-optical-sizing",
                            "font-feature-settings", "font-variation-settings", "font-palette"},
                           Font};
  static const Group kBackground{"background",
                                 {"background-color", "background-image", "background-repeat",
                                  "background-attachment", "background-position", "background-size",
                                  "background-origin", "background-clip"},
                                 {},
                                 Background};
  // Only these families have shorthands to make; the names are copied only
  // for a block that holds one.
  std::string buffer;
  const bool candidates = std::any_of(items.begin(), items.end(), [&](const Node& n) {
    if (n.kind != NodeKind::Declaration) return false;
    const std::string_view name = NameView(n, buffer);
    static constexpr std::string_view kStarts[] = {"margin-", "padding-", "border-", "outline-", "list-style-",
                                                   "font-", "background-"};
    for (std::string_view p : kStarts) {
      if (name.substr(0, p.size()) == p) return true;
    }
    return false;
  });
  if (!candidates) return false;
  std::vector<std::string> present;
  for (const Node& n : items) {
    if (n.kind == NodeKind::Declaration) present.emplace_back(NameView(n, buffer));
  }
  bool made = false;
  auto Combine = [&](std::vector<Node>& list, Owner o, const Group& g) {
    made |= this->Combine(list, o, g, present);
  };
  const bool sideOption[] = {o_.ShortBorderTop, o_.ShortBorderRight, o_.ShortBorderBottom, o_.ShortBorderLeft};
  for (size_t k = 0; k < 4; ++k) {
    if (sideOption[k]) Combine(items, owner, kSides[k]);
  }
  if (o_.ShortBorder) Combine(items, owner, kBorder);
  if (o_.ShortBorderWidth) Combine(items, owner, kWidth);
  if (o_.ShortBorderStyle) Combine(items, owner, kStyle);
  if (o_.ShortBorderColor) Combine(items, owner, kColor);
  if (o_.ShortBorder) Combine(items, owner, kRadius);
  if (o_.ShortMargin) Combine(items, owner, kMargin);
  if (o_.ShortPadding) Combine(items, owner, kPadding);
  if (o_.ShortOutline) Combine(items, owner, kOutline);
  if (o_.ShortList) Combine(items, owner, kList);
  if (o_.ShortFont) Combine(items, owner, kFont);
  if (o_.ShortBackground) Combine(items, owner, kBackground);
  return made;
}

}  // namespace cssformat::opt
