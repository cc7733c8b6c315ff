// stylora-cli lsp as an editor drives it: scripted JSON-RPC on standard
// input, every message on standard output read back through its framing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace {

using nlohmann::json;

const std::string kDefs = std::string(STYLORA_CSSDEFS_DIR);

// The length counts bytes of the serialized body, not characters: dump() leaves non-ASCII text as
// UTF-8, so a character such as "𝒜" adds four. A count that is off would make the reader start the
// next frame in the wrong place.
std::string Frame(const json& message) {
  const std::string body = message.dump();
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

json Req(int id, const std::string& method, json params = json::object()) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}};
}
json Note(const std::string& method, json params = json::object()) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}
json Doc(const std::string& uri) { return {{"uri", uri}}; }
// Lines and characters count from zero, as the protocol has it, and characters are UTF-16 units.
json Pos(int line, int character) { return {{"line", line}, {"character", character}}; }
// The end is exclusive: Range(1, 2, 1, 6) covers the four characters in columns 2 to 5.
json Range(int l1, int c1, int l2, int c2) { return {{"start", Pos(l1, c1)}, {"end", Pos(l2, c2)}}; }

// Declares snippet support, which is why the completion test may expect a "$0" placeholder in the
// inserted text. The id is a parameter so that a script can send a second initialize and tell the
// two answers apart.
json Initialize(int id = 1) {
  return Req(id, "initialize",
             {{"processId", nullptr},
              {"capabilities", {{"textDocument", {{"completion", {{"completionItem", {{"snippetSupport", true}}}}}}}}}});
}

// What one run of the server left behind. Answer and Diagnostics return pointers into messages, so
// they hold only as long as the Session lives and its messages are not changed.
struct Session {
  // Stays -1 when the command did not end by a normal exit, so it cannot be mistaken for an exit
  // code.
  int status = -1;
  std::vector<json> messages;  // everything the server wrote, in order
  std::string err;
  bool framed = true;  // standard output held nothing but well-framed JSON

  // The answer to request `id`.
  const json* Answer(int id) const {
    for (const auto& m : messages) {
      // The contains check must come first: indexing a const json object with a key it lacks is
      // undefined, and notifications carry no id.
      if (m.contains("id") && m["id"] == id) return &m;
    }
    return nullptr;
  }
  // The last diagnostics published for `uri`.
  const json* Diagnostics(const std::string& uri) const {
    const json* last = nullptr;
    for (const auto& m : messages) {
      // Answers have no method, so value() yields "" for them and the test stops before it touches
      // params.
      if (m.value("method", "") == "textDocument/publishDiagnostics" && m["params"]["uri"] == uri) {
        // Later messages overwrite earlier ones, since a publication for a document replaces the
        // previous set rather than adding to it.
        last = &m["params"]["diagnostics"];
      }
    }
    return last;
  }
};

const json* WithCode(const json& diagnostics, const std::string& code) {
  for (const auto& d : diagnostics) {
    // A diagnostic without a code counts as "" and is passed over; a numeric code would make
    // value() throw, so codes are expected to be strings.
    if (d.value("code", "") == code) return &d;
  }
  return nullptr;
}

const json* Item(const json& completion, const std::string& label) {
  // Expects the list form of a completion result, an object with an items member, not a bare array
  // of items.
  for (const auto& i : completion["items"]) {
    if (i["label"] == label) return &i;
  }
  return nullptr;
}

class Lsp : public TempFolderTest {
 protected:
  // The source's definitions, which have no help folder beside them.
  std::string defs_option_ = "--defs '" + kDefs + "'";
  // The folder and the name are joined without a separator, so dir_ has to end in a slash. The
  // documents named here are not written to disk by these tests; their text travels in didOpen.
  std::string Uri(const std::string& name) const { return "file://" + dir_ + name; }

