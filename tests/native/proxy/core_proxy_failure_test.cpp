#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core_proxy_rig.h"

namespace dw::proxy::testing {
namespace {

using nlohmann::json;
using Kind = UpstreamOutcome::Kind;

const char* kChallengePage = "<!DOCTYPE html><html><head><title>Just a moment...</title></head><body></body></html>";

TEST(ProxyFailures, ASourcesFailureIsAStatusAKindAndASentenceNamingIt) {
  struct Case {
    const char* name;
    const char* source;  // the page's source value
    const char* path;    // the upstream path the fake engines ask for
    Scripted answer;
    int status;
    const char* kind;
    const char* says;  // part of the sentence
  };
  Headers html = {{"Content-Type", "text/html; charset=UTF-8"}};
  const Case cases[] = {
      {"challenge 403", "kohlchan", "/b/thread/1.json", {403, html, {kChallengePage}}, 403, "challenge",
       "Kohlchan answered with a browser check that Driftwell cannot pass."},
      {"challenge 503", "endchan", "/b/thread/1.json", {503, html, {kChallengePage}}, 503, "challenge",
       "Endchan answered with a browser check"},
      {"html where json was expected", "8kun", "/b/thread/1.json",
       {200, {{"Content-Type", "text/html"}}, {"\r\n  <html><body>Checking your browser</body></html>"}}, 502,
       "challenge", "8kun answered with a browser check"},
      {"json served as html is json", "8kun", "/b/thread/1.json",
       {200, {{"Content-Type", "text/html"}}, {R"({"posts":[]})"}}, 200, "", ""},
      {"gone thread", "lainchan", "/b/thread/1.json", {404, html, {"<html>404</html>"}}, 404, "gone",
       "Lainchan no longer has this thread."},
      {"server error", "4chan", "/b/thread/1.json", {500, {}, {"oops"}}, 500, "upstream", "4chan answered with status 500."},
      {"a 403 that is not a page", "4chan", "/b/thread/1.json", {403, {{"Content-Type", "application/json"}}, {"{}"}},
       403, "upstream", "4chan answered with status 403."},
      {"unreachable", "kohlchan", "/b/thread/1.json", {200, {}, {}, Kind::Unreachable}, 502, "unreachable",
       "Driftwell could not reach Kohlchan at 127.0.0.1:1009."},
      {"time-out", "endchan", "/b/thread/1.json", {200, {}, {}, Kind::TimedOut}, 504, "unreachable",
       "Endchan did not answer in time (127.0.0.1:1008)."},
      {"broken off", "endchan", "/b/thread/1.json", {200, {}, {}, Kind::BrokenOff}, 502, "unreachable", "Endchan"},
      {"redirected away", "endchan", "/b/thread/1.json", {200, {}, {}, Kind::RedirectRefused}, 502, "refused",
       "Endchan"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProxyRig rig;
    std::string host = std::string(find_source(c.source)->data_host);
    rig.up.script[rig.url(host.c_str(), c.path)] = c.answer;
    std::string target = std::string("/api/b/thread/1.json?mode=minimal");
    if (std::string(c.source) != "4chan") target += std::string("&source=") + c.source;
    auto out = rig.get(target);
    rig.settle();
    EXPECT_EQ(out->status, c.status);
    EXPECT_EQ(out->failure(), c.kind);
    if (!*c.kind) continue;
    json body = json::parse(out->text);
    ASSERT_TRUE(body["error"].is_string());
    EXPECT_NE(body["error"].get<std::string>().find(c.says), std::string::npos) << body["error"];
    EXPECT_LT(out->text.size(), 400u);
    EXPECT_EQ(*find_header(out->headers, "Content-Type"), "application/json");
  }
}

TEST(ProxyFailures, AMissingCatalogIsTheSourcesStatusNotAGoneThread) {
  ProxyRig rig;
  rig.up.script[rig.url("fourchanApi", "/zz/catalog.json")] = {404, {}, {""}};
  auto out = rig.get("/api/zz/catalog.json?mode=minimal");
  rig.settle();
  EXPECT_EQ(out->status, 404);
  EXPECT_EQ(out->failure(), "upstream");
}

TEST(ProxyFailures, TheEnginesVerdictIsSaidTheSameWay) {
  struct Case {
    Translation::Outcome outcome;
    int status;
    const char* kind;
  };
  for (const Case& c : {Case{Translation::Outcome::Gone, 404, "gone"},
                        Case{Translation::Outcome::Challenge, 502, "challenge"},
                        Case{Translation::Outcome::Malformed, 502, "malformed"}}) {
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
  Translation translate(const AnswerQuery&, std::span<const StepAnswer>) const override {
    throw std::runtime_error("bad input");
  }
};

TEST(ProxyFailures, AnAdapterThatThrowsIsAMalformedAnswerNotACrash) {
  FakeClock clock;
  ManualExecutor exec;
  FakeUpstream up;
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
