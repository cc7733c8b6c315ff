// stylora-cli as a script or CI job sees it: arguments, output, exit code.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "project/rules.h"
#include "temp_folder.h"

namespace {

// A small definition folder of the test data, whose level list holds just Test and Second.
// Expectations built on it do not move when the shipped definitions do; tests about today's CSS
// name STYLORA_CSSDEFS_DIR instead.
const std::string kDefs = std::string(STYLORA_TEST_DATA) + "/checker/defs";

struct Result {
  // Stays -1 when the command did not exit normally. An exit code is 0 to 255, so -1 matches no
  // status a test expects.
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the real program through the shell, with its three standard streams bound to files in the
// test's temporary folder, and hands back what a calling script would see. The tests expect exit 0
// for no errors (warnings included), 1 when a sheet has errors or cannot be formatted, and 2 for
// usage errors, unreadable files and runs that checked nothing.
class Cli : public TempFolderTest {
 protected:
  // Runs the program with `args` (already quoted as the shell wants them).
  Result Run(const std::string& args, const std::string& input = "") {
    // Standard input is a file even when no input is given, so a command without a FILE argument
    // reads an empty text and does not wait at a terminal.
    const std::string in = Write("stdin.txt", input);
    // The shell gets env_, the program, args and the redirections as one string. Only the paths
    // added here are quoted, so a test has to quote the paths inside args itself. dir_ ends with a
    // slash, which is why file names are appended to it directly.
    const std::string cmd = env_ + "'" + STYLORA_CLI + "' " + args + " <'" + in + "' >'" + dir_ +
                            "out.txt' 2>'" + dir_ + "err.txt'";
    Result r;
    const int raw = std::system(cmd.c_str());
    // std::system returns a wait status, not an exit code: exit 2 has to be unpacked with
    // WEXITSTATUS, and that value means something only if WIFEXITED holds.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    // The next Run overwrites the same out.txt and err.txt, so both are read into the Result now.
    // A test can therefore keep several Results side by side.
    r.out = Slurp(dir_ + "out.txt");
    r.err = Slurp(dir_ + "err.txt");
    return r;
  }
  // Joined to the quoted program path with nothing between, so a value must end with its own
  // separator: a space after an assignment, or "&& " after a command such as cd.
  std::string env_;  // assignments put before the command
};

// The whole output is compared, so an extra or reordered message fails too. "a{color:" takes eight
// characters, which puts bluee in column 9. The level is asked for as "test" although the list
// calls it Test: letter case does not matter there.
TEST_F(Cli, CheckReportsLinesInTextOrder) {
  const std::string file = Write("site.css", "a{color:bluee}\n\nb{}\n");
  const Result r = Run("check --defs '" + kDefs + "' --spec test '" + file + "'");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, file + ":1:9: error: \"bluee\" is not a valid value for \"color\"  [a] [invalid-value]\n" + file +
                       ":3:1: warning: Empty block for selector \"b\"  [b] [empty-rule]\n");
}

// Without --spec the check judges by today's CSS, with the shipped data.
TEST_F(Cli, TodaysCssIsTheDefaultLevel) {
  const std::string defs = std::string(STYLORA_CSSDEFS_DIR);
  const std::string file = Write("modern.css", ":root{--gap:1rem}\na{colr:red;margin:var(--gap)}\n");
  const Result r = Run("check --defs '" + defs + "' '" + file + "'");
  EXPECT_EQ(r.status, 1);
  // An exact match also proves that the custom property --gap and its use through var() give no
  // message. The property colr follows the two characters "a{", hence column 3.
  EXPECT_EQ(r.out, file + ":2:3: error: Unknown property \"colr\". Did you mean \"color\"?  [a] [unknown-property]\n")
      << r.out;
  // Listing the levels needs no FILE. The order is part of the expectation as well as the names.
  const Result list = Run("check --list-specs --defs '" + defs + "'");
  EXPECT_EQ(list.out, "CSS Level 1\nCSS Level 2\nCSS Level 2.1\nCSS General\nCSS Current\n");
}

// With today's CSS each feature not yet in every major browser is named at
// its place; --baseline moves the line, and only that level knows browsers.
TEST_F(Cli, BaselineTargets) {
  const std::string defs = std::string(STYLORA_CSSDEFS_DIR);
  const std::string file = Write("new.css", "h1 {\n  text-wrap: balance;\n}\nx-a:has-slotted { color: red }\n");
  // Ends before the reason, because each case adds its own: "not yet widely available" or "newer
  // than Baseline 2023". Column 14 is the value: two spaces, nine letters of text-wrap, the colon
  // and a space come before it.
  const std::string balance = file + ":2:14: warning: \"text-wrap: balance\": Baseline 2024, newly available; ";
  // A feature of limited availability has no Baseline year to compare with, so this message is
  // expected at each target and goes away only with "off". Column 4 is the colon after "x-a".
  const std::string slotted = file +
                              ":4:4: warning: \":has-slotted\": limited availability  [x-a:has-slotted] [baseline]\n";
  struct Case {
    const char* option;
    std::string out;
  };
  // The first two rows expect the same text, which makes "widely" the default. With 2023 the
  // property text-wrap gets a message of its own at 2:3: it is widely available by now, but dates
  // from 2024. The value balance is reported separately at 2:14.
  const Case cases[] = {
      {"", balance + "not yet widely available  [h1] [baseline]\n" + slotted},
      {"--baseline widely", balance + "not yet widely available  [h1] [baseline]\n" + slotted},
      {"--baseline newly", slotted},
      {"--baseline 2023",
       file +
           ":2:3: warning: \"text-wrap\": Baseline 2024, widely available; newer than Baseline 2023  [h1] [baseline]\n" +
           balance + "newer than Baseline 2023  [h1] [baseline]\n" + slotted},
      {"--baseline off", file + ": info: 0 errors, 0 warnings\n"},
  };
  for (const auto& c : cases) {
    const Result r = Run("check --defs '" + defs + "' " + c.option + " '" + file + "'");
    EXPECT_EQ(r.status, 0) << c.option << ": warnings only";
    EXPECT_EQ(r.out, c.out) << c.option;
  }
  // A word that is no target is a usage error, so the exit code is 2 and the message lists the
  // accepted forms.
  const Result bad = Run("check --defs '" + defs + "' --baseline soon '" + file + "'");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("--baseline takes widely, newly, a year such as 2023, or off"), std::string::npos) << bad.err;
  // The classic levels carry no browser data, so a real target such as newly is refused with them.
  const Result classic = Run("check --defs '" + defs + "' --spec 'CSS Level 2.1' --baseline newly '" + file + "'");
  EXPECT_EQ(classic.status, 2);
  EXPECT_NE(classic.err.find("--baseline needs the level CSS Current"), std::string::npos) << classic.err;
  // "off" asks nothing of the browser data and is therefore accepted with a classic level. Only a
  // usage error is ruled out here, since the exact status is not the point.
  EXPECT_NE(Run("check --defs '" + defs + "' --spec 'CSS Level 2.1' --baseline off '" + file + "'").status, 2);
}

TEST_F(Cli, ColumnsCountCharacters) {
  // The comment holds a two-byte character, CR-only line breaks a line before.
  const std::string file = Write("u.css", "x{color:red}\r/* \xC3\xA9 */a{color:bluee}");
  const Result r = Run("check --defs '" + kDefs + "' --spec Test '" + file + "'");
  EXPECT_EQ(r.out, file + ":2:16: error: \"bluee\" is not a valid value for \"color\"  [a] [invalid-value]\n");
}

