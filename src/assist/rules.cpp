#include "assist/rules.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <utility>

#include "assist/patterns.h"

namespace stylora {

namespace {

// Letters, digits, "_", "-", and every byte of a UTF-8 sequence.
constexpr std::array<bool, 256> MakeWordTable() {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c)
    table[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c >= 0x80;
  return table;
}
constexpr std::array<bool, 256> kWord = MakeWordTable();

inline bool IsWord(char c) { return kWord[static_cast<unsigned char>(c)]; }
inline char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::vector<std::string_view> Fields(std::string_view s) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    const size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    if (i > start) fields.push_back(s.substr(start, i - start));
  }
  return fields;
}

uint32_t Hash(std::string_view s) {
  uint32_t h = 2166136261u;
  for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

// Keywords of one state, by their lower-case word.
class KeywordTable {
 public:
  struct Entry {
    std::string word;
    int to = 0;
    int token = 0;
  };

  bool Empty() const { return entries_.empty(); }
  // False when the word is there already (the first rule stays).
  bool Add(std::string word, int to, int token) {
    for (char& c : word) c = Lower(c);
    for (const Entry& e : entries_)
      if (e.word == word) return false;
    first_.Add(static_cast<unsigned char>(word[0]));
    if (word[0] >= 'a' && word[0] <= 'z') first_.Add(static_cast<unsigned char>(word[0] - 32));
    min_ = std::min(min_, static_cast<int>(word.size()));
    max_ = std::max(max_, static_cast<int>(word.size()));
    entries_.push_back({std::move(word), to, token});
    return true;
  }
  void Build() {
    size_t size = 16;
    while (size < entries_.size() * 2) size *= 2;
    slots_.assign(size, -1);
    for (size_t i = 0; i < entries_.size(); ++i) {
      size_t at = Hash(entries_[i].word) & (size - 1);
      while (slots_[at] >= 0) at = (at + 1) & (size - 1);
      slots_[at] = static_cast<int>(i);
    }
  }
  bool MayStart(char c) const { return first_.Has(static_cast<unsigned char>(c)); }
  bool LengthFits(int length) const { return length >= min_ && length <= max_; }
  // `word` in lower case.
  const Entry* Find(std::string_view word) const {
    const size_t mask = slots_.size() - 1;
    for (size_t at = Hash(word) & mask; slots_[at] >= 0; at = (at + 1) & mask)
      if (entries_[slots_[at]].word == word) return &entries_[slots_[at]];
    return nullptr;
  }

 private:
  std::vector<Entry> entries_;
  std::vector<int> slots_;
  TByteSet first_;
  int min_ = INT_MAX;
  int max_ = 0;
};

struct Rule {
  TPattern pattern;
  int to = 0;
  int token = 0;
};

inline bool Blank(char c) { return static_cast<unsigned char>(c) <= ' '; }

inline bool NameStartByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_' || b >= 0x80 || b == '\\';
}

// A CSS identifier begins at `pos`: a letter, "_", an escape or a non-ASCII
// character, or "-" before one of those or before another "-".
bool IdentifierAt(std::string_view line, size_t pos) {
  if (NameStartByte(line[pos])) return true;
  return line[pos] == '-' && pos + 1 < line.size() && (NameStartByte(line[pos + 1]) || line[pos + 1] == '-');
}

// A comment of the style-sheet states begins at `pos`.
bool CommentAt(std::string_view line, size_t pos) {
  const std::string_view rest = line.substr(pos);
  return rest.starts_with("/*") || rest.starts_with("<!--") || rest.starts_with("-->");
}

// The bytes the look-ahead of NestedRuleAt stops at; it steps over the rest.
constexpr std::array<bool, 256> MakeAheadTable() {
  std::array<bool, 256> table{};
  for (const char c : std::string_view("{};:\\\"'/")) table[static_cast<unsigned char>(c)] = true;
  return table;
}
constexpr std::array<bool, 256> kAhead = MakeAheadTable();

