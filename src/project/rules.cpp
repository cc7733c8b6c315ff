/*
 * Applies a user's choices to a finished check by editing its messages in place. ApplyRuleSettings
 * scans the checked text for disable and enable comments, turns them into line ranges and removes
 * the messages that fall inside. It then reports the disable comments that silenced nothing, and
 * only after that maps severities and settles the summary. That order matters: a message whose
 * rule is set off still counts as silenced by a comment, and unused-disable can itself be given a
 * severity. Lines are 0-based throughout, while positions of messages and comments are 1-based.
 */
#include "project/rules.h"

#include <algorithm>

#include "text/ascii.h"

namespace stylora {

namespace {

constexpr std::string_view kUnusedDisable = "unused-disable";
// IsSummary recognises a summary by this exact text and ApplyRuleSettings writes it, so a summary
// added elsewhere must match it byte for byte to be dropped.
constexpr const char* kSummary = "0 errors, 0 warnings";

struct Directive {
  enum Kind { NextLine, Disable, Enable } kind;
  std::vector<std::string> rules;  // empty: every rule
  int pos = 0;                     // 1-based, of the comment
  int len = 0;
  int line = 0;  // 0-based line of the comment's end
};

// One silenced stretch for one rule ("" for all) from a directive.
struct Silence {
  std::string rule;
  int from_line = 0;  // 0-based, both ends included
  int to_line = 0;
  // Index into the directives, so that a silenced message can be credited to the comment that
  // caused it.
  size_t directive = 0;
};

// The directive a comment's text holds, if any: "stylora-disable",
// "stylora-enable" or "stylora-disable-next-line", then rule names
// separated by commas, then optionally "-- why".
std::optional<Directive> ParseDirective(std::string_view body) {
  std::string_view t = Trim(body);
  constexpr std::string_view kPrefixes[] = {"stylora-disable-next-line", "stylora-disable", "stylora-enable"};
  constexpr Directive::Kind kKinds[] = {Directive::NextLine, Directive::Disable, Directive::Enable};
  for (size_t k = 0; k < 3; ++k) {
    if (!t.starts_with(kPrefixes[k])) continue;
    std::string_view rest = t.substr(kPrefixes[k].size());
    if (!rest.empty() && rest.front() > ' ') continue;  // "stylora-disabled" is no directive
    // The reason is cut off before the names are split, so commas in it add no rules: " a, b --
    // old, odd" leaves " a, b ".
    if (const size_t why = rest.find("--"); why != std::string_view::npos) rest = rest.substr(0, why);
    Directive d{kKinds[k], {}, 0, 0, 0};
    // Blank names are skipped, so "a,,b" gives a and b. When no name is left, rules stays empty.
    while (!rest.empty()) {
      const size_t comma = rest.find(',');
      const std::string_view name = Trim(rest.substr(0, comma));
      if (!name.empty()) d.rules.emplace_back(name);
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    return d;
  }
  return std::nullopt;
}

// The directives of every comment of the text, in order. Strings are passed
// over (a "/*" inside one opens nothing); a string ends at its line's end at
// the latest, as CSS ends a bad string.
std::vector<Directive> FindDirectives(std::string_view text, const std::vector<int>& line_starts) {
  std::vector<Directive> found;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      ++i;
      while (i < text.size() && text[i] != c && text[i] != '\n' && text[i] != '\r') i += text[i] == '\\' ? 2 : 1;
      // Steps over the closing quote or the line end. After an unclosed string at the end of the
      // text, i may lie past the size, which simply ends the outer loop.
      ++i;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const size_t end = text.find("*/", i + 2);
      const size_t stop = end == std::string_view::npos ? text.size() : end + 2;
      if (auto d = ParseDirective(text.substr(i + 2, (end == std::string_view::npos ? text.size() : end) - i - 2))) {
        d->pos = static_cast<int>(i) + 1;
        d->len = static_cast<int>(stop - i);
        // Taken from the comment's last byte, so after a comment over several lines the "next
        // line" counts from where it ends.
        d->line = static_cast<int>(
                      std::upper_bound(line_starts.begin(), line_starts.end(), static_cast<int>(stop) - 1) -
                      line_starts.begin()) -
                  1;
        found.push_back(std::move(*d));
      }
      i = stop;
    } else {
      ++i;
    }
  }
  return found;
}

bool IsSummary(const TVldtnMsg& m) { return m.Pos == 0 && m.Kind == vkInformation && m.Text == kSummary; }

}  // namespace

