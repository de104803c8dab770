#include "core/authority/opener_scope.h"

#include "core/authority/wildcard.h"

namespace dw::authority {

namespace {

struct Entry {
  bool bad = false;
  bool is_url = false;  // false: a path entry, which is for open_path
  std::string_view pattern;
  const nlohmann::json* app = nullptr;
};

Entry read_entry(const nlohmann::json& e, std::string& error) {
  Entry out;
  auto bad = [&](const char* why) {
    error = std::string("error deserializing scope: ") + why;
    out.bad = true;
    return out;
  };
  if (!e.is_object()) return bad("scope entry is not an object");
  auto u = e.find("url");
  if (u == e.end()) {
    if (e.contains("path")) return out;
    return bad("missing field `url`");
  }
  if (!u->is_string()) return bad("field `url` is not a string");
  if (auto a = e.find("app"); a != e.end()) {
    if (!a->is_boolean() && !a->is_string()) return bad("field `app` is neither a boolean nor a string");
    out.app = &*a;
  }
  out.is_url = true;
  out.pattern = u->get_ref<const std::string&>();
  return out;
}

bool program_allowed(const Entry& e, std::optional<std::string_view> program) {
  if (!e.app) return !program;
  if (e.app->is_boolean()) return e.app->get<bool>() || !program;
  return program && *program == e.app->get_ref<const std::string&>();
}

std::string refusal(std::string_view url, std::optional<std::string_view> program) {
  std::string s = "Not allowed to open url ";
  s += url;
  if (program) {
    s += " with ";
    s += *program;
  }
  return s;
}

}  // namespace

ScopeVerdict opener_url_allowed(const ResolvedScope& scope, std::string_view url_text,
                                std::optional<std::string_view> program) {
  std::string error;
  // A denied URL is refused whatever program the call names.
  for (const auto& json : scope.deny) {
    Entry e = read_entry(json, error);
    if (e.bad) return {false, error};
    if (e.is_url && wildcard_match(e.pattern, url_text)) return {false, refusal(url_text, program)};
  }
  for (const auto& json : scope.allow) {
    Entry e = read_entry(json, error);
    if (e.bad) return {false, error};
    if (e.is_url && wildcard_match(e.pattern, url_text) && program_allowed(e, program)) return {true, {}};
  }
  return {false, refusal(url_text, program)};
}

}  // namespace dw::authority