// Whether what begins at `pos` inside a declaration block is a nested rule
// (a selector or an at-rule and its block) rather than a declaration. A
// declaration starts with an identifier and runs to ";" or "}"; anything that
// reaches a "{" first is a rule's prelude, as is whatever starts with "@".
// Only this line is read: where it ends first, a text that does not start
// with an identifier is a selector going on on the next line, and so is an
// identifier with no colon and a comma at the end ("div,"); the rest are
// declarations, the name being typed among them.
bool NestedRuleAt(std::string_view line, size_t pos) {
  const size_t n = line.size();
  if (line[pos] == '@') return true;
  const bool identifier = IdentifierAt(line, pos);
  // A custom property's value may hold braces of its own.
  if (identifier && line.substr(pos).starts_with("--")) return false;
  bool colon = false;
  for (size_t i = pos; i < n; ++i) {
    while (i < n && !kAhead[static_cast<unsigned char>(line[i])]) ++i;
    if (i >= n) break;
    const char c = line[i];
    if (c == '{') return true;
    if (c == ';' || c == '}') return false;
    if (c == ':') {
      colon = true;
    } else if (c == '\\') {
      ++i;
    } else if (c == '"' || c == '\'') {
      while (++i < n && line[i] != c) i += line[i] == '\\';
    } else if (c == '/' && i + 1 < n && line[i + 1] == '*') {
      const size_t close = line.find("*/", i + 2);
      if (close == std::string_view::npos) break;
      i = close + 1;
    }
  }
  if (!identifier) return true;
  // An identifier with no colon and a comma at the end: a selector list.
  size_t last = n;
  while (last > pos && Blank(line[last - 1])) --last;
  return !colon && last > pos && line[last - 1] == ',';
}

}  // namespace

struct TRuleSet::Tables {
  struct State;
  struct Slice {
    uint32_t begin = 0;
    uint32_t count = 0;
  };

  // Positions where one of the state's literal rules matches.
  class LiteralBarrier : public TBarrier {
   public:
    const Tables* tables = nullptr;
    const State* state = nullptr;
    bool Blocks(std::string_view line, int pos) const override {
      const Slice slice = state->literals_at[static_cast<unsigned char>(line[pos])];
      for (uint32_t k = slice.begin; k < slice.begin + slice.count; ++k)
        if (state->literals[tables->rules[k]].pattern.Match(line, pos, nullptr) > 0) return true;
      return false;
    }
  };

  struct State {
    std::vector<Rule> literals;  // in rule order
    std::vector<Rule> others;    // in rule order
    // For each byte, the rules a match can begin with: a slice of `rules`.
    std::array<Slice, 256> literals_at{};
    std::array<Slice, 256> others_at{};
    KeywordTable keywords;
    int end_of_line_to = -1;
    LiteralBarrier barrier;
    bool has_barrier = false;
  };

  std::vector<State> states;
  // Rule indexes of a state's literals or others, in rule order, for the slices.
  std::vector<uint16_t> rules;

  // Nested blocks over the style-sheet states, when the set has them: the
  // role of every state, the four states blocks are told in, and the tokens
  // given to the characters that open and close them.
  struct Nesting {
    enum Role : uint8_t { kOther, kSheet, kNormal, kStyle, kValue, kMedia };
    bool on = false;
    std::array<uint8_t, 256> role{};
    int normal = 0, style = 0, value = 0, media = 0;
    int bracket = 0, symbol = 0;
  };
  Nesting nesting;

  Slice SliceOf(std::vector<uint16_t> list, std::map<std::vector<uint16_t>, Slice>& known) {
    if (list.empty()) return Slice{};
    const auto found = known.find(list);
    if (found != known.end()) return found->second;
    const Slice slice{static_cast<uint32_t>(rules.size()), static_cast<uint32_t>(list.size())};
    rules.insert(rules.end(), list.begin(), list.end());
    known.emplace(std::move(list), slice);
    return slice;
  }

  // The per-byte lists and the barrier of every state, once the rules are in.
  void Build() {
    for (State& st : states) {
      // Slices are shared within a state only: the same indexes mean
      // different rules in another state.
      std::map<std::vector<uint16_t>, Slice> literal_slices, other_slices;
      for (int c = 0; c < 256; ++c) {
        const auto byte = static_cast<unsigned char>(c);
        std::vector<uint16_t> lits;
        for (size_t i = 0; i < st.literals.size(); ++i)
          if (st.literals[i].pattern.First().Has(byte)) lits.push_back(static_cast<uint16_t>(i));
        std::vector<uint16_t> others;
        for (size_t i = 0; i < st.others.size(); ++i)
          if (st.others[i].pattern.First().Has(byte)) others.push_back(static_cast<uint16_t>(i));
        if (!lits.empty()) st.barrier.first.Add(byte);
        st.literals_at[c] = SliceOf(std::move(lits), literal_slices);
        st.others_at[c] = SliceOf(std::move(others), other_slices);
      }
      st.keywords.Build();
      st.has_barrier = !st.barrier.first.Empty();
    }
    for (State& st : states) {
      st.barrier.tables = this;
      st.barrier.state = &st;
    }
  }
};

