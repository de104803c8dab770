#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core_proxy_rig.h"

namespace dw::proxy::testing {
namespace {

using nlohmann::json;
using Kind = FetchOutcome::Kind;

const char* kChallengePage = "<!DOCTYPE html><html><head><title>Just a moment...</title></head><body></body></html>";

TEST(ProxyFailures, ASourcesFailureIsAStatusAKindAndASentenceNamingIt) {
  struct Case {
    const char* name;
    const char* source;  // the page's source value
    const char* path;    // where the engine asks for thread 1 of board b
    Scripted answer;
    int status;
    const char* kind;
    const char* says;  // part of the sentence
  };
  Headers html = {{"Content-Type", "text/html; charset=UTF-8"}};
  const char* vichan_thread = R"({"posts":[{"no":1,"resto":0,"time":1700000000,"com":"hi"}]})";
  const Case cases[] = {
      {"challenge 403", "kohlchan", "/b/res/1.json", {403, html, {kChallengePage}}, 403, "challenge",
       "Kohlchan answered with a browser check that Driftwell cannot pass."},
      {"challenge 503", "endchan", "/b/res/1.json", {503, html, {kChallengePage}}, 503, "challenge",
       "Endchan answered with a browser check"},
      {"challenge page with a success status", "8kun", "/b/res/1.json",
       {200, {{"Content-Type", "text/html"}}, {"\r\n  <html><body>Checking your browser</body></html>"}}, 502,
       "challenge", "8kun answered with a browser check"},
      {"json served as html is json", "8kun", "/b/res/1.json", {200, {{"Content-Type", "text/html"}}, {vichan_thread}},
       200, "", ""},
      {"a web page where data was expected", "lainchan", "/b/res/1.json", {200, html, {"<html>hello</html>"}}, 502,
       "malformed", "Lainchan"},
      {"gone thread", "lainchan", "/b/res/1.json", {404, html, {"<html>404</html>"}}, 404, "gone",
       "Lainchan no longer has this thread."},
      {"server error", "4chan", "/b/thread/1.json", {500, {}, {"oops"}}, 500, "upstream",
       "4chan answered with status 500."},
      {"not json at all", "4chan", "/b/thread/1.json", {200, {}, {"{\"posts\": [1, 2"}}, 502, "malformed", "4chan"},
      {"unreachable", "kohlchan", "/b/res/1.json", {200, {}, {}, Kind::Unreachable}, 502, "unreachable",
       "Driftwell could not reach Kohlchan at 127.0.0.1:1009."},
      {"time-out", "endchan", "/b/res/1.json", {200, {}, {}, Kind::TimedOut}, 504, "unreachable",
       "Endchan did not answer in time (127.0.0.1:1008)."},
      {"broken off", "endchan", "/b/res/1.json", {200, {}, {}, Kind::BrokenOff}, 502, "unreachable", "Endchan"},
      {"redirected away", "endchan", "/b/res/1.json", {200, {}, {}, Kind::RedirectRefused}, 502, "refused", "Endchan"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProxyRig rig(rig_settings(), ProxyRig::With::Adapters);
    std::string host = std::string(find_source(c.source)->data_host);
    rig.up.script[rig.url(host.c_str(), c.path)] = c.answer;
    std::string target = std::string("/api/b/thread/1.json?mode=minimal");
    if (std::string(c.source) != "4chan") target += std::string("&source=") + c.source;
    auto out = rig.get(target);
    rig.settle();
    ASSERT_EQ(rig.up.seen.size(), 1u);
    EXPECT_EQ(rig.up.seen[0].url, rig.url(host.c_str(), c.path));
    EXPECT_EQ(out->status, c.status) << out->text;
    EXPECT_EQ(out->failure(), c.kind);
    if (!*c.kind) continue;
    json body = json::parse(out->text);
    ASSERT_TRUE(body["error"].is_string());
    EXPECT_NE(body["error"].get<std::string>().find(c.says), std::string::npos) << body["error"];
    EXPECT_LT(out->text.size(), 400u);
    EXPECT_EQ(*find_header(out->headers, "Content-Type"), "application/json");
  }
}

TEST(ProxyFailures, AGone2chanThreadIsAGoneThread) {
  ProxyRig rig(rig_settings(), ProxyRig::With::Adapters);
  rig.up.script[rig.url("twochanMay", "/b/res/123.htm")] = {404, {{"Content-Type", "text/html"}}, {"<html></html>"}};
  rig.up.script[rig.url("twochanMay", "/b/futaba.php?mode=json&res=123")] = {
      200, {}, {R"({"die":"","dielong":"Thu, 01 Jan 1970 00:00:00 GMT","nowtime":1,"old":0})"}};
  auto out = rig.get("/api/b/thread/123.json?mode=minimal&source=2chan");
  rig.settle();
  EXPECT_EQ(out->status, 404);
  EXPECT_EQ(out->failure(), "gone");
}

TEST(ProxyFailures, AMissingBoardIsNotAGoneThread) {
  ProxyRig rig(rig_settings(), ProxyRig::With::Adapters);
  rig.up.script[rig.url("fourchanApi", "/zz/catalog.json")] = {404, {}, {""}};
  auto out = rig.get("/api/zz/catalog.json?mode=minimal");
  // A board 2chan's table does not have is refused without asking.
  auto unknown = rig.get("/api/catalog?board=nosuchboard&mode=minimal&source=2chan");
  rig.settle();
  for (auto* o : {out.get(), unknown.get()}) {
    EXPECT_EQ(o->status, 404);
    EXPECT_EQ(o->failure(), "missing");
  }
  EXPECT_EQ(rig.up.seen.size(), 1u);
}

TEST(ProxyFailures, TheEnginesVerdictIsSaidTheSameWay) {
  struct Case {
    EngineVerdict::Outcome outcome;
    int status;
    const char* kind;
  };
  for (const Case& c : {Case{EngineVerdict::Outcome::Gone, 404, "gone"},
                        Case{EngineVerdict::Outcome::Missing, 404, "missing"},
                        Case{EngineVerdict::Outcome::Challenge, 502, "challenge"},
                        Case{EngineVerdict::Outcome::TooLarge, 502, "too-large"},
                        Case{EngineVerdict::Outcome::Malformed, 502, "malformed"}}) {
    ProxyRig rig;
    rig.engines.outcome = c.outcome;
    auto out = rig.get("/api/b/thread/3.json?mode=minimal&source=2chan");
    rig.settle();
    EXPECT_EQ(out->status, c.status);
    EXPECT_EQ(out->failure(), c.kind);
    EXPECT_NE(out->text.find("2chan"), std::string::npos);
  }
}

TEST(ProxyFailures, AnAnswerPastTheBoundIsRefusedWithoutKeepingIt) {
  ProxySettings s = rig_settings();
  s.max_answer_bytes = 1000;
  ProxyRig rig(s);
  std::string url = rig.url("fourchanApi", "/g/catalog.json");
  rig.up.script[url] = {200, {}, {std::string(600, ' '), std::string(600, ' '), "[]"}};
  auto chunked = rig.get("/api/g/catalog.json?mode=minimal");
  rig.up.script[rig.url("fourchanApi", "/v/catalog.json")] = {200, {{"Content-Length", "5000000"}}, {"[]"}};
  auto announced = rig.get("/api/v/catalog.json?mode=minimal");
  rig.settle();
  for (auto* out : {chunked.get(), announced.get()}) {
    EXPECT_EQ(out->status, 502);
    EXPECT_EQ(out->failure(), "malformed");
  }
  EXPECT_EQ(rig.proxy->cache_entries(), 0u);
}

class ThrowingEngines : public FakeEngines {
 public:
  EngineVerdict translate(const AnswerQuery&, std::span<const StepAnswer>) const override {
    throw std::runtime_error("bad input");
  }
};

TEST(ProxyFailures, AnAdapterThatThrowsIsAMalformedAnswerNotACrash) {
  FakeClock clock;
  ManualExecutor exec;
  FakeFetcher up;
  ThrowingEngines engines;
  Proxy proxy(rig_settings(), engines, up, clock.clock(), exec.executor(), LocalToken(kTestToken));
  ProxyRequest r;
  r.target = "/api/g/catalog.json?mode=minimal";
  r.headers = {{"X-App-Token", kTestToken}};
  auto out = std::make_shared<RecordingSink>();
  proxy.handle(r, out);
  exec.run_all();
  EXPECT_EQ(out->status, 502);
  EXPECT_EQ(out->failure(), "malformed");
}

TEST(ProxyFailures, AFailedAnswerIsNotKeptAndTheNextCallerAsksAgain) {
  ProxyRig rig;
  std::string url = rig.url("kohlchan", "/b/catalog.json");
  rig.up.script[url] = {503, {{"Content-Type", "text/html"}}, {kChallengePage}};
  rig.get("/api/catalog?board=b&mode=minimal&source=kohlchan");
  rig.settle();
  rig.up.script[url] = {200, {}, {"[]"}};
  auto again = rig.get("/api/catalog?board=b&mode=minimal&source=kohlchan");
  rig.settle();
  EXPECT_EQ(again->status, 200);
  EXPECT_EQ(rig.up.seen.size(), 2u);
}

}  // namespace
}  // namespace dw::proxy::testing
