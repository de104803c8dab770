/*
 * Reads response heads line by line and rewrites a request for the next redirect hop.
 * HeadReader::take() collects status and headers until a blank line, then says whether to go on,
 * follow a redirect or treat the head as final. redirect_request() uses that status to choose the
 * next method and strips what must not go along. Header names are compared without regard to case
 * throughout.
 */
#include "core/net/message.h"

#include <algorithm>

#include "core/authority/url_encoding.h"

namespace dw::net {

namespace {

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (authority::ascii_lower(a[i]) != authority::ascii_lower(b[i])) return false;
  return true;
}

bool is_redirect_status(int s) { return s == 301 || s == 302 || s == 303 || s == 307 || s == 308; }

// A URL without a port gets 0, so two such URLs can still compare equal.
std::string origin_of(const authority::Url& u) {
  auto port = u.port();
  return u.scheme() + "://" + u.host() + ":" + std::to_string(port ? *port : 0);
}

void remove_header(HeaderList& headers, std::string_view name) {
  std::erase_if(headers, [&](const auto& h) { return iequals(h.first, name); });
}

std::string_view trim_ws(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

}  // namespace

bool has_header(const HeaderList& headers, std::string_view name) {
  for (const auto& h : headers)
    if (iequals(h.first, name)) return true;
  return false;
}

std::optional<std::string> ResponseHead::header(std::string_view name) const {
  for (const auto& h : headers)
    if (iequals(h.first, name)) return h.second;
  return std::nullopt;
}

bool same_origin(const authority::Url& a, const authority::Url& b) { return origin_of(a) == origin_of(b); }

// False when a coding such as gzip applies: the announced length then counts the packed bytes, not
// those left after decoding.
bool length_is_of_the_bytes(const HeaderList& headers) {
  for (const auto& [name, value] : headers)
    if (iequals(name, "content-encoding") && !iequals(trim_ws(value), "identity")) return false;
  return true;
}

void HeadReader::reset() {
  status = 0;
  status_text.clear();
  headers.clear();
  has_location = false;
  redirecting = false;
}

HeadReader::Line HeadReader::take(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);

  if (line.rfind("HTTP/", 0) == 0) {
    // Each status line starts over, so headers of an interim 100 answer do not leak into the 200
    // that follows.
    headers.clear();
    has_location = false;
    status = 0;
    status_text.clear();
    auto sp = line.find(' ');
    // Room for three digits after the space: "HTTP/2 200" has its space at 6 and just fits with 10
    // characters.
    if (sp != std::string_view::npos && line.size() >= sp + 4) {
      std::string_view code = line.substr(sp + 1, 3);
      int s = 0;
      // A non-digit makes the sum negative for good: "2x4" runs 2, -1000, -9996 and ends as status
      // 0.
      for (char c : code) s = (c >= '0' && c <= '9') ? s * 10 + (c - '0') : -1000;
      status = s < 0 ? 0 : s;
      if (line.size() > sp + 5) status_text = std::string(trim_ws(line.substr(sp + 5)));
    }
    return Line::More;
  }
  if (line.empty()) {
    if (status < 200) return Line::More;  // an interim answer; the real one follows
    // A redirect status without a Location leads nowhere, so it counts as a final answer.
    if (is_redirect_status(status) && has_location) {
      redirecting = true;
      return Line::Redirect;
    }
    return Line::Final;
  }
  if ((line.front() == ' ' || line.front() == '\t') && !headers.empty()) {  // folded line
    // A continued line belongs to the value before it and is joined with one space.
    headers.back().second += " " + std::string(trim_ws(line));
    return Line::More;
  }
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return Line::More;
  std::string name(trim_ws(line.substr(0, colon)));
  std::string value(trim_ws(line.substr(colon + 1)));
  if (iequals(name, "location")) has_location = true;
  headers.emplace_back(std::move(name), std::move(value));
  return Line::More;
}

void redirect_request(Request& req, int s, authority::Url target) {
  // A 307 or 308 keeps method and body; a 303 turns everything but GET and HEAD into GET.
  if (((s == 301 || s == 302) && req.method == "POST") || (s == 303 && req.method != "GET" && req.method != "HEAD")) {
    req.method = "GET";
    req.body.reset();
    // These describe the body that was just dropped.
    for (auto name : {"content-encoding", "content-language", "content-location", "content-type"})
      remove_header(req.headers, name);
  }
  // Credentials the page set for one origin never travel to another: besides
  // the standard ones this covers the proxy's token header.
  if (!same_origin(target, req.url))
    for (auto name : {"authorization", "proxy-authorization", "cookie", "x-app-token"}) remove_header(req.headers, name);
  // Assigned last, as the origin test above needs the old URL.
  req.url = std::move(target);
}

}  // namespace dw::net
