/*
 * Checks how read_route turns a method and a request target into either a route or a refusal with
 * a status and a message. A table drives most of it: each row is read once, and its status column
 * decides whether the refusal or the route's fields are compared. Two further tests cover what the
 * table leaves out, the relay's untouched remainder and the limit on length. Nothing is carried
 * from one row to the next, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "proxy/route.h"

namespace dw::proxy {
namespace {

// The defaults let a refusal row stop after status. In a routed row an omitted field is still an
// expectation: leaving out board means the route's board must be empty.
struct RouteCase {
  const char* method;
  const char* target;
  int status;  // 0: routed
  RouteKind kind = RouteKind::Boards;
  const char* source = "";
  bool appstore = false;
  const char* board = "";
  std::uint64_t thread = 0;
};

TEST(ProxyRoute, ReadsEachAnswerOfTheProtocolAndRefusesTheRest) {
  // Many rows sit on either side of a rule. Without source the site is 4chan; %CE%BB is decoded to
  // two bytes, but %2F and %00 are refused after decoding too. Thread 9007199254740991, which is
  // 2^53 - 1, is the largest accepted, and one more gives 400. A known path with the wrong method
  // is 405, an unknown path 404.
  const RouteCase cases[] = {
      {"POST", "/api/auth/token", 0, RouteKind::Token},
      {"GET", "/api/auth/token", 405},
      {"GET", "/api/boards.json?mode=minimal", 0, RouteKind::Boards, "4chan"},
      {"GET", "/api/boards.json?mode=appstore&source=kohlchan", 0, RouteKind::Boards, "kohlchan", true},
      {"GET", "/api/boards.json", 400},
      {"GET", "/api/boards.json?mode=everything", 400},
      {"GET", "/api/boards.json?mode=minimal&source=reddit", 400},
      {"GET", "/api/g/catalog.json?mode=appstore", 0, RouteKind::Catalog, "4chan", true, "g"},
      {"GET", "/api/catalog?board=sec&mode=minimal&source=lainchan", 0, RouteKind::Catalog, "lainchan", false, "sec"},
      {"GET", "/api/catalog?board=%CE%BB&mode=minimal&source=lainchan", 0, RouteKind::Catalog, "lainchan", false,
       "\xCE\xBB"},
      {"GET", "/api/%CE%BB/thread/14298.json?mode=minimal&source=lainchan", 0, RouteKind::Thread, "lainchan", false,
       "\xCE\xBB", 14298},
      {"GET", "/api/b/thread/77.json?mode=minimal&source=kohlchan", 0, RouteKind::Thread, "kohlchan", false, "b", 77},
      {"GET", "/api/catalog?mode=minimal&source=lainchan", 400},
      {"GET", "/api/catalog?board=a+b&mode=minimal&source=8kun", 400},
      {"GET", "/api/..%2Fboards/catalog.json?mode=minimal", 400},
      {"GET", "/api/%2F/catalog.json?mode=minimal", 400},
      {"GET", "/api/g%00/catalog.json?mode=minimal", 400},
      {"GET", "/api/%FF/catalog.json?mode=minimal", 400},
      {"GET", "/api/g/thread/12a.json?mode=minimal", 400},
      {"GET", "/api/g/thread/-1.json?mode=minimal", 400},
      {"GET", "/api/g/thread/0.json?mode=minimal", 400},
      {"GET", "/api/g/thread/007.json?mode=minimal", 400},
      {"GET", "/api/g/thread/9007199254740991.json?mode=minimal", 0, RouteKind::Thread, "4chan", false, "g",
       9007199254740991ull},
      {"GET", "/api/g/thread/9007199254740992.json?mode=minimal", 400},
      {"GET", "/api/g/thread/99999999999999999999999.json?mode=minimal", 400},
      {"GET", "/api/g/thread/1.json.json?mode=minimal", 400},
      {"GET", "/api/g/res/1.json?mode=minimal", 404},
      {"GET", "/api/img/8kun/file_store/a.png", 0, RouteKind::Relay},
      // 2chan's board img is a board like any other, not the relay.
      {"GET", "/api/img/catalog.json?mode=minimal&source=2chan", 0, RouteKind::Catalog, "2chan", false, "img"},
      {"GET", "/api/img/thread/1201430039.json?mode=minimal&source=2chan", 0, RouteKind::Thread, "2chan", false, "img",
       1201430039},
      {"GET", "/api/img/thread/12a.json?mode=minimal&source=2chan", 400},
      {"GET", "/api/img/2chan/img/b/src/1.jpg", 0, RouteKind::Relay},
      {"POST", "/api/img/8kun/file_store/a.png", 405},
      {"POST", "/api/boards.json?mode=minimal", 405},
      {"GET", "/other/boards.json?mode=minimal", 404},
      {"GET", "/api/", 404},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.target);
    RouteResult r = read_route(c.method, c.target);
    if (c.status != 0) {
      EXPECT_FALSE(r.route);
      EXPECT_EQ(r.status, c.status);
      EXPECT_FALSE(r.message.empty());
      continue;
    }
    // A failed ASSERT leaves the whole test, so the rows after it are not run.
    ASSERT_TRUE(r.route) << r.message;
    EXPECT_EQ(r.route->kind, c.kind);
    // Rows of these two kinds name no source, so the comparisons below, which read through
    // route->source, are skipped for them.
    if (c.kind == RouteKind::Token || c.kind == RouteKind::Relay) continue;
    EXPECT_EQ(r.route->source->id, c.source);
    EXPECT_EQ(r.route->appstore, c.appstore);
    EXPECT_EQ(r.route->board, c.board);
    EXPECT_EQ(r.route->thread, c.thread);
  }
}

TEST(ProxyRoute, RelayKeepsThePathAndQueryAsSent) {
  RouteResult r = read_route("GET", "/api/img/endchan/.media/abc.png?board=%CE%BB&x=1");
  ASSERT_TRUE(r.route);
  EXPECT_EQ(r.route->relay_site, "endchan");
  // The escape stays as sent here, whereas the table expects the catalog's board parameter to be
  // decoded.
  EXPECT_EQ(r.route->relay_rest, ".media/abc.png?board=%CE%BB&x=1");
  // A site name with nothing after it is not a relay request.
  EXPECT_FALSE(read_route("GET", "/api/img/endchan").route);
}

TEST(ProxyRoute, RefusesAnOverlongAddress) {
  // The 32 characters in front make an otherwise ordinary board list request, so 10,032 in all is
  // refused for its length, with 414 and not 400.
  std::string target = "/api/boards.json?mode=minimal&x=" + std::string(10000, 'a');
  EXPECT_EQ(read_route("GET", target).status, 414);
}

}  // namespace
}  // namespace dw::proxy