TEST_F(Cli, SummariesAndPages) {
  // Each row names the file as well as its content, because the extension decides whether the text
  // is read as a page or a sheet, unless the row's extra option overrides it.
  struct Case {
    const char* name;
    const char* file;
    std::string content;
    std::string extra;
    int status;
    // The path is known only once Write has made the file, so a row holds just what follows it in
    // the output.
    std::string out_after_name;
  };
  // Status 2 goes with the rows where no style text was found, 0 with those that are clean or have
  // warnings only. The UTF-16 content is built with an explicit length of 8 (two bytes of mark,
  // three characters of two bytes), since a plain literal would end at its first zero byte. The
  // literal is split after \xFE because the letter a would otherwise be read as another hex digit.
  const Case cases[] = {
      {"clean sheet", "ok.css", "a { color: red }", "", 0, ": info: 0 errors, 0 warnings\n"},
      {"page without style", "page.html", "<p>x</p>", "", 2,
       ": info: There are no style blocks or they all are empty.\n"},
      {"style element of a page", "page.htm", "<p>x</p>\n<style>a{}</style>", "", 0,
       ":2:8: warning: Empty block for selector \"a\"  [a] [empty-rule]\n"},
      {"style element in capitals", "caps.html", "<STYLE>a{}</Style>", "", 0,
       ":1:8: warning: Empty block for selector \"a\"  [a] [empty-rule]\n"},
      {"style element inside a script is text of the script", "script.html", "<script>w('<style>a{}</style>')</script>",
       "", 2, ": info: There are no style blocks or they all are empty.\n"},
      {"UTF-16 with its mark", "wide.css",
       std::string("\xFF\xFE"
                   "a\0{\0}\0",
                   8),
       "", 0, ":1:1: warning: Empty block for selector \"a\"  [a] [empty-rule]\n"},
      {"--css overrides the extension", "sheet.txt", "a{}", "--css", 0,
       ":1:1: warning: Empty block for selector \"a\"  [a] [empty-rule]\n"},
      {"--html overrides the extension", "page.css", "a{}", "--html", 2,
       ": info: There are no style blocks or they all are empty.\n"},
  };
  for (const auto& c : cases) {
    const std::string file = Write(c.file, c.content);
    const Result r = Run("check --defs '" + kDefs + "' --spec Test " + c.extra + " '" + file + "'");
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.out, file + c.out_after_name) << c.name;
    // A file that was not checked at all says so where a script's log shows it.
    EXPECT_EQ(r.err.find("nothing was checked") != std::string::npos, c.status == 2) << c.name << ": " << r.err;
  }
}

// A JSON pos and len name the bytes of the file as it is on disk, whatever
// its encoding and line breaks: a tool that seeks to them finds the value.
TEST_F(Cli, JsonPositionsAreThoseOfTheFile) {
  struct Case {
    const char* name;
    std::string content;
    std::string value_on_disk;  // the bytes the message is about
  };
  // Nineteen characters of two bytes each make the 38. The length has to be given because the text
  // is full of zero bytes. With the mark and the 13 characters before it, bluee begins at byte 29
  // counted from 1 and is 10 bytes long.
  const std::string u16 = std::string("\xFF\xFE") + std::string("x\0{\0}\0\r\0\n\0\xE9\0{\0c\0o\0l\0o\0r\0:\0"
                                                                "b\0l\0u\0e\0e\0}\0",
                                                                38);
  // The rows differ in what separates a position in decoded text from one on disk: line breaks of
  // one or two bytes, a byte order mark, and characters of one or two bytes. In the LF row bluee
  // has pos 14, in the CR LF row 16, because each of the two breaks is a byte longer.
  const Case cases[] = {
      {"LF", "x{}\n\nb{color:bluee}\n", "bluee"},
      {"CR LF", "x{}\r\n\r\nb{color:bluee}\r\n", "bluee"},
      {"CR", "x{}\r\rb{color:bluee}\r", "bluee"},
      {"no final line break", "x{}\nb{color:bluee}", "bluee"},
      {"UTF-8 with its mark and a two-byte character", "\xEF\xBB\xBFx{}\n\xC3\xA9{color:bluee}", "bluee"},
      {"Windows-1252 (one byte for \xC3\xA9)", "x{}\n\xE9{color:bluee}\n", "bluee"},
      {"UTF-16 with its mark", u16, std::string("b\0l\0u\0e\0e\0", 10)},
  };
  for (const auto& c : cases) {
    const std::string file = Write("pos.css", c.content);
    const Result r = Run("check --defs '" + kDefs + "' --spec Test --format json '" + file + "'");
    // The last argument turns exceptions off, so broken JSON comes back as a discarded value and
    // the assertion below can print the raw output.
    const auto json = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << c.name << ": " << r.out;
    const auto& messages = json[0]["messages"];
    // The empty x{} at the start of each sheet may give a message too, so the error is looked up
    // by its kind and not by its index.
    const auto it = std::find_if(messages.begin(), messages.end(), [](const auto& m) { return m["kind"] == "error"; });
    ASSERT_NE(it, messages.end()) << c.name << ": " << r.out;
    const int pos = (*it)["pos"];
    const int len = (*it)["len"];
    // pos counts from 1, and 0 is used for a message without a place. This has to stop the test,
    // because pos - 1 would then be -1, and substr throws on a start beyond the end.
    ASSERT_GT(pos, 0) << c.name;
    EXPECT_EQ(c.content.substr(pos - 1, len), c.value_on_disk) << c.name << ": pos " << pos << " len " << len;
  }
}

// The second rule is never closed, so the trouble lies at the very end of the text. The sheet is
// 25 bytes long: 12 for the first rule, 2 for CR LF and 11 for the rest. No position may go past
// that.
TEST_F(Cli, JsonStaysInsideTheFileAndSelectorsHaveNoCr) {
  const std::string open = Write("open.css", "a{color:red}\r\nb{color:red");
  const auto json = nlohmann::json::parse(
      Run("check --defs '" + kDefs + "' --spec Test --format json '" + open + "'").out);
  // Without a message the loop below would pass without having compared anything.
  ASSERT_FALSE(json[0]["messages"].empty());
  for (const auto& m : json[0]["messages"]) EXPECT_LE(m["pos"].get<int>(), 25) << m;

  // The selector runs over a CR LF break. Positions refer to the bytes on disk, but the selector
  // text is given with a plain LF, so its value does not depend on the file's line breaks.
  const std::string split = Write("split.css", "b,\r\nc{color:bluee}\r\n");
  const auto list = nlohmann::json::parse(
      Run("check --defs '" + kDefs + "' --spec Test --format json '" + split + "'").out);
  EXPECT_EQ(list[0]["messages"][0]["selector"], "b,\nc");
}

// A page without style elements beside a sheet: the sheet is checked, the
// page is named on standard error, and only "nothing at all" is exit 2.
TEST_F(Cli, NothingCheckedIsLoud) {
  // A .txt file is taken as a page, so the bad value in it goes unseen until --css is given. The
  // same file is used for both, further down.
  const std::string page = Write("notes.txt", "a{color:bluee}");
  const std::string sheet = Write("ok.css", "a{color:red}");
  const Result both = Run("check --defs '" + kDefs + "' --spec Test '" + page + "' '" + sheet + "'");
  // One checked and clean sheet is enough for exit 0. The page that was passed over shows on
  // standard error and does not change the status.
  EXPECT_EQ(both.status, 0);
  EXPECT_EQ(both.err, "stylora-cli check: " + page +
                          ": nothing was checked: no style element in it (use --css to check it as a style sheet)\n");
  const Result alone = Run("check --defs '" + kDefs + "' --spec Test '" + page + "'");
  EXPECT_EQ(alone.status, 2);
  // An empty pipe (a CI step whose list of files came out empty) checks nothing either.
  const Result empty = Run("check --defs '" + kDefs + "' --spec Test", " \n");
  EXPECT_EQ(empty.status, 2);
  EXPECT_EQ(empty.err, "stylora-cli check: nothing was checked: standard input was empty\n");
  // Read as a sheet, the same file now has its error found, and the remark on standard error is
  // gone.
  const Result as_css = Run("check --defs '" + kDefs + "' --spec Test --css '" + page + "'");
  EXPECT_EQ(as_css.status, 1);
  EXPECT_EQ(as_css.err, "");
}

// A usage error is one line pointing to the command's help; a misspelt
// option name gets the nearest ones.
TEST_F(Cli, UsageErrorsAreOneLine) {
  // The full text of standard error is compared, so a second line would fail the row. No x.css is
  // created, since these errors come before any file is opened. A near miss such as IndCharCount
  // is answered with IndCharCnt; Zebra resembles nothing and is sent to --list-options.
  const struct {
    const char* args;
    std::string err;
  } cases[] = {
      {"check --bogus x.css", "stylora-cli check: unknown option --bogus; see stylora-cli check --help\n"},
      {"format --eol dos x.css", "stylora-cli format: --eol takes keep, lf or crlf; see stylora-cli format --help\n"},
      {"format --set IndCharCount=3 x.css",
       "stylora-cli format: unknown option IndCharCount; did you mean IndCharCnt?; see stylora-cli format --help\n"},
      {"format --set selectorcas=1 x.css",
       "stylora-cli format: unknown option selectorcas; did you mean SelectorCase?; see stylora-cli format --help\n"},
      {"format --set Zebra=1 x.css",
       "stylora-cli format: unknown option Zebra (stylora-cli format --list-options lists them); see stylora-cli "
       "format --help\n"},
      {"frobnicate", "stylora-cli: unknown command frobnicate; see stylora-cli --help\n"},
      {"rules --json", "stylora-cli rules: unknown argument --json; see stylora-cli rules --help\n"},
  };
  for (const auto& c : cases) {
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(r.err, c.err) << c.args;
  }
}

