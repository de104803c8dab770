// Answers when the table cannot give a file, and how a request URL becomes
// the name reported in them.
#include <gtest/gtest.h>

#include "asset_test_support.h"

namespace dw::assets {
namespace {

using testing::FakeTable;
using testing::text_of;
using testing::url;

constexpr std::string_view kPolicy = "default-src 'self'";

// With no /index.html in the table, an unknown route has nothing to fall back to. The reported
// name has lost its leading slash and its query, so /board/g?x=1 becomes board/g.
TEST(ServeFailures, NoDocumentAnswers500WithTheName) {
  FakeTable fake;
  fake.add_file("/style.css", "body{}");
  const EmbeddedAssetTable table = fake.table();

  const AssetResponse res = serve_asset(table, url("/board/g?x=1"), kPolicy, testing::kOrigin);
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(res.header("Content-Type"), "text/plain");
  EXPECT_EQ(res.header("Access-Control-Allow-Origin"), testing::kOrigin);
  EXPECT_EQ(res.header("Content-Security-Policy"), "");
  EXPECT_EQ(text_of(res.body), "asset not found: board/g");
  // A file that is there is still served.
  EXPECT_EQ(serve_asset(table, url("/style.css"), kPolicy, testing::kOrigin).status, 200);
}

TEST(ServeFailures, UndecodableStreamsCountAsAbsent) {
  const std::vector<std::uint8_t> page = testing::brotli("<!doctype html><p>page</p>");
  // Cutting the end and adding a byte test both sides of the same rule: a stored stream must be
  // complete and must use up its input exactly.
  std::vector<std::uint8_t> truncated(page.begin(), page.end() - 2);
  std::vector<std::uint8_t> trailing = page;
  trailing.push_back(0);
  struct Case {
    std::string what;
    std::vector<std::uint8_t> index;
  };
  for (const Case& c : std::vector<Case>{{"garbage", {0xff, 0xff, 0xff, 0xff}},
                                         {"empty", {}},
                                         {"truncated stream", truncated},
                                         {"bytes after the stream", trailing}}) {
    SCOPED_TRACE(c.what);
    FakeTable fake;
    // The document gets the same bad bytes as the script, otherwise the request for broken.js
    // would be answered with the document and status 200. The good file shows that one bad entry
    // does not affect the others.
    fake.add("/index.html", c.index);
    fake.add("/broken.js", c.index);
    fake.add_file("/ok.js", "export {}");
    const EmbeddedAssetTable table = fake.table();
    EXPECT_FALSE(table.get("/index.html"));
    const AssetResponse res = serve_asset(table, url("/broken.js"), kPolicy, testing::kOrigin);
    EXPECT_EQ(res.status, 500);
    EXPECT_EQ(text_of(res.body), "asset not found: broken.js");
    EXPECT_EQ(serve_asset(table, url("/ok.js"), kPolicy, testing::kOrigin).status, 200);
  }
}

TEST(ServeFailures, UndecodableFileFallsBackToTheDocument) {
  FakeTable fake;
  fake.add_file("/index.html", "<!doctype html><p>page</p>");
  fake.add("/assets/broken.js", {1, 2, 3});
  // The table points at bytes held by fake, so fake must live until the response has been made.
  const AssetResponse res = serve_asset(fake.table(), url("/assets/broken.js"), kPolicy, testing::kOrigin);
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.header("Content-Type"), "text/html");
  EXPECT_EQ(text_of(res.body), "<!doctype html><p>page</p>");
}

TEST(ServeFailures, DocumentBodyIsReadAsUtf8) {
  FakeTable fake;
  // 0xff can never occur in UTF-8, so it is replaced by U+FFFD, the bytes EF BF BD. The valid
  // three-byte euro sign after it must come through unchanged.
  fake.add_file("/index.html", "<!doctype html>\xff<p>\xe2\x82\xac</p>");
  const AssetResponse res = serve_asset(fake.table(), url("/"), kPolicy, testing::kOrigin);
  EXPECT_EQ(text_of(res.body), "<!doctype html>\xEF\xBF\xBD<p>\xe2\x82\xac</p>");
}

// The name a URL asks for, as the 500 answer of an empty table reports it.
TEST(ServeFailures, RequestNameIsDecodedPercentAndUtf8) {
  // An empty table can serve nothing, so each request ends in the 500 answer and its body reveals
  // the name worked out from the URL.
  const EmbeddedAssetTable empty;
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string url, name;
  };
  // One trailing slash is removed before percent decoding, so /a/ gives "a" but /a%2F keeps its
  // slash. In /%%41 the first percent sign lacks two hex digits and stays, then %41 becomes A. A
  // cut-off sequence such as e2 82 gives one U+FFFD, while the invalid c0 af gives one for each
  // byte.
  const std::vector<Case> cases = {
      {url(""), "index.html"},
      {url("/"), "index.html"},
      {url("/?q"), "index.html"},
      {url("//"), ""},
      {url("/a/"), "a"},
      {url("/a//"), "a/"},
      {url("/a?b#c"), "a"},
      {url("/a#b?c"), "a"},
      {url("/a%2Fb"), "a/b"},
      {url("/a%2fb/"), "a/b"},
      {url("/a%2F"), "a/"},
      {url("/%41%4a%4A"), "AJJ"},
      {url("/%zz%4%"), "%zz%4%"},
      {url("/%%41"), "%A"},
      {url("/%00x"), std::string("\0x", 2)},
      {url("/%e2%82%ac"), "\xe2\x82\xac"},
      {url("/%ff"), fffd},
      {url("/%e2%82x"), fffd + "x"},
      {url("/%c0%af"), fffd + fffd},
      {url("/%ed%a0%80"), fffd + fffd + fffd},
      {url("/%f4%90%80%80"), fffd + fffd + fffd + fffd},
      {url("/%f0%9f%98%80"), "\xf0\x9f\x98\x80"},
      {url("/\xc3"), fffd},
      {url("/%2e%2e/x"), "../x"},
  };
  for (const Case& c : cases) {
    const AssetResponse res = serve_asset(empty, c.url, kPolicy, testing::kOrigin);
    EXPECT_EQ(res.status, 500);
    EXPECT_EQ(text_of(res.body), "asset not found: " + c.name) << c.url;
  }
}

