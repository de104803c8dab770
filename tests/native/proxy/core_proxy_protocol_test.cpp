#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core_proxy_rig.h"
#include "proxy/engines/text_encoding.h"

namespace dw::proxy::testing {
namespace {

using nlohmann::json;

const char* kFourchanBoards =
    R"({"boards":[{"board":"g","title":"Technology","ws_board":1},{"board":"b","title":"Random","ws_board":0},)"
    R"({"board":"q","title":"Unmarked"}]})";

TEST(ProxyProtocol, TheTokenIsLocalAndEveryOtherRequestNeedsIt) {
  ProxyRig rig;
  ProxyRequest ask;
  ask.method = "POST";
  ask.target = "/api/auth/token";
  ask.headers = {{"Content-Type", "application/json"}};
  ask.body = R"({"deviceId":"d-1","platform":"linux","appVersion":"desktop"})";
  auto sink = std::make_shared<RecordingSink>();
  rig.proxy->handle(ask, sink);
  ASSERT_EQ(sink->status, 200);
  json answer = json::parse(sink->text);
  EXPECT_EQ(answer["token"], kTestToken);
  EXPECT_GT(answer["expiresIn"].get<int>(), 120);

  struct Case {
    const char* content_type;
    const char* body;
    int status;
  };
  for (const Case& c : {Case{"text/plain", "{}", 415}, Case{"application/json", "not json", 400},
                        Case{"application/json", R"({"deviceId":""})", 400}, Case{"application/json", "[]", 400}}) {
    SCOPED_TRACE(c.body);
    ask.headers = {{"Content-Type", c.content_type}};
    ask.body = c.body;
    auto refused = std::make_shared<RecordingSink>();
    rig.proxy->handle(ask, refused);
    EXPECT_EQ(refused->status, c.status);
  }

  for (const char* token : {"", "wrong", "token-for-the-proxy-core-tests-1"}) {
    SCOPED_TRACE(token);
    ProxyRequest r;
    r.target = "/api/boards.json?mode=minimal";
    if (*token) r.headers = {{"x-app-token", token}};
    auto out = std::make_shared<RecordingSink>();
    rig.proxy->handle(r, out);
    EXPECT_EQ(out->status, 401);
    EXPECT_TRUE(json::parse(out->text).contains("error"));
  }
  rig.settle();
  EXPECT_TRUE(rig.up.seen.empty()) << "neither the token nor a refused request asks a source";
}

TEST(ProxyProtocol, AppstoreLeavesOutAndRefusesEveryBoardNotMarkedWorkSafe) {
  ProxyRig rig;
  rig.up.script[rig.url("fourchanApi", "/boards.json")] = {200, {}, {kFourchanBoards}};
  rig.up.script[rig.url("fourchanApi", "/g/catalog.json")] = {200, {}, {R"([{"page":1,"threads":[]}])"}};

  auto minimal = rig.get("/api/boards.json?mode=minimal");
  auto appstore = rig.get("/api/boards.json?mode=appstore");
  auto worksafe = rig.get("/api/g/catalog.json?mode=appstore");
  auto nsfw = rig.get("/api/b/catalog.json?mode=appstore");
  auto unmarked = rig.get("/api/q/thread/5.json?mode=appstore");
  auto unlisted = rig.get("/api/zz/catalog.json?mode=appstore");
  rig.settle();

  EXPECT_EQ(json::parse(minimal->text)["boards"].size(), 3u);
  json kept = json::parse(appstore->text)["boards"];
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0]["board"], "g");
  EXPECT_EQ(worksafe->status, 200);
  EXPECT_EQ(worksafe->text, R"([{"page":1,"threads":[]}])");
  for (auto* refused : {nsfw.get(), unmarked.get(), unlisted.get()}) EXPECT_EQ(refused->status, 403);
  // The list was asked for once; no refused board's catalog or thread was.
  EXPECT_EQ(rig.up.urls(), (std::vector<std::string>{rig.url("fourchanApi", "/boards.json"),
                                                     rig.url("fourchanApi", "/g/catalog.json")}));
}

