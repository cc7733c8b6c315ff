// What check and w3c print: per file, one line of text per message as it is
// found, or a JSON or SARIF document of every file at the end.
//
//   text:    FILE:LINE:COLUMN: KIND: TEXT  [SELECTOR] [RULE]
//   github:  ::error file=FILE,line=LINE,col=COLUMN::TEXT [RULE]  (workflow commands)
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace stylora::cli {

enum class OutputFormat { Text, Json, Sarif, Github };

struct ReportStyle {
  OutputFormat format = OutputFormat::Text;
  bool color = false;  // text only: ANSI colours for a terminal
};

// "text", "json", "sarif" or "github"; false for anything else.
bool ParseOutputFormat(std::string_view name, OutputFormat& format);
// --color auto|always|never as the terminal and NO_COLOR decide; false for another word.
bool ParseColor(std::string_view when, bool& color);

// A message kept for a SARIF log.
struct KeptMessage {
  std::string kind;
  std::string rule;
  std::string text;
  int pos = 0;
  int len = 0;
  int line = 0;
  int column = 0;
};

struct FileReport {
  std::string file;  // as shown: see Printable
  std::string spec;  // the level it was checked against; empty: the one PrintJson is given
  bool markup = false;
  bool no_content = false;
  int errors = 0;
  int warnings = 0;
  std::string json_messages;
  std::vector<KeptMessage> kept;  // for SARIF
};

struct ReportMessage {
  const char* kind;  // "error", "warning" or "info"
  std::string_view selector;
  std::string_view text;
  int pos = 0;  // 1-based byte position in the file as it is on disk; 0 for none
  int len = 0;  // bytes of the file
  int line = 0;  // 1-based; 0 when the message has no place
  int column = 0;
  std::string_view rule = {};  // the kind's stable name; empty for none
};

// File names are bytes; JSON and terminals want UTF-8, so a byte that is no
// UTF-8 is shown as the Latin-1 character of its code.
std::string Printable(const std::string& name);

// Counts the message; prints its line, or keeps it for the end.
void AddMessage(FileReport& report, const ReportMessage& m, const ReportStyle& style);
void AddMessage(FileReport& report, const ReportMessage& m, bool json);

// "There are no style blocks …" for a file with nothing to check (text only).
void ReportNoContent(FileReport& report, const ReportStyle& style);
void ReportNoContent(FileReport& report, bool json);

// The JSON array of every file's object; `spec` names what they were checked
// against where a report names no level of its own.
void PrintJson(const std::vector<FileReport>& reports, const std::string& spec);

// A file name as a relative URI reference (RFC 3986): unreserved characters
// and "/" as they are, every other byte percent-encoded; an absolute name
// becomes a file: URI.
std::string UriOf(std::string_view name);

// A SARIF 2.1.0 log of one run: every rule met, and a result per message
// that has a rule.
void PrintSarif(const std::vector<FileReport>& reports);

}  // namespace stylora::cli
