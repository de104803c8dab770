// What one caller of the HTTP client allows its transfers: the URLs it may
// reach (tested on the first URL and again on every redirect hop), how
// redirects are followed, the headers each hop carries, and the time-outs.
// libcurl never follows a redirect by itself: the client asks next_hop().
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/authority/url.h"
#include "core/net/message.h"

namespace dw::net {

// Answers "" for a URL the caller may reach, else the text it is refused with.
using ScopeCheck = std::function<std::string(const authority::Url&)>;

struct RedirectRule {
  bool follow = true;  // false: a redirect's answer is the final answer
  int max_hops = 10;   // redirects followed in a row at most
};

struct Timeouts {
  std::chrono::milliseconds connect{30'000};  // connecting, TLS included, per hop
  std::chrono::milliseconds whole{0};         // the whole transfer, every hop together; 0: none
  std::chrono::seconds stall{0};              // under one byte a second for this long gives up; 0: never
};

struct RequestPolicy {
  // Empty: every http(s) URL (the allowed protocols still hold).
  ScopeCheck scope;
  RedirectRule redirects;
  // Headers of one hop, from its URL, added to the request's own (e.g. a
  // token that goes only to one origin). Empty: none.
  std::function<HeaderList(const authority::Url&)> hop_headers;
  Timeouts timeouts;
  bool https_only = false;       // plain http refused (first URL and hops)
  bool decode_content = false;   // ask for every coding libcurl decodes
  std::string user_agent;        // empty: none (unless the request names one)
  std::uint64_t max_body = 0;    // bytes of the final body at most; 0: no cap
  long buffer_size = 128 * 1024; // largest block handed to the body sink
};

// What the client does with a URL: the first one, or a redirect's target.
struct Hop {
  enum class Kind {
    Follow,       // `url` is the next request
    NoLocation,   // the redirect named no target
    TooMany,      // past RedirectRule::max_hops
    BadLocation,  // the target does not parse (`detail`: the parser's reason)
    Credentials,  // the URL carries user info
    Protocol,     // a scheme other than the allowed ones (`detail`: "scheme <s> not supported")
    OutOfScope,   // the policy's scope refused it (`detail`: its text)
  };
  Kind kind = Kind::Follow;
  std::optional<authority::Url> url;  // the parsed target, when it parsed
  std::string detail;

  bool follows() const { return kind == Kind::Follow; }
};

// The tests every URL of a transfer passes: protocol, credentials, scope.
Hop admit(const RequestPolicy& policy, authority::Url url);

// After a redirect answer: the next hop, `hops_done` being the redirects
// followed before this one. Tested in this order: a target at all, the count,
// the target's syntax, then admit().
Hop next_hop(const RequestPolicy& policy, int hops_done, std::string_view location);

}  // namespace dw::net
