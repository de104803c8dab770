// The host's one HTTP client: each hop tested against the caller's policy,
// the protocols it speaks, headers made per hop, limits, and one client used
// from many threads.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/net/client.h"
#include "support/loopback_server.h"

namespace dw::test {
namespace {

using net::Result;
using Outcome = Result::Outcome;
using Kind = net::Hop::Kind;

// Answers every path; notes each request's path, X-Hop header and client port.
class NetServer {
 public:
  // Each handler notes its request before it answers, so seen() counts a request even when the
  // client gives up on the answer. Handlers run on the server's threads, hence the lock around
  // what they share.
  NetServer() {
    auto& routes = server_.server();
    routes.Get("/text", [this](const httplib::Request& req, httplib::Response& res) {
      note(req);
      res.set_header("ETag", "\"v1\"");
      res.set_header("Last-Modified", "Tue, 15 Nov 1994 12:45:26 GMT");
      res.set_content("hello", "text/plain");
    });
    // get_param_value gives the url already decoded once, so a redirect wrapped in another comes
    // out one layer per hop.
    routes.Get("/to", [this](const httplib::Request& req, httplib::Response& res) {
      note(req);
      res.status = std::stoi(req.has_param("status") ? req.get_param_value("status") : "302");
      res.set_header("Location", req.get_param_value("url"));
      // A redirect carries a body of its own, so a test can tell whether it was followed or handed
      // back.
      res.set_content("moved", "text/plain");
    });
    // set_content states a Content-Length, so the client can learn the size before a byte of the
    // body arrives.
    routes.Get(R"(/sized/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
      note(req);
      res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "application/octet-stream");
    });
    routes.Get(R"(/chunked/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
      note(req);
      const std::size_t n = std::stoul(req.matches[1]);
      // No length is stated here. The provider is called again with the offset reached so far: for
      // 9000 it writes nine blocks of 1000, and the call at offset 9000 ends the body.
      res.set_chunked_content_provider("application/octet-stream", [n](std::size_t offset, httplib::DataSink& sink) {
        if (offset >= n) {
          sink.done();
          return true;
        }
        std::string block(std::min<std::size_t>(1000, n - offset), 'y');
        return sink.write(block.data(), block.size());
      });
    });
    routes.Get("/stall", [this](const httplib::Request& req, httplib::Response& res) {
      note(req);
      // Taken only after note() has returned, as note() locks the same mutex. The wait gives it up
      // while it sleeps, so note() and seen() still work during a stall.
      std::unique_lock<std::mutex> l(mu_);
      released_.wait_for(l, std::chrono::seconds(20), [this] { return release_; });
      res.set_content("late", "text/plain");
    });
    server_.start();
  }
  // Handlers waiting in /stall are let go before the server is stopped; one left waiting would
  // hold its thread for up to 20 seconds.
  ~NetServer() {
    {
      // Set under the mutex, or a handler that had just found it false and was about to sleep
      // could miss the notify.
      std::lock_guard<std::mutex> l(mu_);
      release_ = true;
    }
    released_.notify_all();
    server_.stop();
  }

  std::string url(const std::string& path) const { return server_.url(path); }
  int port() const { return server_.port(); }

  struct Seen {
    std::string path, hop_header;
    // Two requests with the same client port came over the same connection.
    int client_port;
  };
  // Returns a copy, so a test can index it while handlers go on adding.
  std::vector<Seen> seen() {
    std::lock_guard<std::mutex> l(mu_);
    return seen_;
  }

 private:
  void note(const httplib::Request& req) {
    std::lock_guard<std::mutex> l(mu_);
    seen_.push_back({req.path, req.get_header_value("X-Hop"), req.remote_port});
  }

  // Declared first, so destroyed last, after the mutex and list its handlers use; that is why the
  // destructor stops it explicitly.
  LoopbackServer server_;
  std::mutex mu_;
  std::condition_variable released_;
  bool release_ = false;
  std::vector<Seen> seen_;
};

// A url that does not parse fails the test but still returns a request, with its url left at the
// default; a fatal ASSERT cannot be used in a function that returns a value.
net::Request get(const std::string& url) {
  net::Request r;
  auto parsed = authority::Url::parse(url);
  EXPECT_TRUE(parsed) << url;
  if (parsed) r.url = std::move(*parsed.url);
  return r;
}

// A policy whose scope is the origins given.
net::RequestPolicy scoped_to(std::vector<int> ports) {
  net::RequestPolicy p;
  // An empty string lets the url through; any other text refuses it and comes back as the hop's
  // detail. The ports are captured by copy because the policy outlives this call.
  p.scope = [ports](const authority::Url& u) -> std::string {
    for (int port : ports)
      if (u.host() == "127.0.0.1" && u.port() == port) return "";
    return "outside: " + u.serialize();
  };
  return p;
}

