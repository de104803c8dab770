/*
 * Compiles a URL pattern string into canonical components and tests parsed URLs against them. The
 * compiler cuts the text from left to right into scheme, authority, path, search and hash,
 * refusing syntax the matcher does not implement. The host goes through parse_host and the
 * wildcard components through the percent-encoder, so that matching can compare plain text.
 * Scheme, host and port must be equal, while the other three go through wildcard_match.
 */
#include "core/authority/url_pattern.h"

#include "core/authority/url_encoding.h"
#include "core/authority/url_host.h"
#include "core/authority/wildcard.h"

namespace dw::authority {

namespace {

// Characters of the pattern syntax that this matcher does not implement.
constexpr std::string_view kUnsupportedSyntax = "(){}+\\:";

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Encoded dots count too, in either case: "%2E." is the same segment as "..".
bool is_dot_segment(std::string_view seg) {
  std::string l = ascii_lower(seg);
  return l == "." || l == ".." || l == "%2e" || l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

// Checks one wildcard component and writes it canonicalised (literal text
// percent-encoded like the URL's component, "*" kept).
bool wildcard_component(std::string_view text, std::string_view name, EncodeSet set, std::string& out,
                        std::string& error) {
  // Every wildcard component passes this scan, so a ":" is refused in a path like "/a:b" too. The
  // "?" that opens the search is already cut off, so one found here lies inside a component.
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (kUnsupportedSyntax.find(c) != std::string_view::npos || c == '?') {
      error = "unsupported pattern syntax '" + std::string(1, c) + "' in the " + std::string(name) + " of the pattern";
      return false;
    }
  }
  out.clear();
  percent_encode_into(out, text, set);
  return true;
}

}  // namespace

// Friend of UrlPattern, as it fills the private fields. The pattern is built in a local and moved
// into the result only at the end, so a failure at any step returns an error and no half-filled
// pattern.
struct UrlPatternCompiler {
  static UrlPatternParse run(std::string_view text) {
    UrlPatternParse result;
    auto fail = [&](std::string why) {
      result.error = std::move(why);
      return result;
    };
    UrlPattern p;
    p.text_ = std::string(text);
    if (text.empty()) return fail("empty URL pattern");
    if (has_control_char(text) || text.find(' ') != std::string_view::npos)
      return fail("URL pattern " + quoted(text) + " contains a space or control character");
    if (!is_valid_utf8(text)) return fail("URL pattern is not valid UTF-8");

    // Scheme: a literal, followed by "://".
    std::size_t i = 0;
    // Indexing is fine here because empty text was refused above.
    if (!is_ascii_alpha(text[0])) return fail("URL pattern " + quoted(text) + " must begin with a literal scheme");
    while (i < text.size() && (is_ascii_alpha(text[i]) || is_ascii_digit(text[i]) || text[i] == '-' || text[i] == '.'))
      ++i;
    if (text.substr(i, 3) != "://")
      return fail("URL pattern " + quoted(text) + " must have the form \"<scheme>://<host>/<path>\"");
    p.scheme_ = ascii_lower(text.substr(0, i));
    // Only schemes with a default port get past this, which the dereference in the port check
    // below relies on.
    if (!Url::default_port(p.scheme_))
      return fail("scheme " + quoted(p.scheme_) + " is not supported in URL patterns");
    std::string_view rest = text.substr(i + 3);

    // Host and port: literals up to the path, search or hash.
    std::size_t authority_end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authority_end);
    // `rest` keeps its leading "/", "?" or "#", which tells the code below which component comes
    // first.
    rest = authority_end == std::string_view::npos ? std::string_view{} : rest.substr(authority_end);
    if (authority.find('@') != std::string_view::npos)
      return fail("credentials in URL pattern " + quoted(text) + " are not supported");
    std::string_view host_text = authority, port_text;
    bool has_port = false;
    // Brackets go first because an IPv6 address has colons of its own: in "[::1]:8080" only the
    // one after "]" starts the port.
    if (!authority.empty() && authority.front() == '[') {
      auto close = authority.find(']');
      if (close == std::string_view::npos) return fail("invalid IPv6 address in URL pattern " + quoted(text));
      host_text = authority.substr(0, close + 1);
      std::string_view after = authority.substr(close + 1);
      if (!after.empty()) {
        if (after.front() != ':') return fail("invalid IPv6 address in URL pattern " + quoted(text));
        has_port = true;
        port_text = after.substr(1);
      }
    } else if (auto colon = authority.find(':'); colon != std::string_view::npos) {
      host_text = authority.substr(0, colon);
      has_port = true;
      port_text = authority.substr(colon + 1);
    }
    if (host_text.empty()) return fail("URL pattern " + quoted(text) + " names no host");
    // Needed ahead of parse_host, which does not forbid "*" and would take "*.example.com" as a
    // literal domain.
    if (host_text.find_first_of("*(){}+\\") != std::string_view::npos)
      return fail("only a literal host is supported in URL pattern " + quoted(text));
    HostParse host = parse_host(host_text);
    if (!host.ok) return fail("invalid host in URL pattern " + quoted(text) + ": " + host.error);
    p.host_ = host.host;
    if (has_port) {
      // At most five digits, so std::stoul cannot overflow; a second colon, as in "a:80:90", lands
      // in the port text and fails here.
      if (port_text.empty() || port_text.size() > 5 ||
          port_text.find_first_not_of("0123456789") != std::string_view::npos)
        return fail("only a literal port is supported in URL pattern " + quoted(text));
      unsigned long n = std::stoul(std::string(port_text));
      if (n > 65535) return fail("invalid port in URL pattern " + quoted(text));
      if (n != *Url::default_port(p.scheme_)) p.port_ = std::to_string(n);
    }

