// Token tests: numbers with units, colours, url( ) references, counters and
// font families. Each looks at the start of the rest of a value (lower case)
// and, when it accepts, raises `consumed` (1-based) past what it took.
#include <algorithm>
#include <charconv>

#include "checker/checkpass.h"
#include "text/scan.h"

namespace stylora::checker {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f'); }

// Positions are 1-based. The size test keeps substr from throwing when pos lies past the end; one
// past the end is still allowed and matches only an empty `what`.
bool StartsWith(std::string_view s, int pos, std::string_view what) {
  return pos >= 1 && static_cast<size_t>(pos - 1) <= s.size() && s.substr(pos - 1).substr(0, what.size()) == what;
}

// CheckColor compares these as they stand with at most seven characters of the value, so a name
// added here must be lower case and no longer than that.
const char* const kColorNames[] = {"aqua", "black", "blue",   "fuchsia", "gray",   "green", "lime",  "maroon",
                                   "navy", "olive", "purple", "red",     "silver", "teal",  "white", "yellow"};

}  // namespace

// The number must fill the whole text: "12.5" stops at the dot and fails, and a figure too large
// for int fails through ec. from_chars takes a minus sign but no plus, so a leading "+" is dropped
// first.
bool IntInRange(int low, int high, std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

// Reads an optional sign, digits and a fraction, then lets `kind` decide what may follow. `number`
// is written once the digits are read, so it can change even when the answer is false. `consumed`
// is only ever raised, so a caller who wants a fresh measure must start it at 0.
bool CheckPass::CheckNumber(std::string_view v, std::string_view signs, std::string& number, std::string_view kind,
                            std::string_view units, bool integers_only, bool lenient, int& consumed) const {
  // Units are matched as whole words between blanks: "px|em" becomes " px em ", so "p" is not
  // found. A list such as "|px" starts with two blanks, which also lets a number without a unit
  // through.
  std::string padded = " ";
  for (char c : units) padded += c == '|' ? ' ' : c;
  padded += ' ';

  const int len = TextLength(v);
  int i = 1;
  if (len > 0 && signs.find(v[0]) != std::string_view::npos) i = 2;
  if (integers_only && !IsDigit(CharAt(v, i))) return false;
  while (IsDigit(CharAt(v, i))) ++i;
  if (CharAt(v, i) == '.') {
    if (integers_only) return false;
    ++i;
    if (i > len || !IsDigit(CharAt(v, i))) return false;
    while (IsDigit(CharAt(v, i))) ++i;
  }
  const std::string_view digits = v.substr(0, i - 1);
  number.clear();
  // ".5" is handed back as "0.5". Only the first character is looked at, so "+.5" stays as it is.
  if (!digits.empty() && digits.front() == '.') number.push_back('0');
  for (char c : digits) number.push_back(c);

  // A unit longer than the whole list cannot be in it: the run is not read
  // further, so a long run costs nothing per token.
  const CharSet unit_stops = ws_ + CharSet(";");
  int u = i;
  while (u <= len && !unit_stops.Contains(v[u - 1]) && u - i <= static_cast<int>(padded.size())) ++u;
  const std::string unit(v.substr(i - 1, u - i));
  // i stays right after the digits while next moves on past blanks. With a unit attached the two
  // are equal: for "12px" next is 3, and `consumed` becomes 3 + 2 = 5.
  int next = i;
  SkipWs(v, next);
  const char at = CharAt(v, i);
  auto unit_listed = [&] { return padded.find(" " + unit + " ") != std::string::npos; };

  if (kind == "<number>") {
    // Something must separate the number from what follows. `lenient` drops that test for callers
    // that check the next character themselves, as CheckColor does with "," and ")".
    if (!(ws_.Contains(at) || at == ';' || CharAt(v, next) == ',' || lenient)) return false;
    consumed = std::max(consumed, next);
    return true;
  }
  if (kind == "<length>" && digits == "0") {
    consumed = std::max(consumed, 2);
    return true;
  }
  if (kind == "<percentage>") {
    if (at != '%') return false;
    int after = i + 1;
    // Kept before blanks are skipped, so "50% x" passes on its blank while "50%x" passes only when
    // lenient.
    const char follower = CharAt(v, after);
    SkipWs(v, after);
    if (!(ws_.Contains(follower) || CharAt(v, after) == ',' || lenient)) return false;
    consumed = std::max(consumed, after);
    return true;
  }
  if (!unit_listed()) return false;
  consumed = std::max(consumed, next + static_cast<int>(unit.size()));
  return true;
}

// Tries a hex colour or a name first, then rgb( ) with three parts. A part outside 0 to 255 does
// not refuse the colour; its position and length go to `ranges`, which is emptied at the start and
// filled only if the whole call is accepted.
bool CheckPass::CheckColor(int token_pos, std::string_view v, int& consumed,
                           std::vector<std::pair<int, int>>& ranges) const {
  ranges.clear();
  // No colour word is longer than seven characters; a longer run is not read.
  const int len = TextLength(v);
  int p = 1;
  while (p <= len && p <= 8 && !ws_.Contains(v[p - 1])) ++p;
  // A run of eight or more characters gives an empty word, which is neither hex nor a name, so
  // only the rgb( ) test is left.
  const std::string_view word = p > 8 ? std::string_view() : v.substr(0, p - 1);
  const bool hex = (word.size() == 4 || word.size() == 7) && word[0] == '#' &&
                   std::all_of(word.begin() + 1, word.end(), IsHex);
  if (hex || std::find(std::begin(kColorNames), std::end(kColorNames), word) != std::end(kColorNames)) {
    consumed = static_cast<int>(word.size()) + 1;
    return true;
  }
  if (!StartsWith(v, 1, "rgb(")) return false;

  std::vector<std::pair<int, int>> found;
  // The first part fixes the kind and the other two must match it: "rgb(10%, 20, 30%)" is refused
  // at the 20.
  const char* kind = nullptr;
  p = 5;
  for (int k = 1; k <= 3; ++k) {
    SkipWs(v, p);
    const std::string_view s = v.substr(std::min<size_t>(p - 1, v.size()));
    std::string number;
    int c = 0;
    if (k == 1) {
      if (CheckNumber(s, "+-", number, "<percentage>", "", true, true, c)) {
        kind = "<percentage>";
      } else if (c = 0; CheckNumber(s, "+-", number, "<number>", "", true, true, c)) {
        kind = "<number>";
      } else {
        return false;
      }
    } else if (!CheckNumber(s, "+-", number, kind, "", true, true, c)) {
      return false;
    }
    // With token_pos 10, "rgb(300, 0, 0)" has its first part at p = 5, so the entry is position 14
    // and length 3.
    if (!IntInRange(0, 255, number)) found.emplace_back(token_pos + p - 1, static_cast<int>(number.size()));
    // c counts from 1 within s, so the step is one less: c = 4 after "300" takes p from 5 to 8,
    // the comma.
    p += c - 1;
    if (k < 3) {
      if (CharAt(v, p) != ',') return false;
      ++p;
    }
  }
  SkipWs(v, p);
  if (CharAt(v, p) != ')') return false;
  consumed = p + 1;
  ranges = std::move(found);
  return true;
}

// Takes "url(", or "url" with blanks before the bracket, then a quoted or bare address. `strict`
// refuses two blanks after the bracket, blanks inside a bare address and more than one before ")".
// `end` is set only on success and, unlike `consumed`, does not keep a larger earlier value.
bool CheckPass::CheckUrl(std::string_view v, int& consumed, bool strict, int& end, int base) {
  const int len = TextLength(v);
  int i = 0;
  if (StartsWith(v, 1, "url(")) {
    i = 5;
  } else if (StartsWith(v, 1, "url") && ws_.Contains(CharAt(v, 4))) {
    i = 4;
    SkipWs(v, i);
    if (CharAt(v, i) != '(') return false;
    ++i;
  } else {
    return false;
  }
  if (strict && CharAt(v, i) == ' ' && CharAt(v, i + 1) == ' ') return false;
  SkipWs(v, i);

  const char first = CharAt(v, i);
  if (first == '"' || first == '\'') {
    if (!SkipQuoted(v, i, base)) return false;
    if (CharAt(v, i) != ')') {
      if (strict && CharAt(v, i) == ' ' && CharAt(v, i + 1) != ')') return false;
      SkipWs(v, i);
    }
    if (CharAt(v, i) != ')') return false;
  } else {
    // ";" and "," belong to an unquoted address as to any other: data URLs
    // ("data:image/png;base64,...") hold both.
    static const CharSet kAddressStops(" \"'(){}");
    while (true) {
      SkipCharsUntil(v, kAddressStops, i);
      if (i > len) return false;
      const char c = CharAt(v, i);
      // A bracket, quote or blank after a backslash belongs to the address: in "a\)b" the bracket
      // does not close it.
      const bool escaped = CharAt(v, i - 1) == '\\';
      if (c == ')' && !escaped) break;
      if (escaped && (c == ' ' || c == '"' || c == '\'' || c == '(' || c == ')' || c == ',')) {
        if (++i > len) return false;
        continue;
      }
      if (c == ' ') {
        // A single blank before ")" ends the address with i on the bracket. Several blanks are
        // skipped below, when not strict, and the next round then finds the bracket.
        if (CharAt(v, i + 1) == ')') {
          ++i;
          break;
        }
        if (strict) return false;
        SkipWs(v, i);
        continue;
      }
      // Left here are an unescaped quote or "(", and braces, which are refused even after a
      // backslash.
      return false;
    }
  }
  consumed = std::max(consumed, i + 1);
  end = i + 1;
  return true;
}

// Reads a counter name, for "counters(" also a quoted string, and then an optional style. The
// style is looked up in `allowed`, so the list-style items must have joined it before
// style_argument runs; list_style_added keeps that to one time.
bool CheckPass::CheckCounterFunction(std::string_view v, int& consumed, DeclarationItems& allowed, int base) {
  // The styles of list-style join the declaration's items for good.
  if (!allowed.list_style_added) {
    allowed.list_style_added = true;
    const AllowedList& list_style = defs_.Grammar("list-style");
    for (const auto& item : list_style.Items()) allowed.extra.Add(item);
    if (list_style.HasInstalledFonts()) allowed.extra.AddInstalledFonts(defs_);
  }
  int i = 1;
  SkipWs(v, i);
  bool nested = false;
  if (StartsWith(v, i, "counter(")) {
    i += 8;
  } else if (StartsWith(v, i, "counters(")) {
    nested = true;
    i += 9;
  } else {
    return false;
  }
  SkipWs(v, i);
  const std::string name = TakeCharsUntil(v, ws_ + CharSet("\"'),"), i);
  // The name may not start with a hyphen here, while CheckCounterList lets one through.
  if (!IsCssIdentifier(name, false)) return false;

  auto style_argument = [&] {
    ++i;  // the comma
    SkipWs(v, i);
    const std::string style = TakeCharsUntil(v, ws_ + CharSet(")"), i);
    int unused = 0;
    if (!CheckKeyword(style, unused, allowed)) return false;
    SkipWs(v, i);
    if (CharAt(v, i) != ')') return false;
    ++i;
    return true;
  };
  if (nested) {
    if (CharAt(v, i) != ',') return false;
    ++i;
    SkipWs(v, i);
    if (CharAt(v, i) != '"' && CharAt(v, i) != '\'') return false;
    if (!SkipQuoted(v, i, base)) return false;
    SkipWs(v, i);
  }
  // Both forms meet here: ")" closes a call without a style, and a comma must bring one.
  if (CharAt(v, i) == ')') {
    ++i;
  } else if (CharAt(v, i) != ',' || !style_argument()) {
    return false;
  }
  consumed = std::max(consumed, i);
  return true;
}

// Claims the whole value and returns true in every case: a wrong token leads to an IntegersOnly
// warning, not to a refusal.
bool CheckPass::CheckCounterList(int token_pos, const std::string& property, std::string_view v, int& consumed) {
  consumed = TextLength(v) + 1;
  int p = 1;
  SkipWs(v, p);
  bool after_name = false;
  bool failed = false;
  while (p <= TextLength(v)) {
    const std::string token = TakeCharsUntil(v, ws_, p);
    SkipWs(v, p);
    if (IsCssIdentifier(token, true)) {
      after_name = true;
      continue;
    }
    std::string number;
    int c = 0;
    if (!after_name || !CheckNumber(token, "+-", number, "<number>", "", true, false, c)) {
      failed = true;
      break;
    }
    // A number must come right after a name, so two numbers in a row are not accepted.
    after_name = false;
  }
  if (failed) AddMessage(Current(), false, token_pos, TextLength(v), IntegersOnly, property);
  return true;
}

// Judges only the family before the first comma. Words are joined with single blanks and looked up
// after each one, so `found` ends up speaking for the whole name: "times" may be unknown as long
// as "times new roman" is known.
bool CheckPass::CheckFontFamily(std::string_view v, int& consumed) {
  const std::string_view f = v.substr(0, v.find(','));
  if (Trim(f).empty()) return false;
  const int len = TextLength(f);
  int i = 1;
  SkipWs(f, i);
  char q = ' ';
  if (CharAt(f, i) == '"' || CharAt(f, i) == '\'') q = CharAt(f, i++);
  const CharSet stops = ws_ + CharSet(std::string_view(&q, 1));
  const auto& known = defs_.KnownFonts();
  std::string name;
  bool found = false;
  while (i <= len) {
    const std::string word = TakeCharsUntil(f, stops, i);
    name = std::string(Trim(name + " " + word));
    // The name only grows: once longer than every known family the answer is no.
    if (name.size() > defs_.LongestKnownFont()) return false;
    SkipWs(f, i);
    found = known.count(LowerAscii(name)) > 0;
    if (CharAt(f, i) == q) break;
  }
  if (!found) return false;
  // i is on the closing quote or, for an unquoted name, on the place of the comma; one more steps
  // past it. For "arial, serif" i is 6 and `consumed` becomes 7.
  consumed = std::max(consumed, i + 1);
  return true;
}

}  // namespace stylora::checker