// The names a project file and the disable comments take: every rule, once
// a line with what it reports, and the help page a section with each as id.
TEST_F(Cli, RulesListsEveryRuleName) {
  const Result text = Run("rules");
  const Result html = Run("rules --html");
  ASSERT_EQ(text.status, 0);
  ASSERT_EQ(html.status, 0);
  // The added line break lets the first line be found by the same pattern as the others. With the
  // break before the name and the space after it, a rule matches only as a whole word at the start
  // of a line, not as part of a longer name.
  const std::string lines = '\n' + text.out;
  // The names come from the library's own table, so a rule added there is looked for in both
  // listings without a change to this test.
  for (const stylora::RuleInfo& rule : stylora::KnownRules()) {
    const std::string name(rule.name);
    EXPECT_NE(lines.find('\n' + name + ' '), std::string::npos) << name;
    EXPECT_NE(html.out.find("<h2 id=\"" + name + "\">"), std::string::npos) << name;
  }
  // Text meant for the page, not markup: the IE hack's backslash and star stay.
  EXPECT_NE(html.out.find("(*zoom, _height, \\9)"), std::string::npos);
}

TEST_F(Cli, FormatListsItsOptions) {
  const Result r = Run("format --list-options");
  EXPECT_EQ(r.status, 0);
  // An entry is the option's name at the start of a line, then its meaning and its default, both
  // indented by two spaces. The loop that collects the names further down relies on that indent.
  for (const char* entry : {
           "IndentCharacter\n  Space or TAB: the character to indent with\n  default: Space\n",
           "BlockIndent\n  0 to 300: the length below which RuleFormat 2 puts a rule on one line\n  default: 60\n",
           "SelectorOrder\n  0 unchanged, 1 by type, 3 by name (alphabetic)\n  default: 0\n",
           "KeepComments\n  0 or 1: keep comments (0 removes them)\n  default: 1\n",
       }) {
    EXPECT_NE(r.out.find(entry), std::string::npos) << entry;
  }
  // Every name it lists is one --set takes.
  const std::string listed = Write("listed.css", "a{color:red}");
  std::string sets;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    // A line that is neither empty nor indented is an option name. The value 0 is expected to be
    // valid for each one except IndentCharacter, which takes a word. An option added later that
    // refuses 0 needs its own value here.
    if (!line.empty() && line[0] != ' ') sets += " --set " + line + "=" + (line == "IndentCharacter" ? "TAB" : "0");
  }
  EXPECT_EQ(Run("format" + sets + " '" + listed + "'").status, 0) << sets;
  // The help of w3c has to show the values its options take, of which one level and one medium are
  // sampled.
  const Result w3c = Run("w3c --help");
  EXPECT_NE(w3c.out.find("css21"), std::string::npos);
  EXPECT_NE(w3c.out.find("handheld"), std::string::npos);
}

TEST_F(Cli, StandardInputAndJson) {
  // Standard input is named "-" in the report. The exact comparison fixes the order of the keys,
  // the spacing and the escaping of quotes, not just the values.
  const Result r = Run("check --defs '" + kDefs + "' --spec Test --css --format json -", "a{color:bluee}");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "[\n  {\"file\": \"-\", \"spec\": \"Test\", \"markup\": false, \"noContent\": false, \"errors\": 1, "
                   "\"warnings\": 0, \"messages\": [\n      {\"selector\": \"a\", \"kind\": \"error\", \"text\": "
                   "\"\\\"bluee\\\" is not a valid value for \\\"color\\\"\", \"pos\": 9, \"len\": 5, \"line\": 1, "
                   "\"column\": 9, \"rule\": \"invalid-value\"}\n    ]}\n]\n");
  // A clean sheet still gets one message, of kind info. It belongs to no place, which is written
  // as 0 for the numbers, an empty selector and a null rule.
  const Result clean = Run("check --defs '" + kDefs + "' --spec Test --css --format json -", "a{color:red}");
  EXPECT_NE(clean.out.find("{\"selector\": \"\", \"kind\": \"info\", \"text\": \"0 errors, 0 warnings\", \"pos\": 0, "
                           "\"len\": 0, \"line\": 0, \"column\": 0, \"rule\": null}"),
            std::string::npos)
      << clean.out;
}

TEST_F(Cli, StandardInputIsAStyleSheetUnlessTold) {
  // Standard input has no extension to judge by, so it counts as a sheet. With --html the same
  // rule is found inside its style element, and the seven characters of "<style>" move the column
  // from 9 to 16.
  const Result sheet = Run("check --defs '" + kDefs + "' --spec Test -", "a{color:bluee}");
  EXPECT_EQ(sheet.status, 1);
  EXPECT_EQ(sheet.out, "-:1:9: error: \"bluee\" is not a valid value for \"color\"  [a] [invalid-value]\n");
  const Result page = Run("check --defs '" + kDefs + "' --spec Test --html -", "<style>a{color:bluee}</style>");
  EXPECT_EQ(page.status, 1);
  EXPECT_EQ(page.out, "-:1:16: error: \"bluee\" is not a valid value for \"color\"  [a] [invalid-value]\n");
  // Checking works without the formatting engine but compress does not, so this part depends on
  // how the program was built. The rest of the test still runs in a build without it.
  if (STYLORA_ENGINE_BUILT) {
    const Result formatted = Run("compress -", "a { color : red }");
    EXPECT_EQ(formatted.status, 0) << formatted.err;
    EXPECT_EQ(formatted.out, "a{color:red}\n");
  }
}

TEST_F(Cli, RelativeDefinitionFolderIsTheWorkingFolders) {
  // The level list and the level's own file both come from ./defs.
  ASSERT_EQ(std::system(("cp -r '" + kDefs + "' '" + dir_ + "defs'").c_str()), 0);
  const std::string file = Write("a.css", "a{color:bluee}");
  const std::string saved = env_;
  // The cd changes the folder for the shell that Run starts, not for the test process. STYLORA_CLI
  // is started after it, so it must be a path that holds from any folder.
  env_ = "cd '" + dir_ + "' && ";
  const Result r = Run("check --defs defs --spec Test '" + file + "'");
  env_ = saved;
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, file + ":1:9: error: \"bluee\" is not a valid value for \"color\"  [a] [invalid-value]\n");
}

TEST_F(Cli, VersionAndHelp) {
  const Result version = Run("--version");
  EXPECT_EQ(version.status, 0);
  // The version is joined by the preprocessor, so STYLORA_VERSION has to be a string literal.
  EXPECT_EQ(version.out, "stylora-cli " STYLORA_VERSION "\n");
  // Calling the program with no command is an error: usage goes to standard error, standard output
  // stays empty and the status is 2. Help that was asked for goes to standard output with status
  // 0, as the loop below expects.
  const Result bare = Run("");
  EXPECT_EQ(bare.status, 2);
  EXPECT_EQ(bare.out, "");
  EXPECT_NE(bare.err.find("usage: stylora-cli <command>"), std::string::npos);
  // Every option of a command has its line in the command's help.
  const struct {
    const char* command;
    std::vector<std::string> options;
  } commands[] = {
      {"check", {"--spec", "--baseline", "--html, --css", "--format", "--defs", "--list-specs"}},
      {"format", {"--options", "--set", "--html, --css", "--eol", "-o", "--in-place"}},
      {"compress", {"--preset", "--html, --css", "--eol", "-o", "--in-place"}},
  };
  for (const auto& c : commands) {
    const Result help = Run(std::string(c.command) + " --help");
    EXPECT_EQ(help.status, 0) << c.command;
    // Has to end the test on failure, because back() on an empty string is undefined.
    ASSERT_FALSE(help.out.empty()) << c.command;
    EXPECT_EQ(help.out.back(), '\n') << c.command;
    for (const auto& option : c.options) {
      // An option is looked for at the start of an indented line and followed by a space. This way
      // "-o" is not satisfied by "--options", nor by a mention in running text.
      EXPECT_NE(help.out.find("\n  " + option + " "), std::string::npos) << c.command << ": " << option;
    }
  }
}