    // Path, search, hash. A "?" right after "*" would be a modifier in the
    // standard's syntax: refused, as are the other modifiers.
    std::size_t path_end = rest.find_first_of("?#");
    std::string_view path = rest.substr(0, path_end);
    rest = path_end == std::string_view::npos ? std::string_view{} : rest.substr(path_end);
    if (!path.empty() && path.back() == '*' && !rest.empty() && rest.front() == '?')
      return fail("modifier '?' after a wildcard is not supported in URL pattern " + quoted(text));
    // Starts at 1 to skip the leading "/". After a trailing slash `start` equals the size, which
    // substr accepts and returns as an empty segment.
    for (std::size_t start = 1; start <= path.size();) {
      auto slash = path.find('/', start);
      std::string_view seg = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
      if (is_dot_segment(seg)) return fail("dot segments are not supported in URL pattern " + quoted(text));
      if (slash == std::string_view::npos) break;
      start = slash + 1;
    }
    std::string_view search, hash;
    if (!rest.empty() && rest.front() == '?') {
      rest.remove_prefix(1);
      // Without a "#" the search runs to the end; otherwise the "#" stays at the front of `rest`
      // for the next test.
      search = rest.substr(0, rest.find('#'));
      rest.remove_prefix(search.size());
    }
    if (!rest.empty() && rest.front() == '#') hash = rest.substr(1);

    std::string error;
    // Stops at the first component that fails, so `error` describes that one.
    if (!wildcard_component(path, "path", EncodeSet::Path, p.path_, error) ||
        !wildcard_component(search, "search", EncodeSet::SpecialQuery, p.search_, error) ||
        !wildcard_component(hash, "hash", EncodeSet::Fragment, p.hash_, error))
      return fail(error + " " + quoted(text));
    if (p.path_.empty() || p.path_ == "/") p.path_ = "*";
    if (p.search_.empty()) p.search_ = "*";
    if (p.hash_.empty()) p.hash_ = "*";

    result.pattern = std::move(p);
    return result;
  }
};

UrlPatternParse UrlPattern::parse(std::string_view constructor_string) {
  return UrlPatternCompiler::run(constructor_string);
}

bool UrlPattern::matches(const Url& url) const {
  if (url.scheme() != scheme_ || url.host() != host_) return false;
  // A URL without an explicit port compares as "", the value stored for a default port.
  auto port = url.explicit_port();
  if ((port ? std::to_string(*port) : std::string()) != port_) return false;
  // A missing query or fragment is matched as "", so "*" accepts it but "a=*" does not.
  return wildcard_match(path_, url.path()) && wildcard_match(search_, url.query().value_or("")) &&
         wildcard_match(hash_, url.fragment().value_or(""));
}

}  // namespace dw::authority
