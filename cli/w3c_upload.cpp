/*
 * Posts one prepared body with a libcurl that is loaded at run time, and sorts the result into the
 * outcomes of PostAnswer. Post gets the function table from Curl, sets up a fresh handle for each
 * call, lets Collect gather the answer under a size limit, and then maps curl's code and the HTTP
 * status to an outcome. The loaded table is the only state shared between calls.
 */
#include "w3c_upload.h"

#include <dlfcn.h>

// The library is opened when the first upload starts, not when the program
// does: with its TLS, HTTP/2, LDAP and Kerberos libraries it would double the
// start-up of check, format and compress, which never upload.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <memory>
#include <new>

#include "online/w3answer.h"
#include "text/proxy.h"

namespace stylora::cli {

namespace {

// libcurl's soname since 7.16; Debian's libcurl4 package provides it.
constexpr const char* kCurlLibrary = "libcurl.so.4";

struct CurlApi {
  // decltype takes just the type from the header and does not use the function, so the program
  // needs no link to libcurl.
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

template <typename F>
bool Bind(void* library, const char* name, F& function) {
  // The caller's member supplies the type, so the name and the member have to belong together; the
  // compiler cannot check that.
  function = reinterpret_cast<F>(::dlsym(library, name));
  return function != nullptr;
}

// The library's calls, or null when it cannot be had; opened once, kept open.
const CurlApi* Curl() {
  // Runs on the first call only. A failure is remembered too, so later uploads get null without a
  // new attempt to load.
  static const CurlApi* const api = []() -> const CurlApi* {
    void* library = ::dlopen(kCurlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static CurlApi loaded;
    const bool bound =
        Bind(library, "curl_global_init", loaded.global_init) && Bind(library, "curl_easy_init", loaded.easy_init) &&
        Bind(library, "curl_easy_setopt", loaded.easy_setopt) &&
        Bind(library, "curl_easy_perform", loaded.easy_perform) &&
        Bind(library, "curl_easy_getinfo", loaded.easy_getinfo) &&
        Bind(library, "curl_easy_cleanup", loaded.easy_cleanup) &&
        Bind(library, "curl_easy_strerror", loaded.easy_strerror) &&
        Bind(library, "curl_slist_append", loaded.slist_append) &&
        Bind(library, "curl_slist_free_all", loaded.slist_free_all);
    // The initialisation runs only if every function was found, and it comes before any handle is
    // made, as libcurl requires.
    if (!bound || loaded.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
    return &loaded;
  }();
  return api;
}

struct Sink {
  std::string* body;
  int64_t max;
  // Tells a stop at the limit from other failed writes, which curl reports with the same code.
  bool too_large = false;
};

size_t Collect(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  // An answer of exactly max bytes is accepted. With the default limit of 16777216, 16000000 bytes
  // held and 1000000 more arriving would exceed it, so the transfer ends.
  if (static_cast<int64_t>(sink->body->size() + n) > sink->max) {
    sink->too_large = true;
    return 0;  // ends the transfer
  }
  try {
    sink->body->append(data, n);
  } catch (const std::bad_alloc&) {
    // An exception must not pass through curl's C code. Returning fewer bytes than were offered
    // makes curl stop with an error instead.
    return 0;
  }
  return n;
}

// The scheme's proxy as curl wants it, or "" for none (which also keeps curl
// from reading proxy variables of its own).
std::string ProxyOf(const std::string& address) {
  const std::string scheme = address.substr(0, address.find(':'));
  std::string host;
  int port = 0;
  GetProxyForProtocol(scheme == "https" ? "https" : "http", host, port);
  if (host.empty() || port == 0) return {};
  return "http://" + host + ":" + std::to_string(port);
}

struct CurlDeleter {
  // Curl() cannot be null here, since a handle or list exists only after it has returned a table.
  void operator()(CURL* c) const { Curl()->easy_cleanup(c); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { Curl()->slist_free_all(l); }
};

}  // namespace

PostAnswer Post(const PostRequest& request) {
  // Starts as kFailed, so the early returns below need to set only the reason.
  PostAnswer answer;
  const CurlApi* api = Curl();
  if (api == nullptr) {
    answer.why = std::string("the HTTP library ") + kCurlLibrary + " could not be loaded";
    return answer;
  }
  const std::unique_ptr<CURL, CurlDeleter> curl(api->easy_init());
  if (!curl) {
    answer.why = "the HTTP library could not be started";
    return answer;
  }
  curl_slist* raw = nullptr;
  for (const std::string& header :
       {"Content-Type: " + request.content_type, "Accept: " + std::string(kW3Accept),
        // Without this curl waits for a "100 Continue" that few servers send.
        std::string("Expect:")}) {
    curl_slist* next = api->slist_append(raw, header.c_str());
    if (next == nullptr) {
      // A failed append leaves the earlier entries allocated, and no unique_ptr owns them yet, so
      // they are freed by hand.
      api->slist_free_all(raw);
      answer.why = "out of memory";
      return answer;
    }
    raw = next;
  }
  const std::unique_ptr<curl_slist, ListDeleter> headers(raw);
  Sink sink{&answer.body, request.max_answer};
  const std::string proxy = ProxyOf(request.address);
  const std::string agent(kW3UserAgent);
  char error[CURL_ERROR_SIZE] = "";
  CURL* c = curl.get();
  // easy_setopt is variadic and converts nothing to the type an option expects. Numbers therefore
  // have to be passed as long or curl_off_t: 1L, not 1.
  api->easy_setopt(c, CURLOPT_URL, request.address.c_str());
  api->easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  api->easy_setopt(c, CURLOPT_POST, 1L);
  // curl does not copy this body, so it must stay unchanged until easy_perform returns. The
  // explicit size below lets it contain zero bytes.
  api->easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
  api->easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  api->easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  api->easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
  api->easy_setopt(c, CURLOPT_PROXY, proxy.c_str());
  api->easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  api->easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  api->easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  api->easy_setopt(c, CURLOPT_TIMEOUT_MS, request.timeout_ms);
  // Keeps curl from using signals for its time-outs.
  api->easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // Stops an answer whose announced length is already too large; Collect catches one that
  // announces none.
  api->easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_answer));
  api->easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
  api->easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  api->easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  const CURLcode code = api->easy_perform(c);
  api->easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.status);
  const std::string bound = "the answer is larger than " + std::to_string(request.max_answer) + " bytes";
  // Tested first, because a stop by Collect comes back as a general write error and would
  // otherwise be explained in curl's words.
  if (sink.too_large || code == CURLE_FILESIZE_EXCEEDED) {
    answer.outcome = PostAnswer::kFailed;
    answer.why = bound;
  } else if (code == CURLE_OPERATION_TIMEDOUT) {
    answer.outcome = PostAnswer::kTimedOut;
    answer.why = "no answer in time";
  } else if (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST ||
             code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_SSL_CONNECT_ERROR ||
             code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR ||
             code == CURLE_GOT_NOTHING) {
    answer.outcome = PostAnswer::kUnreachable;
    // curl's own text names the host, never the user part of the address.
    answer.why = error[0] != '\0' ? error : api->easy_strerror(code);
  } else if (code != CURLE_OK) {
    answer.outcome = PostAnswer::kFailed;
    answer.why = error[0] != '\0' ? error : api->easy_strerror(code);
  } else if (answer.status < 200 || answer.status > 299) {
    // As redirects are not followed, a 302 ends here as well.
    answer.outcome = PostAnswer::kStatus;
    answer.why = "the service answered with HTTP status " + std::to_string(answer.status);
  } else {
    answer.outcome = PostAnswer::kOk;
    return answer;
  }
  // Drops a partial answer or an error page, so that a body comes only with kOk.
  answer.body.clear();
  return answer;
}

}  // namespace stylora::cli
