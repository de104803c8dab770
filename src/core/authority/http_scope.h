// The HTTP URL scope: which URLs the page may request through the shell's HTTP
// service. Read by "http|fetch" when it creates a request.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/authority/scope.h"
#include "core/authority/url.h"

namespace dw::authority {

// A scope whose entries do not parse; what() is "error deserializing scope: ...".
class ScopeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Deny first: a URL matched by a denied pattern is refused; otherwise it is
// allowed when an allowed pattern matches. Throws ScopeError when an entry of
// the scope is not a valid URL pattern.
bool http_scope_allows(const ResolvedScope& scope, const Url& url);

// The scope test of one URL as every request within the HTTP URL scope
// makes it, on its first URL and again on each redirect hop: "" when
// allowed, else "url not allowed on the configured scope: {}" with the
// normalised URL, or the ScopeError's text.
std::string http_scope_refusal(const ResolvedScope& scope, const Url& url);

// The whole test "fetch" applies to the URL text the page passes.
struct FetchUrlCheck {
  enum class Kind {
    Allowed,  // http/https inside the scope: `url` is the request to make
    Data,     // a data: URL, answered from its own content without the scope
    Refused,  // `error` is the text the call fails with
  };
  Kind kind = Kind::Refused;
  std::optional<Url> url;
  std::string error;
};

// Refusal texts: "scheme {} not supported" for schemes other than http, https
// and data; "url not allowed on the configured scope: {}" with the normalised
// URL; "error deserializing scope: {}" for a bad scope; "invalid URL: {}" with
// the parser's reason for text that is no valid URL. Userinfo does not affect
// the match (patterns leave it unrestricted): callers that refuse credentials
// in URLs check Url::has_userinfo() themselves.
FetchUrlCheck check_fetch_url(const ResolvedScope& scope, std::string_view url_text);

}  // namespace dw::authority