const std::vector<RuleInfo>& KnownRules() {
  static const std::vector<RuleInfo> rules = {
      // The current level.
      {"unknown-property", "a property no level of CSS defines (or, in a classic level, that level lacks)"},
      {"invalid-value", "a value the property's grammar does not take"},
      {"vendor-prefix", "a -webkit-, -moz-, -ms- or -o- name where the standard one is enough"},
      {"ie-hack", "a hack only old Internet Explorer read (*zoom, _height, \\9)"},
      {"baseline", "a feature not yet in every major browser at the chosen Baseline target"},
      {"deprecated", "a feature the standards deprecate or browsers dropped"},
      {"duplicate-property", "a property declared more than once in one rule"},
      {"empty-rule", "a rule with an empty block"},
      {"missing-semicolon", "a declaration that runs into the next one"},
      {"unknown-at-rule", "an at-rule CSS does not define"},
      {"invalid-prelude", "an at-rule whose prelude (condition, query, name) does not parse"},
      {"invalid-selector", "a selector that does not parse"},
      {"unknown-pseudo", "a pseudo-class or pseudo-element CSS does not define"},
      {"unknown-media-feature", "a media feature CSS does not define"},
      {"unknown-descriptor", "a descriptor the at-rule does not take"},
      {"syntax-error", "text that is no CSS at that place"},
      {"nested-too-deeply", "nesting deeper than the checker follows"},
      {"important-in-wrong-place", "!important where it has no effect or is not allowed"},
      {"unclosed-block", "a block without its closing brace"},
      {"unclosed-string", "a string without its closing quote"},
      {"unclosed-comment", "a comment without its closing */"},
      // The classic levels, beyond the names they share with it.
      {"brace-mismatch", "opening and closing braces that do not pair"},
      {"duplicate-selector", "a selector declared again"},
      {"empty-value", "a declaration without a value"},
      {"internal-error", "text the classic checker gave up on"},
      {"invalid-property-name", "a property name that is no identifier"},
      {"value-range", "a number outside the property's range"},
      {"suspicious-value", "a value that may not parse as meant (a stray /, a number that must be whole)"},
      {"unknown-media", "an @media rule without media types or with unknown ones"},
      {"unknown-font", "a font family neither generic nor installed"},
      // Of the disable comments themselves.
      {kUnusedDisable, "a disable comment that silences nothing"}};
  return rules;
}

// The match is exact and case-sensitive. Names in disable comments are not checked here: one that
// matches no message is accepted and silences nothing.
bool IsKnownRule(std::string_view name) {
  const auto& rules = KnownRules();
  return std::any_of(rules.begin(), rules.end(), [name](const RuleInfo& r) { return r.name == name; });
}

// Matching is exact, so "Error" or " error" gives nullopt.
std::optional<RuleSeverity> ParseRuleSeverity(std::string_view text) {
  if (text == "off") return RuleSeverity::Off;
  if (text == "info") return RuleSeverity::Info;
  if (text == "warning") return RuleSeverity::Warning;
  if (text == "error") return RuleSeverity::Error;
  return std::nullopt;
}

