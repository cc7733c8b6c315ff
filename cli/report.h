// What check and w3c print: per file, one line of text per message as it is
// found, or a JSON object per file at the end, in the same shape for both.
//
//   FILE:LINE:COLUMN: KIND: TEXT  [SELECTOR] [RULE]
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace stylora::cli {

struct FileReport {
  std::string file;  // as shown: see Printable
  bool markup = false;
  bool no_content = false;
  int errors = 0;
  int warnings = 0;
  std::string json_messages;
};

struct ReportMessage {
  const char* kind;  // "error", "warning" or "info"
  std::string_view selector;
  std::string_view text;
  int pos = 0;  // 1-based byte position in the file as it is on disk; 0 for none
  int len = 0;  // bytes of the file
  int line = 0;  // 1-based; 0 when the message has no place
  int column = 0;
  std::string_view rule;  // the kind's stable name; empty for none
};

// File names are bytes; JSON and terminals want UTF-8, so a byte that is no
// UTF-8 is shown as the Latin-1 character of its code.
std::string Printable(const std::string& name);

// Counts the message; prints its line of text, or keeps it for PrintJson.
void AddMessage(FileReport& report, const ReportMessage& m, bool json);

// "There are no style blocks …" for a file with nothing to check (text only).
void ReportNoContent(FileReport& report, bool json);

// The JSON array of every file's object; `spec` names what they were checked
// against.
void PrintJson(const std::vector<FileReport>& reports, const std::string& spec);

}  // namespace stylora::cli
