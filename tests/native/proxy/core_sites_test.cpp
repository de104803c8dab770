/*
 * Checks the rules for what is fetched from each site: which address a relay path becomes, which
 * origins its scope holds, and which headers go with a request. Most tests begin with one set of
 * origins keyed by host name and pass it to resolve_relay or site_headers. Those results are built
 * from the origins given, as the last test shows by using a loopback address. A relay result holds
 * either a target or a refusal, and the tests look at which one is set before reading it.
 */
#include <gtest/gtest.h>

#include "proxy/sites.h"

namespace dw::proxy {
namespace {

// One site can own several keys: 8kun has a page host and a media host, and 2chan has three
// servers. The relay and header tests depend on that grouping.
SiteOrigins product_origins() {
  return SiteOrigins({{"fourchanApi", "https://a.4cdn.org"},
                      {"eightkun", "https://8kun.top"},
                      {"eightkunMedia", "https://media.8kun.top"},
                      {"lainchan", "https://lainchan.org"},
                      {"endchan", "https://endchan.net"},
                      {"kohlchan", "https://kohlchan.net"},
                      {"twochanMay", "https://may.2chan.net"},
                      {"twochanImg", "https://img.2chan.net"},
                      {"twochanDat", "https://dat.2chan.net"}});
}

TEST(ProxySites, RelayFetchesOnlyFromTheHostsOfTheSiteItNames) {
  struct Case {
    const char* site;
    const char* rest;
    const char* url;  // null: refused
    const char* host_key = "";
  };
  // The path picks the host. For 8kun, file_store/ goes to the media host and other paths to the
  // main one; for 2chan, the first segment names the server and is dropped, so may/b/src/1.jpg
  // becomes /b/src/1.jpg on the may host. Accepted escapes and queries are kept as written. Dot
  // segments, also when escaped as %2e%2E, empty segments, an escaped slash, backslashes,
  // fragments, spaces and line breaks are refused, as is a path that is empty before its query.
  const Case cases[] = {
      {"8kun", "file_store/abc.png", "https://media.8kun.top/file_store/abc.png", "eightkunMedia"},
      {"8kun", "file_store/thumb/abc.jpg", "https://media.8kun.top/file_store/thumb/abc.jpg", "eightkunMedia"},
      {"8kun", "tech/src/1.png", "https://8kun.top/tech/src/1.png", "eightkun"},
      {"lainchan", "%CE%BB/src/1.png", "https://lainchan.org/%CE%BB/src/1.png", "lainchan"},
      {"endchan", ".media/t_abc?board=g", "https://endchan.net/.media/t_abc?board=g", "endchan"},
      {"kohlchan", ".media/abc-imagepng.png", "https://kohlchan.net/.media/abc-imagepng.png", "kohlchan"},
      {"2chan", "may/b/src/1.jpg", "https://may.2chan.net/b/src/1.jpg", "twochanMay"},
      {"2chan", "img/b/thumb/1s.jpg", "https://img.2chan.net/b/thumb/1s.jpg", "twochanImg"},
      {"2chan", "dat/jun/src/1.webm", "https://dat.2chan.net/jun/src/1.webm", "twochanDat"},
      {"2chan", "jun/b/src/1.jpg", nullptr},   // a server the relay does not know
      {"2chan", "b/src/1.jpg", nullptr},       // no server named
      {"2chan", "may", nullptr},
      {"4chan", "g/1.jpg", nullptr},           // 4chan's files are not relayed
      {"example", "a.png", nullptr},
      {"lainchan", "../etc/passwd", nullptr},
      {"lainchan", "a/%2e%2E/b.png", nullptr},
      {"lainchan", "a/./b.png", nullptr},
      {"lainchan", "/evil.example/a.png", nullptr},
      {"lainchan", "a//b.png", nullptr},
      {"lainchan", "a%2Fb.png", nullptr},
      {"lainchan", "a\\b.png", nullptr},
      {"lainchan", "a.png#x", nullptr},
      {"lainchan", "a b.png", nullptr},
      {"lainchan", "a\r\nHost: x/b.png", nullptr},
      {"lainchan", "", nullptr},
      {"lainchan", "?q=1", nullptr},
  };
  SiteOrigins origins = product_origins();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.site) + " / " + c.rest);
    auto r = resolve_relay(c.site, c.rest, origins);
    // A null url marks a refusal row. Its exact status is left open, so long as it is an error.
    if (!c.url) {
      EXPECT_FALSE(r.target);
      ASSERT_TRUE(r.refusal);
      EXPECT_GE(r.refusal->status, 400);
      continue;
    }
    ASSERT_TRUE(r.target);
    EXPECT_EQ(r.target->url, c.url);
    EXPECT_EQ(r.target->host_key, c.host_key);
  }
}

