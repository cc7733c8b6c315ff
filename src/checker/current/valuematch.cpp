#include "checker/current/valuematch.h"

#include "checker/current/matcher.h"

namespace stylora::current {

namespace {

// var(--name) or var(--name, fallback); env(name ...); attr(name ...).
bool SubstitutionWellFormed(const ComponentList& list, const Component& c) {
  const std::string name = Lower(c.name);
  const uint32_t b = c.childBegin, e = c.childEnd;
  if (name == "var") {
    if (b == e || list.items[b].kind != Tok::Ident || !list.items[b].name.starts_with("--")) return false;
    return b + 1 == e || list.items[b + 1].kind == Tok::Comma;
  }
  if (name == "env" || name == "attr") return b < e && list.items[b].kind == Tok::Ident;
  return true;
}

// The first ill-formed substitution, or the number of well-formed ones found.
bool FindSubstitutions(const ComponentList& list, uint32_t b, uint32_t e, int& found, const Component*& bad) {
  for (uint32_t i = b; i < e; ++i) {
    const Component& c = list.items[i];
    if (c.kind == Tok::Function && IsSubstitution(Lower(c.name))) {
      if (!SubstitutionWellFormed(list, c)) {
        bad = &c;
        return false;
      }
      ++found;
    }
    if (c.childEnd > c.childBegin && !FindSubstitutions(list, c.childBegin, c.childEnd, found, bad)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool IsCssWideKeyword(std::string_view word) {
  return EqualsLower(word, "initial") || EqualsLower(word, "inherit") || EqualsLower(word, "unset") ||
         EqualsLower(word, "revert") || EqualsLower(word, "revert-layer");
}

MatchResult MatchValue(const Definitions& defs, const SyntaxNode& syntax, std::string_view text,
                       const ComponentList& value) {
  Matcher m(defs, text, value);
  const uint32_t endByte = value.topEnd > value.topBegin ? value.items[value.topEnd - 1].end : 0;
  return m.Run(syntax, value.topBegin, value.topEnd, endByte);
}

MatchResult MatchPropertyValue(const Definitions& defs, std::string_view lowerProperty, std::string_view text,
                               const ComponentList& value) {
  MatchResult ok;
  ok.ok = true;
  if (lowerProperty.starts_with("--")) return ok;
  const uint32_t count = value.topEnd - value.topBegin;
  if (count == 1 && value.items[value.topBegin].kind == Tok::Ident &&
      IsCssWideKeyword(value.items[value.topBegin].name)) {
    return ok;
  }
  int substitutions = 0;
  const Component* bad = nullptr;
  if (!FindSubstitutions(value, value.topBegin, value.topEnd, substitutions, bad)) {
    MatchResult r;
    r.errorBegin = bad->begin;
    r.errorEnd = bad->end;
    return r;
  }
  if (substitutions > 0) return ok;
  const SyntaxNode* syntax = defs.PropertySyntax(lowerProperty);
  if (!syntax) return ok;
  if (count == 0) {
    MatchResult r;
    r.endedEarly = true;
    return r;
  }
  return MatchValue(defs, *syntax, text, value);
}

}  // namespace stylora::current
