#include <gtest/gtest.h>

#include "core_proxy_rig.h"

namespace dw::proxy::testing {
namespace {

TEST(ProxyRelay, StreamsAFileFromTheSitesHostWithTheSitesHeaders) {
  ProxyRig rig;
  std::string url = rig.url("eightkunMedia", "/file_store/abc.webm");
  rig.up.script[url] = {200, {{"Content-Type", "video/webm"}, {"Content-Length", "9"}, {"Set-Cookie", "x=1"}},
                        {"one", "two", "six"}};
  auto out = rig.get("/api/img/8kun/file_store/abc.webm");
  rig.settle();
  ASSERT_EQ(rig.up.seen.size(), 1u);
  const FetchRequest& asked = rig.up.seen[0];
  EXPECT_EQ(asked.url, url);
  EXPECT_EQ(asked.scope, (std::vector<std::string>{"http://127.0.0.1:1005", "http://127.0.0.1:1006"}));
  EXPECT_EQ(*find_header(asked.headers, "Referer"), "http://127.0.0.1:1005/");
  EXPECT_EQ(asked.max_body, 64u << 20);
  EXPECT_FALSE(find_header(asked.headers, "X-App-Token"));
  EXPECT_EQ(out->status, 200);
  EXPECT_EQ(out->text, "onetwosix");
  EXPECT_TRUE(out->complete);
  EXPECT_EQ(*find_header(out->headers, "Content-Type"), "video/webm");
  EXPECT_FALSE(find_header(out->headers, "Set-Cookie"));
}

TEST(ProxyRelay, AFilePastTheBoundIsCutOff) {
  ProxySettings s = rig_settings();
  s.max_relay_bytes = 10;
  ProxyRig rig(s);
  rig.up.script[rig.url("lainchan", "/sec/src/big.mp4")] = {200, {{"Content-Type", "video/mp4"}},
                                                             {"123456", "789012", "never"}};
  auto streamed = rig.get("/api/img/lainchan/sec/src/big.mp4");
  rig.up.script[rig.url("lainchan", "/sec/src/huge.mp4")] = {
      200, {{"Content-Type", "video/mp4"}, {"Content-Length", "11"}}, {"x"}};
  auto announced = rig.get("/api/img/lainchan/sec/src/huge.mp4");
  rig.settle();
  EXPECT_EQ(streamed->status, 200);
  EXPECT_EQ(streamed->text, "123456");
  EXPECT_FALSE(streamed->complete);
  EXPECT_EQ(announced->status, 502);
  EXPECT_EQ(announced->failure(), "too-large");
}

TEST(ProxyRelay, FailuresOfAFileAreSaidPlainly) {
  struct Case {
    const char* name;
    Scripted answer;
    int status;
    const char* kind;
  };
  Headers html = {{"Content-Type", "text/html"}};
  const Case cases[] = {
      {"missing file", {404, {}, {""}}, 404, "gone"},
      {"thumbnail answered as a page", {200, html, {"<html>no such file</html>"}}, 404, "gone"},
      {"challenge", {503, html, {"<html>checking</html>"}}, 503, "challenge"},
      {"server error", {500, {}, {""}}, 500, "upstream"},
      {"redirected off the site", {200, {}, {}, FetchOutcome::Kind::RedirectRefused}, 502, "refused"},
      {"unreachable", {200, {}, {}, FetchOutcome::Kind::Unreachable}, 502, "unreachable"},
      {"time-out", {200, {}, {}, FetchOutcome::Kind::TimedOut}, 504, "unreachable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProxyRig rig;
    rig.up.script[rig.url("kohlchan", "/.media/t_abc")] = c.answer;
    auto out = rig.get("/api/img/kohlchan/.media/t_abc");
    rig.settle();
    EXPECT_EQ(out->status, c.status);
    EXPECT_EQ(out->failure(), c.kind);
    EXPECT_NE(out->text.find("Kohlchan"), std::string::npos);
    EXPECT_EQ(out->ends, 1);
  }
}

TEST(ProxyRelay, ARefusedPathAsksNoHost) {
  ProxyRig rig;
  for (const char* target : {"/api/img/lainchan/../x", "/api/img/nowhere/a.png", "/api/img/2chan/b/src/1.jpg"}) {
    SCOPED_TRACE(target);
    auto out = rig.get(target);
    EXPECT_GE(out->status, 400);
  }
  rig.settle();
  EXPECT_TRUE(rig.up.seen.empty());
}

TEST(ProxyRelay, ACancelledFileStopsAndAQueuedOneNeverStarts) {
  ProxySettings s = rig_settings();
  s.media_in_flight = 1;
  ProxyRig rig(s);
  std::string first = rig.url("endchan", "/.media/a.webm");
  rig.up.script[first] = {200, {{"Content-Type", "video/webm"}}, {"aa", "bb", "cc"}};
  auto running = rig.send("/api/img/endchan/.media/a.webm");
  auto queued = rig.send("/api/img/endchan/.media/b.webm", true);
  rig.proxy->cancel(queued.id);
  rig.settle();
  EXPECT_EQ(rig.up.urls(), (std::vector<std::string>{first}));
  EXPECT_FALSE(queued.sink->answered());
  EXPECT_TRUE(running.sink->complete);

  // A page that stops reading after the first piece stops the transfer.
  struct StopAfterOne : RecordingSink {
    bool body(std::string_view b) override {
      RecordingSink::body(b);
      return false;
    }
  };

  auto stopping = std::make_shared<StopAfterOne>();
  ProxyRequest r;
  r.target = "/api/img/endchan/.media/a.webm";
  r.headers = {{"X-App-Token", kTestToken}};
  rig.proxy->handle(r, stopping);
  rig.settle();
  EXPECT_EQ(stopping->text, "aa");
  EXPECT_FALSE(stopping->complete);
}

TEST(ProxyRelay, AFileCancelledOnItsWayStopsItsTransfer) {
  ProxyRig rig;
  rig.up.script[rig.url("endchan", "/.media/a.webm")] = {200, {{"Content-Type", "video/webm"}}, {"aa", "bb"}};
  auto sent = rig.send("/api/img/endchan/.media/a.webm");
  ASSERT_EQ(rig.exec.tasks.size(), 1u);  // started
  rig.proxy->cancel(sent.id);
  rig.settle();
  EXPECT_EQ(sent.sink->heads, 0);
  EXPECT_TRUE(sent.sink->text.empty());
}

TEST(ProxyRelay, FilesOfOneHostComeSeveralAtOnceAndAUsersFirst) {
  ProxySettings s = rig_settings();
  s.media_in_flight = 2;
  ProxyRig rig(s);
  for (const char* f : {"a", "b", "c"}) rig.get(std::string("/api/img/kohlchan/.media/") + f, true);
  rig.get("/api/img/kohlchan/.media/user");
  rig.proxy->pump();
  EXPECT_EQ(rig.exec.tasks.size(), 2u);  // two at once, no interval between them
  rig.settle();
  EXPECT_EQ(rig.up.urls(), (std::vector<std::string>{rig.url("kohlchan", "/.media/a"), rig.url("kohlchan", "/.media/b"),
                                                     rig.url("kohlchan", "/.media/user"),
                                                     rig.url("kohlchan", "/.media/c")}));
}

}  // namespace
}  // namespace dw::proxy::testing
