#include "optimize.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ascii.h"
#include "printer.h"
#include "properties.h"
#include "values.h"

namespace cssformat {
namespace {


bool IsBlankOrComment(Tok k) { return k == Tok::Whitespace || k == Tok::Comment; }


// What the optimiser needs to know of one declaration.
struct Decl {
  std::string name;     // lower case; custom properties as written
  uint32_t vb = 0;      // value without "!important"
  uint32_t ve = 0;
  bool important = false;
  bool opaque = false;  // a name we cannot read: it stays where it is and blocks moves
  bool substitution = false;  // var(), env() or attr() in the value
};

// Where a block sits, which decides what may change inside it.
enum class Owner { Sheet, Style, Keyframe, Group, Descriptors };

class Optimizer {
 public:
  Optimizer(Sheet& sheet, const Options& o, const ColorTable& colors) : s_(sheet), o_(o) {
    rules_.minimize = o.MinimizeShort;
    rules_.colorFormat = KnownOrUnchanged(o.ColorFormat);
    rules_.colors = colors.empty() ? nullptr : &colors;
    IndexColorNames(rules_);
  }

  void Run() { Items(s_.items, Owner::Sheet); }

 private:
  const Token& T(uint32_t i) const { return s_.tokens[i]; }
  std::string_view Text(uint32_t i) const { return TokenText(s_.text, s_.tokens[i]); }
  // Source text of tokens [b, e), comments and all.
  std::string Span(uint32_t b, uint32_t e) const {
    if (b >= e) return {};
    return std::string(s_.text.substr(T(b).begin, T(e - 1).end - T(b).begin));
  }
  bool IsDelim(uint32_t i, char c) const { return T(i).kind == Tok::Delim && s_.text[T(i).begin] == c; }

  // Tokens [b, e) with comments dropped and each run of blanks as one space,
  // or as none where `meaningless(before, after)` says (token indices).
  template <typename Blank>
  std::string Squeezed(uint32_t b, uint32_t e, Blank meaningless) const {
    std::string out;
    bool blank = false;
    uint32_t prev = UINT32_MAX;
    for (uint32_t i = b; i < e; ++i) {
      const Tok k = T(i).kind;
      if (k == Tok::Comment) continue;
      if (k == Tok::Whitespace) {
        blank = true;
        continue;
      }
      if (blank && prev != UINT32_MAX && !meaningless(prev, i)) out += ' ';
      blank = false;
      out += Text(i);
      prev = i;
    }
    return out;
  }

  std::string Canonical(uint32_t b, uint32_t e) const {
    return Squeezed(b, e, [](uint32_t, uint32_t) { return false; });
  }

  bool HasComment(uint32_t b, uint32_t e) const {
    for (uint32_t i = b; i < e; ++i) {
      if (T(i).kind == Tok::Comment) return true;
    }
    return false;
  }

  Decl Read(const Node& n, Owner owner) const {
    Decl d;
    uint32_t b = n.begin;
    if (n.end == b + 1 && T(b).kind == Tok::Ident && !T(b).escaped && !n.literalName) {
      d.name = n.custom ? std::string(Text(b)) : AsciiLower(Text(b));
    } else {
      d.name = Span(n.begin, n.end);
      d.opaque = true;
    }
    d.vb = n.valueBegin;
    d.ve = n.valueEnd;
    uint32_t j = d.ve;
    while (j > d.vb && IsBlankOrComment(T(j - 1).kind)) --j;
    if (j > d.vb && T(j - 1).kind == Tok::Ident && EqualsLower(Text(j - 1), "important")) {
      uint32_t k = j - 1;
      while (k > d.vb && IsBlankOrComment(T(k - 1).kind)) --k;
      if (k > d.vb && IsDelim(k - 1, '!')) {
        d.important = true;
        d.ve = k - 1;
        while (d.ve > d.vb && IsBlankOrComment(T(d.ve - 1).kind)) --d.ve;
      }
    }
    d.substitution = HoldsSubstitution(s_, d.vb, d.ve);
    // Inside @keyframes "!important" makes a declaration void; such a
    // declaration is left exactly where it is.
    if (owner == Owner::Keyframe && d.important) d.opaque = true;
    return d;
  }

  // The lower-case name of a declaration without copying it where it is
  // lower case already; empty for a name that is no plain identifier.
  std::string_view NameView(const Node& n, std::string& buffer) const {
    if (n.end != n.begin + 1 || T(n.begin).kind != Tok::Ident || T(n.begin).escaped || n.literalName) return {};
    const std::string_view name = Text(n.begin);
    if (n.custom || std::none_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
      return name;
    }
    buffer = AsciiLower(name);
    return buffer;
  }

  bool Printed(const Node& n) const { return Prints(s_, n, o_); }