TEST_F(Cli, UsageErrorsAndUnreadableFiles) {
  // The answer to an unknown level lists the levels of the folder given by --defs, one on each
  // line.
  const Result unknown = Run("check --defs '" + kDefs + "' --spec 'CSS 9' x.css");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("unknown CSS level \"CSS 9\"; the levels are:\n  Test\n  Second"), std::string::npos)
      << unknown.err;

  const std::string good = Write("good.css", "a{color:red}");
  // The unreadable file comes first, so the result for good.css proves that the run went on. The
  // status is still 2, although the only sheet that was checked is clean.
  const Result missing = Run("check --defs '" + kDefs + "' --spec Test '" + dir_ + "missing.css' '" + good + "'");
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("cannot read " + dir_ + "missing.css"), std::string::npos) << missing.err;
  EXPECT_EQ(missing.out, good + ": info: 0 errors, 0 warnings\n");  // the other files are still checked

  // Without a FILE a piped standard input is checked.
  const Result piped = Run("check --defs '" + kDefs + "' --spec Test", "a{color:bluee}");
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.out, "-:1:9: error: \"bluee\" is not a valid value for \"color\"  [a] [invalid-value]\n");
  EXPECT_EQ(Run("check --bogus x.css").status, 2);
  EXPECT_EQ(Run("frobnicate").status, 2);

  // Larger than any text the program takes: refused before it is read.
  const std::string huge = Write("huge.css", "");
  // Extends the empty file to 2^28 + 1 = 268,435,457 bytes, one more than 256 MiB, without writing
  // that much data. The shift is done in off_t so that its width is that of the size argument.
  ASSERT_EQ(::truncate(huge.c_str(), (off_t{1} << 28) + 1), 0);
  const Result big = Run("check --defs '" + kDefs + "' --spec Test '" + huge + "'");
  EXPECT_EQ(big.status, 2);
  EXPECT_NE(big.err.find(": larger than the limit of 256 MiB"), std::string::npos) << big.err;

  const Result absent = Run("check --defs '" + kDefs + "' --spec Test '" + dir_ + "nope.css'");
  EXPECT_EQ(absent.err, "stylora-cli check: cannot read " + dir_ + "nope.css: No such file or directory\n");

  // Control characters of the input do not reach the terminal.
  const std::string escape = Write("esc.css", "a\x1B[31mb{}");
  const Result escaped = Run("check --defs '" + kDefs + "' --spec Test '" + escape + "'");
  // The selector appears twice in the line, in the message and in the brackets, and the escape
  // byte must be spelled out as \x1B in both.
  EXPECT_EQ(escaped.out,
            escape + ":1:1: warning: Empty block for selector \"a\\x1B[31mb\"  [a\\x1B[31mb] [empty-rule]\n");

  // Fixes the content of the test level list, which the other expectations in this fixture rest
  // on.
  const Result list = Run("check --list-specs --defs '" + kDefs + "'");
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.out, "Test\nSecond\n");
}

}  // namespace

namespace {

// Base of the tests that need the formatting engine. SetUp points TMPDIR at an otherwise unused
// folder, so that a file the program leaves behind can be told from those the test itself writes.
class CliFormat : public Cli {
 protected:
  void SetUp() override {
    // Skipping returns from SetUp at once, and the test body is then not run. In a build without
    // the engine these tests count as skipped, not as failed.
    if (!STYLORA_ENGINE_BUILT) GTEST_SKIP() << "built without the formatting engine";
    Cli::SetUp();
    // A temporary folder of the test's own, to see that nothing is left in it.
    ASSERT_EQ(::mkdir((dir_ + "tmp").c_str(), 0700), 0);
    // Ends in a space so that the shell reads it as an assignment for this one command. A test
    // that also needs a cd has to put it in front, because the assignment must stand directly
    // before the program.
    env_ = "TMPDIR='" + dir_ + "tmp' ";
  }
  // The result is 0 or 1, not a count. find lists regular files at any depth, and test -z succeeds
  // if the list is empty; a leftover folder without files is not noticed.
  int TempFilesLeft() {
    return std::system(("test -z \"$(find '" + dir_ + "tmp' -type f)\"").c_str()) == 0 ? 0 : 1;
  }
};

TEST_F(CliFormat, FormatAndCompressAStyleSheet) {
  const std::string file = Write("site.css", "a{color:red;margin:0}\nb{color:blue}\n");
  const Result formatted = Run("format '" + file + "'");
  EXPECT_EQ(formatted.status, 0) << formatted.err;
  // Shows the defaults other tests build on: two spaces of indent, a blank line between rules and
  // a line break at the end.
  EXPECT_EQ(formatted.out, "a {\n  color: red;\n  margin: 0;\n}\n\nb {\n  color: blue;\n}\n");

  const Result compressed = Run("compress '" + file + "'");
  EXPECT_EQ(compressed.status, 0) << compressed.err;
  EXPECT_EQ(compressed.out, "a{color:red;margin:0}b{color:blue}\n");

  // Three things change at once: one TAB for each level, no blank line between rules, and CR LF
  // breaks. The option name indentcharacter is accepted in lower case.
  const Result options = Run("format --set IndCharCnt=1 --set indentcharacter=TAB --set BlankLineCount=0 --eol crlf '" +
                             file + "'");
  EXPECT_EQ(options.out, "a {\r\n\tcolor: red;\r\n\tmargin: 0;\r\n}\r\nb {\r\n\tcolor: blue;\r\n}\r\n");
}

TEST_F(CliFormat, PagesKeepEverythingOutsideTheStyleElements) {
  // The two spaces before the style element are added to each line of its content, so a
  // declaration is indented by 2 + 2. The page's CR LF breaks are used for the new lines as well,
  // and the paragraph before it stays as it was.
  const std::string file = Write("page.html", "<p>x</p>\r\n  <style>a{color:red}</style>\r\n");
  const Result r = Run("format '" + file + "'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "<p>x</p>\r\n  <style>\r\n  a {\r\n    color: red;\r\n  }\r\n  </style>\r\n");
  // To format a page without styles is a failure of that file, status 1, whereas check answers
  // such a page with 2. The expected text is compared letter by letter, spelling included.
  const Result none = Run("format '" + Write("none.html", "<p>no style</p>") + "'");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, dir_ + "none.html: error: This HTML page has no embeded CSS blocks.\n");
}

TEST_F(CliFormat, InPlaceKeepsTheEncodingAndOutputGoesWhereAsked) {
  // The byte order mark and the three-byte character have to come back as they were. The text had
  // no line break at its end and gains one. The mark is a literal of its own because the following
  // a would be read as part of the hex escape.
  const std::string bom = Write("bom.css", "\xEF\xBB\xBF" "a{content:\"\xE2\x82\xAC\"}");
  EXPECT_EQ(Run("compress --in-place '" + bom + "'").status, 0);
  EXPECT_EQ(Slurp(bom), "\xEF\xBB\xBF" "a{content:\"\xE2\x82\xAC\"}\n");

  // The byte E9 followed by a quote is not valid UTF-8, so the file is read as a one-byte
  // encoding. It must be written back in that encoding, with its CR LF.
  const std::string ansi = Write("ansi.css", "a{content:\"caf\xE9\"}\r\n");
  EXPECT_EQ(Run("compress --in-place '" + ansi + "'").status, 0);
  EXPECT_EQ(Slurp(ansi), "a{content:\"caf\xE9\"}\r\n");

  const std::string out = dir_ + "out.css";
  EXPECT_EQ(Run("format --css -o '" + out + "' -", "a{b:c}").status, 0);
  EXPECT_EQ(Slurp(out), "a {\n  b: c;\n}\n");
  EXPECT_EQ(TempFilesLeft(), 0);
}

// UTF-16 of an ASCII text, with the mark.
std::string Utf16(const std::string& ascii, bool big_endian) {
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  // Right for ASCII only, where the high byte is zero: the letter a becomes 00 61 in big-endian
  // order and 61 00 in little-endian. The braces matter, as they build a string of the two listed
  // characters and not a repeated one.
  for (char c : ascii) out += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
  return out;
}

TEST_F(CliFormat, InPlaceChangesNoByteItWasNotAskedTo) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  // The second row has no line break at its end, so the one that is added must itself be two bytes
  // in big-endian order. The stray bytes in the last two rows are not valid UTF-8 and must not be
  // replaced when the text is decoded and encoded again.
  const Case cases[] = {
      {"UTF-16 LE", Utf16("a { color: red }\r\n", false), Utf16("a{color:red}\r\n", false)},
      {"UTF-16 BE", Utf16("a { color: red }", true), Utf16("a{color:red}\n", true)},
      {"a stray byte in UTF-8", "a { content: \"caf\xC3\xA9 \xFF\" }\n", "a{content:\"caf\xC3\xA9 \xFF\"}\n"},
      {"a stray byte in UTF-8 with its mark", "\xEF\xBB\xBF" "a { b: \xC0\xAF\xE9 }", "\xEF\xBB\xBF" "a{b:\xC0\xAF\xE9}\n"},
  };
  for (const auto& c : cases) {
    const std::string file = Write("in.css", c.before);
    const Result r = Run("compress --in-place '" + file + "'");
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
    EXPECT_EQ(Slurp(file), c.after) << c.name;
  }
}

