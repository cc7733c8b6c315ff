#include "lsp_server.h"

#include <filesystem>
#include <iostream>
#include <new>

#include "definitions/folders.h"
#include "file_settings.h"
#include "project_lookup.h"
#include "live/assist.h"
#include "live/formatting.h"
#include "project/projectfile.h"
#include "report.h"
#include "text/ascii.h"
#include "usage.h"

namespace stylora::cli {

using nlohmann::json;

namespace {

// JSON-RPC's and the protocol's error codes.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;
constexpr int kServerNotInitialized = -32002;
constexpr int kRequestFailed = -32803;

// A request the server cannot answer for a reason of the request's own.
struct BadParams {
  std::string message;
};

live::LspPosition PositionOf(const json& p) {
  return {std::max(0, p.at("line").get<int>()), std::max(0, p.at("character").get<int>())};
}

live::LspRange RangeOf(const json& r) { return {PositionOf(r.at("start")), PositionOf(r.at("end"))}; }

json ToJson(const live::LspPosition& p) { return {{"line", p.line}, {"character", p.character}}; }
json ToJson(const live::LspRange& r) { return {{"start", ToJson(r.start)}, {"end", ToJson(r.end)}}; }
json ToJson(const live::TextEdit& e) { return {{"range", ToJson(e.range)}, {"newText", e.newText}}; }

// `rules_page`: the address of the rules' help page, or empty when there is
// none to link to.
json ToJson(const live::Diagnostic& d, const std::string& rules_page) {
  json out = {{"range", ToJson(d.range)},
              {"severity", static_cast<int>(d.severity)},
              {"source", "stylora"},
              {"message", d.message}};
  if (!d.rule.empty()) out["code"] = d.rule;
  if (!d.rule.empty() && !rules_page.empty()) out["codeDescription"] = {{"href", rules_page + '#' + d.rule}};
  return out;
}

// The help page of the rules, in the program's help folder beside its
// definitions (written there by the build and installed with the program).
std::string RulesPageUri(const std::string& defs) {
  std::error_code failed;
  const std::filesystem::path page =
      std::filesystem::weakly_canonical(std::filesystem::path(defs) / ".." / "help" / "rules.html", failed);
  if (failed || !std::filesystem::is_regular_file(page, failed)) return {};
  return UriOf(page.string());
}

int KindOf(live::CompletionItem::Kind k) {
  switch (k) {
    case live::CompletionItem::Property:
    case live::CompletionItem::Descriptor:
      return 10;
    case live::CompletionItem::Function:
      return 3;
    case live::CompletionItem::Variable:
      return 6;
    case live::CompletionItem::Keyword:
      break;
  }
  return 12;  // Value
}

bool IsMarkup(const std::string& language, const std::string& path) {
  if (language == "html") return true;
  if (!language.empty() && language != "plaintext") return false;
  const std::string ext = LowerAscii(std::filesystem::path(path).extension().string());
  return ext == ".html" || ext == ".htm";
}

}  // namespace

std::string PathOfUri(std::string_view uri) {
  constexpr std::string_view kFile = "file://";
  if (uri.size() < kFile.size() || LowerAscii(uri.substr(0, kFile.size())) != kFile) return {};
  uri.remove_prefix(kFile.size());
  // "file://host/path": only the local host is ours.
  const size_t slash = uri.find('/');
  if (slash == std::string_view::npos) return {};
  const std::string_view host = uri.substr(0, slash);
  if (!host.empty() && LowerAscii(host) != "localhost") return {};
  uri.remove_prefix(slash);
  std::string path;
  for (size_t i = 0; i < uri.size(); ++i) {
    const auto hex = [](char c) {
      return c >= '0' && c <= '9' ? c - '0' : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10 : -1;
    };
    if (uri[i] == '%' && i + 2 < uri.size() && hex(uri[i + 1]) >= 0 && hex(uri[i + 2]) >= 0) {
      path += static_cast<char>(hex(uri[i + 1]) * 16 + hex(uri[i + 2]));
      i += 2;
    } else if (uri[i] == '?' || uri[i] == '#') {
      break;
    } else {
      path += uri[i];
    }
  }
  return path;
}

LspServer::LspServer(Send send, std::string defs_folder) : send_(std::move(send)), defs_(std::move(defs_folder)) {
  if (!defs_.empty() && defs_.back() != '/') defs_ += '/';
  specs_ = ReadSpecList(defs_);
  rules_page_ = RulesPageUri(defs_);
}

void LspServer::Out(const json& message) {
  if (!gone_ && !send_(message)) gone_ = true;
}

void LspServer::Reply(const json& id, json result) {
  Out({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

void LspServer::Error(const json& id, int code, const std::string& message) {
  Out({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

void LspServer::Tell(const std::string& problem) {
  std::cerr << "stylora-cli lsp: " << problem << "\n";
  if (!told_.insert(problem).second) return;
  Out({{"jsonrpc", "2.0"}, {"method", "window/showMessage"}, {"params", {{"type", 1}, {"message", problem}}}});
}

void LspServer::Handle(std::string_view body, bool bad_header) {
  if (bad_header) {
    Error(nullptr, kParseError, "a message without a readable Content-Length header");
    return;
  }
  json message;
  try {
    message = json::parse(body);
  } catch (const json::exception& e) {
    Error(nullptr, kParseError, std::string("the message is no JSON: ") + e.what());
    return;
  }
  // A batch is JSON-RPC's, not the protocol's: it is answered as one bad request.
  if (!message.is_object() || !message.contains("method") || !message["method"].is_string()) {
    const json id = message.is_object() && message.contains("id") ? message["id"] : json(nullptr);
    if (message.is_object() && message.contains("id") && (message.contains("result") || message.contains("error"))) {
      return;  // an answer to a request of ours: we send none that wait for one
    }
    Error(id, kInvalidRequest, "a request needs a method");
    return;
  }
  const std::string method = message["method"].get<std::string>();
  const json params = message.contains("params") ? message["params"] : json::object();
  const bool request = message.contains("id");
  const json id = request ? message["id"] : json(nullptr);
  if (request && !id.is_string() && !id.is_number_integer()) {
    Error(nullptr, kInvalidRequest, "a request's id is a number or a string");
    return;
  }
  try {
    if (request) {
      Request(id, method, params);
    } else {
      Notification(method, params);
    }
  } catch (const BadParams& e) {
    if (request) Error(id, kInvalidParams, e.message);
    else std::cerr << "stylora-cli lsp: " << method << ": " << e.message << "\n";
  } catch (const json::exception& e) {
    if (request) Error(id, kInvalidParams, std::string("bad parameters: ") + e.what());
    else std::cerr << "stylora-cli lsp: " << method << ": bad parameters: " << e.what() << "\n";
  } catch (const std::bad_alloc&) {
    if (request) Error(id, kInternalError, "out of memory");
    std::cerr << "stylora-cli lsp: " << method << ": out of memory\n";
  } catch (const std::exception& e) {
    if (request) Error(id, kInternalError, e.what());
    std::cerr << "stylora-cli lsp: " << method << ": " << e.what() << "\n";
  }
}

void LspServer::Request(const json& id, const std::string& method, const json& params) {
  if (method == "initialize") {
    if (initialized_) {
      Error(id, kInvalidRequest, "the server is initialized already");
    } else {
      Reply(id, Initialize(params));
    }
    return;
  }
  if (!initialized_) {
    Error(id, kServerNotInitialized, "the server is not initialized yet");
    return;
  }
  if (shutdown_) {
    Error(id, kInvalidRequest, "the server is shutting down");
    return;
  }
  if (method == "shutdown") {
    Idle();  // what was changed last is still said
    shutdown_ = true;
    Reply(id, nullptr);
  } else if (method == "textDocument/completion") {
    Reply(id, Completion(params));
  } else if (method == "textDocument/hover") {
    Reply(id, HoverAnswer(params));
  } else if (method == "textDocument/codeAction") {
    Reply(id, CodeActions(params));
  } else if (method == "textDocument/formatting" || method == "textDocument/rangeFormatting") {
    json edits = Formatting(params, method == "textDocument/rangeFormatting");
    if (edits.is_string()) {
      Error(id, kRequestFailed, edits.get<std::string>());
    } else {
      Reply(id, std::move(edits));
    }
  } else {
    Error(id, kMethodNotFound, "unknown method " + method);
  }
}

void LspServer::Notification(const std::string& method, const json& params) {
  if (method == "exit") {
    exited_ = true;
    return;
  }
  if (!initialized_) return;  // notifications before initialize are dropped
  if (method == "textDocument/didOpen") {
    Open(params);
  } else if (method == "textDocument/didChange") {
    Change(params);
  } else if (method == "textDocument/didClose") {
    const std::string uri = params.at("textDocument").at("uri").get<std::string>();
    if (docs_.erase(uri)) {
      dirty_.erase(uri);
      Out({{"jsonrpc", "2.0"},
           {"method", "textDocument/publishDiagnostics"},
           {"params", {{"uri", uri}, {"diagnostics", json::array()}}}});
    }
  } else if (method == "textDocument/didSave" || method == "workspace/didChangeWatchedFiles") {
    // A project file may have changed: every document takes its settings
    // anew, each project file read once for all of them.
    ProjectLookup projects("", false);
    for (auto& [uri, doc] : docs_) {
      Resolve(doc, projects);
      doc.checked = false;
      MarkDirty(uri);
    }
  }
  // Others ("initialized", "$/cancelRequest", settings) need nothing.
}

json LspServer::Initialize(const json& params) {
  initialized_ = true;
  const json::json_pointer snippet("/capabilities/textDocument/completion/completionItem/snippetSupport");
  snippets_ = params.is_object() && params.contains(snippet) && params[snippet].is_boolean() && params[snippet].get<bool>();
  return {{"capabilities",
           {{"textDocumentSync", {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
            {"completionProvider", {{"triggerCharacters", {":", " ", "(", "-", "@"}}}},
            {"hoverProvider", true},
            {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}},
            {"documentFormattingProvider", true},
            {"documentRangeFormattingProvider", true}}},
          {"serverInfo", {{"name", "stylora-cli"}, {"version", STYLORA_VERSION}}}};
}

void LspServer::Resolve(Document& doc, ProjectLookup& projects) {
  live::LiveSettings s;
  s.defsFolder = defs_;
  if (doc.path.empty()) {
    doc.settings = std::move(s);
    return;
  }
  try {
    if (const ProjectFile* project = projects.For(doc.path)) {
      FileSettings file = SettingsFor(project, LevelChoice{}, specs_, defs_);
      s.spec = std::move(file.spec);
      s.baseline = file.baseline;
      s.rules = std::move(file.rules);
      ApplyProjectOptions(s.format, *project, false);
    }
  } catch (const ProjectFileError& e) {
    Tell(std::string(e.what()) + "; the defaults are used");
    s = live::LiveSettings{};
    s.defsFolder = defs_;
  } catch (const UsageError& e) {
    Tell(e.message + "; the defaults are used");
    s = live::LiveSettings{};
    s.defsFolder = defs_;
  }
  doc.settings = std::move(s);
}

void LspServer::Open(const json& params) {
  const json& item = params.at("textDocument");
  const std::string uri = item.at("uri").get<std::string>();
  Document doc;
  doc.text.SetText(item.at("text").get<std::string>());
  doc.version = item.value("version", 0);
  doc.path = PathOfUri(uri);
  doc.markup = IsMarkup(item.value("languageId", std::string()), doc.path.empty() ? uri : doc.path);
  ProjectLookup projects("", false);
  Resolve(doc, projects);
  docs_[uri] = std::move(doc);
  MarkDirty(uri);
}

void LspServer::Change(const json& params) {
  Document& doc = Doc(params);
  const std::string uri = params.at("textDocument").at("uri").get<std::string>();
  for (const json& change : params.at("contentChanges")) {
    const std::string text = change.at("text").get<std::string>();
    if (change.contains("range")) {
      doc.text.Replace(RangeOf(change.at("range")), text);
    } else {
      doc.text.SetText(text);
    }
  }
  const json& item = params.at("textDocument");
  if (item.contains("version") && item["version"].is_number_integer()) doc.version = item["version"].get<int>();
  doc.checked = false;
  MarkDirty(uri);
}

void LspServer::MarkDirty(const std::string& uri) {
  if (dirty_.empty()) dirtySince_ = std::chrono::steady_clock::now();
  dirty_.insert(uri);
}

std::chrono::steady_clock::duration LspServer::Waiting() const {
  return dirty_.empty() ? std::chrono::steady_clock::duration::zero() : std::chrono::steady_clock::now() - dirtySince_;
}

LspServer::Document& LspServer::Doc(const json& params) {
  const std::string uri = params.at("textDocument").at("uri").get<std::string>();
  const auto it = docs_.find(uri);
  if (it == docs_.end()) throw BadParams{"the document " + uri + " is not open"};
  return it->second;
}

const std::vector<live::Diagnostic>& LspServer::Checked(Document& doc) {
  if (!doc.checked) {
    doc.diagnostics = doc.checker.Diagnose(doc.text, doc.markup, doc.settings);
    doc.checked = true;
  }
  return doc.diagnostics;
}

void LspServer::Publish(const std::string& uri, Document& doc) {
  json list = json::array();
  for (const live::Diagnostic& d : Checked(doc)) list.push_back(ToJson(d, rules_page_));
  Out({{"jsonrpc", "2.0"},
       {"method", "textDocument/publishDiagnostics"},
       {"params", {{"uri", uri}, {"version", doc.version}, {"diagnostics", std::move(list)}}}});
}

void LspServer::Idle() {
  for (const std::string& uri : dirty_) {
    const auto it = docs_.find(uri);
    if (it == docs_.end()) continue;
    try {
      Publish(uri, it->second);
    } catch (const std::exception& e) {
      std::cerr << "stylora-cli lsp: checking " << uri << ": " << e.what() << "\n";
    }
  }
  dirty_.clear();
}

json LspServer::Completion(const json& params) {
  Document& doc = Doc(params);
  const live::Completions found =
      live::CompleteAt(doc.text, doc.markup, PositionOf(params.at("position")), doc.settings);
  json items = json::array();
  for (const live::CompletionItem& c : found.items) {
    const bool snippet = snippets_ && !c.snippet.empty();
    json item = {{"label", c.label},
                 {"kind", KindOf(c.kind)},
                 {"sortText", c.sortKey},
                 {"textEdit", {{"range", ToJson(found.replace)}, {"newText", snippet ? c.snippet : c.insert}}},
                 {"insertTextFormat", snippet ? 2 : 1}};
    if (!c.detail.empty()) item["detail"] = c.detail;
    items.push_back(std::move(item));
  }
  return {{"isIncomplete", false}, {"items", std::move(items)}};
}

json LspServer::HoverAnswer(const json& params) {
  Document& doc = Doc(params);
  const auto hover = live::HoverAt(doc.text, doc.markup, PositionOf(params.at("position")), doc.settings);
  if (!hover) return nullptr;
  return {{"contents", {{"kind", "markdown"}, {"value", hover->markdown}}}, {"range", ToJson(hover->range)}};
}

json LspServer::CodeActions(const json& params) {
  Document& doc = Doc(params);
  const std::string uri = params.at("textDocument").at("uri").get<std::string>();
  if (params.contains("context") && params["context"].contains("only")) {
    bool wanted = false;
    for (const json& kind : params["context"]["only"]) {
      const std::string k = kind.get<std::string>();
      if (k == "quickfix" || k.starts_with("quickfix.")) wanted = true;
    }
    if (!wanted) return json::array();
  }
  json actions = json::array();
  for (const live::Diagnostic* d : live::FixesIn(Checked(doc), RangeOf(params.at("range")))) {
    actions.push_back({{"title", d->fix->title},
                       {"kind", "quickfix"},
                       {"isPreferred", true},
                       {"diagnostics", json::array({ToJson(*d, rules_page_)})},
                       {"edit", {{"changes", {{uri, json::array({ToJson(d->fix->edit)})}}}}}});
  }
  return actions;
}

json LspServer::Formatting(const json& params, bool range) {
  Document& doc = Doc(params);
  std::optional<live::LspRange> part;
  if (range) part = RangeOf(params.at("range"));
  const live::FormatOutcome outcome = live::FormatDocument(doc.text, doc.markup, doc.settings.format, part);
  if (!outcome.ok) return outcome.message;
  json edits = json::array();
  for (const live::TextEdit& e : outcome.edits) edits.push_back(ToJson(e));
  return edits;
}

}  // namespace stylora::cli
