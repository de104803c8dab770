// The opener's URL scope: wildcard text matching on the URL as sent.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/authority/authority.h"
#include "core/authority/opener_scope.h"

namespace dw::authority {
namespace {

// Checks which URLs the opener may hand on, and with which program. The configured scope is
// obtained through find_grants and resolve_scope, then opener_url_allowed compares its entries
// with the URL text and returns a verdict with an error text. Hand-written scopes cover program
// names, denials and malformed entries, and the last test checks wildcard_match alone. Unlike the
// fetch scope, nothing is canonicalised before the comparison.
ResolvedScope open_url_scope() {
  static const CommandAuthority a = CommandAuthority::from_config();
  return a.resolve_scope("opener", *a.find_grants("opener|open_url", CallerView{"main", "main", true, ""}));
}

TEST(authorityOpenerScope, OpensOnlyMailTelephoneAndWebUrls) {
  struct Case {
    const char* url;
    std::optional<std::string> program;
    bool allowed;
    const char* error;
  };
  const Case cases[] = {
      {"mailto:someone@example.com", std::nullopt, true, ""},
      {"tel:+15550100", std::nullopt, true, ""},
      {"http://example.com", std::nullopt, true, ""},
      {"https://boards.example/g/thread/1#p2", std::nullopt, true, ""},
      {"file:///etc/passwd", std::nullopt, false, "Not allowed to open url file:///etc/passwd"},
      {"javascript:alert(1)", std::nullopt, false, "Not allowed to open url javascript:alert(1)"},
      {"HTTPS://example.com", std::nullopt, false, "Not allowed to open url HTTPS://example.com"},
      {"Mailto:someone@example.com", std::nullopt, false, "Not allowed to open url Mailto:someone@example.com"},
      {"http:example.com", std::nullopt, false, "Not allowed to open url http:example.com"},
      {" https://example.com", std::nullopt, false, "Not allowed to open url  https://example.com"},
      {"https://example.com", std::string("firefox"), false, "Not allowed to open url https://example.com with firefox"},
      {"mailto:a@b", std::string("thunderbird"), false, "Not allowed to open url mailto:a@b with thunderbird"},
      {"mailto:a@b?subject=s&body=b&cc=c@d&bcc=e@f", std::nullopt, true, ""},
      {"mailto:a@b?attach=/etc/passwd", std::nullopt, false, "Not allowed to open url mailto:a@b?attach=/etc/passwd"},
      {"mailto:a@b?attach=/etc/passwd", std::string("thunderbird"), false,
       "Not allowed to open url mailto:a@b?attach=/etc/passwd with thunderbird"},
      {"http://host@elsewhere.example/", std::nullopt, false, "Not allowed to open url http://host@elsewhere.example/"},
      {"tel:+1@555", std::nullopt, true, ""},
  };
  const ResolvedScope scope = open_url_scope();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    std::optional<std::string_view> program;
    // The view points into the string held by the case, which outlives the call.
    if (c.program) program = *c.program;
    ScopeVerdict v = opener_url_allowed(scope, c.url, program);
    EXPECT_EQ(v.allowed, c.allowed);
    EXPECT_EQ(v.error, c.error);
  }
}

TEST(authorityOpenerScope, EntriesDenyFirstAndNameTheirPrograms) {
  ResolvedScope scope;
  scope.allow = {{{"url", "https://*"}, {"app", "xdg-open"}},
                 {{"url", "https://any.example/*"}, {"app", true}},
                 {{"path", "$DOWNLOAD/**"}},
                 {{"url", "https://*"}}};
  // Has no "app", yet it refuses the URL with and without a program, although the allow list would
  // accept both calls.
  scope.deny = {{{"url", "https://*.bad.example/*"}}};
  struct Case {
    const char* url;
    const char* program;  // nullptr: none
    bool allowed;
  };
  const Case cases[] = {
      {"https://a.example/", nullptr, true},
      {"https://a.example/", "xdg-open", true},
      {"https://a.example/", "firefox", false},
      {"https://any.example/x", "firefox", true},
      {"https://www.bad.example/x", nullptr, false},
      {"https://www.bad.example/x", "xdg-open", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.url) + " with " + (c.program ? c.program : "no program"));
    std::optional<std::string_view> program;
    // The guard is needed because a string_view must not be made from a null pointer; without a
    // program the optional stays empty.
    if (c.program) program = c.program;
    EXPECT_EQ(opener_url_allowed(scope, c.url, program).allowed, c.allowed);
  }

  ResolvedScope bad;
  // A "url" of the wrong type comes back as an error text in the verdict, not as an exception.
  bad.allow = {{{"url", 5}}};
  EXPECT_EQ(opener_url_allowed(bad, "https://a.example/").error, "error deserializing scope: field `url` is not a string");
}

TEST(authorityOpenerScope, WildcardMatchesWholeTextWithCase) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  // "*" stands for any run of characters, including none and including "/", and the pattern must
  // reach the end of the text: "a*c" takes "ab/c" but not "abcd". In "aXbYbZc" more than one "b"
  // can serve the middle. The last row has many stars and no "b" to end on, which would take a
  // matcher that retries every star extremely long.
  const Case cases[] = {
      {"https://*", "https://a/b/c", true},
      {"https://*", "https://", true},
      {"https://*", "http://a", false},
      {"a*c", "ab/c", true},
      {"a*c", "abcd", false},
      {"a*b*c", "aXbYbZc", true},
      {"*", "", true},
      {"a", "A", false},
      {"?", "x", false},  // only "*" is special
      {"?", "?", true},
      {"[a]", "[a]", true},
      {"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.text);
    EXPECT_EQ(wildcard_match(c.pattern, c.text), c.matches);
  }
}

}  // namespace
}  // namespace dw::authority