  // ---- the walk -----------------------------------------------------------

  // The lower-case name of an at-rule without its vendor prefix; empty for
  // anything else.
  std::string AtName(const Node& n) const {
    std::string buffer;
    if (n.kind == NodeKind::AtRule) BareAtName(Text(n.begin - 1).substr(1), buffer);
    return buffer;
  }

  Owner OwnerOf(const Node& n) const {
    if (n.kind == NodeKind::StyleRule) return n.keyframe ? Owner::Keyframe : Owner::Style;
    static constexpr std::array<std::string_view, 7> kGroups = {
        "media", "supports", "container", "layer", "document", "scope", "starting-style"};
    if (std::find(kGroups.begin(), kGroups.end(), AtName(n)) != kGroups.end()) return Owner::Group;
    return Owner::Descriptors;
  }

  void Items(std::vector<Node>& items, Owner owner) {
    if (o_.CombineRules) {
      MergeSameConditions(items);
      MergeSameSelectors(items);
    }
    for (Node& n : items) {
      if (!n.hasBlock || n.verbatim) continue;
      Items(n.children, OwnerOf(n));
    }
    const bool declarations = owner == Owner::Style || owner == Owner::Keyframe || owner == Owner::Group;
    if (declarations) Declarations(items, owner);
    if (o_.CombineRules) {
      MergeSameDeclarations(items);
      for (size_t k : MergeSameSelectors(items)) Declarations(items[k].children, Owner::Style);
    }
    if (o_.MinimizeShort) {
      for (Node& n : items) {
        if (n.kind == NodeKind::StyleRule) MinimalPrelude(n);
      }
    }
    if (KnownOrUnchanged(o_.SelectorOrder) != SelectorOrder::Unchanged) {
      for (Node& n : items) {
        if (n.kind == NodeKind::StyleRule && !n.keyframe) OrderSelectors(n);
      }
    }
  }

  void Declarations(std::vector<Node>& items, Owner owner) {
    if (o_.MinimizeShort || rules_.colorFormat != ColorFormat::Unchanged) RewriteValues(items, owner);
    if (o_.RemDupProperty) RemoveDuplicates(items, owner);
    // A new shorthand can make an earlier one of its name dead.
    if (Shorthands(items, owner) && o_.RemDupProperty) RemoveDuplicates(items, owner);
    if (o_.PropOrder == PropOrder::ByName) OrderDeclarations(items, owner);
  }

  // ---- values -------------------------------------------------------------

  void RewriteValues(std::vector<Node>& items, Owner owner) {
    for (Node& n : items) {
      if (n.kind != NodeKind::Declaration || n.custom) continue;
      const Decl d = Read(n, owner);
      if (d.opaque) continue;
      const auto value = RewriteValue(s_, d.name, d.vb, d.ve, rules_);
      if (!value) continue;
      std::string text = *value;
      if (d.ve < n.valueEnd) text += Span(d.ve, n.valueEnd);  // " !important" as written
      TokenRange r;
      if (!AppendText(s_, text, r)) continue;
      n.valueBegin = r.begin;
      n.valueEnd = r.end;
    }
  }

  // ---- duplicates ---------------------------------------------------------

  // Two values with the same signature need the same browser support, so the
  // later one always replaces the earlier. Values of different kinds are
  // fallbacks for browsers that do not know the later one.
  std::string Signature(const Decl& d) const {
    if (IsCustomProperty(d.name)) return "custom";
    std::string sig;
    bool blank = false;
    for (uint32_t i = d.vb; i < d.ve; ++i) {
      const Token& t = T(i);
      if (t.kind == Tok::Comment) continue;
      if (t.kind == Tok::Whitespace) {
        blank = true;
        continue;
      }
      if (blank) sig += ' ';
      blank = false;
      const std::string_view s = Text(i);
      switch (t.kind) {
        case Tok::Ident: {
          const std::string w = AsciiLower(s);
          // rebeccapurple came long after the others, so it may follow one
          // as a fallback.
          const bool color = w == "transparent" || w == "currentcolor" ||
                             (rules_.colors != nullptr && rules_.colors->count(w) != 0 && w != "rebeccapurple");
          sig += color ? "<color>" : w;
          break;
        }
        case Tok::Hash:
          sig += s.size() == 4 || s.size() == 7 ? "<color>" : "<hash" + std::to_string(s.size()) + ">";
          break;
        case Tok::Number:
        case Tok::Percentage:
          sig += "<n>";
          break;
        case Tok::Dimension: {
          size_t u = 0;
          while (u < s.size() && (std::string_view("+-.0123456789").find(s[u]) != std::string_view::npos)) ++u;
          const std::string unit = AsciiLower(s.substr(u));
          static const std::unordered_set<std::string> kClassic = {"px", "em", "rem", "ex", "pt", "pc", "cm",
                                                                    "mm", "in", "s", "ms", "deg"};
          sig += kClassic.count(unit) ? "<n>" : "<n" + unit + ">";
          break;
        }
        case Tok::Function:
          sig += AsciiLower(s);
          break;
        case Tok::String:
          sig += "<string>";
          break;
        case Tok::Url:
          sig += "<url>";
          break;
        default:
          sig += s;
          break;
      }
    }
    return sig;
  }