  // Runs the server over `input` (frames already made, or raw bytes).
  Session Run(const std::string& input) {
    // The whole conversation is fixed before the server starts and is read from a file. No message
    // can depend on an earlier answer, so scripts choose their ids in advance and the answers are
    // looked up afterwards.
    const std::string in = Write("stdin.bin", input);
    const std::string cmd = std::string("'") + STYLORA_CLI + "' lsp " + defs_option_ + " <'" + in + "' >'" + dir_ +
                            "out.bin' 2>'" + dir_ + "err.txt'";
    Session s;
    const int raw = std::system(cmd.c_str());
    // system() returns a wait status, not the exit code: on Linux an exit with 1 arrives as 256
    // and has to be unpacked.
    s.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    s.err = Slurp(dir_ + "err.txt");
    const std::string out = Slurp(dir_ + "out.bin");
    size_t at = 0;
    while (at < out.size()) {
      const std::string header = "Content-Length: ";
      const size_t end = out.find("\r\n\r\n", at);
      // The length must be the first header right where the previous body ended, so a stray log
      // line on standard output is enough to fail here.
      if (out.compare(at, header.size(), header) != 0 || end == std::string::npos) {
        // Without a valid header there is no telling where the next message starts, so reading
        // stops; the messages found so far are kept.
        s.framed = false;
        break;
      }
      const size_t n = std::stoul(out.substr(at + header.size(), end - at - header.size()));
      // A body that is cut short or is not JSON makes parse throw, which fails the test by itself
      // rather than through framed.
      s.messages.push_back(json::parse(out.substr(end + 4, n)));
      // For "Content-Length: 52" at offset 0 the header name takes 16 bytes, the blank line is
      // found at 18, the body starts at 22 and the next frame at 74.
      at = end + 4 + n;
    }
    return s;
  }
  // For well-formed scripts; tests that need broken frames build the bytes themselves and use the
  // other overload.
  Session Run(const std::vector<json>& script) {
    std::string input;
    for (const auto& m : script) input += Frame(m);
    return Run(input);
  }
};

// The sheet of the issue: a misspelt property, a property newly in Baseline,
// a half-typed property and a value position.
const char* const kSheet =
    ".card {\n"
    "  colr: red;\n"
    "  backdrop-filter: blur(4px);\n"
    "  display: ;\n"
    "  backgr\n"
    "}\n";

