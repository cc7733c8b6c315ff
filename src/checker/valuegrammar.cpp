// Declaration values: the property's allowed items, the value cut into
// tokens, each token tried against the item kinds in a fixed order, and runs
// of rejected tokens reported as one message.
#include <algorithm>

#include "checker/checkpass.h"
#include "text/scan.h"

namespace stylora::checker {

// Walks one declaration value token by token and reports whatever the property's grammar does not
// accept. CheckDeclarationValue owns the loop and the shared offset; each MatchValueToken call
// tries the item kinds at that offset, moves it past what was taken, and adds a message or widens
// the one before. Widening is only recorded in widening_, so FlushWidening must run after the
// loop. For a font value ws_ is changed while the loop runs and put back at the end.
void CheckPass::CheckDeclarationValue(const std::string& property, std::string_view value, int end_pos) {
  if (!continue_) return;
  const int limit = len_;
  // end_pos lies just past the value: 10 characters ending at 30 start at 20.
  const int value_start = end_pos - static_cast<int>(value.size());
  const std::string w = StripComments(value, value_start - 1);
  if (!continue_) return;
  const std::string lower_w = LowerAscii(w);
  const int wlen = static_cast<int>(w.size());
  const CharSet saved_ws = ws_;

  bool slash_suspect = false;
  if (LowerAscii(property) == "font") {
    const std::string_view t = Trim(w);
    // Once "/" counts as white space the token tests no longer see a leading, trailing or doubled
    // slash, so it is noted here and reported only if nothing else was.
    slash_suspect = !t.empty() && (t.front() == '/' || t.back() == '/' || t.find("//") != std::string_view::npos);
    ws_ = ws_ + CharSet("/");  // size/line-height are two tokens
  }

  const long long messages_before = messages_added_;
  DeclarationItems allowed;
  allowed.base = &defs_.Grammar(property);

  // The rest of the value is blank once it lies past its last visible character.
  int last_visible = wlen - 1;
  while (last_visible >= 0 && static_cast<unsigned char>(w[last_visible]) <= 32) --last_visible;

  int count = 0;
  bool reported = false;
  int offset = 0;
  while (continue_ && offset <= last_visible && count <= limit) {
    const int before = offset;
    // The position is counted back from the end: with end_pos 30, wlen 10 and offset 4 the token
    // lies at 24.
    MatchValueToken(reported, end_pos - (wlen - offset), allowed, w, lower_w, offset, property, value_start);
    ++count;
    // A token that consumes nothing would repeat up to the token limit; the
    // outcome is the same fatal error, reached at once.
    if (offset == before) count = limit;
    if (count >= limit) break;
  }

  FlushWidening();
  if (continue_) {
    if (count == 0) {
      AddMessage(Current(), false, value_start, 0, EmptyValue, property);
    } else if (count >= limit) {
      ReportFatal(1, limit, InternalError);
    } else if (slash_suspect && messages_added_ == messages_before) {
      AddMessage(Current(), false, value_start, wlen, SlashAbused, property);
    }
  }
  ws_ = saved_ws;
}

// Tries the item kinds in order. The scanning positions are 1-based, so `consumed` is one past the
// matched text and the offset moves by consumed - 1. `reported` carries over from call to call and
// tells whether the previous token was rejected.
void CheckPass::MatchValueToken(bool& reported, int token_pos, DeclarationItems& allowed, std::string_view w,
                                std::string_view lower_w, int& offset, const std::string& property,
                                int value_start) {
  const std::string_view v = lower_w.substr(offset);
  const int vlen = TextLength(v);
  int lead = 0;
  while (lead < vlen && static_cast<unsigned char>(v[lead]) <= 32) ++lead;

  bool matched = false;
  int consumed = 0;
  std::string number;
  auto number_test = [&](const char* item, std::string_view signs, const char* kind, const char* units_key,
                         bool integers_only) {
    // The first number kind that matches wins; later ones are skipped.
    if (matched || !allowed.Contains(item)) return;
    const std::string units = units_key ? defs_.Units(units_key) : std::string();
    matched = CheckNumber(v, signs, number, kind, units, integers_only, false, consumed);
  };
  number_test("<number>", "+-", "<number>", nullptr, false);
  number_test("<length>", "+-", "<length>", "<length>", false);
  number_test("<percentage>", "+-", "<percentage>", "<percentage>", false);
  number_test("<angle>", "+-", "<angle>", "<angle>", false);
  number_test("<timer>", "+", "<frequency>", "<frequency>", true);

  if (allowed.Contains("<color>")) {
    std::vector<std::pair<int, int>> ranges;
    if (CheckColor(token_pos, v, consumed, ranges)) {
      matched = true;
      // A colour with parts out of range still counts as matched, so it gets ValueRange messages
      // and not InvalidValue.
      for (const auto& [pos, len] : ranges) AddMessage(Current(), false, pos, len, ValueRange, property);
    }
  }
  if (!matched && (allowed.Contains("<url>") || allowed.Contains("<imageurl>"))) {
    int end = 0;
    matched = CheckUrl(v, consumed, true, end, token_pos - 1);
  }
  if (!matched && property == "content") matched = CheckCounterFunction(v, consumed, allowed, token_pos - 1);
  if (!matched && (property == "counter-reset" || property == "counter-increment")) {
    matched = CheckCounterList(token_pos, property, v, consumed);
  }
  if (!matched) matched = CheckKeyword(v, consumed, allowed);
  if (!matched && allowed.Contains("<font>")) matched = CheckFontFamily(v, consumed);
  if (allowed.Contains("<string>") && (CharAt(v, 1) == '"' || CharAt(v, 1) == '\'')) {
    int p = 1;
    if (SkipQuoted(v, p, token_pos - 1)) {
      const char after = CharAt(v, p);
      // A string must be followed by white space or a comma; in "a"b the b after the closing quote
      // keeps it from matching.
      if (ws_.Contains(after) || after == ',') {
        consumed = std::max(consumed, p);
        matched = true;
      }
    }
  }
  if (!continue_) return;

  // A rejected token is read again from its first character.
  if (!matched) consumed = 1;
  SkipWs(v, consumed);
  if (CharAt(v, consumed) == ',') {
    ++consumed;
    SkipWs(v, consumed);
  }

  if (matched) {
    // An accepted token ends the run, so the next rejected one gets a message of its own.
    reported = false;
  } else {
    std::string bad;
    const char c = CharAt(v, consumed);
    if (c == '"' || c == '\'') {
      const int from = consumed;
      // The offset has not moved here, so the caller's loop ends after this call.
      if (!SkipQuoted(v, consumed, token_pos - 1)) return;
      bad.assign(v.substr(from - 1, consumed - from));
      SkipWs(v, consumed);
    } else {
      bad = TakeCharsUntil(v, ws_ + CharSet(","), consumed);
    }
    if (CharAt(v, consumed) == ',') ++consumed;
    const CssErrorId msg = property == "font" || property == "font-family" ? UnknownFont : InvalidValue;
    TCSSVldtnRslt& r = Current();
    // With flag 'n' set, rejected tokens are not joined into one message.
    if (reported && !r.Messages.empty() && !r.Flags.Has('n')) {
      // The previous token was rejected too: one message covers the run.
      const TVldtnMsg& m = r.Messages.back();
      const int len = widening_.active ? widening_.len : m.Len;
      widening_.active = true;
      widening_.w = w;
      widening_.y_from = std::clamp(m.Pos - value_start, 0, TextLength(w));
      widening_.y_count = std::max(0, len + lead + consumed - 1);
      // A run of 3 characters followed by a token with consumed 6 grows to 8.
      widening_.len = len + consumed - 1;
      widening_.msg = msg;
      widening_.property = property;
    } else {
      AddMessage(r, false, token_pos + lead, consumed - 1, msg, property, bad);
    }
    reported = true;
  }
  offset = std::min(offset + std::max(consumed - 1, 0), TextLength(lower_w));
}

// Accepts "inherit" for every property, an allowed word, or "!important" with optional white space
// after the "!". The comparison is exact, which works because the caller passes lower-case text.
bool CheckPass::CheckKeyword(std::string_view v, int& consumed, const DeclarationItems& allowed) const {
  const CharSet stops = ws_ + CharSet(",;");
  int p = 1;
  SkipCharsUntil(v, stops, p);
  const std::string_view tok = Trim(v.substr(0, std::max(p - 1, 0)));
  if (tok == "inherit" || allowed.Contains(tok)) {
    consumed = std::max(consumed, p);
    return true;
  }
  if (CharAt(v, 1) != '!') return false;
  p = 2;
  SkipWs(v, p);
  if (TakeCharsUntil(v, stops, p) != "important") return false;
  SkipWs(v, p);
  // After "important" only a semicolon or the end of the value may follow.
  if (CharAt(v, p) != ';' && p < TextLength(v)) return false;
  consumed = std::max(consumed, p);
  return true;
}

}  // namespace stylora::checker