// Escapes what would end or split a query value. The percent sign is among them so that nesting
// works: a colon becomes %3A, then %253A in the outer redirect, and each hop decodes one layer.
std::string encoded(const std::string& url) {
  std::string out;
  for (char c : url) {
    if (c == '%' || c == ':' || c == '/' || c == '?' || c == '&' || c == '=') {
      // Room for the percent sign, two hex digits and the terminating null.
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

// Each test gets two fresh servers with empty lists, but the client is shared by the whole
// process, so its idle connections can outlast a test.
class NetClient : public ::testing::Test {
 protected:
  Result fetch(const std::string& url, const net::RequestPolicy& policy, net::CollectSink& sink) {
    return net::Client::shared().perform(get(url), policy, sink);
  }
  // The target is escaped whole, so it may itself be a result of to(), which is how the tests
  // build chains of redirects.
  std::string to(const NetServer& s, const std::string& target, int status = 302) {
    return s.url("/to?status=" + std::to_string(status) + "&url=" + encoded(target));
  }

  NetServer home_, away_;
};

// The requests each server saw matter as much as the outcome: a refused hop must be stopped before
// its host is asked, not after.
TEST_F(NetClient, EveryHopIsTestedAgainstTheCallersScope) {
  const std::string home_text = home_.url("/text"), away_text = away_.url("/text");
  struct Case {
    std::string name, url;
    Outcome outcome;
    Kind refused_by;  // when refused
    // Left empty where the wording is not checked.
    std::string detail;
    std::size_t home_requests, away_requests;
  };
  // In "second hop leaving", home answers two redirects and the refusal comes before a third
  // request, so home counts 2 and away still 0.
  const std::vector<Case> cases = {
      {"in scope", home_text, Outcome::Complete, Kind::Follow, "", 1, 0},
      {"redirect in scope", to(home_, home_text), Outcome::Complete, Kind::Follow, "", 2, 0},
      {"first url outside", away_text, Outcome::Refused, Kind::OutOfScope, "outside: " + away_text, 0, 0},
      {"redirect leaving the scope", to(home_, away_text), Outcome::Refused, Kind::OutOfScope, "outside: " + away_text, 1, 0},
      {"307 leaving the scope", to(home_, away_text, 307), Outcome::Refused, Kind::OutOfScope, "outside: " + away_text, 1, 0},
      {"second hop leaving", to(home_, to(home_, away_text)), Outcome::Refused, Kind::OutOfScope, "outside: " + away_text, 2, 0},
      {"hop with credentials", to(home_, "http://u:p@127.0.0.1:" + std::to_string(home_.port()) + "/text"),
       Outcome::Refused, Kind::Credentials, "", 1, 0},
      {"hop to ftp", to(home_, "ftp://127.0.0.1:" + std::to_string(home_.port()) + "/text"), Outcome::Refused,
       Kind::Protocol, "scheme ftp not supported", 1, 0},
      {"hop to file", to(home_, "file:///etc/passwd"), Outcome::Refused, Kind::BadLocation, "file URLs are not supported", 1, 0},
      {"hop to ws", to(home_, "ws://127.0.0.1:" + std::to_string(home_.port()) + "/text"), Outcome::Refused,
       Kind::Protocol, "scheme ws not supported", 1, 0},
  };
  // The server lives through all the cases and its list only grows, so the counts are summed: 1,
  // 3, 3, 4, 5, 7 and so on up to 11.
  std::size_t home_total = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    net::CollectSink sink;
    const Result r = fetch(c.url, scoped_to({home_.port()}), sink);
    EXPECT_EQ(r.outcome, c.outcome) << r.error;
    if (c.outcome == Outcome::Complete) {
      EXPECT_EQ(sink.body, "hello");
      ASSERT_TRUE(r.head);
      // The head belongs to the last hop, so its url is the one that answered, not the one first
      // asked for.
      EXPECT_EQ(r.head->url, home_text);
    } else {
      EXPECT_EQ(r.hop.kind, c.refused_by);
      if (!c.detail.empty()) EXPECT_EQ(r.hop.detail, c.detail);
      EXPECT_EQ(sink.body, "") << "nothing of a refused transfer reaches the sink";
    }
    home_total += c.home_requests;
    EXPECT_EQ(home_.seen().size(), home_total);
  }
  EXPECT_TRUE(away_.seen().empty()) << "a host outside the scope was asked";
}

TEST_F(NetClient, RedirectRuleCountsHopsAndCanHandBackTheRedirect) {
  net::RequestPolicy policy;
  policy.redirects.max_hops = 2;
  net::CollectSink two, three;
  // Two redirects and then the text: exactly at the limit, which is still allowed.
  EXPECT_EQ(fetch(to(home_, to(home_, home_.url("/text"))), policy, two).outcome, Outcome::Complete);
  const Result r = fetch(to(home_, to(home_, to(home_, home_.url("/text")))), policy, three);
  EXPECT_EQ(r.outcome, Outcome::Refused);
  EXPECT_EQ(r.hop.kind, Kind::TooMany);
  // Counts the hops followed; the refused third is not among them.
  EXPECT_EQ(r.hops, 2);

  // With following off, a redirect is a complete answer like any other, with its own status,
  // Location and body.
  policy.redirects.follow = false;
  net::CollectSink kept;
  const Result handed = fetch(to(home_, home_.url("/text"), 301), policy, kept);
  ASSERT_EQ(handed.outcome, Outcome::Complete);
  EXPECT_EQ(handed.head->status, 301);
  EXPECT_EQ(handed.head->header("location"), home_.url("/text"));
  EXPECT_EQ(kept.body, "moved");
}

TEST_F(NetClient, OnlyHttpAndHttpsAreSpokenAndHttpsOnlyRefusesPlainHttp) {
  struct Case {
    std::string url;
    bool https_only;
    std::string detail;
  };
  // The refusal rests on the url alone, so the first three cases need no server behind them.
  for (const Case& c : {Case{"ftp://127.0.0.1:1/x", false, "scheme ftp not supported"},
                        Case{"wss://127.0.0.1:1/", false, "scheme wss not supported"},
                        Case{"data:text/plain,x", false, "scheme data not supported"},
                        Case{home_.url("/text"), true, "scheme http not supported"}}) {
    SCOPED_TRACE(c.url);
    net::RequestPolicy policy;
    policy.https_only = c.https_only;
    net::CollectSink sink;
    const Result r = fetch(c.url, policy, sink);
    EXPECT_EQ(r.outcome, Outcome::Refused);
    EXPECT_EQ(r.hop.kind, Kind::Protocol);
    EXPECT_EQ(r.hop.detail, c.detail);
  }
  net::RequestPolicy https_only;
  https_only.https_only = true;
  net::CollectSink sink;
  const Result hop = fetch(to(away_, home_.url("/text")), https_only, sink);
  EXPECT_EQ(hop.outcome, Outcome::Refused) << "the first url is plain http too";
  EXPECT_TRUE(home_.seen().empty());
  EXPECT_TRUE(away_.seen().empty());
}

TEST_F(NetClient, HeadersPerHopAreMadeFromTheHopsOwnUrl) {
  net::RequestPolicy policy;
  const int home_port = home_.port();
  policy.hop_headers = [home_port](const authority::Url& u) {
    net::HeaderList h;
    if (u.port() == home_port) h.emplace_back("X-Hop", "home");
    h.emplace_back("X-Bad", "a\r\nX-Injected: 1");  // never sent: it would end the line
    return h;
  };
  net::CollectSink sink;
  // home -> away -> home: the header goes to home only, on each of its hops.
  const Result r = fetch(to(home_, to(away_, home_.url("/text"))), policy, sink);
  ASSERT_EQ(r.outcome, Outcome::Complete) << r.error;
  // Two hops make three requests: two to home and one to away.
  EXPECT_EQ(r.hops, 2);
  const auto home_seen = home_.seen();
  ASSERT_EQ(home_seen.size(), 2u);
  EXPECT_EQ(home_seen[0].hop_header, "home");
  EXPECT_EQ(home_seen[1].hop_header, "home");
  const auto away_seen = away_.seen();
  ASSERT_EQ(away_seen.size(), 1u);
  // get_header_value gives an empty string for a header that was not sent.
  EXPECT_EQ(away_seen[0].hop_header, "");
}

TEST_F(NetClient, TheHeadCarriesTheValidatorsAndTheBodyIsCapped) {
  net::RequestPolicy policy;
  policy.max_body = 5000;
  struct Case {
    std::string path;
    Outcome outcome;
    // The most bytes that may reach the sink, and the exact number when the transfer completes.
    std::size_t body;
  };
  // 5000 is the cap itself and passes. /sized/5001 is refused on its stated length, so nothing
  // reaches the sink; /chunked/9000 states none, so up to 5000 bytes may arrive before it is cut
  // off.
  for (const Case& c : {Case{"/text", Outcome::Complete, 5}, Case{"/sized/5000", Outcome::Complete, 5000},
                        Case{"/sized/5001", Outcome::TooLarge, 0}, Case{"/chunked/4000", Outcome::Complete, 4000},
                        Case{"/chunked/9000", Outcome::TooLarge, 5000}}) {
    SCOPED_TRACE(c.path);
    net::CollectSink sink;
    const Result r = fetch(home_.url(c.path), policy, sink);
    EXPECT_EQ(r.outcome, c.outcome) << r.error;
    EXPECT_LE(sink.body.size(), c.body);
    if (c.outcome == Outcome::Complete) EXPECT_EQ(sink.body.size(), c.body);
  }
  net::CollectSink sink;
  const Result r = fetch(home_.url("/text"), policy, sink);
  ASSERT_TRUE(r.head);
  EXPECT_EQ(r.head->status, 200);
  // Sent as ETag and asked for in lower case: header names are matched without regard to case.
  EXPECT_EQ(r.head->header("etag"), "\"v1\"");
  EXPECT_EQ(r.head->header("Last-Modified"), "Tue, 15 Nov 1994 12:45:26 GMT");
  EXPECT_EQ(r.head->header("content-type"), "text/plain");
  EXPECT_EQ(r.head->content_length, 5u);
}

TEST_F(NetClient, TheWholeTimeOutEndsAStalledAnswerAndCancellingEndsItSooner) {
  net::RequestPolicy policy;
  // Far below the 20 seconds /stall may wait, so the client's limit is what ends the transfer.
  policy.timeouts.whole = std::chrono::milliseconds(300);
  net::CollectSink sink;
  EXPECT_EQ(fetch(home_.url("/stall"), policy, sink).outcome, Outcome::TimedOut);

  // The flag is set by one thread while the transfer reads it through cancelled(), so it is
  // atomic.
  struct Cancelling : net::CollectSink {
    std::atomic<bool> stop{false};
    bool cancelled() override { return stop.load(); }
  } cancelling;
  std::thread canceller([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The timed-out request above is already in the list, so a second entry means this transfer
    // has reached the server. The deadline ends the loop even if it never does, so join() cannot
    // hang.
    while (home_.seen().size() < 2 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    cancelling.stop = true;
  });
  // Uses a default policy, as the 300 ms limit above could end the transfer before the cancelling
  // does.
  const Result r = net::Client::shared().perform(get(home_.url("/stall")), net::RequestPolicy{}, cancelling);
  canceller.join();
  EXPECT_EQ(r.outcome, Outcome::Cancelled);
}

TEST_F(NetClient, OneClientServesManyThreadsAndReusesConnectionsAcrossThem) {
  // One after another on different threads: the second reuses the first's connection.
  for (int i = 0; i < 2; ++i) {
    // Joined at once, so the first thread's transfer is over before the second starts and its
    // connection is free to be taken up.
    std::thread([&] {
      net::CollectSink sink;
      EXPECT_EQ(fetch(home_.url("/text"), net::RequestPolicy{}, sink).outcome, Outcome::Complete);
    }).join();
  }
  const auto first_two = home_.seen();
  ASSERT_EQ(first_two.size(), 2u);
  EXPECT_EQ(first_two[0].client_port, first_two[1].client_port) << "a new connection for the second thread";

  // At once from many threads: each gets its whole answer.
  constexpr int kThreads = 12;
  std::atomic<int> complete{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      net::CollectSink sink;
      // Odd threads ask home, even ones away. Each asks for its own size, 20000 to 20011, so an
      // answer given to the wrong thread shows up as a wrong length.
      const Result r = fetch((i % 2 ? home_ : away_).url("/sized/" + std::to_string(20000 + i)), net::RequestPolicy{}, sink);
      if (r.complete() && sink.body.size() == static_cast<std::size_t>(20000 + i)) ++complete;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(complete.load(), kThreads);
  EXPECT_GE(net::Client::shared().idle_handles(), 1u);
}

// Calls next_hop directly, without a network, so each rule is seen alone.
TEST(NetPolicy, NextHopTestsTargetCountSyntaxThenTheUrl) {
  net::RequestPolicy policy;
  policy.redirects.max_hops = 3;
  policy.scope = [](const authority::Url& u) { return u.host() == "in.example" ? "" : "out"; };
  struct Case {
    int hops_done;
    std::string location;
    Kind kind;
  };
  // Two hops done of three still leaves one; three done does not. A user name alone counts as
  // credentials, and the ftp case is refused although its host is in scope. The last case is
  // followed because parsing puts scheme and host in lower case before the scope compares them.
  for (const Case& c : {Case{0, "", Kind::NoLocation}, Case{3, "https://in.example/", Kind::TooMany},
                        Case{2, "https://in.example/", Kind::Follow}, Case{0, "https://in.example\\@x/", Kind::BadLocation},
                        Case{0, "https://a@in.example/", Kind::Credentials}, Case{0, "ftp://in.example/", Kind::Protocol},
                        Case{0, "https://out.example/", Kind::OutOfScope}, Case{0, "HTTPS://IN.EXAMPLE/x", Kind::Follow}}) {
    SCOPED_TRACE(c.location);
    EXPECT_EQ(net::next_hop(policy, c.hops_done, c.location).kind, c.kind);
  }
}

}  // namespace
}  // namespace dw::test