TRuleSet::TRuleSet() : tables_(std::make_unique<Tables>()) {}
TRuleSet::TRuleSet(std::vector<std::string> lines) : TRuleSet() { SetLines(std::move(lines)); }
TRuleSet::~TRuleSet() = default;
TRuleSet::TRuleSet(TRuleSet&&) noexcept = default;
TRuleSet& TRuleSet::operator=(TRuleSet&&) noexcept = default;

void TRuleSet::SetLines(std::vector<std::string> lines) {
  lines_ = std::move(lines);
  Read();
}

std::string TRuleSet::Text() const {
  std::string text;
  for (const std::string& line : lines_) {
    text += line;
    text += "\r\n";
  }
  return text;
}

int TRuleSet::StateIndex(std::string_view name) const {
  for (size_t i = 0; i < states_.size(); ++i)
    if (states_[i] == name) return static_cast<int>(i);
  return -1;
}

int TRuleSet::TokenIndex(std::string_view name) const {
  for (size_t i = 0; i < tokens_.size(); ++i)
    if (tokens_[i] == name) return static_cast<int>(i);
  return -1;
}

void TRuleSet::Read() {
  states_.clear();
  tokens_.clear();
  delimiters_.clear();
  problems_.clear();
  tables_ = std::make_unique<Tables>();

  const auto where = [](size_t index) { return "line " + std::to_string(index + 1) + ": "; };
  const auto declare = [&](std::vector<std::string>& names, std::string_view name, const char* kind, size_t index) {
    for (const std::string& known : names)
      if (known == name) {
        problems_.push_back(where(index) + kind + " \"" + std::string(name) + "\" is declared twice");
        return;
      }
    names.emplace_back(name);
  };

  // Declarations first: a rule may name a state declared further down.
  for (size_t i = 0; i < lines_.size(); ++i) {
    const std::string_view line = Trim(lines_[i]);
    if (StartsWith(line, "State="))
      declare(states_, Trim(line.substr(6)), "state", i);
    else if (StartsWith(line, "Token="))
      declare(tokens_, Trim(line.substr(6)), "token", i);
    else if (StartsWith(line, "Delimiters="))
      delimiters_ = std::string(line.substr(11));
  }

  const auto index_of = [&](std::vector<std::string>& names, std::string_view name, const char* kind, size_t line) {
    for (size_t k = 0; k < names.size(); ++k)
      if (names[k] == name) return static_cast<int>(k);
    problems_.push_back(where(line) + kind + " \"" + std::string(name) + "\" is not declared; declared by its use");
    names.emplace_back(name);
    return static_cast<int>(names.size() - 1);
  };

  struct Pending {
    int from;
    Rule rule;
  };
  std::vector<Pending> rules;
  std::vector<std::vector<std::pair<std::string, std::pair<int, int>>>> keywords;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const std::string_view line = Trim(lines_[i]);
    if (line.empty() || StartsWith(line, "//") || StartsWith(line, "State=") || StartsWith(line, "Token=") ||
        StartsWith(line, "Delimiters="))
      continue;
    const std::vector<std::string_view> f = Fields(line);
    if (f.size() != 4) {
      problems_.push_back(where(i) + "not a rule of four fields: " + std::string(line));
      continue;
    }
    const std::string_view pattern = f[1];
    TPattern compiled;
    std::string error;
    const bool keyword = pattern.size() >= 3 && pattern.front() == '\'' && pattern.back() == '\'';
    if (!keyword && !TPattern::Compile(pattern, compiled, error)) {
      problems_.push_back(where(i) + "pattern " + std::string(pattern) + ": " + error);
      continue;
    }
    const int from = index_of(states_, f[0], "state", i);
    const int to = index_of(states_, f[2], "state", i);
    const int token = index_of(tokens_, f[3], "token", i);
    if (keyword) {
      if (keywords.size() <= static_cast<size_t>(from)) keywords.resize(from + 1);
      keywords[from].push_back({std::string(pattern.substr(1, pattern.size() - 2)), {to, token}});
      continue;
    }
    rules.push_back({from, Rule{std::move(compiled), to, token}});
  }

  Tables& t = *tables_;
  t.states.resize(states_.size());
  for (Pending& p : rules) {
    Tables::State& st = t.states[p.from];
    switch (p.rule.pattern.kind()) {
      case TPattern::Kind::kEndOfLine:
        if (st.end_of_line_to < 0) st.end_of_line_to = p.rule.to;
        break;
      case TPattern::Kind::kLiteral:
        st.literals.push_back(std::move(p.rule));
        break;
      default:
        st.others.push_back(std::move(p.rule));
        break;
    }
  }
  for (size_t s = 0; s < keywords.size(); ++s)
    for (auto& [word, target] : keywords[s]) t.states[s].keywords.Add(std::move(word), target.first, target.second);
  t.Build();

  Tables::Nesting& nest = t.nesting;
  nest.normal = StateIndex("scssnormal");
  nest.style = StateIndex("scssstyle");
  nest.value = StateIndex("scssvalue");
  nest.media = StateIndex("scssmedia");
  nest.bracket = TokenIndex("tcssbracket");
  nest.symbol = TokenIndex("tcsssymbol");
  nest.on = states_.size() <= kRuleStates && std::min({nest.normal, nest.style, nest.value, nest.media, nest.bracket,
                                                       nest.symbol}) >= 0;
  if (!nest.on) return;
  for (size_t i = 0; i < states_.size(); ++i)
    if (StartsWith(states_[i], "scss")) nest.role[i] = Tables::Nesting::kSheet;
  nest.role[nest.normal] = Tables::Nesting::kNormal;
  nest.role[nest.style] = Tables::Nesting::kStyle;
  nest.role[nest.value] = Tables::Nesting::kValue;
  nest.role[nest.media] = Tables::Nesting::kMedia;
}