// The work-safe mark of a board is read from the list its source gave last,
// for a while: a thread opened after the list has aged past the fresh window
// does not wait for the list to be asked again (at 4chan's pacing, a whole
// second), while a board the list held does not mark work-safe is checked
// against a new list.
TEST(ProxyProtocol, AppstoreReadsAWorkSafeMarkFromTheListHeldWithoutAskingAgain) {
  ProxyRig rig;
  rig.up.script[rig.url("fourchanApi", "/boards.json")] = {200, {}, {kFourchanBoards}};
  rig.up.script[rig.url("fourchanApi", "/g/thread/5.json")] = {200, {}, {R"({"posts":[{"no":5}]})"}};
  rig.get("/api/boards.json?mode=appstore");
  rig.settle();
  rig.clock.now += std::chrono::minutes(2);
  auto opened_at = rig.clock.now;
  auto thread = rig.get("/api/g/thread/5.json?mode=appstore");
  auto nsfw = rig.get("/api/b/catalog.json?mode=appstore");
  rig.settle();
  EXPECT_EQ(thread->status, 200);
  EXPECT_EQ(nsfw->status, 403);
  EXPECT_EQ(rig.up.urls(), (std::vector<std::string>{rig.url("fourchanApi", "/boards.json"),
                                                     rig.url("fourchanApi", "/g/thread/5.json"),
                                                     rig.url("fourchanApi", "/boards.json")}));
  EXPECT_EQ(rig.up.times[1], opened_at) << "the thread waited for the list";

  // Past the while, the list is asked for first again.
  rig.clock.now += std::chrono::hours(1);
  rig.get("/api/g/thread/5.json?mode=appstore");
  rig.settle();
  ASSERT_EQ(rig.up.urls().size(), 5u);
  EXPECT_EQ(rig.up.urls()[3], rig.url("fourchanApi", "/boards.json"));
}

TEST(ProxyProtocol, MinimalServesEveryBoardWithoutAskingForTheList) {
  ProxyRig rig;
  rig.up.script[rig.url("fourchanApi", "/b/thread/9.json")] = {200, {}, {R"({"posts":[{"no":9}]})"}};
  auto thread = rig.get("/api/b/thread/9.json?mode=minimal");
  rig.settle();
  EXPECT_EQ(thread->status, 200);
  EXPECT_EQ(rig.up.urls(), (std::vector<std::string>{rig.url("fourchanApi", "/b/thread/9.json")}));
}

TEST(ProxyProtocol, AFixedBoardListTakesNoRequestAndIsFilteredToo) {
  ProxyRig rig;
  auto appstore = rig.get("/api/boards.json?mode=appstore&source=lainchan");
  auto refused = rig.get("/api/catalog?board=r&mode=appstore&source=lainchan");
  rig.settle();
  json boards = json::parse(appstore->text)["boards"];
  ASSERT_EQ(boards.size(), 1u);
  EXPECT_EQ(boards[0]["board"], "sec");
  EXPECT_EQ(refused->status, 403);
  EXPECT_TRUE(rig.up.seen.empty());
}

TEST(ProxyProtocol, TheBoardListIsTranslatedOncePerAnswerOfItsSource) {
  ProxyRig rig;
  rig.up.script[rig.url("fourchanApi", "/boards.json")] = {200, {}, {kFourchanBoards}};
  for (int i = 0; i < 5; ++i) rig.get("/api/g/catalog.json?mode=appstore");
  rig.settle();
  // One list translation, one catalog translation for the five callers.
  EXPECT_EQ(rig.engines.translations.load(), 2);
}

