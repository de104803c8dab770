/*
 * Parses a URL text into its normalised parts and writes them back out. UrlParser::run works from
 * left to right: whole-text checks, scheme, then either authority and path or an opaque path, then
 * query and fragment, with `rest` holding what is still unread. Each part is percent-encoded with
 * its own set as it is stored, so the serialize functions only join strings.
 */
#include "core/authority/url.h"

#include <vector>

#include "core/authority/url_encoding.h"
#include "core/authority/url_host.h"

namespace dw::authority {

namespace {

bool is_special_scheme(std::string_view s) {
  return s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp";
}

bool is_scheme_char(char c) { return is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.'; }

// "." and its encoded forms.
bool is_single_dot(std::string_view s) { return s == "." || ascii_lower(s) == "%2e"; }

// ".." and its encoded forms.
bool is_double_dot(std::string_view s) {
  // The forms are 2, 4 or 6 characters long; other lengths return before the lower-cased copy is
  // made.
  if (s.size() != 2 && s.size() != 4 && s.size() != 6) return false;
  std::string l = ascii_lower(s);
  return l == ".." || l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

// A hierarchical path: dot segments resolved, each segment encoded.
std::string parse_path(std::string_view p) {
  if (p.empty()) p = "/";
  std::vector<std::string> segments;
  std::string_view rest = p.substr(1);  // after the leading "/"
  for (;;) {
    auto slash = rest.find('/');
    bool last = slash == std::string_view::npos;
    std::string_view seg = last ? rest : rest.substr(0, slash);
    if (is_double_dot(seg)) {
      if (!segments.empty()) segments.pop_back();
      // A dot segment at the end leaves an empty segment, which keeps the trailing slash:
      // "/a/b/.." becomes "/a/". It also means the result is never empty, as "/.." gives "/".
      if (last) segments.emplace_back();
    } else if (is_single_dot(seg)) {
      if (last) segments.emplace_back();
    } else {
      segments.push_back(percent_encode(seg, EncodeSet::Path));
    }
    if (last) break;
    rest.remove_prefix(slash + 1);
  }
  std::string out;
  for (const auto& s : segments) {
    out += '/';
    out += s;
  }
  return out;
}

std::optional<std::uint16_t> parse_port(std::string_view text, std::string& error) {
  std::uint32_t v = 0;
  for (char c : text) {
    if (!is_ascii_digit(c)) {
      error = "invalid port number";
      return std::nullopt;
    }
    v = v * 10 + static_cast<std::uint32_t>(c - '0');
    // Checked after each digit, so v stays at most 655359 and cannot overflow however long the
    // text is. Leading zeros are accepted: "0080" gives 80.
    if (v > 65535) {
      error = "invalid port number";
      return std::nullopt;
    }
  }
  return static_cast<std::uint16_t>(v);
}

}  // namespace

// A friend of Url, so that run can fill its private fields directly.
class UrlParser {
 public:
  static UrlParse run(std::string_view text);
};

std::optional<std::string> url_scheme_of(std::string_view text) {
  if (text.empty() || !is_ascii_alpha(text[0])) return std::nullopt;
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] == ':') return ascii_lower(text.substr(0, i));
    if (!is_scheme_char(text[i])) return std::nullopt;
  }
  return std::nullopt;
}

UrlParse Url::parse(std::string_view text) { return UrlParser::run(text); }

