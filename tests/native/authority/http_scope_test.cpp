// The HTTP URL scope as "http|fetch" applies it, over the hosts of the build's
// configuration profile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authority/config_hosts.h"
#include "dw_config.gen.h"
#include "core/authority/authority.h"
#include "core/authority/http_scope.h"

namespace dw::authority {
namespace {

using testing::origin_of;
using testing::upper;
using Kind = FetchUrlCheck::Kind;

// Checks which URLs a fetch may reach, with the configured scope and with scopes written by hand.
// This helper takes the same path as a call from the main window: find_grants for "http|fetch",
// then resolve_scope on the result. check_fetch_url takes raw text and answers with a kind, a URL
// or an error text, while http_scope_allows takes a parsed URL and throws ScopeError on a bad
// entry. The authority is static so that repeated calls share one table of compiled patterns,
// which the last test relies on.
ResolvedScope fetch_scope() {
  static const CommandAuthority a = CommandAuthority::from_config();
  auto grants = a.find_grants("http|fetch", CallerView{"main", "main", true, ""});
  return a.resolve_scope("http", *grants);
}

// The URL that follows this prefix is the canonical one, not the text as sent: a refused request
// in capitals is reported with a lower-case scheme and host, while its path "/X" keeps its case.
const std::string kRefused = "url not allowed on the configured scope: ";

TEST(authorityHttpScope, RequestsAreAllowedOnlyOnTheListedOrigins) {
  const std::string image = origin_of("fourchanImage");
  const Url origin = *Url::parse(image).url;
  const std::string scheme = origin.scheme();
  const std::string other_scheme = scheme == "https" ? "http" : "https";
  // Skips the scheme and the three characters of "://"; for "https" that is 5 + 3 = 8.
  const std::string host_port = image.substr(scheme.size() + 3);  // "host" or "host:port"
  const std::string default_port = std::to_string(*Url::default_port(scheme));
  // port() yields a number even when the origin names no port, so the written-out form can be
  // built in either case; explicit_port() below tells whether the origin itself carries one.
  const std::string port = std::to_string(*origin.port());
  // Picks a port that surely differs from the origin's: 8443, or 8444 when the origin already uses
  // 8443.
  const std::string other_port = std::to_string(*origin.port() == 8443 ? 8444 : 8443);
  // A host of the same domain that the table does not list (the loopback
  // fixture uses an address, so there the unlisted host is a name).
  const std::string unlisted_host = origin.host_kind() == HostKind::Domain ? "unlisted." + origin.host() : "localhost";
  // Keeps the scheme and port of the listed origin, so the host is the only reason left for the
  // refusal.
  const std::string unlisted = scheme + "://" + unlisted_host + (origin.explicit_port() ? ":" + port : "");

  struct Case {
    std::string url;
    Kind kind;
    std::string error;  // expected refusal text, when refused
  };
  const std::vector<Case> cases = {
      {image + "/b/1700000000123.jpg?width=250&x=%20y#top", Kind::Allowed, ""},
      {image, Kind::Allowed, ""},  // host root, no path
      {image + "?q=1", Kind::Allowed, ""},
      {scheme + "://" + origin.host() + ":" + port + "/x", Kind::Allowed, ""},  // port written out
      {upper(image) + "/B/Thumb.JPG", Kind::Allowed, ""},
      {std::string(dw::config::kTranslateEndpoint) + "?client=gtx&sl=auto&tl=en&dt=t&q=Hallo%20Welt", Kind::Allowed, ""},
      {other_scheme + "://" + host_port + "/b/1.jpg", Kind::Refused, kRefused + other_scheme + "://" + host_port + "/b/1.jpg"},
      {upper(other_scheme + "://" + host_port) + "/X", Kind::Refused, kRefused + other_scheme + "://" + host_port + "/X"},
      {scheme + "://" + origin.host() + ":" + other_port + "/x", Kind::Refused,
       kRefused + scheme + "://" + origin.host() + ":" + other_port + "/x"},
      {unlisted + "/x", Kind::Refused, kRefused + unlisted + "/x"},
      {"https://example.com/", Kind::Refused, kRefused + "https://example.com/"},
      // A listed host as the user name of another host.
      {scheme + "://" + host_port + "@example.com/", Kind::Refused, kRefused + scheme + "://" + host_port + "@example.com/"},
      // Hosts of the configuration that the scope does not list.
      {origin_of("fourchanBoards") + "/", Kind::Refused, kRefused + origin_of("fourchanBoards") + "/"},
      {origin_of("updates") + "/downloads/latest.json", Kind::Refused, kRefused + origin_of("updates") + "/downloads/latest.json"},
      {"data:text/plain,hello", Kind::Data, ""},
      {"ftp://" + host_port + "/x", Kind::Refused, "scheme ftp not supported"},
      {"FILE:///etc/passwd", Kind::Refused, "scheme file not supported"},
      {"javascript:alert(1)", Kind::Refused, "scheme javascript not supported"},
      {"https://example.com\\@" + host_port + "/", Kind::Refused, "invalid URL: backslash in URL"},
      {"/relative", Kind::Refused, "invalid URL: relative URL without a base"},
  };
  const ResolvedScope scope = fetch_scope();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    FetchUrlCheck r = check_fetch_url(scope, c.url);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.error, c.error);
    // Both Allowed and Data hand back the parsed URL, which a caller can then use without parsing
    // the text again.
    if (c.kind != Kind::Refused) EXPECT_TRUE(r.url.has_value());
  }
}

