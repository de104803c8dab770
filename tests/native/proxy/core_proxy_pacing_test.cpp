#include <gtest/gtest.h>

#include "core_proxy_rig.h"

namespace dw::proxy::testing {
namespace {

using namespace std::chrono_literals;

std::string catalog(const char* board) { return std::string("/api/") + board + "/catalog.json?mode=minimal"; }
std::string other_catalog(const char* board, const char* source) {
  return std::string("/api/catalog?board=") + board + "&mode=minimal&source=" + source;
}

TEST(ProxyPacing, FourchanIsAskedOnceASecondOtherHostsTwiceAndTheFirstAtOnce) {
  ProxyRig rig;
  TimePoint t0 = rig.clock.now;
  for (const char* b : {"a", "b", "c"}) rig.get(catalog(b));
  for (const char* b : {"x", "y", "z"}) rig.get(other_catalog(b, "lainchan"));
  rig.settle();
  std::map<std::string, std::vector<TimePoint>> by_host;
  for (std::size_t i = 0; i < rig.up.seen.size(); ++i)
    by_host[rig.up.seen[i].url.substr(0, 21)].push_back(rig.up.times[i]);
  EXPECT_EQ(by_host["http://127.0.0.1:1001"], (std::vector<TimePoint>{t0, t0 + 1s, t0 + 2s}));
  EXPECT_EQ(by_host["http://127.0.0.1:1007"], (std::vector<TimePoint>{t0, t0 + 500ms, t0 + 1000ms}));
}

TEST(ProxyPacing, TheIntervalIsASetting) {
  ProxySettings s = rig_settings();
  s.fourchan_interval = 20ms;
  ProxyRig rig(s);
  TimePoint t0 = rig.clock.now;
  rig.get(catalog("a"));
  rig.get(catalog("b"));
  rig.settle();
  EXPECT_EQ(rig.up.times, (std::vector<TimePoint>{t0, t0 + 20ms}));
}

TEST(ProxyPacing, WhatAUserWaitsForGoesAheadOfEveryQueuedBackgroundRequest) {
  ProxyRig rig;
  for (const char* b : {"a", "b", "c", "d"}) rig.get(catalog(b), true);  // a starts at once
  auto user = rig.get(catalog("g"));
  rig.settle();
  EXPECT_EQ(rig.up.urls(), (std::vector<std::string>{
                               rig.url("fourchanApi", "/a/catalog.json"), rig.url("fourchanApi", "/g/catalog.json"),
                               rig.url("fourchanApi", "/b/catalog.json"), rig.url("fourchanApi", "/c/catalog.json"),
                               rig.url("fourchanApi", "/d/catalog.json")}));
  EXPECT_EQ(user->status, 200);
}

TEST(ProxyPacing, AUserRequestForAQueuedBackgroundAnswerPromotesItAndSharesItsTransfer) {
  ProxyRig rig;
  std::vector<std::shared_ptr<RecordingSink>> background;
  for (const char* b : {"a", "b", "c", "d"}) background.push_back(rig.get(catalog(b), true));
  auto user = rig.get(catalog("d"));
  rig.settle();
  EXPECT_EQ(rig.up.urls(), (std::vector<std::string>{
                               rig.url("fourchanApi", "/a/catalog.json"), rig.url("fourchanApi", "/d/catalog.json"),
                               rig.url("fourchanApi", "/b/catalog.json"), rig.url("fourchanApi", "/c/catalog.json")}));
  EXPECT_EQ(user->status, 200);
  EXPECT_EQ(background[3]->status, 200);
}

TEST(ProxyPacing, CallersOfOneAnswerInFlightShareOneTransfer) {
  ProxyRig rig;
  auto first = rig.get(catalog("g"));
  rig.proxy->pump();  // in flight, not yet answered
  auto second = rig.get(catalog("g"), true);
  auto third = rig.get(catalog("g"));
  rig.settle();
  EXPECT_EQ(rig.up.seen.size(), 1u);
  for (auto* s : {first.get(), second.get(), third.get()}) {
    EXPECT_EQ(s->status, 200);
    EXPECT_EQ(s->text, "{}");
  }
}

TEST(ProxyPacing, ACancelledRequestLeavesTheQueueUnlessAnotherCallerWaits) {
  ProxyRig rig;
  rig.get(catalog("a"), true);
  auto gone = rig.send(catalog("b"), true);
  auto shared_one = rig.send(catalog("c"), true);
  auto shared_two = rig.get(catalog("c"), true);
  rig.proxy->cancel(gone.id);
  rig.proxy->cancel(shared_one.id);
  rig.settle();
  EXPECT_EQ(rig.up.urls(), (std::vector<std::string>{rig.url("fourchanApi", "/a/catalog.json"),
                                                     rig.url("fourchanApi", "/c/catalog.json")}));
  EXPECT_FALSE(gone.sink->answered());
  EXPECT_FALSE(shared_one.sink->answered());
  EXPECT_EQ(shared_two->status, 200);
}

TEST(ProxyPacing, TheBackgroundQueueIsBoundedAndAUserRequestStillGetsIn) {
  ProxySettings s = rig_settings();
  s.background_cap = 2;
  ProxyRig rig(s);
  rig.get(catalog("a"), true);  // in flight at once
  rig.get(catalog("b"), true);
  rig.get(catalog("c"), true);
  auto over = rig.get(catalog("d"), true);
  auto user = rig.get(catalog("e"));
  EXPECT_EQ(over->status, 503);
  EXPECT_EQ(over->failure(), "busy");
  rig.settle();
  EXPECT_EQ(user->status, 200);
  EXPECT_EQ(rig.up.seen.size(), 4u);
}

TEST(ProxyPacing, AYoungAnswerIsServedAgainAndAnOlderOneIsAskedForConditionally) {
  ProxyRig rig;
  std::string url = rig.url("kohlchan", "/b/catalog.json");
  rig.up.script[url] = {200, {{"ETag", "\"v1\""}, {"Last-Modified", "Tue, 01 Dec 2026 10:00:00 GMT"}}, {"[1]"}};
  rig.up.script[url].not_modified_for_etag = "\"v1\"";
  rig.get(other_catalog("b", "kohlchan"));
  rig.settle();
  rig.clock.advance(4s);
  auto young = rig.get(other_catalog("b", "kohlchan"));
  EXPECT_EQ(young->text, "[1]");  // at once, from the cache
  EXPECT_EQ(rig.up.seen.size(), 1u);

  rig.clock.advance(26s);  // a page refreshing every 30 seconds
  auto old = rig.get(other_catalog("b", "kohlchan"));
  rig.settle();
  ASSERT_EQ(rig.up.seen.size(), 2u);
  EXPECT_EQ(*find_header(rig.up.seen[1].headers, "If-None-Match"), "\"v1\"");
  EXPECT_EQ(*find_header(rig.up.seen[1].headers, "If-Modified-Since"), "Tue, 01 Dec 2026 10:00:00 GMT");
  EXPECT_EQ(old->status, 200);
  EXPECT_EQ(old->text, "[1]");  // the 304 stands for the kept answer

  rig.clock.advance(4s);  // the 304 made it young again
  rig.get(other_catalog("b", "kohlchan"));
  EXPECT_EQ(rig.up.seen.size(), 2u);
}

TEST(ProxyPacing, AFourchanThreadIsAskedForNoMoreOftenThanEveryTenSeconds) {
  ProxyRig rig;
  TimePoint t0 = rig.clock.now;
  const char* thread = "/api/g/thread/1.json?mode=minimal";
  rig.get(thread);
  rig.settle();
  rig.clock.advance(7s);
  auto cached = rig.get(thread);
  EXPECT_EQ(cached->status, 200);
  EXPECT_EQ(rig.up.seen.size(), 1u);
  // A failed answer is not kept, and still the thread waits out its interval.
  rig.up.script[rig.url("fourchanApi", "/g/thread/2.json")] = {500, {}, {"oops"}};
  rig.get("/api/g/thread/2.json?mode=minimal");
  rig.settle();
  rig.clock.advance(1s);
  TimePoint second_try = rig.clock.now;
  rig.get("/api/g/thread/2.json?mode=minimal");
  rig.settle();
  ASSERT_EQ(rig.up.times.size(), 3u);
  EXPECT_EQ(rig.up.times[0], t0);
  EXPECT_EQ(rig.up.times[2], rig.up.times[1] + 10s);
  EXPECT_GT(rig.up.times[2], second_try);
}

// A catalog read in the background (Home's pictures) is neither kept nor
// translated for later; what a page asks for itself, and threads whoever
// asks, are.
TEST(ProxyPacing, WhatIsKeptFollowsWhoAskedAndForWhat) {
  struct Case {
    const char* name;
    std::string target;
    bool background;
    bool joined_by_user;
    std::size_t kept;
  };
  const std::vector<Case> cases = {
      {"4chan catalog, background", catalog("g"), true, false, 0},
      {"4chan catalog, page", catalog("g"), false, false, 1},
      {"4chan catalog, background joined by the page", catalog("g"), true, true, 1},
      {"other source's catalog, background", other_catalog("x", "lainchan"), true, false, 0},
      {"other source's catalog, page", other_catalog("x", "lainchan"), false, false, 1},
      {"4chan thread, background", "/api/g/thread/2.json?mode=minimal", true, false, 1},
  };
  for (const auto& c : cases) {
    ProxyRig rig;
    rig.get(catalog("busy"), true);  // holds 4chan's lane, so the case's request waits in the queue
    auto first = rig.get(c.target, c.background);
    if (c.joined_by_user) rig.get(c.target);
    rig.settle();
    EXPECT_EQ(first->status, 200) << c.name;
    EXPECT_EQ(rig.proxy->cache_entries(), c.kept) << c.name;
    bool other_source = c.target.find("source=") != std::string::npos;
    if (other_source) EXPECT_EQ(rig.proxy->translations_kept(), c.kept) << c.name;
  }
}

TEST(ProxyPacing, TheCacheKeepsToItsBound) {
  ProxySettings s = rig_settings();
  s.cache_bytes = 64 * 1024;
  s.other_interval = 0ms;
  ProxyRig rig(s);
  for (int i = 0; i < 40; ++i) {
    std::string board = "b" + std::to_string(i);
    rig.up.script[rig.url("endchan", "/" + board + "/catalog.json")] = {200, {}, {std::string(8000, ' ') + "[]"}};
    rig.get(other_catalog(board.c_str(), "endchan"));
  }
  rig.settle();
  EXPECT_LE(rig.proxy->cache_bytes(), 64u * 1024);
  EXPECT_GT(rig.proxy->cache_entries(), 3u);
}

}  // namespace
}  // namespace dw::proxy::testing