TEST(ProxyProtocol, SourcesHeadersReachTheSourceAndThePagesDoNot) {
  ProxyRig rig;
  rig.get("/api/g/catalog.json?mode=minimal", true);
  rig.get("/api/catalog?board=b&mode=minimal&source=kohlchan");
  rig.get("/api/catalog?board=b&mode=minimal&source=endchan");
  rig.get("/api/b/thread/5.json?mode=minimal&source=2chan");
  rig.settle();
  ASSERT_EQ(rig.up.seen.size(), 5u);
  std::map<std::string, const FetchRequest*> by_url;
  for (const auto& r : rig.up.seen) {
    by_url[r.url] = &r;
    EXPECT_FALSE(find_header(r.headers, "X-Driftwell-Background")) << r.url;
    EXPECT_FALSE(find_header(r.headers, "X-App-Token")) << r.url;
  }
  const auto& fourchan = *by_url.at(rig.url("fourchanApi", "/g/catalog.json"));
  EXPECT_EQ(*find_header(fourchan.headers, "User-Agent"), "Driftwell/9.8.7");
  EXPECT_FALSE(find_header(fourchan.headers, "Referer"));
  const auto& kohl = *by_url.at(rig.url("kohlchan", "/b/catalog.json"));
  EXPECT_EQ(*find_header(kohl.headers, "Referer"), "http://127.0.0.1:1009/");
  EXPECT_EQ(*find_header(kohl.headers, "User-Agent"), kBrowserUserAgent);
  const auto& end = *by_url.at(rig.url("endchan", "/b/catalog.json"));
  EXPECT_EQ(*find_header(end.headers, "Referer"), "http://127.0.0.1:1008/");
  EXPECT_EQ(*find_header(end.headers, "User-Agent"), "Driftwell/9.8.7");
  const auto& futaba = *by_url.at(rig.url("twochanMay", "/b/futaba.php?mode=json&res=5"));
  EXPECT_EQ(*find_header(futaba.headers, "Cookie"), "cxyl=14x6x0x0x0");
  EXPECT_EQ(*find_header(futaba.headers, "Referer"), "http://127.0.0.1:1010/");
  for (const auto& r : rig.up.seen) {
    EXPECT_EQ(r.scope.size(), 1u) << r.url;
    EXPECT_EQ(r.connect_timeout, std::chrono::seconds(10));
    EXPECT_EQ(r.total_timeout, std::chrono::seconds(30));
  }
}

}  // namespace
}  // namespace dw::proxy::testing

namespace dw::proxy::testing {
namespace {

// 4chan's answers reach the page as the bytes the source sent, also when the
// answer is served again from the cache or after a 304, and repaired where a
// string's bytes are not UTF-8.
TEST(ProxyProtocol, FourChanAnswersReachThePageAsSentOrRepaired) {
  ProxyRig rig(rig_settings(), ProxyRig::With::Adapters);
  const std::string thread = " {\"posts\":[{\"no\":5,\"com\":\"caf\xC3\xA9 <br>\"}]}\n";
  const std::string broken = "{\"posts\":[{\"no\":6,\"name\":\"a\xFF\"}]}";
  Scripted five{200, {{"Content-Type", "application/json"}, {"ETag", "\"v1\""}}, {thread.substr(0, 9), thread.substr(9)}};
  five.not_modified_for_etag = "\"v1\"";
  rig.up.script[rig.url("fourchanApi", "/g/thread/5.json")] = five;
  rig.up.script[rig.url("fourchanApi", "/g/thread/6.json")] = {200, {}, {broken}};
  auto first = rig.get("/api/g/thread/5.json?mode=minimal");
  auto repaired = rig.get("/api/g/thread/6.json?mode=minimal");
  rig.settle();
  auto cached = rig.get("/api/g/thread/5.json?mode=minimal");
  rig.settle();
  rig.clock.now += std::chrono::seconds(11);
  auto revalidated = rig.get("/api/g/thread/5.json?mode=minimal");
  rig.settle();
  ASSERT_EQ(rig.up.seen.size(), 3u) << "the cached answer was not asked again, the stale one was";
  for (auto* out : {first.get(), cached.get(), revalidated.get()}) {
    EXPECT_EQ(out->status, 200);
    EXPECT_EQ(out->text, thread);
  }
  EXPECT_EQ(repaired->status, 200);
  EXPECT_EQ(repaired->text, repair_utf8(broken));
}

}  // namespace
}  // namespace dw::proxy::testing
