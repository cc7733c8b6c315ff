// One POST of a prepared form to the validation service over libcurl, for the
// command line, which links no Qt: the desktop program's fixed Accept and
// User-Agent values, the proxy of the address's own scheme, a time-out for
// the whole attempt, a bound on the answer's size, TLS always verified and
// redirects never followed (they would turn the upload into a GET).
#pragma once

#include <cstdint>
#include <string>

namespace stylora::cli {

struct PostRequest {
  std::string address;       // http or https
  std::string content_type;  // with the body's boundary
  std::string body;
  long timeout_ms = 30000;
  int64_t max_answer = int64_t{16} << 20;
};

struct PostAnswer {
  enum Outcome {
    kOk,           // a 2xx answer, complete and within the bound
    kUnreachable,  // no connection (refused, no such host, TLS failed): worth another try
    kTimedOut,     // no whole answer in time
    kStatus,       // the server answered with another status (an error, a redirect)
    kFailed,       // anything else: too large, cut off, out of memory
  };
  Outcome outcome = kFailed;
  long status = 0;   // the HTTP status when there was one
  std::string body;  // the answer, for kOk
  std::string why;   // for a person; never holds credentials
};

PostAnswer Post(const PostRequest& request);

}  // namespace stylora::cli
