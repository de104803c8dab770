/*
 * Matches the raw URL text against the opener's deny entries, then its allow entries, and returns
 * a verdict with the error text. Each JSON entry is read afresh into an Entry, whose views point
 * into the scope's JSON. An allow match still has to pass opener_url_is_plain, which looks for
 * extra mailto parameters and for user info in the host part.
 */
#include "core/authority/opener_scope.h"

#include "core/authority/wildcard.h"

#include <cctype>
#include <string>

namespace dw::authority {

namespace {

struct Entry {
  bool bad = false;
  bool is_url = false;  // false: a path entry, which is for open_path
  // Both pattern and app borrow from the JSON entry, so an Entry must not outlive the scope it was
  // read from.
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
    // A path entry is returned with is_url false, so the callers skip it without an error.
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

// An entry naming a program as a string does not admit a call without one: with "app": "firefox",
// only a call that passes exactly "firefox" gets true.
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

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A parameter name as a mail program reads it: percent escapes decoded,
// letters in lower case.
std::string parameter_name(std::string_view raw) {
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    // An escape is decoded only when two hex digits follow, otherwise the "%" stays as it is.
    // "%41ttach" gives "attach": 4 * 16 + 1 = 65 is "A", which is then lower-cased.
    if (c == '%' && i + 2 < raw.size() && hex_value(raw[i + 1]) >= 0 && hex_value(raw[i + 2]) >= 0) {
      c = static_cast<char>(hex_value(raw[i + 1]) * 16 + hex_value(raw[i + 2]));
      i += 2;
    }
    out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return out;
}

bool mailto_parameters_plain(std::string_view url) {
  auto q = url.find('?');
  if (q == std::string_view::npos) return true;
  std::string_view query = url.substr(q + 1);
  if (auto hash = query.find('#'); hash != std::string_view::npos) query = query.substr(0, hash);
  while (!query.empty()) {
    auto amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    // Empty pairs, as in "cc=a&&bcc=b", carry no name and are skipped.
    if (pair.empty()) continue;
    std::string name = parameter_name(pair.substr(0, pair.find('=')));
    if (name != "subject" && name != "body" && name != "cc" && name != "bcc") return false;
  }
  return true;
}

// The host part: from after "//" to the path, query or fragment. Any "@"
// there is user info; a backslash, which browsers read as "/" and other
// programs do not, leaves it open which host is meant.
bool authority_plain(std::string_view url) {
  auto colon = url.find(':');
  if (colon == std::string_view::npos || url.substr(colon + 1, 2) != "//") return true;
  std::string_view rest = url.substr(colon + 3);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  return authority.find_first_of("@\\") == std::string_view::npos;
}

}  // namespace

bool opener_url_is_plain(std::string_view url) {
  if (url.rfind("mailto:", 0) == 0 && !mailto_parameters_plain(url)) return false;
  return authority_plain(url);
}

ScopeVerdict opener_url_allowed(const ResolvedScope& scope, std::string_view url_text,
                                std::optional<std::string_view> program) {
  std::string error;
  // A denied URL is refused whatever program the call names.
  for (const auto& json : scope.deny) {
    Entry e = read_entry(json, error);
    // A malformed entry ends the call with its own error; deny entries that cannot be read are not
    // passed over, since the URL might be one they were meant to refuse.
    if (e.bad) return {false, error};
    if (e.is_url && wildcard_match(e.pattern, url_text)) return {false, refusal(url_text, program)};
  }
  for (const auto& json : scope.allow) {
    Entry e = read_entry(json, error);
    if (e.bad) return {false, error};
    if (e.is_url && wildcard_match(e.pattern, url_text) && program_allowed(e, program)) {
      // The result depends on the URL alone, so a later allow entry could not change it and the
      // loop stops here.
      if (!opener_url_is_plain(url_text)) return {false, refusal(url_text, program)};
      return {true, {}};
    }
  }
  return {false, refusal(url_text, program)};
}

}  // namespace dw::authority