UrlParse UrlParser::run(std::string_view text) {
  UrlParse result;
  auto fail = [&](std::string why) {
    result.error = std::move(why);
    return result;
  };

  if (text.size() > Url::kMaxLength) return fail("URL is too long");
  // Has to come before the front() and back() calls below, which need a non-empty text.
  if (text.empty()) return fail("empty URL");
  if (has_control_char(text)) return fail("URL contains a control character");
  if (text.front() == ' ' || text.back() == ' ') return fail("URL has leading or trailing spaces");
  if (!is_valid_utf8(text)) return fail("URL is not valid UTF-8");

  auto scheme = url_scheme_of(text);
  if (!scheme) return fail("relative URL without a base");
  Url url;
  url.scheme_ = *scheme;
  if (url.scheme_ == "file") return fail("file URLs are not supported");
  url.special_ = is_special_scheme(url.scheme_);
  // Lower-casing keeps the length, so the scheme's size plus one for ":" is the offset of the rest
  // in the original text.
  std::string_view rest = text.substr(scheme->size() + 1);

  // Where the path ends: the first "?" or "#".
  std::string_view before_query = rest.substr(0, rest.find_first_of("?#"));

  if (url.special_) {
    // Only the part before the query is tested; a backslash after "?" or "#" is accepted.
    if (before_query.find('\\') != std::string_view::npos) return fail("backslash in URL");
    if (rest.substr(0, 2) != "//") return fail("expected \"//\" after \"" + url.scheme_ + ":\"");
    rest.remove_prefix(2);
    std::size_t authority_end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authority_end);
    rest = authority_end == std::string_view::npos ? std::string_view{} : rest.substr(authority_end);

    std::string_view host_port = authority;
    auto at = authority.rfind('@');
    if (at != std::string_view::npos) {
      // The last "@" was found with rfind; if the first one is elsewhere, there are at least two.
      if (authority.find('@') != at) return fail("more than one \"@\" in the authority");
      url.has_userinfo_ = true;
      std::string_view userinfo = authority.substr(0, at);
      // The first colon splits the user info, and later ones belong to the password: "u:a:b@h"
      // gives username "u" and password "a%3Ab".
      auto colon = userinfo.find(':');
      url.username_ = percent_encode(userinfo.substr(0, colon), EncodeSet::Userinfo);
      if (colon != std::string_view::npos)
        url.password_ = percent_encode(userinfo.substr(colon + 1), EncodeSet::Userinfo);
      host_port = authority.substr(at + 1);
    }

    std::string_view host_text = host_port;
    std::optional<std::string_view> port_text;
    // An IPv6 address contains colons itself, so the port is looked for only after "]":
    // "[::1]:8080" splits into "[::1]" and "8080".
    if (!host_port.empty() && host_port.front() == '[') {
      auto close = host_port.find(']');
      if (close == std::string_view::npos) return fail("invalid IPv6 address");
      host_text = host_port.substr(0, close + 1);
      std::string_view after = host_port.substr(close + 1);
      if (!after.empty()) {
        if (after.front() != ':') return fail("invalid IPv6 address");
        port_text = after.substr(1);
      }
    } else if (auto colon = host_port.find(':'); colon != std::string_view::npos) {
      // Cut at the first colon, so "h:80:90" leaves "80:90" as the port, which parse_port refuses.
      host_text = host_port.substr(0, colon);
      port_text = host_port.substr(colon + 1);
    }
    if (host_text.empty()) return fail("empty host");
    HostParse host = parse_host(host_text);
    if (!host.ok) return fail(host.error);
    url.host_ = std::move(host.host);
    url.host_kind_ = host.kind;

    if (port_text && !port_text->empty()) {
      std::string error;
      auto port = parse_port(*port_text, error);
      if (!port) return fail(error);
      if (port != Url::default_port(url.scheme_)) url.port_ = port;
    }

    std::string_view path = rest.substr(0, rest.find_first_of("?#"));
    url.path_ = parse_path(path);
    rest.remove_prefix(path.size());
  } else {
    if (!rest.empty() && rest.front() == '/')
      return fail("URLs of scheme \"" + url.scheme_ + "\" with an authority or a hierarchical path are not supported");
    std::string_view path = rest.substr(0, rest.find_first_of("?#"));
    // A "?" or "#" cannot occur in this path, since it was cut at the first of them.
    url.path_ = percent_encode(path, EncodeSet::C0Control);
    rest.remove_prefix(path.size());
  }
  if (!rest.empty() && rest.front() == '?') {
    rest.remove_prefix(1);
    std::string_view q = rest.substr(0, rest.find('#'));
    url.query_ = percent_encode(q, url.special_ ? EncodeSet::SpecialQuery : EncodeSet::Query);
    rest.remove_prefix(q.size());
  }
  if (!rest.empty() && rest.front() == '#') url.fragment_ = percent_encode(rest.substr(1), EncodeSet::Fragment);

  // Encoding can turn one byte into three, so a text that passed the first length check may be too
  // long in its normalised form.
  if (url.serialize().size() > Url::kMaxLength) return fail("URL is too long");
  result.url = std::move(url);
  return result;
}

std::optional<std::uint16_t> Url::default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

std::optional<std::uint16_t> Url::port() const {
  if (port_) return port_;
  return default_port(scheme_);
}

std::string Url::serialize_without_fragment() const {
  std::string out = scheme_;
  out += ':';
  if (special_) {
    out += "//";
    if (!username_.empty() || !password_.empty()) {
      out += username_;
      if (!password_.empty()) {
        out += ':';
        out += password_;
      }
      out += '@';
    }
    out += host_;
    if (port_) {
      out += ':';
      out += std::to_string(*port_);
    }
  }
  out += path_;
  // Tests presence, not content, so an empty query keeps its "?".
  if (query_) {
    out += '?';
    out += *query_;
  }
  return out;
}

std::string Url::serialize() const {
  std::string out = serialize_without_fragment();
  if (fragment_) {
    out += '#';
    out += *fragment_;
  }
  return out;
}

}  // namespace dw::authority
