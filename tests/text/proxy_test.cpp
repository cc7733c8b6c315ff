#include "text/proxy.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace stylora {
namespace {

TEST(ProxyFromList, HostAndPortPerProtocol) {
  struct Case {
    const char* name;
    std::string list;
    std::string protocol;
    std::string host;
    int port;
  };
  const Case cases[] = {
      {"per-protocol list", "http=cache1:8080;https=cache1:8443", "http", "cache1", 8080},
      {"other protocol of the list", "http=cache1:8080;https=cache1:8443", "https", "cache1", 8443},
      {"one proxy for all", "cache1:3128", "http", "cache1", 3128},
      {"one proxy for all, any protocol", "cache1:3128", "ftp", "cache1", 3128},
      {"no port", "cache1", "http", "", 0},
      {"port not a number", "cache1:web", "http", "cache1", 0},
      {"port out of range", "cache1:99999", "http", "cache1", 0},
      {"empty list", "", "http", "", 0},
  };
  for (const auto& c : cases) {
    std::string host = "stale";
    int port = -1;
    ProxyFromList(c.list, c.protocol, host, port);
    EXPECT_EQ(host, c.host) << c.name;
    EXPECT_EQ(port, c.port) << c.name;
  }
}

TEST(ProxyFromVariable, NeverPassesCredentialsOn) {
  struct Case {
    const char* name;
    std::string value;
    std::string proxy;
  };
  const Case cases[] = {
      {"URL", "http://cache:3128/", "cache:3128"},
      {"host and port", "cache:3128", "cache:3128"},
      {"credentials dropped", "http://ann:s3cret@cache:3128/", "cache:3128"},
      {"credentials with @ in the password", "http://ann:p@ss@cache:8080", "cache:8080"},
      {"credentials without scheme", "ann:s3cret@cache:3128", "cache:3128"},
      {"unencoded slash in the password", "http://ann:s3/cret@cache:3128", "cache:3128"},
      {"no port takes the usual one", "http://cache", "cache:1080"},
      {"surrounding blanks", "  cache:3128 ", "cache:3128"},
      {"IPv6 literal is not offered", "http://[::1]:3128", ""},
      {"nothing but credentials", "http://ann:pw@", ""},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    const std::string proxy = ProxyFromVariable(c.value);
    EXPECT_EQ(proxy, c.proxy) << c.name;
    EXPECT_EQ(proxy.find("s3cret"), std::string::npos) << c.name;
  }
}

TEST(GetProxyForProtocol, ReadsTheEnvironment) {
  ::unsetenv("HTTP_PROXY");
  ::setenv("http_proxy", "http://user:pw@proxy.example:8080/", 1);
  std::string host;
  int port = 0;
  GetProxyForProtocol("http", host, port);
  EXPECT_EQ(host, "proxy.example");
  EXPECT_EQ(port, 8080);
  ::unsetenv("http_proxy");
  GetProxyForProtocol("http", host, port);
  EXPECT_EQ(host, "");
  EXPECT_EQ(port, 0);
}

TEST(GetProxyForProtocol, EachSchemeItsOwnVariable) {
  struct Case {
    const char* name;
    const char* http_proxy;
    const char* https_proxy;
    const char* HTTPS_PROXY;
    std::string protocol;
    std::string host;
    int port;
  };
  const Case cases[] = {
      {"https takes https_proxy", "plain:8080", "secure:8443", nullptr, "https", "secure", 8443},
      {"http takes http_proxy", "plain:8080", "secure:8443", nullptr, "http", "plain", 8080},
      {"https never falls back to http_proxy", "plain:8080", nullptr, nullptr, "https", "", 0},
      {"upper-case name for https", nullptr, nullptr, "http://ann:pw@upper:3128", "https", "upper", 3128},
      {"lower case first", nullptr, "lower:1", "upper:2", "https", "lower", 1},
  };
  for (const auto& c : cases) {
    ::unsetenv("HTTP_PROXY");
    const auto set = [](const char* name, const char* value) {
      if (value) {
        ::setenv(name, value, 1);
      } else {
        ::unsetenv(name);
      }
    };
    set("http_proxy", c.http_proxy);
    set("https_proxy", c.https_proxy);
    set("HTTPS_PROXY", c.HTTPS_PROXY);
    std::string host;
    int port = 0;
    GetProxyForProtocol(c.protocol, host, port);
    EXPECT_EQ(host, c.host) << c.name;
    EXPECT_EQ(port, c.port) << c.name;
  }
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY"}) ::unsetenv(name);
}

}  // namespace
}  // namespace stylora