  void RemoveDuplicates(std::vector<Node>& items, Owner owner) {
    struct Later {
      std::unordered_set<std::string> normal, important;
    };
    // Most blocks name each property once: nothing to look at then.
    std::vector<std::string_view> names;
    std::vector<std::string> buffers(items.size());
    for (size_t k = 0; k < items.size(); ++k) {
      if (items[k].kind == NodeKind::Declaration) names.push_back(NameView(items[k], buffers[k]));
    }
    std::sort(names.begin(), names.end());
    if (std::adjacent_find(names.begin(), names.end(), [](std::string_view a, std::string_view b) {
          return !a.empty() && a == b;
        }) == names.end()) {
      return;
    }
    std::unordered_map<std::string, Later> later;
    std::vector<bool> drop(items.size(), false);
    bool any = false;
    for (size_t k = items.size(); k-- > 0;) {
      const Node& n = items[k];
      if (n.kind != NodeKind::Declaration) continue;
      const Decl d = Read(n, owner);
      if (d.opaque || d.substitution) continue;
      const std::string sig = Signature(d);
      Later& l = later[d.name];
      if (l.important.count(sig) || (!d.important && l.normal.count(sig))) {
        drop[k] = true;
        any = true;
        continue;
      }
      (d.important ? l.important : l.normal).insert(sig);
    }
    if (any) Compact(items, drop);
  }

  static void Compact(std::vector<Node>& items, const std::vector<bool>& drop) {
    size_t w = 0;
    for (size_t k = 0; k < items.size(); ++k) {
      if (drop[k]) continue;
      if (w != k) items[w] = std::move(items[k]);
      ++w;
    }
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(w), items.end());
  }

  // ---- shorthands ---------------------------------------------------------

  // Top-level parts of a value: blank-separated components, with a function
  // or bracket group as one. Commas and slashes count as parts of their own.
  static std::vector<std::string> Components(std::string_view text) {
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

  static bool OneComponent(const std::string& v) {
    const auto parts = Components(v);
    return parts.size() == 1 && parts[0] != "," && parts[0] != "/";
  }

  static bool HasSeparator(const std::string& v) {
    const auto parts = Components(v);
    return std::any_of(parts.begin(), parts.end(), [](const std::string& p) { return p == "," || p == "/"; });
  }

  using Builder = std::function<std::optional<std::string>(const std::vector<std::string>&)>;

  struct Group {
    std::string_view shorthand;
    std::vector<std::string_view> members;  // merged into the shorthand
    std::vector<std::string_view> resets;   // must be declared; stay after it
    Builder build;
  };

  // Replaces the members of `g` in `items` by one shorthand when the result
  // sets exactly what they set. True when it did.
  bool Combine(std::vector<Node>& items, Owner owner, const Group& g, std::vector<std::string>& present) {
    // Most blocks lack most groups: look the names up before reading values.
    for (const auto* list : {&g.members, &g.resets}) {
      for (std::string_view m : *list) {
        if (std::find(present.begin(), present.end(), m) == present.end()) return false;
      }
    }
    std::vector<size_t> memberAt, resetAt;
    std::vector<Decl> decls(items.size());
    std::vector<bool> isDecl(items.size(), false);
    for (size_t k = 0; k < items.size(); ++k) {
      if (items[k].kind != NodeKind::Declaration) continue;
      decls[k] = Read(items[k], owner);
      isDecl[k] = true;
    }
    auto findOne = [&](std::string_view name, std::vector<size_t>& out) {
      size_t found = items.size(), count = 0;
      for (size_t k = 0; k < items.size(); ++k) {
        if (isDecl[k] && !decls[k].opaque && decls[k].name == name) {
          found = k;
          ++count;
        }
      }
      if (count != 1) return false;
      out.push_back(found);
      return true;
    };
    for (std::string_view m : g.members) {
      if (!findOne(m, memberAt)) return false;
    }
    for (std::string_view r : g.resets) {
      if (!findOne(r, resetAt)) return false;
    }
    std::vector<size_t> all = memberAt;
    all.insert(all.end(), resetAt.begin(), resetAt.end());
    const bool important = decls[all[0]].important;
    std::vector<std::string> values;
    std::optional<std::string> keyword;
    bool mixed = false;
    for (size_t k : all) {
      const Decl& d = decls[k];
      if (d.important != important || d.substitution || HasComment(d.vb, d.ve)) return false;
      const std::string v = Canonical(d.vb, d.ve);
      if (v.empty()) return false;
      const std::string lower = AsciiLower(v);
      if (IsCssWideKeyword(lower)) {
        if (keyword && *keyword != lower) mixed = true;
        if (!keyword && k != all[0]) mixed = true;
        keyword = lower;
      } else if (keyword) {
        mixed = true;
      }
    }
    if (mixed) return false;
    for (size_t m = 0; m < memberAt.size(); ++m) {
      values.push_back(Canonical(decls[memberAt[m]].vb, decls[memberAt[m]].ve));
      // One value a browser rejects would take the others down with it.
      if (!keyword && !Plausible(g.members[m], values.back())) return false;
    }
    const size_t lo = *std::min_element(all.begin(), all.end());
    const size_t hi = *std::max_element(all.begin(), all.end());
    for (size_t k = lo + 1; k < hi; ++k) {
      if (std::find(all.begin(), all.end(), k) != all.end()) continue;
      const Node& n = items[k];
      if (n.kind == NodeKind::StyleRule || n.kind == NodeKind::AtRule) return false;
      if (isDecl[k] && (decls[k].opaque || Overlaps(decls[k].name, g.shorthand))) return false;
    }
    std::optional<std::string> value = keyword ? keyword : g.build(values);
    if (!value) return false;
    if (important) *value += " !important";
    TokenRange name, val;
    if (!AppendText(s_, g.shorthand, name) || !AppendText(s_, *value, val)) return false;
    Node n(NodeKind::Declaration);
    n.begin = name.begin;
    n.end = name.end;
    n.valueBegin = val.begin;
    n.valueEnd = val.end;
    std::vector<bool> drop(items.size(), false);
    for (size_t k : memberAt) drop[k] = true;
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(lo), std::move(n));
    drop.insert(drop.begin() + static_cast<std::ptrdiff_t>(lo), false);
    Compact(items, drop);
    present.emplace_back(g.shorthand);
    return true;
  }