TEST_F(CliFormat, FilesItCannotCarryBackAreLeftAlone) {
  struct Case {
    const char* name;
    std::string content;
    mode_t mode;
    std::string err_part;
  };
  // The lengths are explicit because of the zero bytes. The second row is the mark plus five
  // bytes, 7 in all, so its last character is cut in half. The last row is ordinary text that
  // fails only because of its mode.
  const Case cases[] = {
      {"UTF-16 without its mark", std::string("a\0{\0}\0", 6), 0644, "not a text file in a known encoding"},
      {"UTF-16 of an odd length", std::string("\xFF\xFE" "a\0{\0}", 7), 0644, "not a text file in a known encoding"},
      {"read-only", "a { b: c }", 0444,
       "The file can not be saved with the specified name.\r\n\r\nEnsure that the file ro.css is not Read-Only or "
       "specify different filename.\n"},
  };
  for (const auto& c : cases) {
    const std::string file = Write("ro.css", c.content);
    // The mode is set after the content is written, since Write itself needs to open the file for
    // writing.
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    const Result r = Run("format --in-place '" + file + "'");
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_NE(r.err.find(c.err_part), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(Slurp(file), c.content) << c.name;
    // All rows use the name ro.css. Removing the file gives each row a fresh one that does not
    // inherit the mode set before.
    ASSERT_EQ(::unlink(file.c_str()), 0);
  }
}

TEST_F(CliFormat, OutputTargetsAreWhatTheyName) {
  const std::string file = Write("a.css", "a{b:c}");
  const std::string formatted = "a {\n  b: c;\n}\n";
  // With the working folder set to dir_, a file wrongly created under the name "-" would land
  // where the access call below looks for it. The cd goes before the TMPDIR assignment, which must
  // stay next to the program.
  env_ = "cd '" + dir_ + "' && " + env_;
  const Result dash = Run("format -o - '" + file + "'");
  EXPECT_EQ(dash.status, 0) << dash.err;
  EXPECT_EQ(dash.out, formatted);
  EXPECT_NE(::access((dir_ + "-").c_str(), F_OK), 0) << "-o - wrote a file named -";
  const Result null = Run("format -o /dev/null '" + file + "'");
  EXPECT_EQ(null.status, 0) << null.err;
  const Result stdout_device = Run("format -o /dev/stdout '" + file + "'");
  EXPECT_EQ(stdout_device.status, 0) << stdout_device.err;
  EXPECT_EQ(stdout_device.out, formatted);
  // 251 letters and ".css" make a name of 255 bytes, the usual limit on Linux file systems. A
  // helper file beside it, named by adding to that name, could not be created.
  const std::string longest = Write(std::string(251, 'x') + ".css", "a{b:c}");
  const Result in_place = Run("format --in-place '" + longest + "'");
  EXPECT_EQ(in_place.status, 0) << in_place.err;
  EXPECT_EQ(Slurp(longest), formatted);
  // A full standard output is a failure, for the report as for the text.
  for (const std::string& command : {"format '" + file + "'", "check --defs '" + kDefs + "' --spec Test '" + file + "'"}) {
    // Built by hand because Run always sends standard output to a file. /dev/full accepts being
    // opened and fails each write as if the disk were full, so the error shows only if the program
    // checks its writes. Both a report and a formatted text are tried.
    const std::string line = "'" + std::string(STYLORA_CLI) + "' " + command + " >/dev/full 2>'" + dir_ + "full.txt'";
    const int raw = std::system(line.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 2) << command;
    EXPECT_NE(Slurp(dir_ + "full.txt").find("standard output"), std::string::npos) << Slurp(dir_ + "full.txt");
  }
}

// A target that is the program's own standard output or error, by any of
// its names, is written where that stream stands: what the redirection
// appends to stays, and a pipe is written, not replaced.
TEST_F(CliFormat, OwnStandardStreamsAreWrittenWhereTheyStand) {
  const std::string file = Write("a.css", "a{b:c}");
  const std::string log = dir_ + "build.log";
  struct Case {
    std::string target;
    std::string redirection;  // of the program's streams, to the log
  };
  // The third row names the log itself, which is the same file as standard output although its
  // path says nothing of a stream. The last row makes standard output a pipe, with cat appending
  // to the log.
  for (const Case& c : std::vector<Case>{{"/dev/stdout", ">>"},
                                         {"/proc/self/fd/1", ">>"},
                                         {log, ">>"},
                                         {"/dev/stderr", "2>>"},
                                         {"/proc/self/fd/2", "2>>"},
                                         {"/dev/stdout", "| cat >>"}}) {
    // Two lines are put back before each row. Opening the target anew and cutting it to zero, or
    // writing from its start, would lose them, and the comparison below would show it.
    Write("build.log", "1\n2\n");
    const std::string line = "'" + std::string(STYLORA_CLI) + "' format -o '" + c.target + "' '" + file + "' " +
                             c.redirection + " '" + log + "'";
    // In the row with the pipe this is the status of cat, so there it is the log's content that
    // shows whether the program did its work.
    EXPECT_EQ(std::system(line.c_str()), 0) << c.target << " " << c.redirection;
    EXPECT_EQ(Slurp(log), "1\n2\na {\n  b: c;\n}\n") << c.target << " " << c.redirection;
  }
}

// Running out of memory is named as such, for each command, and is no
// crash. (The address sanitizer's shadow memory does not fit the limit.)
TEST_F(CliFormat, OutOfMemoryIsNamed) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory needs more than the limit";
#endif
  const std::string big = dir_ + "big.css";
  // Makes a sheet of 40,000,000 letters without holding them in the test's memory.
  ASSERT_EQ(std::system(("head -c 40000000 /dev/zero | tr '\\0' a > '" + big + "'").c_str()), 0);
  for (const std::string command : {"check", "format", "compress"}) {
    // ulimit -v counts in units of 1024 bytes, so the program gets about 117 MiB of address space.
    // The limit holds for the shell started here and its children, not for the test process.
    const std::string line = "ulimit -v 120000; '" + std::string(STYLORA_CLI) + "' " + command + " '" + big +
                             "' >/dev/null 2>'" + dir_ + "err.txt'";
    const int raw = std::system(line.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 2) << command;
    // Standard error must hold exactly this line, with the command's name in it and nothing from
    // the runtime library.
    EXPECT_EQ(Slurp(dir_ + "err.txt"), "stylora-cli " + command + ": out of memory\n");
  }
}

// A result far larger than its input (deep nesting times a wide indent) is
// refused unless asked for; the input is left alone either way.
TEST_F(CliFormat, AmplifiedOutputIsBounded) {
  // The input is about 1 MB, nearly all of it 100,000 declarations of ten bytes. They sit 201
  // levels deep, and at 30 characters a level each gets 6,030 spaces, or some 603 MB in total. The
  // limit for this input is about 16 + 64 = 80 MB.
  std::string nested;
  for (int i = 0; i < 200; ++i) nested += "@media screen{";
  nested += "a{";
  for (int i = 0; i < 100000; ++i) nested += "color:red;";
  nested += "}" + std::string(200, '}') + "\n";
  const std::string file = Write("nested.css", nested);
  const Result refused = Run("format --set IndCharCnt=30 -o '" + dir_ + "out.css' '" + file + "'");
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("more than 16 times the input plus 64 MB; --no-limit writes it anyway"), std::string::npos)
      << refused.err;
  // A result over the limit must not leave even an empty or partial file under the target's name.
  EXPECT_NE(::access((dir_ + "out.css").c_str(), F_OK), 0) << "a refused result was written";
  // Writing to /dev/null lets the large result be produced without filling the disk.
  const Result allowed = Run("format --no-limit --set IndCharCnt=30 -o /dev/null '" + file + "'");
  EXPECT_EQ(allowed.status, 0) << allowed.err;
  EXPECT_EQ(Slurp(file), nested);
}