// Positions refer to kSheet, counted from zero: (4, 8) is just after "backgr", (3, 11) lies
// between the space and the semicolon of "display: ;", and (2, 6) is inside "backdrop-filter". The
// code action asks with an empty range inside "colr".
TEST_F(Lsp, AnswersEveryCapabilityOnOneSheet) {
  const std::string uri = Uri("site.css");
  const Session s = Run({
      Initialize(),
      Note("initialized"),
      Note("textDocument/didOpen", {{"textDocument", {{"uri", uri}, {"languageId", "css"}, {"version", 1}, {"text", kSheet}}}}),
      Req(2, "textDocument/completion", {{"textDocument", Doc(uri)}, {"position", Pos(4, 8)}}),
      Req(3, "textDocument/completion", {{"textDocument", Doc(uri)}, {"position", Pos(3, 11)}}),
      Req(4, "textDocument/hover", {{"textDocument", Doc(uri)}, {"position", Pos(2, 6)}}),
      Req(5, "textDocument/codeAction",
          {{"textDocument", Doc(uri)}, {"range", Range(1, 3, 1, 3)}, {"context", {{"diagnostics", json::array()}}}}),
      Req(6, "textDocument/formatting", {{"textDocument", Doc(uri)}, {"options", {{"tabSize", 2}, {"insertSpaces", true}}}}),
      Req(7, "shutdown"),
      Note("exit"),
  });
  ASSERT_TRUE(s.framed);
  // Exit code 0 depends on shutdown having come before exit; SurvivesBadInputWithErrors covers the
  // other order.
  EXPECT_EQ(s.status, 0) << s.err;

  const json* init = s.Answer(1);
  ASSERT_NE(init, nullptr);
  const json& caps = (*init)["result"]["capabilities"];
  // 2 is incremental sync: the client may send edited ranges instead of the whole text.
  EXPECT_EQ(caps["textDocumentSync"]["change"], 2);
  for (const char* c : {"hoverProvider", "documentFormattingProvider", "documentRangeFormattingProvider"}) {
    EXPECT_EQ(caps[c], true) << c;
  }
  EXPECT_TRUE(caps.contains("completionProvider"));
  EXPECT_TRUE(caps.contains("codeActionProvider"));

  const json* diagnostics = s.Diagnostics(uri);
  ASSERT_NE(diagnostics, nullptr);
  const json* unknown = WithCode(*diagnostics, "unknown-property");
  ASSERT_NE(unknown, nullptr) << diagnostics->dump(1);
  // "colr" follows two spaces of indentation, so it spans columns 2 to 6; the value is not part of
  // the range.
  EXPECT_EQ((*unknown)["range"], Range(1, 2, 1, 6));
  // Severity 1 is an error in the protocol; the baseline finding below has 2, a warning.
  EXPECT_EQ((*unknown)["severity"], 1);
  const json* baseline = WithCode(*diagnostics, "baseline");
  ASSERT_NE(baseline, nullptr) << diagnostics->dump(1);
  EXPECT_EQ((*baseline)["severity"], 2);
  EXPECT_EQ((*baseline)["range"]["start"]["line"], 2);

  const json& names = (*s.Answer(2))["result"];
  const json* background = Item(names, "background-color");
  ASSERT_NE(background, nullptr);
  // 10 is the protocol's completion kind for a property.
  EXPECT_EQ((*background)["kind"], 10);
  // The edit must replace the typed "backgr", columns 2 to 8; a plain insertion at the cursor
  // would leave those letters in front of the name.
  EXPECT_EQ((*background)["textEdit"]["range"], Range(4, 2, 4, 8));
  EXPECT_EQ((*background)["textEdit"]["newText"], "background-color: $0;");
  // 2 marks the text as a snippet. Without it an editor would insert "$0" literally instead of
  // placing the cursor there, before the semicolon.
  EXPECT_EQ((*background)["insertTextFormat"], 2);

  const json& values = (*s.Answer(3))["result"];
  for (const char* k : {"block", "flex", "grid", "inline-block", "inherit"}) EXPECT_NE(Item(values, k), nullptr) << k;
  // A value position must not offer property names, even though the same sheet uses this one.
  EXPECT_EQ(Item(values, "backdrop-filter"), nullptr);

  const json& hover = (*s.Answer(4))["result"];
  EXPECT_EQ(hover["contents"]["kind"], "markdown");
  const std::string text = hover["contents"]["value"];
  EXPECT_NE(text.find("backdrop-filter: none | <filter-value-list>"), std::string::npos) << text;
  EXPECT_NE(text.find("Baseline 2024, newly available"), std::string::npos) << text;

  const json& actions = (*s.Answer(5))["result"];
  // The request passed no diagnostics in its context, so the server has to find the misspelling
  // from the range alone.
  ASSERT_EQ(actions.size(), 1u) << actions.dump(1);
  EXPECT_EQ(actions[0]["kind"], "quickfix");
  EXPECT_EQ(actions[0]["edit"]["changes"][uri][0]["newText"], "color");
  EXPECT_EQ(actions[0]["edit"]["changes"][uri][0]["range"], Range(1, 2, 1, 6));

  const json* formatted = s.Answer(6);
  ASSERT_NE(formatted, nullptr);
  ASSERT_TRUE((*formatted).contains("result")) << formatted->dump();
  ASSERT_EQ((*formatted)["result"].size(), 1u);
  EXPECT_EQ((*formatted)["result"][0]["range"], Range(0, 0, 6, 0));

  EXPECT_TRUE((*s.Answer(7))["result"].is_null());
}

