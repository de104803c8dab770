/*
 * Decides whether a transfer may go on to a URL and gives the answer as a Hop. next_hop() looks at
 * the redirect's location and count, parses the target, and hands it to admit(), which can also
 * judge a first URL.
 */
#include "core/net/policy.h"

#include <utility>

namespace dw::net {

Hop admit(const RequestPolicy& policy, authority::Url url) {
  Hop hop;
  const std::string& scheme = url.scheme();
  if ((scheme != "http" && scheme != "https") || (policy.https_only && scheme != "https")) {
    hop.kind = Hop::Kind::Protocol;
    hop.detail = "scheme " + scheme + " not supported";
  } else if (url.has_userinfo()) {
    hop.kind = Hop::Kind::Credentials;
  } else if (policy.scope) {
    std::string refusal = policy.scope(url);
    if (!refusal.empty()) {
      hop.kind = Hop::Kind::OutOfScope;
      hop.detail = std::move(refusal);
    }
  }
  // A refused URL is stored too, so the caller can still name it. The move comes last because
  // `scheme` refers into `url`.
  hop.url = std::move(url);
  return hop;
}

Hop next_hop(const RequestPolicy& policy, int hops_done, std::string_view location) {
  Hop hop;
  if (location.empty()) {
    hop.kind = Hop::Kind::NoLocation;
    return hop;
  }
  // With max_hops 10, hops_done 9 still passes and 10 gives TooMany. A policy that does not follow
  // redirects gets TooMany as well.
  if (!policy.redirects.follow || hops_done + 1 > policy.redirects.max_hops) {
    hop.kind = Hop::Kind::TooMany;
    return hop;
  }
  auto parsed = authority::Url::parse(location);
  if (!parsed) {
    hop.kind = Hop::Kind::BadLocation;
    hop.detail = parsed.error;
    return hop;
  }
  return admit(policy, std::move(*parsed.url));
}

}  // namespace dw::net