// A damaged installation names what is missing and gives no answer.
TEST_F(CliFormat, DamagedInstallationsSayWhatIsMissing) {
  const std::string program = STYLORA_CLI;
  // The folder of the program with its closing slash. For a path without a slash, rfind gives
  // npos, adding 1 wraps to 0, and the result is empty, which means the current folder.
  const std::string bin = program.substr(0, program.rfind('/') + 1);
  const std::string inst = dir_ + "inst/";
  // The program is copied with its engine library and definitions beside it, so the damage is done
  // to a copy. The runs below give no --defs, and the paths expected in the messages show that the
  // copy's own folder is used.
  ASSERT_EQ(std::system(("mkdir '" + inst + "' && cp -r '" + program + "' '" + bin + "libcssformat.so' '" + bin +
                         "cssdefs' '" + inst + "'")
                            .c_str()),
            0);
  const std::string file = Write("a.css", "a{b:c}");
  struct Case {
    const char* name;
    std::string damage;  // a shell command run in the copy
    std::string command;
    std::string missing;
  };
  // The damage ranges from files that are gone to files cut short, even by just their last line.
  // Commands that shorten a file write to x and then move it, because redirecting into the file
  // being read would empty it first. The doubled percent sign is printf's way to print one.
  const Case cases[] = {
      {"colour list gone", "rm cssdefs/colors.ini", "format", inst + "cssdefs/colors.ini"},
      {"preset gone", "rm cssdefs/csscompress.ini", "compress", inst + "cssdefs/csscompress.ini"},
      {"definition folder gone", "rm -r cssdefs", "format", inst + "cssdefs/colors.ini"},
      {"engine cut short", "truncate -s 1000000 libcssformat.so", "format", inst + "libcssformat.so"},
      {"definition file gone", "rm 'cssdefs/CSS Level 2.1.ini'", "check --spec 'CSS Level 2.1'",
       inst + "cssdefs/CSS Level 2.1.ini"},
      {"the default level's file gone", "rm 'cssdefs/CSS Current.ini'", "check", inst + "cssdefs/CSS Current.ini"},
      {"the Baseline table gone", "rm cssdefs/baseline.ini", "check", inst + "cssdefs/baseline.ini"},
      {"level list not text", "head -c 300 libcssformat.so > cssdefs/css.dat", "check", inst + "cssdefs/css.dat"},
      {"classic level cut short", "head -c 5000 'cssdefs/CSS Level 2.1.ini' > x && mv x 'cssdefs/CSS Level 2.1.ini'",
       "check --spec 'CSS Level 2.1'", inst + "cssdefs/CSS Level 2.1.ini"},
      {"current level cut short", "head -c 60000 'cssdefs/CSS Current.ini' > x && mv x 'cssdefs/CSS Current.ini'",
       "check", inst + "cssdefs/CSS Current.ini"},
      {"only the closing line lost", "sed -i '$d' 'cssdefs/CSS Current.ini'", "check", inst + "cssdefs/CSS Current.ini"},
      {"the Baseline table cut short", "head -c 100000 cssdefs/baseline.ini > x && mv x cssdefs/baseline.ini", "check",
       inst + "cssdefs/baseline.ini"},
      {"the engine's level cut short", "head -c 30000 'cssdefs/CSS General.ini' > x && mv x 'cssdefs/CSS General.ini'",
       "format", inst + "cssdefs/CSS General.ini"},
      {"preset without its section", "printf 'KeepWs=0\\n' > cssdefs/csscompress.ini", "compress",
       inst + "cssdefs/csscompress.ini"},
      {"preset not text", "head -c 300 libcssformat.so > cssdefs/csscompress.ini", "compress",
       inst + "cssdefs/csscompress.ini"},
      {"preset cut inside a line", "printf '[%%CompSettings]\\nKeepWs=0\\nRemBl' > cssdefs/csscompress.ini",
       "compress", inst + "cssdefs/csscompress.ini"},
  };
  for (const auto& c : cases) {
    // Each round puts back intact definitions and the library before doing its own damage, so the
    // rows do not depend on each other or on their order. The && chain makes a failed copy stop
    // the test instead of passing for damage.
    ASSERT_EQ(std::system(("cd '" + inst + "' && rm -rf cssdefs && cp -r '" + bin + "cssdefs' . && cp '" + bin +
                           "libcssformat.so' . && " + c.damage)
                              .c_str()),
              0)
        << c.name;
    // Starts the copy and not STYLORA_CLI, so Run cannot be used. The name stylora-cli has to
    // match the file name of the program that was copied.
    const std::string line = "'" + inst + "stylora-cli' " + c.command + " '" + file + "' >'" + dir_ + "out.txt' 2>'" +
                             dir_ + "err.txt'";
    const int raw = std::system(line.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 2) << c.name;
    const std::string err = Slurp(dir_ + "err.txt");
    EXPECT_NE(err.find(c.missing), std::string::npos) << c.name << ": " << err;
    // An error alone is not enough: a report or text made from partial definitions must not reach
    // standard output.
    EXPECT_EQ(Slurp(dir_ + "out.txt"), "") << c.name;
  }
}

// A failure with a system cause says it, and no temporary path.
TEST_F(CliFormat, FailuresSayTheirCause) {
  const std::string file = Write("a.css", "a{b:c}");
  // Replaces the folder chosen by SetUp. /dev/null exists but is no folder, so creating a
  // temporary file in it fails with a cause the system can name.
  env_ = "TMPDIR=/dev/null ";
  const Result r = Run("format '" + file + "'");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, file + ": error: Error while creating temporary file. (Not a directory)\n");
}

TEST_F(CliFormat, FailuresNameTheirPlaceAndWriteNothing) {
  const std::string file = Write("bad.css", "a{color:red}\n/* \xC3\xA9 */ p{ x:(0 }\n");
  const std::string before = Slurp(file);
  const Result r = Run("format --in-place '" + file + "'");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, file + ":2:14: error: Parse error \"(\" is not closed. Error at row 2; token '(0'.\n");
  EXPECT_EQ(Slurp(file), before);
  // The failing path has to clean up its temporary files just as the successful one does.
  EXPECT_EQ(TempFilesLeft(), 0);
}

TEST_F(CliFormat, SeveralFiles) {
  const std::string a = Write("a.css", "a { color : red }\n");
  const std::string b = Write("b.css", "b { margin : 0 }\n");
  const std::string bad = Write("bad.css", "c { x: (1 }\n");
  // Standard output takes them in order; a failing file is reported, the others are done.
  const Result out = Run("compress '" + a + "' '" + bad + "' '" + b + "'");
  EXPECT_EQ(out.status, 1);
  // The two results follow each other in the order of the arguments, with nothing in place of the
  // file between them that failed.
  EXPECT_EQ(out.out, "a{color:red}\nb{margin:0}\n");
  EXPECT_NE(out.err.find(bad + ":1:"), std::string::npos) << out.err;
  // -o is a folder; the sources stay as they were.
  ASSERT_EQ(::mkdir((dir_ + "out").c_str(), 0700), 0);
  const Result folder = Run("compress -o '" + dir_ + "out' '" + a + "' '" + b + "'");
  EXPECT_EQ(folder.status, 0) << folder.err;
  EXPECT_EQ(Slurp(dir_ + "out/a.css"), "a{color:red}\n");
  EXPECT_EQ(Slurp(dir_ + "out/b.css"), "b{margin:0}\n");
  EXPECT_EQ(Slurp(a), "a { color : red }\n");
  // In place, each file.
  const Result in_place = Run("compress --in-place '" + a + "' '" + b + "'");
  EXPECT_EQ(in_place.status, 0) << in_place.err;
  EXPECT_EQ(Slurp(a), "a{color:red}\n");
  EXPECT_EQ(Slurp(b), "b{margin:0}\n");
  // An -o that is no folder, or two files of one name, would lose results.
  EXPECT_EQ(Run("compress -o '" + dir_ + "x.css' '" + a + "' '" + b + "'").status, 2);
  ASSERT_EQ(::mkdir((dir_ + "sub").c_str(), 0700), 0);
  // Has the same file name as the first sheet but lies in another folder. Both results would go to
  // out/a.css, and one would replace the other, so the run is refused.
  const std::string twin = Write("sub/a.css", "i{}");
  const Result twins = Run("compress -o '" + dir_ + "out' '" + a + "' '" + twin + "'");
  EXPECT_EQ(twins.status, 2);
  EXPECT_NE(twins.err.find("a name of its own"), std::string::npos) << twins.err;
}