// The page is served for the app's own host only; a web view sent to another
// host of the scheme, or any other URL, gets a refusal and no document.
TEST(ServeFailures, OnlyTheAppsOwnOriginIsServed) {
  FakeTable fake;
  fake.add_file("/index.html", "<!doctype html>");
  const EmbeddedAssetTable table = fake.table();
  const std::string origin(testing::kOrigin);
  // Adding 3 keeps the "://" itself, so that another host can be appended directly.
  const std::string scheme = origin.substr(0, origin.find("://") + 3);
  struct Case {
    std::string url;
    int status;
  };
  // Starting with the origin is not enough: what follows must be nothing, a slash, a query or a
  // fragment. Text such as .evil, :8080 or @evil would continue the authority part and name a
  // different place.
  const std::vector<Case> cases = {
      {origin, 200},
      {origin + "/board/g", 200},
      {origin + "?q", 200},
      {origin + "#top", 200},
      {scheme + "evil/", 403},
      {scheme + "evil", 403},
      {origin + ".evil/", 403},
      {origin + "evil/", 403},
      {origin + ":8080/", 403},
      {origin + "@evil/", 403},
      {scheme, 403},
      {"https://elsewhere.example/a", 403},
      {"driftwell:/localhost/a", 403},
  };
  for (const Case& c : cases) {
    const AssetResponse res = serve_asset(table, c.url, kPolicy, testing::kOrigin);
    EXPECT_EQ(res.status, c.status) << c.url;
    if (c.status == 403) {
      EXPECT_EQ(res.header("Content-Security-Policy"), "") << c.url;
      EXPECT_EQ(text_of(res.body), "only " + origin + " is served") << c.url;
    }
  }
}

}  // namespace
}  // namespace dw::assets
