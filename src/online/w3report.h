// The validation service's JSON report, read as the command line shows it:
// its errors and warnings by line, and its own verdict.
//
// The service has been seen with empty members in its arrays ("[ , ]"); they
// are dropped. Texts come back with their runs of white space made one blank
// and nothing else changed: control characters are the printer's to escape.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace stylora {

struct W3Message {
  bool error = false;
  int line = 0;  // as the service counts, 1-based; 0 for none
  std::string context;
  std::string text;
};

struct W3Report {
  std::vector<W3Message> messages;  // errors and warnings, stably sorted by line
  bool valid = true;                // the service's "validity"; true when it says nothing
  int error_count = 0;              // the service's "result"/"errorcount"; 0 when it says nothing
  // Errors the service counts but does not list: a verdict that must not pass.
  int UnlistedErrors() const;
};

// False when the answer is no JSON object with a "cssvalidation" object.
bool ReadW3Report(std::string_view answer, W3Report& report);

}  // namespace stylora