TEST(ProxySites, RelayScopeIsEveryHostOfTheSiteAndNoOther) {
  SiteOrigins origins = product_origins();
  auto eightkun = resolve_relay("8kun", "file_store/a.png", origins);
  ASSERT_TRUE(eightkun.target);
  // The scope holds the main host as well, although this file's own address is on the media host.
  // The comparison is of vectors, so the order of the origins counts too.
  EXPECT_EQ(eightkun.target->scope, (std::vector<std::string>{"https://8kun.top", "https://media.8kun.top"}));
  auto twochan = resolve_relay("2chan", "may/b/src/1.jpg", origins);
  ASSERT_TRUE(twochan.target);
  EXPECT_EQ(twochan.target->scope,
            (std::vector<std::string>{"https://may.2chan.net", "https://img.2chan.net", "https://dat.2chan.net"}));
  auto lain = resolve_relay("lainchan", "a.png", origins);
  ASSERT_TRUE(lain.target);
  EXPECT_EQ(lain.target->scope, (std::vector<std::string>{"https://lainchan.org"}));
}

TEST(ProxySites, EachSiteGetsItsRefererAndUserAgent) {
  struct Case {
    const char* key;
    const char* referer;  // "" none
    bool browser_agent;
  };
  const Case cases[] = {
      {"fourchanApi", "", false},
      {"eightkun", "https://8kun.top/", true},
      {"eightkunMedia", "https://8kun.top/", true},
      {"lainchan", "https://lainchan.org/", true},
      {"endchan", "https://endchan.net/", false},
      {"kohlchan", "https://kohlchan.net/", true},
      {"twochanMay", "https://may.2chan.net/", true},
      {"twochanDat", "https://may.2chan.net/", true},
  };
  SiteOrigins origins = product_origins();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    Headers h = site_headers(c.key, origins, "Driftwell/1.2.3");
    // Names are matched whatever their case: this lookup is in lower case, while a later test
    // finds the same header as Referer.
    const std::string* referer = find_header(h, "referer");
    // An empty string in the row means the header must be absent, not merely empty.
    if (*c.referer) {
      ASSERT_TRUE(referer);
      EXPECT_EQ(*referer, c.referer);
    } else {
      EXPECT_FALSE(referer);
    }
    const std::string* agent = find_header(h, "user-agent");
    ASSERT_TRUE(agent);
    EXPECT_EQ(*agent, c.browser_agent ? std::string(kBrowserUserAgent) : "Driftwell/1.2.3");
  }
}

TEST(ProxySites, AnEnginesOwnHeadersStand) {
  Headers h = site_headers("kohlchan", product_origins(), "Driftwell/1",
                           {{"Referer", "https://kohlchan.net/b/"}, {"Cookie", "a=1"}});
  EXPECT_EQ(*find_header(h, "Referer"), "https://kohlchan.net/b/");
  EXPECT_EQ(*find_header(h, "Cookie"), "a=1");
  // Counting shows that the engine's Referer replaces the site's own. A lookup alone would not
  // notice a second one further down the list.
  EXPECT_EQ(std::count_if(h.begin(), h.end(), [](const HeaderField& x) { return equals_ignoring_case(x.first, "referer"); }),
            1);
}

TEST(ProxySites, LoopbackOriginsStandInForTheSitesHosts) {
  // Only the one key these calls need is set, so resolving for kohlchan must not require the other
  // sites' origins.
  SiteOrigins origins;
  origins.set("kohlchan", "http://127.0.0.1:28809");
  EXPECT_EQ(*find_header(site_headers("kohlchan", origins, "D"), "Referer"), "http://127.0.0.1:28809/");
  // The authority is the origin without its scheme, and it keeps the port.
  EXPECT_EQ(origins.authority("kohlchan"), "127.0.0.1:28809");
  auto r = resolve_relay("kohlchan", ".media/a.png", origins);
  ASSERT_TRUE(r.target);
  EXPECT_EQ(r.target->url, "http://127.0.0.1:28809/.media/a.png");
}

}  // namespace
}  // namespace dw::proxy
