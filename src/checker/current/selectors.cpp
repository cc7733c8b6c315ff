// Selectors: lists, compounds, attributes, pseudo-classes and elements
// with their arguments, keyframe selectors.
#include "checker/current/pass.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "text/ascii.h"

namespace stylora::current {

// Blanks and commas are passed over and the words between them judged singly, so "from, 120%, to"
// gets one message, at "120%", and the walk goes on after it.
void Pass::KeyframeSelector(size_t record, size_t b, size_t e) {
  for (size_t i = b; i < e; ++i) {
    if (Blank(i) || tokens_[i].kind == Tok::Comma) continue;
    const std::string word = LowerAscii(Text(i));
    // strtod stops at the percent sign, so "50%" reads as 50; both 0% and 100% are accepted.
    const bool ok = (tokens_[i].kind == Tok::Ident && (word == "from" || word == "to")) ||
                    (tokens_[i].kind == Tok::Percentage && std::strtod(word.c_str(), nullptr) >= 0 &&
                     std::strtod(word.c_str(), nullptr) <= 100);
    if (!ok) AddAt(record, i, Fault(), Fill(msg::kBadKeyframe, Text(i), ""));
  }
}

// Walks the tokens once, keeping only whether a compound stands and which combinator waits. A
// fault found here ends the walk, since what follows can't be placed; faults reported by Attribute
// or Pseudo don't, and reading goes on after their brackets.
void Pass::SelectorList(size_t record, size_t b, size_t e, int form) {
  // Between two combinators, and between a comma and a combinator, a
  // compound selector must stand.
  bool compound = false;
  size_t combinator = SIZE_MAX;  // the explicit combinator still waiting for its compound
  // After a vendor's pseudo-element (::-webkit-scrollbar-button) its own
  // pseudo-classes follow (:vertical, :decrement): that browser's business.
  bool vendorElement = false;
  const auto startCompound = [&] {
    compound = true;
    combinator = SIZE_MAX;
  };
  for (size_t i = b; i < e;) {
    const Token& t = tokens_[i];
    switch (t.kind) {
      // A blank leaves `compound` and `combinator` alone: in "a > b" the ">" still waits for b,
      // and in "a b" the blank itself is the combinator. It does end the compound that a vendor's
      // element belongs to, which a comment doesn't.
      case Tok::Whitespace:
        vendorElement = false;
        ++i;
        break;
      case Tok::Comment:
        ++i;
        break;
      case Tok::Comma:
        vendorElement = false;
        if (combinator != SIZE_MAX) {
          AddAt(record, combinator, Fault(), Fill(msg::kSelectorEnds, Text(combinator), ""));
          return;
        }
        // In "a,,b" the first comma cleared `compound`, so the second one is reported, unless the
        // list is forgiving.
        if (!compound && !(form & kForgiving)) {
          AddAt(record, i, Fault(), Fill(msg::kEmptySelector, ",", ""));
          return;
        }
        compound = false;
        ++i;
        break;
      case Tok::Ident:
        // "svg|a": the prefix must have been declared.
        if (i + 1 < e && tokens_[i + 1].kind == Tok::Delim && Text(i + 1) == "|" &&
            !namespaces_.count(std::string(Text(i)))) {
          AddAt(record, i, Fault(), Fill(msg::kUndeclaredPrefix, Text(i), ""));
          return;
        }
        startCompound();
        ++i;
        break;
      case Tok::Hash:
        startCompound();
        ++i;
        break;
      case Tok::Delim: {
        const std::string_view d = Text(i);
        // The name must follow the dot directly: in ". a" the dot falls through to the last branch
        // and is reported.
        if (d == "." && i + 1 < e && tokens_[i + 1].kind == Tok::Ident) {
          startCompound();
          i += 2;
        } else if (d == "*" || d == "&" || d == "|") {
          if (d == "&") Baseline(record, [&](auto& w, auto& hits) { w.Nesting(tokens_[i], hits); });
          startCompound();
          ++i;
        } else if (d == ">" || d == "+" || d == "~") {
          // "a > > b" fails at the second ">" in every form. "> a" fails only without kRelative,
          // and so does "a, > b", because the comma cleared `compound`.
          if (combinator != SIZE_MAX || (!compound && !(form & kRelative))) {
            AddAt(record, i, Fault(), Fill(msg::kBadSelector, d, ""));
            return;
          }
          combinator = i;
          compound = false;
          ++i;
        } else {
          AddAt(record, i, Fault(), Fill(msg::kBadSelector, d, ""));
          return;
        }
        break;
      }
      case Tok::LeftSquare:
        startCompound();
        Attribute(record, i);
        // Skips the whole bracket, which Attribute has read by itself. For one that isn't closed
        // this lands at the token count, which ends the loop.
        i = After(i);
        break;
      case Tok::Colon: {
        const bool element = i + 1 < e && tokens_[i + 1].kind == Tok::Colon;
        // n is the name's token, after one colon or two; a colon with no name right behind it, as
        // in "a: b", is reported.
        const size_t n = i + (element ? 2 : 1);
        if (n >= e || (tokens_[n].kind != Tok::Ident && tokens_[n].kind != Tok::Function)) {
          AddAt(record, i, Fault(), Fill(msg::kBadSelector, Text(i), ""));
          return;
        }
        startCompound();
        Pseudo(record, n, element, vendorElement);
        // Set after the call, so that the leniency applies to the pseudo-classes behind the
        // vendor's element and not to the element itself.
        if (element && IsVendorPrefixed(LowerAscii(Text(n)))) vendorElement = true;
        i = After(n);
        break;
      }
      default:
        AddAt(record, i, Fault(), Fill(msg::kBadSelector, Text(i), ""));
        return;
    }
  }
  if (combinator != SIZE_MAX) {
    AddAt(record, combinator, Fault(), Fill(msg::kSelectorEnds, Text(combinator), ""));
  } else if (!compound && !(form & kForgiving)) {
    // A list that ends with its comma; an empty list is its own fault elsewhere.
    size_t last = e;
    while (last > b && Blank(last - 1)) --last;
    if (last > b && tokens_[last - 1].kind == Tok::Comma) {
      AddAt(record, last - 1, Fault(), Fill(msg::kSelectorEnds, ",", ""));
    }
  }
}

// Reads name, operator, value and flag in that order, and stops at the first fault. An unclosed
// bracket has the token count as its closer, hence the std::min where the source is quoted.
void Pass::Attribute(size_t record, size_t open) {
  const size_t close = match_[open];
  size_t i = open + 1;
  SkipBlank(i, close);
  if (i < close && tokens_[i].kind == Tok::Delim && Text(i) == "|") ++i;
  if (i >= close || (tokens_[i].kind != Tok::Ident && !(tokens_[i].kind == Tok::Delim && Text(i) == "*"))) {
    AddAt(record, open, Fault(), Fill(msg::kBadSelector, Source(open, std::min(close + 1, tokens_.size())), ""));
    return;
  }
  ++i;
  // Namespace prefix, then operator, value and an optional i or s flag.
  if (i + 1 < close && tokens_[i].kind == Tok::Delim && Text(i) == "|" && tokens_[i + 1].kind == Tok::Ident) i += 2;
  SkipBlank(i, close);
  if (i == close) return;
  // Operators such as "~=" arrive as two delimiters. With another first character, as in "[a!=b]",
  // i stays put, and the value check below finds no identifier or string and reports the whole
  // attribute.
  if (tokens_[i].kind == Tok::Delim && Text(i) != "=" && i + 1 < close && tokens_[i + 1].kind == Tok::Delim &&
      Text(i + 1) == "=") {
    const std::string_view op = Text(i);
    if (op == "~" || op == "|" || op == "^" || op == "$" || op == "*") i += 2;
  } else if (tokens_[i].kind == Tok::Delim && Text(i) == "=") {
    ++i;
  } else {
    AddAt(record, i, Fault(), Fill(msg::kBadSelector, Text(i), ""));
    return;
  }
  SkipBlank(i, close);
  if (i >= close || (tokens_[i].kind != Tok::Ident && tokens_[i].kind != Tok::String)) {
    AddAt(record, open, Fault(), Fill(msg::kBadSelector, Source(open, std::min(close + 1, tokens_.size())), ""));
    return;
  }
  ++i;
  SkipBlank(i, close);
  if (i < close && tokens_[i].kind == Tok::Ident && (LowerAscii(Text(i)) == "i" || LowerAscii(Text(i)) == "s")) {
    ++i;
    SkipBlank(i, close);
  }
  // Whatever is left after the value and flag is reported, such as the x in "[a=b x]".
  if (i < close) AddAt(record, i, Fault(), Fill(msg::kBadSelector, Text(i), ""));
}

// The order of the checks matters. A vendor prefix gets its warning whether or not the name is
// known, then an unknown class behind a vendor's element is let through, then other unknown names
// are reported. Only a known name reaches the Baseline check and has its arguments read.
void Pass::Pseudo(size_t record, size_t n, bool element, bool afterVendorElement) {
  const bool function = tokens_[n].kind == Tok::Function;
  std::string name = LowerAscii(Text(n));
  if (function) name.pop_back();
  // The key carries colons and brackets, as in ":hover" or "::part()", so a class and an element
  // of the same name stay apart.
  const std::string key = (element ? "::" : ":") + name + (function ? "()" : "");
  const auto& known = defs_.Selectors();
  bool found = known.count(key) != 0;
  // The four pseudo-elements of CSS 2 keep their single colon.
  if (!found && !element && (name == "before" || name == "after" || name == "first-line" || name == "first-letter")) {
    found = true;
  }
  // A name listed only without brackets is accepted with them too.
  if (!found && function && known.count((element ? "::" : ":") + name) != 0) found = true;
  const size_t at = element ? n - 2 : n - 1;
  if (IsVendorPrefixed(name)) {
    const Token& first = tokens_[at];
    Add(record, first.begin, tokens_[n].end - first.begin, vkWarning,
        Fill(msg::kVendorPseudo, key.substr(0, key.size() - (function ? 2 : 0)), ""));
    return;
  }
  if (!found && afterVendorElement && !element) return;
  if (!found) {
    Said text = Fill(element ? msg::kUnknownPseudoElement : msg::kUnknownPseudoClass, (element ? "::" : ":") + name,
                     "");
    const std::string prefix = element ? "::" : ":";
    std::string best;
    int bestDistance = 3;
    for (const auto& [k, w3c] : known) {
      // The prefix ":" also matches keys that start with "::", so elements are shut out when a
      // class is looked for.
      if (!k.starts_with(prefix) || (!element && k.starts_with("::"))) continue;
      std::string_view bare = std::string_view(k).substr(prefix.size());
      if (bare.ends_with("()")) bare.remove_suffix(2);
      const int d = EditDistance(name, bare, 2);
      // On equal distance the alphabetically first name wins, which keeps the suggestion
      // independent of the order of `known`. EditDistance returns 3 for anything beyond two edits,
      // and that can't replace the empty `best`.
      if (d < bestDistance || (d == bestDistance && std::string(bare) < best)) {
        bestDistance = d;
        best = std::string(bare);
      }
    }
    if (bestDistance <= 2 && Plausible(name, bestDistance))
      text += ". Did you mean " + QuoteForMessage(prefix + best) + "?";
    const Token& first = tokens_[at];
    Add(record, first.begin, tokens_[n].end - first.begin, Fault(), text);
    return;
  }
  Baseline(record,
           [&](auto& w, auto& hits) { w.Pseudo(tokens_[at].begin, tokens_[n].end, name, function, key, hits); });
  // The contents of brackets nested too deeply must stay unread; this stops the recursion through
  // SelectorList.
  if (!function || Deep(n)) return;
  const size_t close = std::min(match_[n], tokens_.size());
  if (name == "not" || name == "is" || name == "where" || name == "has" || name == "host" || name == "host-context" ||
      name == "slotted" || name == "cue" || name == "matches") {
    const bool forgiving = name == "is" || name == "where";
    // A counter and not a flag, because these lists nest: in ":is(:not(%))" the fault inside
    // :not() is still a warning, and leaving an inner :is() doesn't end the outer one's leniency.
    forgiving_ += forgiving;
    SelectorList(record, n + 1, close, name == "has" ? kRelative : forgiving ? kForgiving : 0);
    forgiving_ -= forgiving;
  } else if (name.starts_with("nth-")) {
    Nth(record, n + 1, close);
  } else if (name == "current") {
    SelectorList(record, n + 1, close, 0);
  } else if (name == "dir" || name == "state" || name == "highlight") {
    Names(record, n, close, false, false);  // one name
  } else if (name == "part") {
    Names(record, n, close, true, false);  // names apart by blanks
  } else if (name == "lang") {
    Names(record, n, close, true, true);  // names or strings apart by commas
  }
}

// `comma` makes separators and names alternate where strings are allowed: "en, fr" passes, "en fr"
// is reported at fr. For a list without strings a comma is itself the fault, and without `list` a
// second name is.
void Pass::Names(size_t record, size_t open, size_t close, bool list, bool strings) {
  size_t i = open + 1;
  int names = 0;
  bool comma = false;  // a comma stands before the next name
  for (SkipBlank(i, close); i < close; SkipBlank(i, close)) {
    const Tok k = tokens_[i].kind;
    const bool name = k == Tok::Ident || (strings && k == Tok::String);
    if (name && (names == 0 || (list && (!strings || comma)))) {
      ++names;
      comma = false;
    } else if (k == Tok::Comma && strings && names > 0 && !comma) {
      comma = true;
    } else {
      AddAt(record, i, Fault(), Fill(msg::kBadSelector, Text(i), ""));
      return;
    }
    ++i;
  }
  // Catches empty brackets and a trailing comma, as in "en,"; no single token is at fault, so the
  // whole function is quoted.
  if (names == 0 || comma) {
    AddAt(record, open, Fault(), Fill(msg::kBadSelector, Source(open, std::min(close + 1, tokens_.size())), ""));
  }
}

// Splits the arguments at "of", and joins the part before it without blanks and in lower case, so
// "2n + 1" and "2N+1" are both judged as "2n+1", however the tokenizer cut them.
void Pass::Nth(size_t record, size_t b, size_t e) {
  size_t of = b;
  while (of < e && !(tokens_[of].kind == Tok::Ident && LowerAscii(Text(of)) == "of")) ++of;
  std::string expr;
  for (size_t i = b; i < of; ++i) {
    if (!Blank(i)) expr += LowerAscii(Text(i));
  }
  if (of < e) SelectorList(record, of + 1, e, 0);
  auto digits = [](std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  bool ok = expr == "odd" || expr == "even";
  if (!ok) {
    std::string_view s = expr;
    // One leading sign is dropped, then the rest is split at "n". "-n+3" leaves an empty step,
    // which is allowed, and "+3", a sign with digits. "2n+" fails because no digits follow its
    // sign.
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
    const size_t nPos = s.find('n');
    if (nPos == std::string_view::npos) {
      ok = digits(s);
    } else {
      const std::string_view a = s.substr(0, nPos);
      std::string_view rest = s.substr(nPos + 1);
      ok = a.empty() || digits(a);
      if (ok && !rest.empty()) {
        ok = (rest[0] == '+' || rest[0] == '-') && digits(rest.substr(1));
      }
    }
  }
  // The message covers the expression only, up to the token before "of"; the selector list behind
  // it has reported its own faults already.
  if (!ok && b < of) {
    const Token& first = tokens_[b];
    Add(record, first.begin, tokens_[of - 1].end - first.begin, Fault(), Fill(msg::kBadNth, expr, ""));
  }
}

}  // namespace stylora::current