// The program's own definitions have the help folder beside them: each
// diagnostic links to its rule's section of the rules page; definitions
// elsewhere link nowhere rather than to a page that is not there.
TEST_F(Lsp, DiagnosticsLinkToTheirRule) {
  const std::string uri = Uri("site.css");
  const std::vector<json> script{
      Initialize(),
      Note("textDocument/didOpen", {{"textDocument", {{"uri", uri}, {"languageId", "css"}, {"version", 1}, {"text", kSheet}}}}),
      Req(2, "shutdown"),
      Note("exit"),
  };
  // The same script runs twice, first with the definitions given by --defs, then without the
  // option, so the definitions in use are the one difference between the runs.
  const Session elsewhere = Run(script);
  const json* plain = WithCode(*elsewhere.Diagnostics(uri), "unknown-property");
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(plain->contains("codeDescription")) << plain->dump();

  defs_option_.clear();
  const Session own = Run(script);
  const json* linked = WithCode(*own.Diagnostics(uri), "unknown-property");
  ASSERT_NE(linked, nullptr);
  const std::string href = (*linked)["codeDescription"]["href"];
  const std::string page = std::filesystem::path(STYLORA_CLI).parent_path() / "help" / "rules.html";
  EXPECT_EQ(href, "file://" + page + "#unknown-property");
  // Checks the target as well as the link: the fragment is the rule's code, and it leads nowhere
  // unless the page has a heading with that id.
  EXPECT_NE(Slurp(page).find("<h2 id=\"unknown-property\">"), std::string::npos);
}

TEST_F(Lsp, FollowsIncrementalAndFullChanges) {
  const std::string uri = Uri("a.css");
  // "𝒜" takes two UTF-16 units: "colr" starts at column 13, not 12.
  const std::string text = "/* \xF0\x9D\x92\x9C */ a { colr: red }\n";
  // Messages are handled in order, so request 2 sees version 1 with the misspelling and request 3
  // sees version 2. "color" then covers columns 13 to 18, and the hover at 14 falls inside it.
  const Session s = Run({
      Initialize(),
      Note("textDocument/didOpen", {{"textDocument", {{"uri", uri}, {"languageId", "css"}, {"version", 1}, {"text", text}}}}),
      Req(2, "textDocument/codeAction",
          {{"textDocument", Doc(uri)}, {"range", Range(0, 13, 0, 13)}, {"context", {{"diagnostics", json::array()}}}}),
      Note("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2}}},
                                      {"contentChanges", json::array({{{"range", Range(0, 13, 0, 17)}, {"text", "color"}}})}}),
      Req(3, "textDocument/hover", {{"textDocument", Doc(uri)}, {"position", Pos(0, 14)}}),
      Req(4, "shutdown"),
      Note("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 3}}},
                                      {"contentChanges", json::array({{{"text", "b { widht: 0 }"}}})}}),
      Note("exit"),
  });
  ASSERT_TRUE(s.framed);
  const json& actions = (*s.Answer(2))["result"];
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0]["edit"]["changes"][uri][0]["range"], Range(0, 13, 0, 17));
  // After the edit the property is known: its hover speaks of color.
  const std::string hover = (*s.Answer(3))["result"]["contents"]["value"];
  EXPECT_NE(hover.find("**color**"), std::string::npos) << hover;
  // The last diagnostics are of version 2: after shutdown nothing more is checked.
  std::vector<int> versions;
  for (const auto& m : s.messages) {
    if (m.value("method", "") == "textDocument/publishDiagnostics") versions.push_back(m["params"]["version"]);
  }
  ASSERT_FALSE(versions.empty());
  // Version 3 was sent between shutdown and exit. Its "widht" would also be an unknown property,
  // so the check below would notice if that text had been checked last.
  EXPECT_EQ(versions.back(), 2);
  EXPECT_EQ(WithCode(*s.Diagnostics(uri), "unknown-property"), nullptr);
}

