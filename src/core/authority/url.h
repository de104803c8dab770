// A strict URL parser for the URLs the page hands to the shell's services.
//
// It follows the WHATWG URL standard for the special schemes (http, https, ws,
// wss, ftp) and for URLs with an opaque path (data:, mailto:, ...), with two
// differences that make it stricter, never looser:
//  - input the standard would quietly repair is refused instead: control
//    characters (tabs and newlines included), leading or trailing spaces,
//    backslashes before the query, missing or extra slashes after "<scheme>:",
//    more than one "@" in the authority, invalid UTF-8, overlong input;
//  - host names outside ASCII are refused: there is no IDNA processing here,
//    so "xn--" labels are refused as well rather than passed on unchecked.
// file: URLs and non-special URLs with an authority ("foo://host/") are not
// supported.
//
// serialize() gives the normalised form (lower-case scheme and host, default
// port dropped, dot segments resolved, percent-encoding applied); that form is
// what the HTTP service hands to libcurl and shows in its error texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dw::authority {

enum class HostKind { None, Domain, Ipv4, Ipv6 };

struct UrlParse;

class Url {
 public:
  // Longest input accepted (libcurl's own limit for a URL).
  static constexpr std::size_t kMaxLength = 8'000'000;

  static UrlParse parse(std::string_view text);

  // The scheme in lower case, without ":".
  const std::string& scheme() const { return scheme_; }
  // http, https, ws, wss or ftp: URLs with an authority and a hierarchical path.
  bool is_special() const { return special_; }

  // True when the authority held an "@", even with empty credentials.
  bool has_userinfo() const { return has_userinfo_; }
  const std::string& username() const { return username_; }  // percent-encoded
  const std::string& password() const { return password_; }  // percent-encoded

  // The serialised host: lower-case domain, dotted IPv4, or "[...]" IPv6;
  // empty when the URL has none.
  const std::string& host() const { return host_; }
  HostKind host_kind() const { return host_kind_; }

  // The port a connection uses: the written one, else the scheme's default.
  std::optional<std::uint16_t> port() const;
  // The written port when it differs from the scheme's default.
  std::optional<std::uint16_t> explicit_port() const { return port_; }

  // The path: "/..." for special URLs (never empty), the opaque text otherwise.
  const std::string& path() const { return path_; }
  bool has_opaque_path() const { return !special_; }
  // Without the leading "?" / "#"; absent when the URL has none (an empty
  // query "?" is present and empty).
  const std::optional<std::string>& query() const { return query_; }
  const std::optional<std::string>& fragment() const { return fragment_; }

  std::string serialize() const;
  // The form for a request: the same without the fragment.
  std::string serialize_without_fragment() const;

  // The default port of a special scheme, if it has one.
  static std::optional<std::uint16_t> default_port(std::string_view scheme);

 private:
  std::string scheme_;
  bool special_ = false;
  bool has_userinfo_ = false;
  std::string username_, password_;
  std::string host_;
  HostKind host_kind_ = HostKind::None;
  std::optional<std::uint16_t> port_;
  std::string path_;
  std::optional<std::string> query_, fragment_;

  friend class UrlParser;
};

// Outcome of Url::parse: a URL, or the reason it was refused.
struct UrlParse {
  std::optional<Url> url;  // set on success
  std::string error;       // set on failure, e.g. "invalid port number"
  explicit operator bool() const { return url.has_value(); }
};

// Only the scheme of a URL text, lower-cased; nothing when the text does not
// begin with a valid "<scheme>:".
std::optional<std::string> url_scheme_of(std::string_view text);

}  // namespace dw::authority
