/*
 * Turns what went wrong with a source into an answer for the page. Each builder picks a kind, a
 * status and a sentence; failure_headers() and failure_body() then put these on the wire, the kind
 * as a header and the sentence as JSON. looks_like_html() helps callers tell a web page from the
 * data or file they asked for.
 */
#include "proxy/page_failure.h"

#include <nlohmann/json.hpp>

namespace dw::proxy {

std::string_view page_failure_kind_name(PageFailureKind kind) {
  switch (kind) {
    case PageFailureKind::Challenge: return "challenge";
    case PageFailureKind::Gone: return "gone";
    case PageFailureKind::Missing: return "missing";
    case PageFailureKind::Unreachable: return "unreachable";
    case PageFailureKind::Upstream: return "upstream";
    case PageFailureKind::Malformed: return "malformed";
    case PageFailureKind::TooLarge: return "too-large";
    case PageFailureKind::Busy: return "busy";
    case PageFailureKind::Refused: return "refused";
  }
  return "upstream";
}

PageFailure challenge_failure(std::string_view source_name, int upstream_status) {
  // A check page may come with a success status; a 200 becomes 502 here so that the page does not
  // take it for an answer.
  int status = upstream_status == 403 || upstream_status == 503 ? upstream_status : 502;
  return {PageFailureKind::Challenge, status,
          std::string(source_name) + " answered with a browser check that Driftwell cannot pass."};
}

PageFailure gone_failure(std::string_view source_name, std::string_view what) {
  return {PageFailureKind::Gone, 404, std::string(source_name) + " no longer has this " + std::string(what) + "."};
}

PageFailure missing_failure(std::string_view source_name) {
  return {PageFailureKind::Missing, 404, std::string(source_name) + " has no such board."};
}

PageFailure unreachable_failure(std::string_view source_name, std::string_view host, bool timed_out) {
  if (timed_out)
    return {PageFailureKind::Unreachable, 504,
            std::string(source_name) + " did not answer in time (" + std::string(host) + ")."};
  return {PageFailureKind::Unreachable, 502, "Driftwell could not reach " + std::string(source_name) + " at " +
                                             std::string(host) + "."};
}

PageFailure upstream_failure(std::string_view source_name, int upstream_status) {
  // A status that is no error is not passed on as one: a stray 304 goes out as 502, while the
  // sentence still says 304.
  int status = upstream_status >= 400 && upstream_status <= 599 ? upstream_status : 502;
  return {PageFailureKind::Upstream, status,
          std::string(source_name) + " answered with status " + std::to_string(upstream_status) + "."};
}

PageFailure malformed_failure(std::string_view source_name, std::string_view detail) {
  std::string message = std::string(source_name) + " sent an answer Driftwell could not read";
  // The cut is at 200 bytes and may split a multi-byte character; failure_body() replaces the
  // broken bytes when it writes the JSON.
  if (!detail.empty()) message += " (" + std::string(detail.substr(0, 200)) + ")";
  return {PageFailureKind::Malformed, 502, message + "."};
}

PageFailure too_large_failure(std::string_view source_name) {
  return {PageFailureKind::TooLarge, 502, std::string(source_name) + " sent a file larger than Driftwell relays."};
}

PageFailure busy_failure(std::string_view source_name) {
  return {PageFailureKind::Busy, 503,
          "Too many background requests are waiting for " + std::string(source_name) + "; this one was left out."};
}

PageFailure refused_failure(std::string_view source_name) {
  return {PageFailureKind::Refused, 502,
          std::string(source_name) + " sent the file elsewhere, away from its own hosts; Driftwell did not follow."};
}

Headers failure_headers(const PageFailure& failure) {
  // With no-store a failure is not replayed from the browser's cache once the source has
  // recovered.
  return {{"Content-Type", "application/json"},
          {std::string(kFailureHeader), std::string(page_failure_kind_name(failure.kind))},
          {"Cache-Control", "no-store"}};
}

std::string failure_body(const PageFailure& failure) {
  // The default error handler throws on bytes that are not UTF-8, and the sentence can hold text
  // taken from outside.
  return nlohmann::json{{"error", failure.message}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool looks_like_html(std::string_view content_type, std::string_view body) {
  std::string type;
  for (char c : content_type.substr(0, 64)) type.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
  std::size_t i = 0;
  // A UTF-8 byte order mark may stand before the first tag.
  if (body.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
  while (i < body.size() && (body[i] == ' ' || body[i] == '\t' || body[i] == '\r' || body[i] == '\n')) ++i;
  // Any non-blank byte settles it, whatever the type says: "{}" sent as text/html is not HTML. The
  // type decides only for an empty or blank body, which is how the relay asks while it has just
  // the head.
  if (i < body.size()) return body[i] == '<';
  return type.rfind("text/html", 0) == 0;
}

}  // namespace dw::proxy