TEST_F(Lsp, SurvivesBadInputWithErrors) {
  const std::string uri = Uri("a.css");
  // Sent ahead of initialize on purpose; the same hover is sent again later, when the refusal has
  // a different reason.
  std::string input = Frame(Req(1, "textDocument/hover", {{"textDocument", Doc(uri)}, {"position", Pos(0, 0)}}));
  input += Frame(Initialize(2));
  input += Frame(Initialize(9));
  // The length is right, 7 bytes, so the reader stays in step with the stream; it is the JSON
  // inside that is cut off.
  input += "Content-Length: 7\r\n\r\n{\"id\":3";                        // no JSON
  input += "Content-Type: text/plain\r\n\r\n";                          // no length
  input += Frame(json::array({Req(4, "shutdown")}));                    // a batch
  {
    // A bad header line beside a valid length: the body is skipped, not read as headers.
    const std::string body = Req(10, "textDocument/unknown").dump();
    // The length is still usable despite the bad line, which lets the reader step over the body.
    // Request 11 right behind it shows that the next frame is found.
    input += "Content-Length: " + std::to_string(body.size()) + "\r\nno colon here\r\n\r\n" + body;
    input += Frame(Req(11, "textDocument/hover", {{"textDocument", Doc(uri)}, {"position", Pos(0, 0)}}));
  }
  input += Frame(Req(5, "textDocument/unknown"));
  // The document is opened further down, so at this point it is unknown to the server and the
  // request must fail.
  input += Frame(Req(6, "textDocument/hover", {{"textDocument", Doc(uri)}, {"position", Pos(0, 0)}}));
  input += Frame(Req(7, "textDocument/completion", {{"textDocument", 42}}));
  input += Frame(Note("workspace/unknownNotification"));
  input += Frame(Note("textDocument/didOpen", {{"textDocument", {{"uri", uri}, {"text", "a{"}, {"version", 1}}}}));
  input += Frame(Req(8, "textDocument/completion", {{"textDocument", Doc(uri)}, {"position", Pos(99, 99)}}));
  input += Frame(Note("exit"));  // no shutdown before it
  const Session s = Run(input);
  ASSERT_TRUE(s.framed);
  EXPECT_EQ(s.status, 1);
  // The codes are those of JSON-RPC and the protocol: -32002 not initialized, -32600 invalid
  // request, -32601 unknown method, -32602 invalid parameters.
  struct Case { const char* name; json id; int code; };
  const Case cases[] = {
      {"before initialize", 1, -32002},
      {"initialize again", 9, -32600},
      {"unknown method", 5, -32601},
      {"the frame after one with a bad header line", 11, -32602},
      {"document not open", 6, -32602},
      {"parameters of the wrong type", 7, -32602},
  };
  for (const auto& c : cases) {
    const json* a = nullptr;
    for (const auto& m : s.messages) {
      if (m.contains("id") && m["id"] == c.id) a = &m;
    }
    ASSERT_NE(a, nullptr) << c.name;
    EXPECT_EQ((*a)["error"]["code"], c.code) << c.name;
  }
  int parseErrors = 0;
  int invalid = 0;
  for (const auto& m : s.messages) {
    // A request whose id could not be read is answered with a null id, so these errors can be
    // counted but not matched to a request.
    if (m.contains("error") && m["id"].is_null()) {
      parseErrors += m["error"]["code"] == -32700;
      invalid += m["error"]["code"] == -32600;
    }
  }
  // One each for the truncated JSON, the frame without a length and the frame with the bad header
  // line.
  EXPECT_EQ(parseErrors, 3);
  EXPECT_EQ(s.Answer(10), nullptr) << "the body of a frame with a bad header is not served";
  // The batch. Its shutdown must not take effect either, which the exit status of 1 above
  // confirms.
  EXPECT_EQ(invalid, 1);
  // Still serving: a place past the text completes as at its end.
  const json* last = s.Answer(8);
  ASSERT_NE(last, nullptr);
  // The text is "a{", so its end lies inside an open block, where the long list of property names
  // is offered.
  EXPECT_TRUE((*last)["result"]["items"].size() > 100);
}

