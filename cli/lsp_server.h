// The language server's state and its answers: the open documents with
// their settings, one JSON-RPC message in, the answers and notifications
// out through `send`. Diagnostics of edited documents wait for Idle, so a
// burst of keystrokes is checked once.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "live/diagnostics.h"
#include "live/positions.h"
#include "live/settings.h"

namespace stylora::cli {

class ProjectLookup;

class LspServer {
 public:
  // `send` writes one message; it returns false when the client is gone.
  using Send = std::function<bool(const nlohmann::json&)>;
  LspServer(Send send, std::string defs_folder);

  // One message's body; `bad_header` when its framing was unreadable.
  void Handle(std::string_view body, bool bad_header);
  // Publishes the diagnostics of the documents changed since the last call.
  void Idle();
  // How long the oldest change not yet published has waited.
  std::chrono::steady_clock::duration Waiting() const;

  bool Exited() const { return exited_; }
  // The process's exit code once exited: 0 after shutdown, else 1.
  int ExitCode() const { return shutdown_ ? 0 : 1; }
  bool ClientGone() const { return gone_; }

 private:
  struct Document {
    live::LiveText text;
    int version = 0;
    bool markup = false;
    std::string path;  // empty for a document that is no file
    live::LiveSettings settings;
    bool checked = false;
    std::vector<live::Diagnostic> diagnostics;
    live::Rechecker checker;  // re-checks only the rules an edit touched
  };

  void Request(const nlohmann::json& id, const std::string& method, const nlohmann::json& params);
  void Notification(const std::string& method, const nlohmann::json& params);
  void Reply(const nlohmann::json& id, nlohmann::json result);
  void Error(const nlohmann::json& id, int code, const std::string& message);
  void Out(const nlohmann::json& message);

  nlohmann::json Initialize(const nlohmann::json& params);
  nlohmann::json Completion(const nlohmann::json& params);
  nlohmann::json HoverAnswer(const nlohmann::json& params);
  nlohmann::json CodeActions(const nlohmann::json& params);
  nlohmann::json Formatting(const nlohmann::json& params, bool range);

  void MarkDirty(const std::string& uri);
  void Open(const nlohmann::json& params);
  void Change(const nlohmann::json& params);
  Document& Doc(const nlohmann::json& params);  // throws when the document is not open
  const std::vector<live::Diagnostic>& Checked(Document& doc);
  void Publish(const std::string& uri, Document& doc);
  // The document's settings from its project file, found through `projects`.
  void Resolve(Document& doc, ProjectLookup& projects);
  void Tell(const std::string& problem);  // once per text, as a message the editor shows

  Send send_;
  std::string defs_;
  std::string rules_page_;  // file: address of the rules' help page; empty without one
  std::vector<std::string> specs_;
  std::map<std::string, Document> docs_;
  std::set<std::string> dirty_;
  std::chrono::steady_clock::time_point dirtySince_;
  std::set<std::string> told_;
  bool initialized_ = false;
  bool shutdown_ = false;
  bool exited_ = false;
  bool gone_ = false;
  bool snippets_ = false;
};

// "file:///a%20b.css" gives "/a b.css"; empty for another scheme.
std::string PathOfUri(std::string_view uri);

}  // namespace stylora::cli
