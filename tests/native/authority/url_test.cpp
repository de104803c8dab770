// The URL parser: normalised forms, and the input it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/authority/url.h"

namespace dw::authority {
namespace {

TEST(authorityUrl, ParsesToTheNormalisedForm) {
  struct Case {
    std::string input;
    std::string serialized;
  };
  const std::vector<Case> cases = {
      {"HTTPS://Example.COM", "https://example.com/"},
      {"https://example.com:443/a", "https://example.com/a"},
      {"http://example.com:80/", "http://example.com/"},
      {"http://example.com:0080/", "http://example.com/"},
      {"https://example.com:8443/", "https://example.com:8443/"},
      {"https://example.com:/x", "https://example.com/x"},
      // Dot segments, written plainly or percent-encoded.
      {"https://h.example/a/b/../c/./d", "https://h.example/a/c/d"},
      {"https://h.example/a/%2e%2E/b", "https://h.example/b"},
      {"https://h.example/a/.%2e", "https://h.example/"},
      {"https://h.example/..", "https://h.example/"},
      {"https://h.example/../../x", "https://h.example/x"},
      {"https://h.example/a/.", "https://h.example/a/"},
      {"https://h.example/a/..?q", "https://h.example/?q"},
      {"https://h.example/a/...", "https://h.example/a/..."},
      // Percent-encoding per component; existing escapes stay as written.
      {"https://h.example/a b/\xC3\xBC/{x}^`\"<>", "https://h.example/a%20b/%C3%BC/%7Bx%7D%5E%60%22%3C%3E"},
      {"https://h.example/a%2Fb/%zz", "https://h.example/a%2Fb/%zz"},
      {"https://h.example/p?a=1?b&c=d e'f\"", "https://h.example/p?a=1?b&c=d%20e%27f%22"},
      {"https://h.example/?a\\b|c", "https://h.example/?a\\b|c"},
      {"https://h.example/#a b#c`", "https://h.example/#a%20b#c%60"},
      {"https://h.example/?#", "https://h.example/?#"},
      // Hosts: percent-decoded, lower-cased, addresses normalised.
      {"https://i%2E4cdn.org/", "https://i.4cdn.org/"},
      {"http://127.0.0.1:47113/x", "http://127.0.0.1:47113/x"},
      {"http://0x7f.1/", "http://127.0.0.1/"},
      {"http://2130706433/", "http://127.0.0.1/"},
      {"http://127.0.0.1./", "http://127.0.0.1/"},
      {"http://[2001:DB8::0:1]:8080/", "http://[2001:db8::1]:8080/"},
      {"http://[::ffff:192.168.0.1]/", "http://[::ffff:c0a8:1]/"},
      {"http://[1:0:0:2:0:0:0:3]/", "http://[1:0:0:2::3]/"},
      {"http://[0:0:0:0:0:0:0:0]/", "http://[::]/"},
      {"https://example.com./", "https://example.com./"},
      // Credentials are kept, encoded like the rest.
      {"https://user:pa%20ss@example.com/", "https://user:pa%20ss@example.com/"},
      {"https://@example.com/", "https://example.com/"},
      // Opaque paths.
      {"data:text/plain;base64,SGk=", "data:text/plain;base64,SGk="},
      {"data:text/plain,hello world", "data:text/plain,hello world"},
      {"Mailto:someone@example.com?subject=Hi there", "mailto:someone@example.com?subject=Hi%20there"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    UrlParse r = Url::parse(c.input);
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.url->serialize(), c.serialized);
  }
}

TEST(authorityUrl, ExposesItsParts) {
  Url u = *Url::parse("https://user:pw@Example.com:8443/a/./b?q=1#frag").url;
  EXPECT_EQ(u.scheme(), "https");
  EXPECT_TRUE(u.has_userinfo());
  EXPECT_EQ(u.username(), "user");
  EXPECT_EQ(u.password(), "pw");
  EXPECT_EQ(u.host(), "example.com");
  EXPECT_EQ(u.host_kind(), HostKind::Domain);
  EXPECT_EQ(u.port(), 8443);
  EXPECT_EQ(u.explicit_port(), 8443);
  EXPECT_EQ(u.path(), "/a/b");
  EXPECT_EQ(u.query(), "q=1");
  EXPECT_EQ(u.fragment(), "frag");
  EXPECT_EQ(u.serialize_without_fragment(), "https://user:pw@example.com:8443/a/b?q=1");

  Url plain = *Url::parse("https://example.com").url;
  EXPECT_FALSE(plain.has_userinfo());
  EXPECT_EQ(plain.port(), 443);
  EXPECT_FALSE(plain.explicit_port().has_value());
  EXPECT_EQ(plain.path(), "/");
  EXPECT_FALSE(plain.query().has_value());
  EXPECT_FALSE(plain.fragment().has_value());

  EXPECT_TRUE(Url::parse("https://@example.com/").url->has_userinfo());
  EXPECT_EQ(Url::parse("http://[::1]/").url->host_kind(), HostKind::Ipv6);
  EXPECT_EQ(Url::parse("http://10.0.0.1/").url->host_kind(), HostKind::Ipv4);
  Url data = *Url::parse("data:,x").url;
  EXPECT_TRUE(data.has_opaque_path());
  EXPECT_FALSE(data.port().has_value());
  EXPECT_EQ(data.host(), "");
}

TEST(authorityUrl, RefusesWhatItWouldHaveToGuess) {
  struct Case {
    std::string input;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"", "empty URL"},
      {"/path", "relative URL without a base"},
      {"example.com/x", "relative URL without a base"},
      {"1http://example.com/", "relative URL without a base"},
      {"https://a@b@example.com/", "more than one \"@\" in the authority"},
      {"https://us er:p@ss:w@example.com/", "more than one \"@\" in the authority"},
      {"http:example.com", "expected \"//\" after \"http:\""},
      {"http:/example.com", "expected \"//\" after \"http:\""},
      {"http:///example.com", "empty host"},
      {"https://", "empty host"},
      {"https://:443/", "empty host"},
      {"https://user@/", "empty host"},
      {"https://example.com\\path", "backslash in URL"},
      {"https://h.example/a\\b", "backslash in URL"},
      {"https://ex ample.com/", "invalid domain character"},
      {"https://ex%20ample.com/", "invalid domain character"},
      {"https://ex%2fample.com/", "invalid domain character"},
      {"https://ex<ample.com/", "invalid domain character"},
      {"https://ex%ample.com/", "invalid domain character"},
      {"https://b\xC3\xBC" "cher.de/", "non-ASCII host names are not supported (no IDNA processing)"},
      {"https://b%C3%BCcher.de/", "non-ASCII host names are not supported (no IDNA processing)"},
      {"https://xn--bcher-kva.de/", "internationalised host names (\"xn--\") are not supported (no IDNA processing)"},
      {"https://example.com:65536/", "invalid port number"},
      {"https://example.com:99999999999999999999/", "invalid port number"},
      {"https://example.com:-1/", "invalid port number"},
      {"https://example.com:8a/", "invalid port number"},
      {"https://example.com:443:443/", "invalid port number"},
      {"http://256.0.0.1/", "invalid IPv4 address"},
      {"http://1.2.3.4.5/", "invalid IPv4 address"},
      {"http://1.2.3.09/", "invalid IPv4 address"},
      {"http://[::1/", "invalid IPv6 address"},
      {"http://[::1]x/", "invalid IPv6 address"},
      {"http://[1::2::3]/", "invalid IPv6 address"},
      {"http://[1:2:3:4:5:6:7:8:9]/", "invalid IPv6 address"},
      {"http://[::1%25eth0]/", "invalid IPv6 address"},
      {"http://[::256.0.0.1]/", "invalid IPv6 address"},
      {std::string("https://h.example/a\0b", 21), "URL contains a control character"},
      {"https://h.example/a\tb", "URL contains a control character"},
      {"https://h.ex\nample/", "URL contains a control character"},
      {"https://h.example/\x7F", "URL contains a control character"},
      {" https://h.example/", "URL has leading or trailing spaces"},
      {"https://h.example/ ", "URL has leading or trailing spaces"},
      {"https://h.example/\xFF", "URL is not valid UTF-8"},
      {"https://h.example/\xC0\xAF", "URL is not valid UTF-8"},
      {"file:///etc/passwd", "file URLs are not supported"},
      {"foo://host/path", "URLs of scheme \"foo\" with an authority or a hierarchical path are not supported"},
      {"https://h.example/" + std::string(Url::kMaxLength, 'a'), "URL is too long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.size() > 200 ? c.input.substr(0, 40) + "..." : c.input);
    UrlParse r = Url::parse(c.input);
    EXPECT_FALSE(r.url.has_value()) << r.url->serialize();
    EXPECT_EQ(r.error, c.error);
  }
}

TEST(authorityUrl, EncodingThatGrowsPastTheLimitIsRefused) {
  // Within the limit as written, three times longer once encoded.
  std::string input = "https://h.example/" + std::string(Url::kMaxLength / 2, ' ') + "x";
  UrlParse r = Url::parse(input);
  EXPECT_FALSE(r);
  EXPECT_EQ(r.error, "URL is too long");
}

}  // namespace
}  // namespace dw::authority
