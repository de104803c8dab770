/*
 * Runs the fetcher against real loopback servers and checks how each transfer ends. A request
 * carries its headers, the origins it may visit and a body limit; the fetcher passes the head and
 * body to a sink and returns the outcome. One server plays the site, another a host outside the
 * scope, and a third is shut down to leave a port with no listener.
 */
#include <gtest/gtest.h>

#include "proxy/client_fetcher.h"
#include "support/loopback_server.h"

namespace dw::proxy {
namespace {

// Returns true from both calls so that the sink never stops a transfer itself.
struct Collect : FetchSink {
  FetchHead got;
  std::string text;
  bool head(const FetchHead& h) override {
    got = h;
    return true;
  }
  bool body(std::string_view b) override {
    text.append(b);
    return true;
  }
};

std::string origin_of(const test::LoopbackServer& s) { return "http://127.0.0.1:" + std::to_string(s.port()); }

TEST(ProxyClientFetcher, StaysOnTheSitesHostsAtEveryHop) {
  test::LoopbackServer site, elsewhere;
  elsewhere.server().Get("/canary", [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/plain"); });
  elsewhere.start();
  std::string away = elsewhere.url("/canary");
  site.server().Get("/file", [](const httplib::Request& req, httplib::Response& res) {
    res.set_header("ETag", "\"e1\"");
    res.set_content("agent=" + req.get_header_value("User-Agent"), "image/png");
  });
  site.server().Get("/here", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/file"); });
  site.server().Get("/away", [away](const httplib::Request&, httplib::Response& res) { res.set_redirect(away); });
  site.server().Get("/big", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(5000, 'b'), "application/octet-stream");
  });
  site.start();

  struct Case {
    const char* path;
    FetchOutcome::Kind kind;
    const char* body;
  };
  // /here ends with the same body as /file, which shows that the User-Agent is sent again after a
  // redirect.
  const Case cases[] = {
      {"/file", FetchOutcome::Kind::Done, "agent=Driftwell/1"},
      {"/here", FetchOutcome::Kind::Done, "agent=Driftwell/1"},
      {"/away", FetchOutcome::Kind::RedirectRefused, ""},
      {"/big", FetchOutcome::Kind::TooLarge, ""},
  };
  ClientFetcher fetcher;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    FetchRequest r;
    r.url = site.url(c.path);
    r.headers = {{"User-Agent", "Driftwell/1"}};
    // An origin includes the port, the only thing that sets the two servers apart.
    r.scope = {origin_of(site)};
    // Lets the short answers through and stops /big, which is 5000 bytes.
    r.max_body = 1000;
    Collect sink;
    std::atomic<bool> cancelled{false};
    FetchOutcome out = fetcher.fetch(r, sink, cancelled);
    EXPECT_EQ(out.kind, c.kind) << out.detail;
    if (c.kind != FetchOutcome::Kind::Done) continue;
    EXPECT_EQ(sink.got.status, 200);
    EXPECT_EQ(sink.text, c.body);
    EXPECT_EQ(*find_header(sink.got.headers, "etag"), "\"e1\"");
  }
}

TEST(ProxyClientFetcher, AHostThatIsNotThereIsUnreachable) {
  // Starting a server and letting it go yields a port number that was free a moment ago.
  int port;
  {
    test::LoopbackServer gone;
    gone.start();
    port = gone.port();
  }  // nothing listens there now
  FetchRequest r;
  r.url = "http://127.0.0.1:" + std::to_string(port) + "/x";
  r.scope = {"http://127.0.0.1:" + std::to_string(port)};
  Collect sink;
  std::atomic<bool> cancelled{false};
  EXPECT_EQ(ClientFetcher().fetch(r, sink, cancelled).kind, FetchOutcome::Kind::Unreachable);
}

}  // namespace
}  // namespace dw::proxy
