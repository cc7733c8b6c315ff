/*
 * Lists the known rule names with their descriptions, either as aligned text or as one complete
 * HTML page. RunRules reads the whole argument list before it prints a list, so an unknown
 * argument leaves standard output empty. Both printers take their entries from KnownRules, so
 * neither form has a list of its own to maintain.
 */
#include "rules_command.h"

#include <algorithm>
#include <iostream>

#include "project/rules.h"
#include "text/markup.h"
#include "usage.h"

namespace stylora::cli {

namespace {

constexpr const char* kUsage =
    "usage: stylora-cli rules [--html]\n"
    "  every rule name a message of check can carry, with what it reports: the\n"
    "  names .stylora.toml and the disable comments take\n"
    "  --html    the same as a help page, one section per rule\n";

void PrintText() {
  // A first pass finds the longest name, so the padding below never falls under two blanks: with a
  // longest name of 13 characters, one of 10 gets 13 + 2 - 10 = 5.
  size_t width = 0;
  for (const RuleInfo& r : KnownRules()) width = std::max(width, r.name.size());
  for (const RuleInfo& r : KnownRules())
    std::cout << r.name << std::string(width + 2 - r.name.size(), ' ') << r.description << '\n';
}

// Each rule's section has the rule's name as its id: a diagnostic's link
// ends in #NAME.
void PrintHtml() {
  std::cout << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
               "<title>Stylora: the rules of check</title>\n"
               "<style>body{font-family:sans-serif;max-width:48em;margin:2em auto;padding:0 1em;line-height:1.5}"
               "code,pre{background:#f3f3f3;padding:0 .2em}pre{padding:.5em}</style>\n"
               "</head>\n<body>\n<h1>The rules of check</h1>\n"
               "<p>Every message of <code>stylora-cli check</code>, of the language server and of the window's "
               "check while typing carries one of these names. A project's <code>.stylora.toml</code> sets how "
               "much each counts, and a comment in the sheet silences one where it is meant:</p>\n"
               "<pre>[check]\nrules = { vendor-prefix = \"off\", empty-rule = \"error\" }</pre>\n"
               "<pre>/* stylora-disable-next-line unknown-property -- the design tool's own */</pre>\n";
  for (const RuleInfo& r : KnownRules()) {
    // Escaped once, then used both as the id and as the visible text.
    const std::string name = HtmlEscaped(r.name);
    std::cout << "<h2 id=\"" << name << "\"><code>" << name << "</code></h2>\n<p>"
              << HtmlEscaped(r.description) << ".</p>\n";
  }
  std::cout << "</body>\n</html>\n";
}

}  // namespace

int RunRules(const std::vector<std::string>& args) {
  bool html = false;
  try {
    ArgReader a(args);
    while (a.Next()) {
      if (a.Current() == "--html") {
        // Only noted here: a later argument may still ask for help or be an error.
        html = true;
      } else if (a.Current() == "-h" || a.Current() == "--help") {
        std::cout << kUsage;
        return 0;
      } else {
        throw UsageError{"unknown argument " + a.Current()};
      }
    }
  } catch (const UsageError& e) {
    return ReportUsageError("rules", e);
  }
  if (html)
    PrintHtml();
  else
    PrintText();
  // Output is buffered, so a failed write, such as to a full disk, may show only after the flush;
  // it then gives exit code 2.
  std::cout.flush();
  return std::cout ? 0 : 2;
}

}  // namespace stylora::cli
