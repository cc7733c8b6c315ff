// Duplicate removal: a declaration that a later one of the same name always
// overrides is dead, unless the later one may be a fallback that an older
// browser drops.
#include "optimize_block.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ascii.h"
#include "properties.h"

namespace cssformat::opt {

// Two values with the same signature need the same browser support, so the
// later one always replaces the earlier. Values of different kinds are
// fallbacks for browsers that do not know the later one.
std::string Optimizer::Signature(const Decl& d) const {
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

// Whether two declarations of the block have the same readable name.
bool Optimizer::NamesRepeat(const std::vector<Node>& items) const {
  std::vector<std::string_view> names;
  names.reserve(items.size());
  for (const Node& n : items) {
    if (n.kind == NodeKind::Declaration) names.push_back(StableName(n));
  }
  std::sort(names.begin(), names.end());
  return std::adjacent_find(names.begin(), names.end(), [](std::string_view a, std::string_view b) {
           return !a.empty() && a == b;
         }) != names.end();
}

// Whether a declaration of the block has a vendor-prefixed name, or a word
// or function of a value that may be one.
bool Optimizer::HoldsPrefixed(const std::vector<Node>& items) const {
  auto prefixed = [](std::string_view s) { return s.size() >= 2 && s[0] == '-' && s[1] != '-'; };
  for (const Node& n : items) {
    if (n.kind != NodeKind::Declaration) continue;
    if (prefixed(StableName(n))) return true;
    for (uint32_t i = n.valueBegin; i < n.valueEnd; ++i) {
      const Tok k = T(i).kind;
      if ((k == Tok::Ident || k == Tok::Function) && prefixed(Text(i))) return true;
    }
  }
  return false;
}

bool Optimizer::RemoveDuplicates(std::vector<Node>& items, Owner owner) {
  struct Later {
    std::unordered_set<std::string> normal, important;
  };
  // Most blocks name each property once: nothing to look at then.
  if (std::count_if(items.begin(), items.end(), [](const Node& n) { return n.kind == NodeKind::Declaration; }) < 2) {
    return false;
  }
  if (!NamesRepeat(items)) return false;
  std::unordered_map<std::string, Later> later;
  // Declarations written alike since the last nested rule: of two, the
  // earlier is dead whatever its value holds. A nested rule between parts
  // them, as a browser without nesting drops what follows it up to the next
  // ";".
  std::unordered_set<std::string> alike;
  std::vector<bool> drop(items.size(), false);
  bool any = false;
  for (size_t k = items.size(); k-- > 0;) {
    const Node& n = items[k];
    if (n.kind != NodeKind::Declaration) {
      if (n.kind != NodeKind::Comment && n.kind != NodeKind::Empty) alike.clear();
      continue;
    }
    const Decl d = Read(n, owner);
    if (d.opaque || d.substitution) {
      if (owner == Owner::Keyframe) continue;
      if (!alike.insert(Canonical(n.begin, n.end) + ':' + Canonical(n.valueBegin, n.valueEnd)).second) {
        drop[k] = true;
        any = true;
      }
      continue;
    }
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
  return true;
}

// Whether the value holds a vendor-prefixed function or keyword that no
// target browser reads, so that each drops the declaration as invalid. Not
// where var() or the like stands: such a value is only read when used.
bool Optimizer::UnreadValue(const Decl& d) const {
  if (d.substitution) return false;
  std::string key;
  for (uint32_t i = d.vb; i < d.ve; ++i) {
    const Tok kind = T(i).kind;
    if (kind != Tok::Function && kind != Tok::Ident) continue;
    const std::string_view text = Text(i);
    if (text.size() < 3 || text[0] != '-' || text[1] == '-' || T(i).escaped) continue;
    // A keyword is looked up with its property: elsewhere the same word may
    // be a name of the author's own.
    key.clear();
    if (kind == Tok::Ident) {
      key += d.name;
      key += ':';
    }
    key += AsciiLower(text);
    if (kind == Tok::Ident && KeywordsOnly(d.name) ? KeywordReadByNone(target_, key) : ValueReadByNone(target_, key)) {
      return true;
    }
  }
  return false;
}

// Whether every word in a value of `property` is a keyword of CSS, never a
// name of the author's own (an animation, a font, a grid line).
bool Optimizer::KeywordsOnly(std::string_view property) {
  static const std::unordered_set<std::string_view> kProperties = {
      "display", "position", "width", "height", "min-width", "min-height", "max-width", "max-height",
      "inline-size", "block-size", "flex-basis", "cursor", "image-rendering", "overflow", "overflow-x",
      "overflow-y", "box-sizing", "user-select", "appearance", "text-overflow", "background-clip"};
  return kProperties.count(property) != 0;
}

// The functions of a value that every target browser reads unprefixed
// ("linear-gradient("), lower case; none when a prefixed one or a
// substitution stands beside them.
std::vector<std::string> Optimizer::UnprefixedFunctions(const Decl& d) const {
  std::vector<std::string> out;
  if (d.substitution) return out;
  for (uint32_t i = d.vb; i < d.ve; ++i) {
    if (T(i).kind != Tok::Function || T(i).escaped) continue;
    std::string name = AsciiLower(Text(i));
    if (name.size() > 2 && name[0] == '-') return {};
    if (ReadsUnprefixedValue(target_, name)) out.push_back(std::move(name));
  }
  return out;
}

// Whether the value holds a prefixed function whose unprefixed twin is in
// `later` (property and function, as "background-image:linear-gradient(").
// The old "-webkit-gradient(linear, ...)" is the twin of the linear and
// radial gradients.
bool Optimizer::PrefixedTwinLater(const Decl& d, const std::unordered_map<std::string, bool>& later) const {
  if (d.substitution) return false;
  bool twin = false;
  for (uint32_t i = d.vb; i < d.ve; ++i) {
    if (T(i).kind != Tok::Function || T(i).escaped) continue;
    const std::string name = AsciiLower(Text(i));
    if (name.size() < 3 || name[0] != '-' || name[1] == '-') continue;
    const std::string_view base = Unprefixed(name);
    const auto has = [&](std::string_view f) {
      const auto it = later.find(d.name + ':' + std::string(f));
      return it != later.end() && (it->second || !d.important);
    };
    if (base == "gradient(" ? !(has("linear-gradient(") || has("radial-gradient(")) : !has(base)) return false;
    twin = true;
  }
  return twin;
}

// The shapes of the items of a transition as Signature gives them, with
// each prefixed property named by its twin where every target browser reads
// that unprefixed. Any word is a property name there, so a transition whose
// items all have shapes of another's is read wherever that one is.
std::vector<std::string> Optimizer::TransitionShapes(const Decl& d) const {
  std::vector<std::string> shapes(1);
  int depth = 0;
  for (uint32_t i = d.vb; i < d.ve; ++i) {
    const Token& t = T(i);
    if (IsBlankOrComment(t.kind)) continue;
    if (t.kind == Tok::Function || t.kind == Tok::LeftParen) ++depth;
    if (t.kind == Tok::RightParen) --depth;
    if (t.kind == Tok::Comma && depth == 0) {
      shapes.emplace_back();
      continue;
    }
    std::string word = t.kind == Tok::Ident ? AsciiLower(Text(i)) : std::string(Text(i));
    if (t.kind == Tok::Number || t.kind == Tok::Dimension || t.kind == Tok::Percentage) {
      Decl one = d;
      one.vb = i;
      one.ve = i + 1;
      word = Signature(one);
    }
    const std::string_view base = Unprefixed(word);
    if (t.kind == Tok::Ident && base.size() != word.size() && ReadsUnprefixed(target_, base)) word = base;
    shapes.back() += word;
    shapes.back() += ' ';
  }
  std::sort(shapes.begin(), shapes.end());
  shapes.erase(std::unique(shapes.begin(), shapes.end()), shapes.end());
  return shapes;
}

// Whether the value is one keyword that every target browser reads
// unprefixed, so that the declaration always applies.
bool Optimizer::AlwaysRead(const Decl& d) const {
  uint32_t b = d.vb;
  uint32_t e = d.ve;
  while (b < e && IsBlankOrComment(T(b).kind)) ++b;
  while (e > b && IsBlankOrComment(T(e - 1).kind)) --e;
  if (e != b + 1 || T(b).kind != Tok::Ident || T(b).escaped) return false;
  return ReadsUnprefixedValue(target_, d.name + ':' + AsciiLower(Text(b)));
}

// A vendor-prefixed declaration before its unprefixed twin is dead where
// every target browser reads the unprefixed property: where the prefixed
// name is an alias the twin overrides it, elsewhere it is ignored. Not when
// only the prefixed one is important, and not across a nested rule. A
// prefixed declaration that no target browser reads at all is dead
// wherever it stands. So is any declaration before one of its property
// that every target browser reads ("display:-webkit-box" before
// "display:flex").
void Optimizer::DropPrefixedTwins(std::vector<Node>& items, Owner owner, bool repeats) {
  if (everyBrowser_) return;  // no property is read unprefixed by every browser
  // Only a prefixed name or word, or a name written twice, makes one dead.
  if (!repeats && !HoldsPrefixed(items)) return;
  std::unordered_map<std::string, bool> later;  // unprefixed name to whether a later one is important
  std::unordered_map<std::string, bool> applies;  // name to whether a later one always read is important
  std::unordered_map<std::string, bool> functions;  // "name:function(" read unprefixed to whether important
  std::vector<std::pair<std::vector<std::string>, bool>> transitions;  // later ones: item shapes, important
  std::vector<bool> drop(items.size(), false);
  bool any = false;
  for (size_t k = items.size(); k-- > 0;) {
    const Node& n = items[k];
    if (n.kind != NodeKind::Declaration) {
      if (n.kind != NodeKind::Comment && n.kind != NodeKind::Empty) {
        later.clear();
        applies.clear();
        functions.clear();
        transitions.clear();
      }
      continue;
    }
    const Decl d = Read(n, owner);
    // The filters of old Internet Explorer stay as written.
    if (d.opaque || IsCustomProperty(d.name) || n.rawValue || d.name == "-ms-filter") continue;
    if (UnreadValue(d)) {
      drop[k] = true;
      any = true;
      continue;
    }
    if (const auto it = applies.find(d.name); it != applies.end() && (it->second || !d.important)) {
      drop[k] = true;
      any = true;
      continue;
    }
    if (owner != Owner::Keyframe && AlwaysRead(d)) {
      bool& important = applies[d.name];
      important = important || d.important;
    }
    if (owner != Owner::Keyframe && d.name == "transition" && !d.substitution) {
      std::vector<std::string> shapes = TransitionShapes(d);
      const bool dead = std::any_of(transitions.begin(), transitions.end(), [&](const auto& next) {
        return (next.second || !d.important) &&
               std::includes(shapes.begin(), shapes.end(), next.first.begin(), next.first.end());
      });
      if (dead) {
        drop[k] = true;
        any = true;
        continue;
      }
      transitions.emplace_back(std::move(shapes), d.important);
    }
    if (owner != Owner::Keyframe && PrefixedTwinLater(d, functions)) {
      drop[k] = true;
      any = true;
      continue;
    }
    if (owner != Owner::Keyframe) {
      for (const std::string& f : UnprefixedFunctions(d)) {
        bool& important = functions[d.name + ':' + f];
        important = important || d.important;
      }
    }
    const std::string_view base = Unprefixed(d.name);
    if (base.size() == d.name.size()) {
      bool& important = later[d.name];
      important = important || d.important;
      continue;
    }
    const auto it = later.find(std::string(base));
    if ((it != later.end() && (it->second || !d.important) && ReadsUnprefixed(target_, base)) ||
        ReadByNone(target_, d.name)) {
      drop[k] = true;
      any = true;
    }
  }
  if (any) Compact(items, drop);
}

// A style rule whose selector names a vendor-prefixed pseudo-class or
// pseudo-element of a prefix no target browser reads: each drops the whole
// rule. Not where a forgiving list (":is()", ":where()") could hold the name,
// which only drops its own part.
// An at-rule of such a prefix ("@-ms-viewport") is as unknown to them.
bool Optimizer::UnreadSelector(const Node& n) const {
  if (everyBrowser_) return false;
  if (n.kind == NodeKind::AtRule) {
    const std::string name = AsciiLower(Text(n.begin - 1).substr(1));
    return name.size() > 2 && name[0] == '-' && name[1] != '-' && !T(n.begin - 1).escaped &&
           UnlistedReadByNone(target_, name);
  }
  if (n.kind != NodeKind::StyleRule || n.keyframe) return false;
  bool unread = false;
  for (uint32_t i = n.begin; i < n.end; ++i) {
    const Tok kind = T(i).kind;
    if (kind == Tok::Function) {
      const std::string name = AsciiLower(Text(i));
      if (name == "is(" || name == "where(" || name == "has(" || name.find("any(") != std::string::npos ||
          name == "matches(") {
        return false;
      }
    }
    if (kind != Tok::Colon || i + 1 >= n.end) continue;
    const Tok next = T(i + 1).kind;
    if ((next != Tok::Ident && next != Tok::Function) || T(i + 1).escaped) continue;
    std::string name = AsciiLower(Text(i + 1));
    if (next == Tok::Function) name.pop_back();
    if (name.size() > 2 && name[0] == '-' && name[1] != '-' && UnlistedReadByNone(target_, name)) unread = true;
  }
  return unread;
}

void Optimizer::DropUnreadSelectors(std::vector<Node>& items) {
  std::vector<bool> drop(items.size(), false);
  bool any = false;
  for (size_t k = 0; k < items.size(); ++k) {
    if (UnreadSelector(items[k])) drop[k] = any = true;
  }
  if (any) Compact(items, drop);
}

namespace {

// The properties of the flexible box of 2009 ("display:-webkit-box"), which
// act on such a box and its children only.
bool OldBoxProperty(std::string_view name) {
  static const std::unordered_set<std::string_view> kNames = {
      "box-align", "box-direction", "box-flex", "box-flex-group", "box-lines", "box-ordinal-group", "box-orient",
      "box-pack"};
  return name.size() > 1 && name[0] == '-' && name[1] != '-' && kNames.count(Unprefixed(name)) != 0;
}

bool OldBoxDisplay(std::string_view word) {
  const std::string w = AsciiLower(word);
  return w == "-webkit-box" || w == "-webkit-inline-box" || w == "-moz-box" || w == "-moz-inline-box";
}

}  // namespace

// Where every target browser reads "display:flex", a sheet's old flexible
// boxes are fallbacks the later "display:flex" of their rule has replaced.
// When no box of the sheet is one any longer (no display names one, nor
// var() in a display, nor a custom property), the properties of such boxes
// act on nothing and go; a sheet that keeps one, as "-webkit-line-clamp"
// needs, keeps them all.
void Optimizer::DropOldBoxProperties() {
  if (everyBrowser_ || !o_.RemDupProperty || !ReadsUnprefixedValue(target_, "display:flex")) return;
  std::vector<std::vector<Node>*> blocks{&s_.items};
  bool some = false;
  std::string buffer;
  for (size_t b = 0; b < blocks.size(); ++b) {
    for (Node& n : *blocks[b]) {
      if (n.verbatim) {
        for (uint32_t i = n.begin; i < s_.tokens.size() && T(i).begin < n.srcEnd; ++i) {
          if (T(i).kind == Tok::Ident && OldBoxDisplay(Text(i))) return;
        }
        continue;
      }
      if (n.kind == NodeKind::Declaration) {
        const std::string_view name = NameView(n, buffer);
        some = some || OldBoxProperty(name);
        const bool display = name == "display";
        if (display && HoldsSubstitution(s_, n.valueBegin, n.valueEnd)) return;
        for (uint32_t i = n.valueBegin; i < n.valueEnd; ++i) {
          if (T(i).kind == Tok::Ident && OldBoxDisplay(Text(i))) return;
        }
        continue;
      }
      if (n.hasBlock && !n.keyframe) blocks.push_back(&n.children.Items());
    }
  }
  if (!some) return;
  std::unordered_set<const std::vector<Node>*> emptied;
  for (std::vector<Node>* items : blocks) {
    std::vector<bool> drop(items->size(), false);
    bool any = false;
    for (size_t k = 0; k < items->size(); ++k) {
      const Node& n = (*items)[k];
      if (n.kind == NodeKind::Declaration && OldBoxProperty(NameView(n, buffer))) drop[k] = any = true;
    }
    if (!any) continue;
    Compact(*items, drop);
    if (items->empty()) emptied.insert(items);
  }
  // A style rule left empty goes, and so does a conditional group left
  // empty by that, inner blocks first (they come later in `blocks`). An
  // empty @layer stays: it still names its layer in the order.
  for (size_t b = blocks.size(); b-- > 0;) {
    std::vector<Node>& items = *blocks[b];
    std::vector<bool> drop(items.size(), false);
    bool any = false;
    for (size_t k = 0; k < items.size(); ++k) {
      const Node& n = items[k];
      if (!n.hasBlock || !n.children.empty() || !emptied.count(&n.children.Items())) continue;
      if (n.kind == NodeKind::StyleRule || (OwnerOf(n) == Owner::Group && AtName(n) != "layer")) drop[k] = any = true;
    }
    if (!any) continue;
    Compact(items, drop);
    if (items.empty() && b > 0) emptied.insert(&items);
  }
}

}  // namespace cssformat::opt
