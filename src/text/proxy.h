// The system's HTTP proxy, as the online validation looks it up.
//
// On this platform the proxy is what http_proxy (or HTTP_PROXY) names, and for
// https what https_proxy (or HTTPS_PROXY) names. Only
// "host:port" ever leaves here: user names and passwords in the variable are
// dropped, never returned, logged or shown.
#pragma once

#include <string>
#include <string_view>

namespace stylora {

// "host:port" from the proxy variable of `scheme` ("http" or "https"), or empty.
std::string ReadSystemProxy(std::string_view scheme = "http");
// The same from a given variable value, such as "http://user:pw@cache:3128/".
std::string ProxyFromVariable(std::string_view value);

// The proxy for `protocol` ("http" or "https") from the system's list ("cache:3128" or
// "http=cache:8080;https=cache:8443"). Use it only when host is not empty and
// port is not 0.
void GetProxyForProtocol(std::string_view protocol, std::string& host, int& port);
// The same over a given list.
void ProxyFromList(std::string_view list, std::string_view protocol, std::string& host, int& port);

}  // namespace stylora
