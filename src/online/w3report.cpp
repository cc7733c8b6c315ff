#include "online/w3report.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace stylora {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string WithoutStrayCommas(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  bool in_string = false;
  for (size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (in_string) {
      out += c;
      if (c == '\\' && i + 1 < in.size()) {
        out += in[++i];
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') in_string = true;
    if (c == ',') {
      size_t next = i + 1;
      while (next < in.size() && IsBlank(in[next])) ++next;
      size_t kept = out.size();
      while (kept > 0 && IsBlank(out[kept - 1])) --kept;
      const bool dangling = next >= in.size() || in[next] == ']' || in[next] == '}';
      const bool leading = kept == 0 || out[kept - 1] == '[' || out[kept - 1] == ',';
      if (dangling || leading) continue;
    }
    out += c;
  }
  return out;
}

std::string Simplified(const nlohmann::json& value) {
  if (!value.is_string()) return {};
  const std::string& s = value.get_ref<const std::string&>();
  std::string out;
  out.reserve(s.size());
  bool blank = false;
  for (const char c : s) {
    if (IsBlank(c)) {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

int Integer(const nlohmann::json& value) {
  if (value.is_number_integer()) {
    const auto n = value.get<long long>();
    return static_cast<int>(std::clamp<long long>(n, 0, 1 << 30));
  }
  if (value.is_number_float()) {
    const double d = value.get<double>();
    return d >= 0 && d < (1 << 30) ? static_cast<int>(d) : 0;
  }
  return 0;
}

const nlohmann::json& Member(const nlohmann::json& object, const char* name) {
  static const nlohmann::json kNone;
  if (!object.is_object()) return kNone;
  const auto it = object.find(name);
  return it == object.end() ? kNone : *it;
}

}  // namespace

int W3Report::UnlistedErrors() const {
  const auto listed = std::count_if(messages.begin(), messages.end(), [](const W3Message& m) { return m.error; });
  if (listed > 0) return 0;
  if (error_count > 0) return error_count;
  return valid ? 0 : 1;  // invalid without a count: at least one
}

bool ReadW3Report(std::string_view answer, W3Report& report) {
  const nlohmann::json doc = nlohmann::json::parse(WithoutStrayCommas(answer), nullptr, false);
  const nlohmann::json& body = Member(doc, "cssvalidation");
  if (!body.is_object()) return false;
  report = W3Report{};
  const auto take = [&report](const nlohmann::json& list, bool is_error) {
    if (!list.is_array()) return;
    for (const nlohmann::json& m : list) {
      if (!m.is_object()) continue;
      report.messages.push_back(
          W3Message{is_error, Integer(Member(m, "line")), Simplified(Member(m, "context")), Simplified(Member(m, "message"))});
    }
  };
  take(Member(body, "errors"), true);
  take(Member(body, "warnings"), false);
  std::stable_sort(report.messages.begin(), report.messages.end(),
                   [](const W3Message& a, const W3Message& b) { return a.line < b.line; });
  const nlohmann::json& validity = Member(body, "validity");
  report.valid = !validity.is_boolean() || validity.get<bool>();
  report.error_count = Integer(Member(Member(body, "result"), "errorcount"));
  return true;
}

}  // namespace stylora