TEST(authorityHttpScope, EveryListedHostIsAllowedOverItsOwnOrigin) {
  const ResolvedScope scope = fetch_scope();
  ASSERT_EQ(scope.allow.size(), dw::config::kHttpScope.size());
  for (auto entry : dw::config::kHttpScope) {
    std::string origin(entry.substr(0, entry.size() - 3));  // without "/**"
    SCOPED_TRACE(origin);
    EXPECT_EQ(check_fetch_url(scope, origin + "/any/path?and=query").kind, Kind::Allowed);
  }
}

TEST(authorityHttpScope, DeniedPatternsWinOverAllowedOnes) {
  ResolvedScope scope;
  scope.allow = {{{"url", "https://i.example/**"}}};
  // The denied path lies inside the allowed pattern, so both match "/private/a.png" and the result
  // shows which list decides.
  scope.deny = {{{"url", "https://i.example/private/*"}}};
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://i.example/public/a.png", true},
      {"https://i.example/private/a.png", false},
      {"https://i.example/public/../private/a.png", false},  // dot segments resolve before the match
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(http_scope_allows(scope, *Url::parse(c.url).url), c.allowed);
  }
}

TEST(authorityHttpScope, AScopeEntryThatDoesNotParseFailsEveryCall) {
  CommandAuthority a;
  CommandGrant g;
  g.window_patterns = {"main"};
  CommandGrant scoped = g;
  scoped.scope_ref = 1;
  a.allow("http|fetch", {g, scoped});
  // The first entry parses and would allow the URL requested below; the second has a wildcard
  // host, which patterns do not accept. One bad entry thus fails the whole scope instead of being
  // skipped.
  a.set_command_scope(1, UrlScope{{{{"url", "https://ok.example/**"}}, {{"url", "https://*.example/**"}}}, {}});
  auto grants = a.find_grants("http|fetch", CallerView{"main", "main", true, ""});
  ResolvedScope scope = a.resolve_scope("http", *grants);
  // The second round shows that the failure is repeated on later calls and not lost after the
  // first compilation.
  for (int call = 0; call < 2; ++call) {
    SCOPED_TRACE(call);
    FetchUrlCheck r = check_fetch_url(scope, "https://ok.example/x");
    EXPECT_EQ(r.kind, Kind::Refused);
    // rfind with position 0 tests for a prefix, which leaves the detail after it free to change.
    EXPECT_EQ(r.error.rfind("error deserializing scope: ", 0), 0u) << r.error;
  }
  // A scope filled by hand does not come from an authority, yet its entries are checked all the
  // same: neither has a "url", and the direct call throws where check_fetch_url would return a
  // refusal.
  ResolvedScope by_hand;
  by_hand.allow = {{{"path", "$DOWNLOAD/**"}}, {{"nothing", 1}}};
  EXPECT_THROW(http_scope_allows(by_hand, *Url::parse("https://ok.example/").url), ScopeError);
}

TEST(authorityHttpScope, EachScopeIsCompiledOnceAndShared) {
  const ResolvedScope a = fetch_scope();
  const ResolvedScope b = fetch_scope();
  ASSERT_TRUE(a.table && a.table == b.table);
  const CompiledUrlScope& first = a.table->patterns_for(a.parts.at(0));
  // Compares addresses, not contents: two separately resolved scopes must lead to the very same
  // compiled object, and recompiling for each call would break this.
  EXPECT_EQ(&first, &b.table->patterns_for(b.parts.at(0)));
  EXPECT_EQ(first.allow.size(), dw::config::kHttpScope.size());
}

}  // namespace
}  // namespace dw::authority