  // Whether `value` can be a value of the longhand `name`, as far as a
  // shorthand needs to know: each of its words of a kind the longhand takes.
  static bool Plausible(std::string_view name, const std::string& value) {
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

  static std::optional<std::string> Box(const std::vector<std::string>& v) {
    for (const auto& x : v) {
      if (!OneComponent(x)) return std::nullopt;
    }
    const std::string &t = v[0], &r = v[1], &b = v[2], &l = v[3];
    if (l != r) return t + " " + r + " " + b + " " + l;
    if (b != t) return t + " " + r + " " + b;
    if (r != t) return t + " " + r;
    return t;
  }

  static std::optional<std::string> Spaced(const std::vector<std::string>& v) {
    std::string out;
    for (const auto& x : v) {
      if (!OneComponent(x)) return std::nullopt;
      if (!out.empty()) out += ' ';
      out += x;
    }
    return out;
  }

  static std::optional<std::string> AllEqual(const std::vector<std::string>& v) {
    for (const auto& x : v) {
      if (x != v[0]) return std::nullopt;
    }
    return v[0];
  }

  template <size_t N>
  static bool In(const std::string& v, const std::array<std::string_view, N>& list) {
    const std::string lower = AsciiLower(v);
    return std::find(list.begin(), list.end(), lower) != list.end();
  }

  // font-style, font-variant, font-weight, font-stretch, font-size,
  // line-height, font-family; "normal" parts are left out, since the
  // shorthand sets them to just that.
  static std::optional<std::string> Font(const std::vector<std::string>& v) {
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
  static std::optional<std::string> Background(const std::vector<std::string>& v) {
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

  // True when a shorthand was made.
  bool Shorthands(std::vector<Node>& items, Owner owner) {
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
    std::vector<std::string> present;
    std::string buffer;
    for (const Node& n : items) {
      if (n.kind == NodeKind::Declaration) present.emplace_back(NameView(n, buffer));
    }
    // Only these families have shorthands to make.
    const bool candidates = std::any_of(present.begin(), present.end(), [](const std::string& n) {
      static constexpr std::string_view kStarts[] = {"margin-", "padding-", "border-", "outline-", "list-style-",
                                                     "font-", "background-"};
      for (std::string_view p : kStarts) {
        if (n.compare(0, p.size(), p) == 0) return true;
      }
      return false;
    });
    if (!candidates) return false;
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
    if (o_.ShortMargin) Combine(items, owner, kMargin);
    if (o_.ShortPadding) Combine(items, owner, kPadding);
    if (o_.ShortOutline) Combine(items, owner, kOutline);
    if (o_.ShortList) Combine(items, owner, kList);
    if (o_.ShortFont) Combine(items, owner, kFont);
    if (o_.ShortBackground) Combine(items, owner, kBackground);
    return made;
  }

  // ---- declaration order --------------------------------------------------

  // A stable insertion sort by name in which no declaration passes one that
  // may set the same longhand; comments and rules hold their places.
  void OrderDeclarations(std::vector<Node>& items, Owner owner) {
    size_t k = 0;
    while (k < items.size()) {
      if (items[k].kind != NodeKind::Declaration) {
        ++k;
        continue;
      }
      size_t end = k;
      while (end < items.size() && items[end].kind == NodeKind::Declaration) ++end;
      // The sort takes quadratic time; a block of thousands of declarations
      // is no hand-written one and keeps its order.
      constexpr size_t kLongest = 1000;
      if (end - k > kLongest) {
        k = end;
        continue;
      }
      std::vector<std::pair<Decl, Node>> run;
      for (size_t i = k; i < end; ++i) run.emplace_back(Read(items[i], owner), std::move(items[i]));
      for (size_t i = 1; i < run.size(); ++i) {
        size_t j = i;
        while (j > 0 && !run[j - 1].first.opaque && !run[j].first.opaque &&
               run[j].first.name < run[j - 1].first.name && !Overlaps(run[j].first.name, run[j - 1].first.name)) {
          std::swap(run[j], run[j - 1]);
          --j;
        }
      }
      for (size_t i = k; i < end; ++i) items[i] = std::move(run[i - k].second);
      k = end;
    }
  }

  // ---- rules --------------------------------------------------------------

  // A rule whose block holds only declarations (and what prints as nothing).
  bool PlainRule(const Node& n) const {
    if (n.kind != NodeKind::StyleRule || n.keyframe || !n.hasBlock) return false;
    return std::all_of(n.children.begin(), n.children.end(), [&](const Node& c) {
      return c.kind == NodeKind::Declaration || ((c.kind == NodeKind::Comment || c.kind == NodeKind::Empty) && !Printed(c));
    });
  }

  // The selector list without comments and without blanks that mean nothing.
  std::string SelectorKey(const Node& n) const {
    auto combinator = [&](uint32_t i) {
      return T(i).kind == Tok::Comma || IsDelim(i, '>') || IsDelim(i, '+') || IsDelim(i, '~');
    };
    return Squeezed(n.begin, n.end, [&](uint32_t a, uint32_t b) { return combinator(a) || combinator(b); });
  }

  // Whether `n` is a conditional rule (@media, @supports) with a block.
  bool ConditionRule(const Node& n) const {
    if (n.kind != NodeKind::AtRule || n.verbatim || !n.hasBlock) return false;
    const std::string name = AtName(n);
    return name == "media" || name == "supports";
  }

  // The condition of an at-rule without comments and without blanks beside
  // ":", ",", "(" and ")", where they mean nothing.
  std::string ConditionKey(const Node& n) const {
    auto tight = [&](uint32_t i, bool after) {
      const Tok t = T(i).kind;
      return t == Tok::Colon || t == Tok::Comma ||
             (after ? t == Tok::RightParen : (t == Tok::LeftParen || t == Tok::Function));
    };
    return AsciiLower(Text(n.begin - 1)) + ' ' +
           Squeezed(n.begin, n.end, [&](uint32_t a, uint32_t b) { return tight(a, false) || tight(b, true); });
  }

  // Joins each run of neighbours that `same(first, next)` accepts into the
  // first of the run, whose block takes theirs in order; items that print
  // nothing may lie between. Returns the indices, after the join, of the
  // items that grew.
  template <typename Same>
  std::vector<size_t> MergeAdjacent(std::vector<Node>& items, Same same) {
    std::vector<bool> drop(items.size(), false);
    std::vector<size_t> grown;
    size_t removed = 0;
    size_t k = 0;
    while (k < items.size()) {
      size_t m = k + 1;
      const size_t before = removed;
      while (true) {
        while (m < items.size() && !Printed(items[m])) ++m;
        if (m >= items.size() || !same(items[k], items[m])) break;
        for (Node& c : items[m].children) items[k].children.push_back(std::move(c));
        items[m].children.clear();
        drop[m] = true;
        ++removed;
        ++m;
      }
      if (removed != before) grown.push_back(k - before);
      k = removed != before ? m : k + 1;
    }
    if (!grown.empty()) Compact(items, drop);
    return grown;
  }

  // Adjacent @media (or @supports) rules with the same condition become one:
  // their rules stay in the same order, under the same condition.
  void MergeSameConditions(std::vector<Node>& items) {
    MergeAdjacent(items, [&](const Node& a, const Node& b) {
      return ConditionRule(a) && ConditionRule(b) && ConditionKey(a) == ConditionKey(b);
    });
  }

  // Adjacent rules with the same selector list become one. Returns the
  // indices (after the merge) of the rules that grew.
  std::vector<size_t> MergeSameSelectors(std::vector<Node>& items) {
    return MergeAdjacent(items, [&](const Node& a, const Node& b) {
      if (!PlainRule(a) || !PlainRule(b)) return false;
      // Lists that start or end differently never match; most neighbours
      // differ there.
      if (a.begin >= a.end || b.begin >= b.end || Text(a.begin) != Text(b.begin) ||
          Text(a.end - 1) != Text(b.end - 1)) {
        return false;
      }
      return SelectorKey(a) == SelectorKey(b);
    });
  }

  // Names of every declaration in and under `n`; false when something there
  // cannot be read.
  bool CollectNames(const Node& n, std::vector<std::string>& names, size_t& budget) const {
    if (n.kind == NodeKind::AtRule && n.verbatim) return false;
    if (n.kind == NodeKind::Declaration) {
      if (budget == 0) return false;
      --budget;
      std::string buffer;
      const std::string_view name = NameView(n, buffer);
      if (name.empty()) return false;
      names.emplace_back(name);
      return true;
    }
    if (n.kind == NodeKind::AtRule && !n.hasBlock) {
      const std::string name = AtName(n);
      return name != "import" && name != "namespace";
    }
    for (const Node& c : n.children) {
      if (!CollectNames(c, names, budget)) return false;
    }
    return true;
  }

  // Selectors every browser knows: a browser that does not know one of a
  // list drops the whole list, so only such lists are joined.
  bool SafeSelectors(const Node& n) const {
    static const std::unordered_set<std::string> kPseudo = {
        "hover", "active", "focus", "visited", "link", "first-child", "last-child", "only-child",
        "first-of-type", "last-of-type", "only-of-type", "empty", "root", "target", "checked", "disabled",
        "enabled", "before", "after", "first-line", "first-letter"};
    static const std::unordered_set<std::string> kFunctions = {"nth-child(", "nth-last-child(", "nth-of-type(",
                                                               "nth-last-of-type(", "lang(", "not("};
    int square = 0;
    for (uint32_t i = n.begin; i < n.end; ++i) {
      const Token& t = T(i);
      if (t.escaped) return false;
      switch (t.kind) {
        case Tok::Whitespace:
        case Tok::Comment:
        case Tok::Comma:
        case Tok::Ident:
        case Tok::Hash:
          break;
        case Tok::String:
          if (square == 0) return false;
          break;
        case Tok::LeftSquare:
          ++square;
          break;
        case Tok::RightSquare:
          --square;
          break;
        case Tok::Delim: {
          const char c = s_.text[t.begin];
          if (std::string_view(".*>+~").find(c) == std::string_view::npos &&
              !(square > 0 && std::string_view("=~|^$*").find(c) != std::string_view::npos)) {
            return false;
          }
          break;
        }
        case Tok::Colon: {
          uint32_t j = i + 1;
          if (j < n.end && T(j).kind == Tok::Colon) ++j;
          if (j >= n.end) return false;
          const std::string name = AsciiLower(Text(j));
          if (T(j).kind == Tok::Ident) {
            if (!kPseudo.count(name)) return false;
            i = j;
            break;
          }
          if (T(j).kind != Tok::Function || !kFunctions.count(name)) return false;
          // The argument: an+b, a language, or one simple selector for :not().
          uint32_t k = j + 1;
          for (; k < n.end && T(k).kind != Tok::RightParen; ++k) {
            const Tok a = T(k).kind;
            const bool ok = a == Tok::Ident || a == Tok::Number || a == Tok::Dimension ||
                            (a == Tok::Delim && std::string_view("+-.*").find(s_.text[T(k).begin]) != std::string_view::npos) ||
                            (name == "lang(" && a == Tok::String) ||
                            (name == "not(" && (a == Tok::Hash || a == Tok::LeftSquare || a == Tok::RightSquare ||
                                                a == Tok::String || a == Tok::Delim)) ||
                            (name != "not(" && a == Tok::Whitespace);
            if (!ok || (a == Tok::Ident && AsciiLower(Text(k)) == "of")) return false;
          }
          if (k >= n.end) return false;
          i = k;
          break;
        }
        default:
          return false;
      }
    }
    return square == 0;
  }

  // The declarations of a plain rule as one comparable text.
  std::string DeclarationKey(const Node& n) const {
    std::string key;
    std::string buffer;
    for (const Node& c : n.children) {
      if (c.kind != NodeKind::Declaration) continue;
      const std::string_view name = NameView(c, buffer);
      key += name.empty() ? Span(c.begin, c.end) : name;
      key += ':';
      key += Squeezed(c.valueBegin, c.valueEnd, [](uint32_t, uint32_t) { return false; });
      key += ';';
    }
    return key;
  }

  // Rules of one block with exactly the same declarations become one rule
  // with both selector lists, where nothing between them sets an
  // overlapping property and both lists are safe to join.
  // A rule that takes the selectors of later rules: they are collected and
  // written once, so a thousand joins cost a thousand selectors, not a
  // thousand lists.
  struct Join {
    bool safe = false;
    std::unordered_set<std::string> have;
    std::vector<std::string> added;
  };

  void MergeSameDeclarations(std::vector<Node>& items) {
    // Declarations looked at between two rules, per attempt and for the
    // whole block: a sheet built to make every rule a candidate stays linear.
    constexpr size_t kBudget = 4000;
    size_t total = 400000;
    std::unordered_map<std::string, size_t> seen;
    std::unordered_map<size_t, Join> joins;
    std::vector<bool> drop(items.size(), false);
    bool any = false;
    for (size_t j = 0; j < items.size(); ++j) {
      Node& rule = items[j];
      if (!PlainRule(rule) || rule.children.empty()) continue;
      std::string key = DeclarationKey(rule);
      if (key.empty()) continue;
      const auto it = seen.find(key);
      if (it == seen.end()) {
        seen.emplace(std::move(key), j);
        continue;
      }
      const size_t i = it->second;
      auto [at, fresh] = joins.try_emplace(i);
      Join& join = at->second;
      if (fresh) {
        join.safe = SafeSelectors(items[i]);
        for (std::string& sel : SplitSelectors(items[i])) join.have.insert(std::move(sel));
      }
      const size_t given = std::min(kBudget, total);
      size_t left = given;
      const bool joined = given > 0 && join.safe && TryJoin(items, i, j, drop, left, join);
      total -= given - left;
      if (!joined) {
        it->second = j;
        continue;
      }
      any = true;
    }
    if (!any) return;
    for (auto& [i, join] : joins) {
      if (join.added.empty()) continue;
      Node& first = items[i];
      std::string text = Span(first.begin, first.end);
      for (const std::string& sel : join.added) {
        text += ',';
        text += sel;
      }
      TokenRange r;
      if (AppendText(s_, text, r)) {
        first.begin = r.begin;
        first.end = r.end;
      } else {
        // Too large to write: every rule stays as it was.
        for (size_t m = 0; m < items.size(); ++m) {
          if (drop[m] && joinedInto_[m] == i) drop[m] = false;
        }
      }
    }
    joinedInto_.clear();
    Compact(items, drop);
  }

  bool TryJoin(std::vector<Node>& items, size_t i, size_t j, std::vector<bool>& drop, size_t& budget, Join& join) {
    const Node& second = items[j];
    if (!SafeSelectors(second)) return false;
    std::vector<std::string> props;
    for (const Node& c : second.children) {
      if (c.kind == NodeKind::Declaration) props.push_back(Read(c, Owner::Style).name);
    }
    std::unordered_set<std::string> harmless;  // names already checked against props
    std::vector<std::string> between;
    for (size_t m = i + 1; m < j; ++m) {
      if (drop[m]) continue;
      between.clear();
      if (!CollectNames(items[m], between, budget)) return false;
      for (auto& b : between) {
        if (harmless.count(b)) continue;
        for (const auto& p : props) {
          if (Overlaps(b, p)) return false;
        }
        harmless.insert(std::move(b));
      }
    }
    // The later rule's selectors join the earlier list, except those it
    // already holds.
    for (std::string& sel : SplitSelectors(second)) {
      if (join.have.insert(sel).second) join.added.push_back(std::move(sel));
    }
    drop[j] = true;
    joinedInto_[j] = i;
    return true;
  }

  // The selectors of a list, each as written without the blanks around it.
  std::vector<std::string> SplitSelectors(const Node& n) const {
    std::vector<std::string> out;
    Brackets brackets;
    uint32_t start = n.begin;
    auto flush = [&](uint32_t end) {
      uint32_t b = start, e = end;
      while (b < e && T(b).kind == Tok::Whitespace) ++b;
      while (e > b && T(e - 1).kind == Tok::Whitespace) --e;
      out.push_back(Span(b, e));
    };
    for (uint32_t i = n.begin; i < n.end; ++i) {
      const Tok k = T(i).kind;
      brackets.Step(T(i), s_.text);
      if (k == Tok::Comma && brackets.Top()) {
        flush(i);
        start = i + 1;
      }
    }
    flush(n.end);
    return out;
  }

  // ---- minimal selectors ---------------------------------------------------

  // A quoted attribute value that reads the same as an identifier.
  static bool PlainIdentifier(std::string_view s) {
    if (s.empty()) return false;
    auto start = [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    };
    auto rest = [&](char c) { return start(c) || (c >= '0' && c <= '9') || c == '-'; };
    size_t i = 0;
    if (s[0] == '-') i = 1;  // "-x" is an identifier, "-1" and "--x" are not taken
    if (i >= s.size() || !start(s[i])) return false;
    return std::all_of(s.begin() + static_cast<std::ptrdiff_t>(i), s.end(), rest);
  }

  // The shortest spelling of a selector list that means the same: the four
  // old pseudo-elements with one colon, attribute values without quotes
  // where they are identifiers; keyframe selectors as "0%" and "to".
  void MinimalPrelude(Node& n) {
    std::vector<std::pair<uint32_t, std::string>> replace;  // token index, new text ("" drops it)
    for (uint32_t i = n.begin; i < n.end; ++i) {
      const Token& t = T(i);
      if (n.keyframe) {
        if (t.kind == Tok::Ident && EqualsLower(Text(i), "from")) replace.emplace_back(i, "0%");
        if (t.kind == Tok::Percentage && Text(i) == "100%") replace.emplace_back(i, "to");
        continue;
      }
      if (t.kind == Tok::Colon && i + 2 < n.end && T(i + 1).kind == Tok::Colon && T(i + 2).kind == Tok::Ident &&
          !T(i + 2).escaped) {
        const std::string name = AsciiLower(Text(i + 2));
        if (name == "before" || name == "after" || name == "first-line" || name == "first-letter") {
          replace.emplace_back(i, "");
        }
        ++i;
        continue;
      }
      if (t.kind == Tok::String && !t.escaped && i > n.begin && IsDelim(i - 1, '=')) {
        uint32_t next = i + 1;
        while (next < n.end && T(next).kind == Tok::Whitespace) ++next;
        const std::string_view text = Text(i);
        if (next < n.end && T(next).kind == Tok::RightSquare && text.size() >= 2 &&
            PlainIdentifier(text.substr(1, text.size() - 2))) {
          replace.emplace_back(i, std::string(text.substr(1, text.size() - 2)));
        }
      }
    }
    if (replace.empty()) return;
    std::string text;
    size_t r = 0;
    for (uint32_t i = n.begin; i < n.end; ++i) {
      if (r < replace.size() && replace[r].first == i) {
        text += replace[r++].second;
      } else {
        text += Text(i);
      }
    }
    TokenRange range;
    if (!AppendText(s_, text, range)) return;
    n.begin = range.begin;
    n.end = range.end;
  }

  // ---- selector order -----------------------------------------------------

  static int SelectorGroup(const std::string& sel) {
    if (sel.empty()) return 3;
    const char c = sel[0];
    if (c == '.') return 1;
    if (c == '#') return 2;
    if (c == '*' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
        static_cast<unsigned char>(c) >= 0x80) {
      return 0;
    }
    return 3;
  }

  void OrderSelectors(Node& n) {
    if (n.begin >= n.end) return;
    std::vector<std::string> parts = SplitSelectors(n);
    if (parts.size() < 2) return;
    const std::vector<std::string> before = parts;
    if (o_.SelectorOrder == SelectorOrder::ByType) {
      std::stable_sort(parts.begin(), parts.end(),
                       [](const std::string& a, const std::string& b) { return SelectorGroup(a) < SelectorGroup(b); });
    } else {
      std::stable_sort(parts.begin(), parts.end());
    }
    if (parts == before) return;
    std::string joined;
    for (const auto& p : parts) {
      if (!joined.empty()) joined += ',';
      joined += p;
    }
    TokenRange r;
    if (!AppendText(s_, joined, r)) return;
    n.begin = r.begin;
    n.end = r.end;
  }

  Sheet& s_;
  const Options& o_;
  ValueRules rules_;
  std::unordered_map<size_t, size_t> joinedInto_;  // dropped rule to the rule that took its selectors
};

}  // namespace

bool Optimizes(const Options& o) {
  return o.RemDupProperty || o.CombineRules || o.MinimizeShort || o.ShortFont || o.ShortBackground ||
         o.ShortMargin || o.ShortPadding || o.ShortBorder || o.ShortBorderTop || o.ShortBorderRight ||
         o.ShortBorderBottom || o.ShortBorderLeft || o.ShortBorderColor || o.ShortBorderWidth ||
         o.ShortBorderStyle || o.ShortList || o.ShortOutline || KnownOrUnchanged(o.ColorFormat) != ColorFormat::Unchanged ||
         KnownOrUnchanged(o.SelectorOrder) != SelectorOrder::Unchanged || o.PropOrder == PropOrder::ByName;
}

void Optimize(Sheet& sheet, const Options& options, const ColorTable& colors) {
  Optimizer(sheet, options, colors).Run();
}

}  // namespace cssformat
