#include "text/proxy.h"

#include <charconv>
#include <cstdlib>

namespace stylora {

std::string ProxyFromVariable(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  if (const size_t scheme = value.find("://"); scheme != std::string_view::npos) {
    value.remove_prefix(scheme + 3);
  }
  // user:password@ is dropped here and goes no further; it goes first so that
  // a "/" in an unencoded password cannot pass part of it off as the host.
  if (const size_t at = value.rfind('@'); at != std::string_view::npos) value.remove_prefix(at + 1);
  if (const size_t path = value.find_first_of("/?#"); path != std::string_view::npos) {
    value = value.substr(0, path);
  }
  // A bracketed IPv6 address cannot be told apart from its port in a
  // "host:port" list, so it is not offered.
  if (value.empty() || value.front() == '[' || value.front() == ':') return {};
  const size_t colon = value.find(':');
  if (colon == std::string_view::npos) return std::string(value) + ":1080";
  return std::string(value);
}

std::string ReadSystemProxy(std::string_view scheme) {
  // A proxy for plain http is not one for https: many answer only one of them.
  const bool https = scheme == "https";
  for (const char* name : {https ? "https_proxy" : "http_proxy", https ? "HTTPS_PROXY" : "HTTP_PROXY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return ProxyFromVariable(value);
  }
  return {};
}

void ProxyFromList(std::string_view list, std::string_view protocol, std::string& host, int& port) {
  host.clear();
  port = 0;
  if (list.empty()) return;
  const std::string key = std::string(protocol) + "=";
  if (const size_t at = list.find(key); at != std::string_view::npos) {
    list.remove_prefix(at + key.size());
    list = list.substr(0, list.find(';'));
  }
  const size_t colon = list.find(':');
  if (colon == std::string_view::npos) return;
  const std::string_view digits = list.substr(colon + 1);
  int value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  const bool whole = ec == std::errc() && end == digits.data() + digits.size();
  port = whole && value > 0 && value <= 65535 ? value : 0;
  host.assign(list.substr(0, colon));
}

void GetProxyForProtocol(std::string_view protocol, std::string& host, int& port) {
  ProxyFromList(ReadSystemProxy(protocol), protocol, host, port);
}

}  // namespace stylora