TEST_F(CliFormat, UsageErrors) {
  const std::string file = Write("a.css", "a{}");
  struct Case {
    const char* name;
    std::string args;
    // Only the beginning is compared, which leaves out the hint about --help and, for the preset,
    // the cause.
    std::string err_start;
  };
  // 301 is the first value above the range, and 2 is the gap between the permitted selector orders
  // 1 and 3. Unlike check, compress without a FILE does not read standard input. junk.ini is
  // created while this table is built, before the loop starts.
  const Case cases[] = {
      {"unknown option name", "format --set Nope=1 '" + file + "'", "stylora-cli format: unknown option Nope"},
      {"value out of range", "format --set BlankLineCount=301 '" + file + "'",
       "stylora-cli format: BlankLineCount must be 0 to 300"},
      {"boolean", "format --set KeepWs=2 '" + file + "'", "stylora-cli format: KeepWs must be 0 or 1"},
      {"selector order 2", "format --set SelectorOrder=2 '" + file + "'",
       "stylora-cli format: SelectorOrder must be 0, 1 or 3"},
      {"in place on standard input", "format --in-place -", "stylora-cli format: --in-place needs a FILE"},
      {"no file", "compress", "stylora-cli compress: no FILE given"},
      {"missing preset", "compress --preset '" + dir_ + "nope.ini' '" + file + "'",
       "stylora-cli compress: cannot read the preset"},
      {"preset that is no preset", "compress --preset '" + Write("junk.ini", "KeepWs=0\n") + "' '" + file + "'",
       "stylora-cli compress: the preset " + dir_ + "junk.ini is no preset"},
  };
  for (const auto& c : cases) {
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, 2) << c.name;
    // substr from 0 takes what there is if the error text is shorter than expected, so the row
    // fails by comparison and does not throw.
    EXPECT_EQ(r.err.substr(0, c.err_start.size()), c.err_start) << c.name;
  }
}

}  // namespace