TEST_F(Lsp, TakesTheProjectFileAndPages) {
  // Written before the server starts, into the folder that the document URIs name; Initialize
  // sends no workspace root.
  Write(".stylora.toml",
        "[check]\nrules = { unknown-property = \"off\" }\n[format]\nIndCharCnt = 4\n");
  const std::string css = Uri("a.css");
  const std::string page = Uri("p.html");
  const Session s = Run({
      Initialize(),
      Note("textDocument/didOpen", {{"textDocument", {{"uri", css}, {"languageId", "css"}, {"version", 1},
                                                      {"text", "a { colr: red; display: blok }\n"}}}}),
      Note("textDocument/didOpen",
           {{"textDocument", {{"uri", page}, {"languageId", "html"}, {"version", 1},
                              {"text", "<p>colr: x</p>\n<style>\n  b { colr: red }\n</style>\n"}}}}),
      Req(2, "textDocument/formatting", {{"textDocument", Doc(css)}, {"options", {{"tabSize", 2}, {"insertSpaces", true}}}}),
      Req(3, "textDocument/completion", {{"textDocument", Doc(page)}, {"position", Pos(2, 8)}}),
      Req(4, "textDocument/completion", {{"textDocument", Doc(page)}, {"position", Pos(0, 6)}}),
      Req(5, "shutdown"),
      Note("exit"),
  });
  ASSERT_TRUE(s.framed);
  const json& sheet = *s.Diagnostics(css);
  EXPECT_EQ(WithCode(sheet, "unknown-property"), nullptr) << sheet.dump(1);
  // "blok" is still reported, so switching off one rule has not switched off checking.
  EXPECT_NE(WithCode(sheet, "invalid-value"), nullptr) << sheet.dump(1);
  const std::string formatted = (*s.Answer(2))["result"][0]["newText"];
  // Four spaces: the project file's IndCharCnt wins over the tabSize of 2 in the request. The
  // misspelt name is kept, as formatting does not correct it.
  EXPECT_NE(formatted.find("\n    colr: red;"), std::string::npos) << formatted;
  EXPECT_EQ(s.Diagnostics(page)->size(), 0u);  // the project file silences it there too
  // Position (2, 8) in the page is after "co" of the "colr" inside the style element.
  EXPECT_NE(Item((*s.Answer(3))["result"], "color"), nullptr);
  EXPECT_TRUE((*s.Answer(4))["result"]["items"].empty());  // outside the style element
}

TEST_F(Lsp, SaysWhatIsWrongWithTheProjectFile) {
  // The same words as the commands use, then the defaults.
  struct Case { const char* name; const char* project; const char* said; };
  const Case cases[] = {
      {"an unknown format option", "[format]\nIndCharCount = 4\n",
       ".stylora.toml:2: format.IndCharCount: unknown option IndCharCount; did you mean IndCharCnt?"},
      {"an unknown level", "[check]\nlevel = \"CSS 9\"\n",
       ".stylora.toml:2: check.level: unknown CSS level \"CSS 9\"; the levels are:\n  "},
  };
  for (const auto& c : cases) {
    Write(".stylora.toml", c.project);
    const std::string css = Uri("a.css");
    // Each case gets a new server process, so a message already shown in the first case cannot
    // suppress the one expected in the second.
    const Session s = Run({
        Initialize(),
        Note("textDocument/didOpen", {{"textDocument", {{"uri", css}, {"languageId", "css"}, {"version", 1},
                                                        {"text", "a { colr: red }\n"}}}}),
        Note("textDocument/didSave", {{"textDocument", Doc(css)}}),
        Req(5, "shutdown"),
        Note("exit"),
    });
    ASSERT_TRUE(s.framed) << c.name;
    int said = 0;
    for (const auto& m : s.messages) {
      if (m.value("method", "") != "window/showMessage") continue;
      ++said;
      const std::string text = m["params"]["message"];
      EXPECT_NE(text.find(c.said), std::string::npos) << c.name << ": " << text;
      EXPECT_TRUE(text.ends_with("; the defaults are used")) << c.name << ": " << text;
    }
    EXPECT_EQ(said, 1) << c.name << ": said once, on opening and on saving alike";
    ASSERT_NE(s.Diagnostics(css), nullptr) << c.name;
    // A faulty project file must not stop checking: under the defaults the misspelt property is
    // still reported.
    EXPECT_NE(WithCode(*s.Diagnostics(css), "unknown-property"), nullptr) << c.name;
  }
}

}  // namespace