int TRuleSet::RuleStateOf(int line_state) const {
  return tables_->nesting.on ? line_state & (kRuleStates - 1) : line_state;
}

template <class Sink>
int TRuleSet::Tokenize(std::string_view line, int state, Sink& sink) const {
  const int n = static_cast<int>(line.size());
  const Tables& t = *tables_;
  using Nesting = Tables::Nesting;
  const Nesting& nest = t.nesting;
  // The blocks open around the line's start, and whether the item of the
  // block the line starts in has begun.
  int depth = 0;
  bool begun = false;
  if (nest.on && state >= 0) {
    depth = (state >> kDepthShift) & kDepthMask;
    begun = (state & kItemBegun) != 0;
    state &= kRuleStates - 1;
  }
  if (state < 0 || state >= static_cast<int>(t.states.size())) state = 0;
  if (t.states.empty()) {
    if (n > 0) sink(0, 0, n);
    return 0;
  }
  char lower[64];
  int pos = 0;
  while (pos < n) {
    const char c = line[pos];
    const auto byte = static_cast<unsigned char>(c);
    if (nest.on && nest.role[state] >= Nesting::kNormal) {
      // Braces open and close blocks at every depth; a block inside a
      // style rule holds declarations and rules alike, each told apart as it
      // begins. These characters take no rule of the set.
      const uint8_t role = nest.role[state];
      int to = -1;
      int token = nest.bracket;
      const auto close = [&] {
        if (depth > 1) {
          --depth;
          to = nest.style;
        } else {
          depth = 0;
          to = nest.normal;
        }
      };
      if (c == '{' && (role != Nesting::kMedia || depth > 0)) {
        // A bracket token on both sides, so that the editor pairs them.
        depth = std::min(depth + 1, static_cast<int>(kMaxDepth));
        to = nest.style;
      } else if (c == '}' && (role == Nesting::kStyle || role == Nesting::kValue || (role == Nesting::kNormal && depth > 0))) {
        close();
      } else if (c == ';' && (role == Nesting::kStyle || role == Nesting::kValue || (role == Nesting::kNormal && depth > 0))) {
        token = nest.symbol;
        to = nest.style;
      } else if (role == Nesting::kStyle && !begun && !Blank(c) && !CommentAt(line, static_cast<size_t>(pos))) {
        begun = true;
        if (NestedRuleAt(line, static_cast<size_t>(pos))) {
          // A selector or an at-rule: tokenized as at the top until its block.
          state = nest.normal;
          continue;
        }
      }
      if (to >= 0) {
        sink(token, pos, 1);
        state = to;
        begun = false;
        ++pos;
        continue;
      }
    }
    const Tables::State& st = t.states[state];

    if (!st.keywords.Empty() && st.keywords.MayStart(c)) {
      int end = pos + 1;
      while (end < n && IsWord(line[end])) ++end;
      const int length = end - pos;
      if (st.keywords.LengthFits(length) && length <= static_cast<int>(sizeof lower)) {
        for (int i = 0; i < length; ++i) lower[i] = Lower(line[pos + i]);
        if (const auto* k = st.keywords.Find(std::string_view(lower, length))) {
          sink(k->token, pos, length);
          state = k->to;
          if (nest.on && nest.role[state] == Nesting::kOther) depth = 0;
          pos = end;
          continue;
        }
      }
    }

    int best = 0;
    const Rule* chosen = nullptr;
    const Tables::Slice lits = st.literals_at[byte];
    for (uint32_t k = lits.begin; k < lits.begin + lits.count; ++k) {
      const Rule& rule = st.literals[t.rules[k]];
      const int length = rule.pattern.Match(line, pos, nullptr);
      if (length > best) {
        best = length;
        chosen = &rule;
      }
    }
    if (chosen == nullptr) {
      const TBarrier* barrier = st.has_barrier ? &st.barrier : nullptr;
      const Tables::Slice others = st.others_at[byte];
      for (uint32_t k = others.begin; k < others.begin + others.count; ++k) {
        const Rule& rule = st.others[t.rules[k]];
        const int length = rule.pattern.Match(line, pos, barrier);
        if (length > best) {
          best = length;
          chosen = &rule;
        }
      }
    }
    if (chosen != nullptr) {
      if (nest.on && nest.role[state] == Nesting::kStyle) {
        // A run of symbols stops before a brace or semicolon: they open,
        // close and end items.
        for (int i = 1; i < best; ++i)
          if (line[pos + i] == '{' || line[pos + i] == ';') {
            best = i;
            break;
          }
      }
      sink(chosen->token, pos, best);
      state = chosen->to;
      if (nest.on && nest.role[state] == Nesting::kOther) depth = 0;
      pos += best;
      continue;
    }

    int end = pos;
    while (end < n && IsWord(line[end])) ++end;
    if (end > pos)
      while (end < n && static_cast<unsigned char>(line[end]) <= ' ') ++end;
    else
      end = pos + 1;
    sink(0, pos, end - pos);
    pos = end;
  }
  const int eol = t.states[state].end_of_line_to;
  const int end = eol >= 0 ? eol : state;
  if (!nest.on || nest.role[end] == Nesting::kOther) return end;
  return end | depth << kDepthShift | (begun && end == nest.style ? kItemBegun : 0);
}

int TRuleSet::HighlightLine(std::string_view line, int state, std::vector<TTokenSpan>& spans) const {
  spans.clear();
  auto sink = [&spans](int token, int offset, int length) { spans.push_back({token, offset, length}); };
  return Tokenize(line, state, sink);
}

int TRuleSet::HighlightLine(std::string_view line, int state, uint8_t* tokens) const {
  auto sink = [tokens](int token, int offset, int length) {
    std::memset(tokens + offset, token, static_cast<size_t>(length));
  };
  return Tokenize(line, state, sink);
}

int TRuleSet::HighlightLineApart(std::string_view line, int state, uint8_t* tokens) const {
  int previous = -1;
  bool marked = false;
  auto sink = [&](int token, int offset, int length) {
    const char c = line[static_cast<size_t>(offset)];
    const bool bracket = length == 1 && c != '\0' && std::strchr("(){}[]", c) != nullptr;
    marked = token == previous && !marked && !bracket;
    previous = token;
    std::memset(tokens + offset, token | (marked ? kApartMark : 0), static_cast<size_t>(length));
  };
  return Tokenize(line, state, sink);
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      i += (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

}  // namespace stylora
