// URL patterns after the URL Pattern standard, in its constructor-string form
// with no base URL, for the subset the HTTP URL scope uses:
//
//   <scheme>://<host>[:<port>][<path>][?<search>][#<hash>]
//
// scheme, host and port are literals (canonicalised like a URL's: lower case,
// IPv4/IPv6 normalised, a default port written out is the same as none); path,
// search and hash are literals with "*" wildcards (any run of characters,
// "/" included). Defaults: a missing or empty search or hash is "*"; a missing
// or empty path, or "/", is "*". A pattern without a port matches only the
// scheme's default port. Username and password are not restricted, as the
// standard leaves components the string does not name.
//
// Anything else of the standard's syntax (named groups ":id", regular
// expressions "(...)", groups "{...}", modifiers "?" and "+", escapes "\",
// wildcards in scheme, host or port, credentials) is refused with a message,
// never guessed at.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/authority/url.h"

namespace dw::authority {

struct UrlPatternParse;

class UrlPattern {
 public:
  static UrlPatternParse parse(std::string_view constructor_string);

  bool matches(const Url& url) const;

  const std::string& text() const { return text_; }
  const std::string& scheme() const { return scheme_; }
  const std::string& host() const { return host_; }
  const std::string& port() const { return port_; }  // "" = the default port only
  const std::string& path() const { return path_; }
  const std::string& search() const { return search_; }
  const std::string& hash() const { return hash_; }

 private:
  std::string text_;
  std::string scheme_, host_, port_, path_, search_, hash_;
  friend struct UrlPatternCompiler;
};

struct UrlPatternParse {
  std::optional<UrlPattern> pattern;
  std::string error;
  explicit operator bool() const { return pattern.has_value(); }
};

}  // namespace dw::authority