namespace {

// A team's repository: a project file at its root governs every sheet in it.
class CliProject : public Cli {
 protected:
  // The base has to run first, because it prepares dir_, in which the marker folder is made.
  void SetUp() override {
    Cli::SetUp();
    ASSERT_EQ(::mkdir((dir_ + ".git").c_str(), 0700), 0);  // the search stops here
  }
  // Sets no level on purpose of the caller's choice: a test either adds --spec or lets the project
  // file supply it.
  std::string Check(const std::string& args) { return "check --defs '" + kDefs + "' " + args; }
  // Takes a path relative to dir_ and makes its parents too. A failed ASSERT here leaves this
  // helper only; the test that called it goes on, marked as failed.
  void Mkdir(const std::string& path) { ASSERT_EQ(std::system(("mkdir -p '" + dir_ + path + "'").c_str()), 0); }
};

TEST_F(CliProject, RulesOfTheProjectFile) {
  Write(".stylora.toml", "[check]\nlevel = \"Test\"\nrules = { empty-rule = \"off\", invalid-value = \"warning\" }\n");
  Mkdir("css");
  // The sheet lies one folder below the project file, so the file must be found by looking upwards
  // from the sheet.
  const std::string sheet = Write("css/site.css", "a{}\nb{color:bluee}\n");
  const Result r = Run(Check("'" + sheet + "'"));
  EXPECT_EQ(r.status, 0) << r.err;  // the error is a warning now
  // The rule that is off disappears from the output, and the one set to warning no longer counts
  // as an error, which turns the status from 1 to 0.
  EXPECT_EQ(r.out, sheet + ":2:9: warning: \"bluee\" is not a valid value for \"color\"  [b] [invalid-value]\n");
  // --spec and --no-config win over it.
  const Result bare = Run(Check("--no-config --spec Test '" + sheet + "'"));
  EXPECT_EQ(bare.status, 1);
  EXPECT_NE(bare.out.find("[empty-rule]"), std::string::npos);
  // --config names another one for every file.
  const std::string strict = Write("strict.toml", "[check]\nlevel = \"Test\"\nrules = { empty-rule = \"error\" }\n");
  const Result s = Run(Check("--config '" + strict + "' '" + sheet + "'"));
  EXPECT_EQ(s.status, 1);
  EXPECT_NE(s.out.find(":1:1: error: Empty block"), std::string::npos) << s.out;
}

TEST_F(CliProject, ABadProjectFileStopsTheRun) {
  // The number after the path is the line in the project file. An empty expectation marks the row
  // that must not stop the run: a bad value under [format] does not concern check.
  const struct {
    const char* content;
    std::string err_after_file;
  } cases[] = {
      {"[check]\nrules = { no-such = \"off\" }\n", ":2: check.rules.no-such: unknown rule\n"},
      {"[check]\nlevel = \"CSS 9\"\n",
       ":2: check.level: unknown CSS level \"CSS 9\"; the levels are:\n  Test\n  Second\n"},
      {"[check]\nlevel = \"Test\"\n[format]\nIndCharCnt = \"x\"\n", ""},  // only format reads [format]
  };
  const std::string sheet = Write("a.css", "a{color:red}");
  for (const auto& c : cases) {
    const std::string project = Write(".stylora.toml", c.content);
    const Result r = Run(Check("'" + sheet + "'"));
    if (c.err_after_file.empty()) {
      EXPECT_NE(r.status, 2) << c.content << r.err;
    } else {
      EXPECT_EQ(r.status, 2) << c.content;
      EXPECT_EQ(r.err, "stylora-cli check: " + project + c.err_after_file);
      // The sheet itself is fine, so an empty output shows that the run ended before checking it.
      EXPECT_EQ(r.out, "");
    }
  }
}

TEST_F(CliProject, DisableCommentsEndToEnd) {
  const std::string sheet = Write("a.css", "/* stylora-disable-next-line invalid-value */\n"
                                           "a{color:bluee}\n"
                                           "/* stylora-disable-next-line empty-rule */\n"
                                           "b{color:red}\n");
  const Result r = Run(Check("--spec Test '" + sheet + "'"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, sheet + ":3:1: warning: This disable comment silences nothing  [unused-disable]\n");
}

// Today's CSS names its kinds too: a team silences vendor prefixes and one
// Baseline warning.
TEST_F(CliProject, TodaysCssByRuleName) {
  const std::string defs = std::string(STYLORA_CSSDEFS_DIR);
  const std::string sheet = Write("cur.css", "a{-webkit-box-shadow:none}\n"
                                             "/* stylora-disable-next-line baseline */\n"
                                             "h1{text-wrap:balance}\n");
  // The Baseline warning for text-wrap is already silenced by the comment in the sheet, which
  // leaves the vendor prefix alone. The project file written next names no level, so today's CSS
  // stays in force.
  const Result plain = Run("check --defs '" + defs + "' '" + sheet + "'");
  EXPECT_EQ(plain.out, sheet + ":1:3: warning: Vendor-prefixed property \"-webkit-box-shadow\"; the standard property "
                               "is \"box-shadow\"  [a] [vendor-prefix]\n");
  Write(".stylora.toml", "[check]\nrules = { vendor-prefix = \"off\" }\n");
  const Result quiet = Run("check --defs '" + defs + "' '" + sheet + "'");
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out, sheet + ": info: 0 errors, 0 warnings\n");
}

TEST_F(CliProject, CiFormats) {
  // The space in the name matters for SARIF below, where it has to appear as %20 in the URI. The
  // github format shows the path as it is.
  const std::string sheet = Write("a b.css", "a{color:bluee}\nb{}\n");
  const Result gh = Run(Check("--spec Test --format github '" + sheet + "'"));
  EXPECT_EQ(gh.status, 1);
  EXPECT_EQ(gh.out, "::error file=" + sheet +
                        ",line=1,col=9::\"bluee\" is not a valid value for \"color\" [invalid-value]\n"
                        "::warning file=" +
                        sheet + ",line=2,col=1::Empty block for selector \"b\" [empty-rule]\n");
  // In this format a clean sheet prints nothing at all, where the plain report would have its line
  // with the totals.
  const Result clean = Run(Check("--spec Test --format github -"), "a{color:red}");
  EXPECT_EQ(clean.out, "");

  // What code-scanning services require of a SARIF 2.1.0 log.
  const Result sarif = Run(Check("--spec Test --format sarif '" + sheet + "'"));
  EXPECT_EQ(sarif.status, 1);
  const auto log = nlohmann::json::parse(sarif.out, nullptr, false);
  ASSERT_FALSE(log.is_discarded()) << sarif.out;
  EXPECT_EQ(log["version"], "2.1.0");
  ASSERT_EQ(log["runs"].size(), 1u);
  const auto& run = log["runs"][0];
  EXPECT_EQ(run["tool"]["driver"]["name"], "stylora-cli");
  const auto& rules = run["tool"]["driver"]["rules"];
  ASSERT_EQ(rules.size(), 2u);
  ASSERT_EQ(run["results"].size(), 2u);
  // A result refers to its rule twice, by name and by index into the driver's list. Both must lead
  // to the same entry, or a reader of the log would show the wrong description.
  for (const auto& result : run["results"]) {
    ASSERT_TRUE(result["message"]["text"].is_string()) << result;
    const int index = result["ruleIndex"];
    EXPECT_EQ(rules[index]["id"], result["ruleId"]);
    EXPECT_TRUE(rules[index]["shortDescription"]["text"].is_string());
    const auto& location = result["locations"][0]["physicalLocation"];
    EXPECT_EQ(location["artifactLocation"]["uri"], "file://" + dir_ + "a%20b.css");
    EXPECT_GE(location["region"]["startLine"].get<int>(), 1);
  }
  EXPECT_EQ(run["results"][0]["level"], "error");
  // byteOffset counts from 0, unlike pos in the JSON report: "a{color:" is eight bytes, so bluee
  // is at offset 8 here and at pos 9 there.
  EXPECT_EQ(run["results"][0]["locations"][0]["physicalLocation"]["region"]["byteOffset"], 8);
}

TEST_F(CliProject, Colour) {
  const std::string sheet = Write("a.css", "b{}\n");
  const std::string plain = sheet + ":1:1: warning: Empty block for selector \"b\"  [b] [empty-rule]\n";
  // The path with its position is bold, the kind is bold yellow and the rule name is dim. Each is
  // closed by a reset, so no colour runs on into the message.
  const std::string coloured = "\x1B[1m" + sheet +
                               ":1:1:\x1B[0m \x1B[1;33mwarning\x1B[0m: Empty block for selector "
                               "\"b\"  [b] \x1B[2m[empty-rule]\x1B[0m\n";
  const struct {
    const char* env;
    const char* option;
    std::string out;
  } cases[] = {
      {"", "", plain},  // standard output is a file here, no terminal
      {"", "--color always", coloured},
      {"NO_COLOR=1 ", "--color always", coloured},  // asked for by name
      {"", "--color never", plain},
      {"", "--color always --format github",
       "::warning file=" + sheet +
           ",line=1,col=1::Empty block for selector "
           "\"b\" [empty-rule]\n"},
  };
  for (const auto& c : cases) {
    // Replaces env_ as a whole, so a NO_COLOR set for one row does not last into the next.
    env_ = c.env;
    EXPECT_EQ(Run(Check(std::string("--spec Test ") + c.option + " '" + sheet + "'")).out, c.out) << c.option;
  }
  EXPECT_EQ(Run(Check("--color maybe x.css")).status, 2);
}

TEST_F(CliProject, FoldersAreWalked) {
  Write(".stylora.toml", "[check]\nlevel = \"Test\"\nexclude = [\"vendor/**\", \"*.min.css\"]\n");
  Mkdir("web/vendor");
  Mkdir("web/node_modules/pkg");
  Mkdir("web/.cache");
  Mkdir("web/gen");
  Mkdir("web/b/deep");
  Mkdir("vendor");
  for (const char* f :
       {"web/a.css", "web/Z.CSS", "web/a.min.css", "web/b/deep/c.css", "web/node_modules/pkg/n.css", "web/.cache/h.css",
        "web/gen/g.css", "web/gen/keep.css", "web/page.html", "web/notes.txt", "vendor/v.css", "web/vendor/w.css"}) {
    // One empty rule gives one warning, so a sheet that was checked has exactly one line in the
    // output.
    Write(f, "q{}\n");
  }
  Write("web/.gitignore", "# generated\ngen/*\n!gen/keep.css\n");
  // Reduces each output line to its path by cutting at the first colon. This relies on the
  // temporary folder's path having none.
  const auto files_of = [](const std::string& out) {
    std::string files;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) files += line.substr(0, line.find(':')) + "\n";
    return files;
  };
  const Result r = Run(Check("'" + dir_ + "web' '" + dir_ + "vendor'"));
  // Z.CSS shows that the extension is matched in any letter case, and that capitals sort first.
  // node_modules and .cache are passed over without any setting, and the page and the .txt file
  // are not taken from a folder by default.
  EXPECT_EQ(files_of(r.out), dir_ + "web/Z.CSS\n" + dir_ + "web/a.css\n" + dir_ + "web/b/deep/c.css\n" + dir_ +
                                 "web/gen/keep.css\n" + dir_ + "web/vendor/w.css\n")
      << r.err;
  // vendor/ at the project's root is excluded whole: that argument holds nothing to check.
  EXPECT_EQ(r.err, "stylora-cli check: " + dir_ + "vendor: no .css file to take in it\n");
  const Result pages = Run(Check("--html '" + dir_ + "web'"));
  EXPECT_NE(files_of(pages.out).find("web/page.html\n"), std::string::npos);
  EXPECT_NE(pages.out.find("a.css:1:1: warning"), std::string::npos) << "a walked sheet stays a sheet";
}

TEST_F(CliProject, FormatTakesTheProjectsOptions) {
  // Repeated here because this fixture derives from Cli and not from CliFormat, so its SetUp does
  // not look for the engine.
  if (!STYLORA_ENGINE_BUILT) GTEST_SKIP() << "built without the formatting engine";
  Write(".stylora.toml", "[format]\nIndCharCnt = 4\nIndentCharacter = \"Space\"\n[compress]\nKeepComments = true\n");
  const std::string sheet = Write("a.css", "a{color:red} /* c */\n");
  // The results below show the order of precedence through the indent alone: 4 from the project
  // file, 1 when --set overrides it, and 2, the default, when --no-config leaves the file out.
  EXPECT_EQ(Run("format '" + sheet + "'").out, "a {\n    color: red;\n}\n\n/* c */\n");
  EXPECT_EQ(Run("format --set IndCharCnt=1 '" + sheet + "'").out, "a {\n color: red;\n}\n\n/* c */\n");
  EXPECT_EQ(Run("format --no-config '" + sheet + "'").out, "a {\n  color: red;\n}\n\n/* c */\n");
  // By default compress removes comments, as the next line shows. The project file turns that
  // round with a TOML boolean for an option that --set takes as 0 or 1.
  EXPECT_EQ(Run("compress '" + sheet + "'").out, "a{color:red}/* c */\n");
  EXPECT_EQ(Run("compress --no-config '" + sheet + "'").out, "a{color:red}\n");
  // 500 is beyond the limit of 300. A value from a file is held to the same range as one from
  // --set, but the message also names the file, the line and the key.
  const std::string bad = Write("bad.toml", "[format]\nIndCharCnt = 500\n");
  const Result r = Run("format --config '" + bad + "' '" + sheet + "'");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "stylora-cli format: " + bad + ":2: format.IndCharCnt: IndCharCnt must be 0 to 300\n");
  // A folder is formatted in place, or not at all.
  EXPECT_EQ(Run("format '" + dir_ + "'").status, 2);
  Mkdir("sub");
  Write("sub/b.css", "b{color:red}");
  EXPECT_EQ(Run("format --in-place '" + dir_ + "sub'").status, 0);
  // The indent of four comes from the project file one folder up, so a sheet found by walking a
  // folder gets the project's options as well.
  EXPECT_EQ(Slurp(dir_ + "sub/b.css"), "b {\n    color: red;\n}\n");
}

}  // namespace
