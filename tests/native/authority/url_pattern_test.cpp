// URL patterns of scopes: what they match, and the syntax they refuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/authority/url_pattern.h"

namespace dw::authority {
namespace {

// Checks UrlPattern in two steps, as its users need it: parse turns text into a pattern or an
// error, and matches compares a pattern with a parsed URL. The first test covers patterns that
// parse and what they accept, the second covers text that parse must reject. Both sides are
// brought to canonical form before they are compared, so different spellings of one URL give one
// answer.
TEST(authorityUrlPattern, MatchesWithTheScopeDefaults) {
  struct Case {
    const char* pattern;
    const char* url;
    bool matches;
  };
  const Case cases[] = {
      {"https://a.example/**", "https://a.example/x/y?z=1#f", true},
      {"https://a.example/**", "https://a.example", true},
      {"https://a.example/**", "https://a.example:443/", true},
      {"https://a.example/**", "https://A.EXAMPLE/Path", true},
      {"https://a.example/**", "https://user:pw@a.example/", true},  // credentials are not restricted
      {"https://a.example/**", "https://a.example:444/", false},
      {"https://a.example/**", "http://a.example/", false},
      {"https://a.example/**", "https://b.a.example/", false},
      {"https://a.example/**", "https://a.example./", false},
      {"https://a.example/**", "https://a.example.evil/", false},
      {"http://127.0.0.1:47113/**", "http://127.0.0.1:47113/x", true},
      {"http://127.0.0.1:47113/**", "http://2130706433:47113/x", true},
      {"http://127.0.0.1:47113/**", "http://127.0.0.1/x", false},
      {"http://127.0.0.1:47113/**", "http://127.0.0.1:47114/x", false},
      {"HTTPS://A.Example:443/**", "https://a.example/", true},  // canonicalised like a URL
      {"https://[0:0::1]:8443/**", "https://[::1]:8443/", true},
      // Missing or "/" path, empty search and hash: any.
      {"https://a.example", "https://a.example/any/thing?q#h", true},
      {"https://a.example/", "https://a.example/any", true},
      {"https://a.example/?#", "https://a.example/any?q#h", true},
      // Literal parts with wildcards.
      {"https://a.example/api/*", "https://a.example/api/v1/x", true},
      {"https://a.example/api/*", "https://a.example/api/", true},
      {"https://a.example/api/*", "https://a.example/apix", false},
      {"https://a.example/api", "https://a.example/api", true},
      {"https://a.example/api", "https://a.example/api/", false},
      {"https://a.example/a%20b/*", "https://a.example/a b/c", true},
      {"https://a.example/\xC3\xBC/*", "https://a.example/%C3%BC/x", true},  // encoded like a URL path
      {"https://a.example/x?q=1", "https://a.example/x?q=1", true},
      {"https://a.example/x?q=1", "https://a.example/x?q=2", false},
      {"https://a.example/x?q=1", "https://a.example/x", false},
      {"https://a.example/**#top", "https://a.example/x#top", true},
      {"https://a.example/**#top", "https://a.example/x#other", false},
      {"https://a.example/**", "data:text/plain,https://a.example/", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " against " + c.url);
    auto p = UrlPattern::parse(c.pattern);
    // A failed parse has no pattern to dereference, so the test stops here and shows the error.
    ASSERT_TRUE(p) << p.error;
    auto u = Url::parse(c.url);
    ASSERT_TRUE(u) << u.error;
    EXPECT_EQ(p.pattern->matches(*u.url), c.matches);
  }
}

TEST(authorityUrlPattern, RefusesSyntaxItDoesNotImplement) {
  // Anything outside the supported syntax must be an error, since a pattern read in another sense
  // could allow more or less than its text suggests. "*" is accepted in the path but not in the
  // scheme, host or port; 65536 is one above the highest port. The literal with \xBC is split in
  // two because the "c" after it would otherwise be read as a further hex digit.
  const char* patterns[] = {
      "",
      "a.example/**",                   // no scheme
      "data:*",                         // no host
      "foo://a.example/**",             // scheme without a default port
      "*://a.example/**",
      "https://*.a.example/**",
      "https://a.example:*/**",
      "https://a.example:8x/**",
      "https://a.example:65536/**",
      "https://user@a.example/**",
      "https:///**",
      "https://a.example/:id",
      "https://a.example/(.*)",
      "https://a.example/{a}?",
      "https://a.example/*?",
      "https://a.example/a+",
      "https://a.example/\\*",
      "https://a.example/x?a=(b)",
      "https://a.example/./x",
      "https://a.example/x/..",
      "https://b\xC3\xBC" "cher.example/**",
      "https://a.example/a\tb",
      "https://a.example/a b",
  };
  for (const char* text : patterns) {
    SCOPED_TRACE(text);
    auto p = UrlPattern::parse(text);
    EXPECT_FALSE(p);
    // A refusal has to carry a text, since callers report it to explain which entry failed.
    EXPECT_FALSE(p.error.empty());
  }
}

}  // namespace
}  // namespace dw::authority