void ApplyRuleSettings(CssCheck& check, std::string_view text, const RuleSeverities& severities) {
  // Offsets at which lines start. A "\r\n" counts once, at its "\n", and a lone "\r" ends a line
  // too: "a\r\nb\rc" gives 0, 3 and 5.
  std::vector<int> line_starts{0};
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
      line_starts.push_back(static_cast<int>(i) + 1);
    }
  }
  // Counts the starts at or before the byte, less one. With starts 0, 3 and 5, position 4 is
  // offset 3; two starts are not beyond it, so the line is 1.
  const auto line_of = [&line_starts](int pos) {
    return static_cast<int>(std::upper_bound(line_starts.begin(), line_starts.end(), pos - 1) - line_starts.begin()) -
           1;
  };

  const std::vector<Directive> directives = FindDirectives(text, line_starts);
  std::vector<Silence> silences;
  std::vector<size_t> open;  // indexes into silences of stretches not yet ended
  // One past the index of the last line, so a stretch that no enable comment ends covers the rest
  // of the text.
  const int last_line = static_cast<int>(line_starts.size());
  for (size_t d = 0; d < directives.size(); ++d) {
    const Directive& dir = directives[d];
    // The empty name stands for every rule, so a directive without names still makes one silence.
    const std::vector<std::string> rules = dir.rules.empty() ? std::vector<std::string>{""} : dir.rules;
    if (dir.kind == Directive::NextLine) {
      for (const auto& r : rules) silences.push_back({r, dir.line + 1, dir.line + 1, d});
    } else if (dir.kind == Directive::Disable) {
      for (const auto& r : rules) {
        // A stretch begins on the comment's own line: what follows it there is silenced too.
        silences.push_back({r, dir.line, last_line, d});
        open.push_back(silences.size() - 1);
      }
    } else {
      // An enable comment with names ends just the stretches opened under those names. A stretch
      // opened for every rule has the name "" and ends only at an enable without names. The enable
      // comment's own line still belongs to the stretch, as to_line is inclusive.
      std::erase_if(open, [&](size_t s) {
        const bool ends = dir.rules.empty() ||
                          std::find(dir.rules.begin(), dir.rules.end(), silences[s].rule) != dir.rules.end();
        if (ends) silences[s].to_line = dir.line;
        return ends;
      });
    }
  }

  // One flag per directive, not per rule: a comment naming several rules counts as used once one
  // of them silences a message.
  std::vector<char> used(directives.size(), 0);
  for (auto& record : check.Results) {
    std::erase_if(record.Messages, [&](const TVldtnMsg& m) {
      // A message without a position or a rule cannot be matched to a comment, so it stays; the
      // summary is one of these.
      if (m.Pos <= 0 || m.Rule.empty()) return false;
      const int line = line_of(m.Pos);
      bool silenced = false;
      for (const Silence& s : silences) {
        if (line < s.from_line || line > s.to_line) continue;
        if (!s.rule.empty() && s.rule != m.Rule) continue;
        // A stretch's comment does not silence what comes before it on its line.
        if (line == directives[s.directive].line && directives[s.directive].kind == Directive::Disable &&
            m.Pos < directives[s.directive].pos) {
          continue;
        }
        // The loop goes on after a match so that each overlapping comment is credited; otherwise a
        // narrow one inside a wider stretch could be reported as unused.
        used[s.directive] = 1;
        silenced = true;
      }
      return silenced;
    });
  }

  // Collected after the silencing pass, so no disable comment can silence these warnings; a
  // severity setting still can.
  TCSSVldtnRslt unused;
  for (size_t d = 0; d < directives.size(); ++d) {
    if (used[d] || directives[d].kind == Directive::Enable) continue;
    TVldtnMsg m;
    m.Pos = directives[d].pos;
    m.Len = directives[d].len;
    m.Kind = vkWarning;
    m.Rule = kUnusedDisable;
    m.Text = "This disable comment silences nothing";
    unused.Messages.push_back(std::move(m));
  }
  // The records run last rule first; these come after all of them.
  if (!unused.Messages.empty()) check.Results.insert(check.Results.begin(), std::move(unused));

  for (auto& record : check.Results) {
    std::erase_if(record.Messages, [&](TVldtnMsg& m) {
      // A rule without a setting keeps the kind its message already has.
      const auto it = severities.find(m.Rule);
      if (m.Rule.empty() || it == severities.end()) return false;
      switch (it->second) {
        case RuleSeverity::Off:
          return true;
        case RuleSeverity::Info:
          m.Kind = vkInformation;
          break;
        case RuleSeverity::Warning:
          m.Kind = vkWarning;
          break;
        case RuleSeverity::Error:
          m.Kind = vkError;
          break;
      }
      return false;
    });
  }

  // Whether a real message is left after silencing and severities; this decides if a summary must
  // go or may be needed.
  bool any = false;
  for (const auto& record : check.Results) {
    for (const auto& m : record.Messages) any = any || !IsSummary(m);
  }
  bool has_summary = false;
  for (auto& record : check.Results) {
    if (any) std::erase_if(record.Messages, IsSummary);
    has_summary = has_summary || std::any_of(record.Messages.begin(), record.Messages.end(), IsSummary);
  }
  if (any) {
    // Taking out a summary can leave a record with no start, selector or messages, which is
    // dropped here. Records with a selector or a start position stay even when emptied.
    std::erase_if(check.Results,
                  [](const TCSSVldtnRslt& r) { return r.StartPos == 0 && r.Selector.empty() && r.Messages.empty(); });
  }
  // Reached when silencing or "off" took the last message. A check marked NoContent gets no
  // summary, and one that still has its own gets no second.
  if (!any && !has_summary && !check.NoContent) {
    TCSSVldtnRslt summary;
    TVldtnMsg m;
    m.Kind = vkInformation;
    m.Text = kSummary;
    summary.Messages.push_back(std::move(m));
    check.Results.push_back(std::move(summary));
  }
}

}  // namespace stylora
