// Plain failures: what went wrong with a source, said as a status, a kind in
// the header "X-Driftwell-Failure" (the page reads it, since it reports a
// status without reading the body) and a small JSON body {error: "<sentence>"}
// naming the source.
#pragma once

#include <string>
#include <string_view>

#include "proxy/http_types.h"

namespace dw::proxy {

inline constexpr std::string_view kFailureHeader = "X-Driftwell-Failure";

enum class PageFailureKind {
  Challenge,    // an anti-bot page where an answer was expected
  Gone,         // the source no longer has the thread (or file)
  Missing,      // the source has no such board
  Unreachable,  // the host could not be reached, or did not answer in time
  Upstream,     // the source answered with an error status
  Malformed,    // the source's answer could not be read
  TooLarge,     // a relayed file past the size bound
  Busy,         // the background queue is full
  Refused,      // the relay was sent off its site's hosts
};

std::string_view page_failure_kind_name(PageFailureKind kind);

struct PageFailure {
  PageFailureKind kind;
  int status;
  std::string message;  // the sentence
};

// `source_name` is the source's display name ("Kohlchan"), `host` the host
// and port a transfer went to.
PageFailure challenge_failure(std::string_view source_name, int upstream_status);
// `what`: "thread", "board" or "file".
PageFailure gone_failure(std::string_view source_name, std::string_view what);
PageFailure missing_failure(std::string_view source_name);
PageFailure unreachable_failure(std::string_view source_name, std::string_view host, bool timed_out);
PageFailure upstream_failure(std::string_view source_name, int upstream_status);
PageFailure malformed_failure(std::string_view source_name, std::string_view detail);
PageFailure too_large_failure(std::string_view source_name);
PageFailure busy_failure(std::string_view source_name);
PageFailure refused_failure(std::string_view source_name);

// The headers and body of a failure answer.
Headers failure_headers(const PageFailure& failure);
std::string failure_body(const PageFailure& failure);

// Whether an answer is a page of HTML: its type says so, or its first
// non-blank byte opens a tag.
bool looks_like_html(std::string_view content_type, std::string_view body);

}  // namespace dw::proxy
