// The proxy's token on native downloads: sent to the proxy's own origin,
// redirect hops included, and never to another host.
#include <gtest/gtest.h>

#include <algorithm>

#include "downloads/download_fixture.h"
#include "downloads/proxy_token.h"

namespace dw::test {
namespace {

// Makes server_ the proxy and adds other_, a second server on another port. Both lie in the scope,
// so a test that reaches other_ sees the token rule at work and not a scope refusal.
class DownloadToken : public DownloadTest {
 protected:
  void SetUp() override {
    DownloadTest::SetUp();
    // make_manager() reads proxy_origin_ and extra_scope_ when it builds the environment. The
    // manager made by the base SetUp() had neither, so both are set first and the manager is then
    // built anew.
    proxy_origin_ = server_.url("");
    extra_scope_ = {other_.url("/**")};
    manager_ = make_manager({});
  }

  // Returns only after the final event, so consecutive downloads in a test do not overlap.
  RecordedEvent download(const std::string& url, std::optional<std::string> token, const std::string& name) {
    const std::string id = downloads::downloads_start(manager_, url, (downloads_ / name).string(), std::nullopt, token);
    return final_event(id);
  }

  // The token each request to `server` carried, by path, in path order: the
  // server notes a request after answering it, on the thread that answered,
  // so a redirect's hop on a new connection can be noted before the redirect.
  static std::vector<std::pair<std::string, std::string>> seen(DownloadServer& server, std::size_t count) {
    // The result of the wait is not needed: after a timeout the list is too short and the caller's
    // comparison fails. Surplus requests already noted are returned too, so they fail it as well.
    eventually([&] { return server.tokens_seen().size() >= count; });
    auto all = server.tokens_seen();
    std::sort(all.begin(), all.end());
    return all;
  }

  DownloadServer other_;
  using Seen = std::vector<std::pair<std::string, std::string>>;
};

TEST_F(DownloadToken, RelayedFileOnTheProxyIsFetchedWithTheToken) {
  // This route answers 401 without the token, so completion already proves that it was sent.
  const RecordedEvent last = download(server_.url("/relay/5000"), "good", "relayed.jpg");
  ASSERT_EQ(last.name, "downloads://completed") << last.payload.dump();
  EXPECT_EQ(read_file(downloads_ / "relayed.jpg"), pattern_bytes(5000));
  EXPECT_EQ(seen(server_, 1), (Seen{{"/relay/5000", "good"}}));
}

TEST_F(DownloadToken, WithoutTheTokenTheProxyRefuses) {
  const RecordedEvent last = download(server_.url("/relay/10"), std::nullopt, "a.jpg");
  EXPECT_EQ(last.payload["error"], "download failed: HTTP 401 Unauthorized");
}

TEST_F(DownloadToken, TheTokenNeverGoesToAnotherOrigin) {
  // Another port of the same address is another origin.
  const RecordedEvent last = download(other_.url("/relay/10"), "good", "other.jpg");
  EXPECT_EQ(last.payload["error"], "download failed: HTTP 401 Unauthorized");
  // The request did arrive, and the empty second value shows that it carried no token.
  EXPECT_EQ(seen(other_, 1), (Seen{{"/relay/10", ""}}));
}

TEST_F(DownloadToken, RedirectHopsCarryTheTokenOnlyWhileTheyStayOnTheProxy) {
  const RecordedEvent away = download(server_.url("/redirect-to?to=" + other_.url("/bytes/300")), "good", "away.bin");
  ASSERT_EQ(away.name, "downloads://completed") << away.payload.dump();
  EXPECT_EQ(read_file(downloads_ / "away.bin"), pattern_bytes(300));
  EXPECT_EQ(seen(server_, 1), (Seen{{"/redirect-to", "good"}}));
  EXPECT_EQ(seen(other_, 1), (Seen{{"/bytes/300", ""}})) << "the token stayed behind";

  // The relative address resolves against the proxy, so this hop stays on its origin and needs the
  // token to be answered.
  const RecordedEvent home = download(server_.url("/redirect-to?to=/relay/20"), "good", "home.bin");
  ASSERT_EQ(home.name, "downloads://completed") << home.payload.dump();
  EXPECT_EQ(read_file(downloads_ / "home.bin"), pattern_bytes(20));
  // The server's list runs on through the test: one request from the first download and two from
  // this one. Sorting puts "/redirect-to" before "/relay/20".
  EXPECT_EQ(seen(server_, 3), (Seen{{"/redirect-to", "good"}, {"/redirect-to", "good"}, {"/relay/20", "good"}}));
}

TEST_F(DownloadToken, HopWithCredentialsIsRefusedAsTheFirstAddressWouldBe) {
  const std::string target = "http://user:pw@127.0.0.1:" + other_.url("/relay/10").substr(17);
  const RecordedEvent last = download(server_.url("/redirect-to?to=" + target), "good", "creds.bin");
  ASSERT_EQ(last.name, "downloads://failed");
  // The message is the one for a first address with credentials, without the "request failed"
  // prefix of a scope refusal.
  EXPECT_EQ(last.payload["error"], "url must not contain credentials");
  EXPECT_TRUE(other_.tokens_seen().empty()) << "the hop was never requested";
  EXPECT_FALSE(fs::exists(downloads_ / "creds.bin"));
}

TEST_F(DownloadToken, RedirectLoopOnTheProxyEndsAfterTheLimit) {
  downloads::TransferLimits limits;
  limits.max_redirects = 3;
  // Limits are copied into the environment when a manager is created, so changing them takes a new
  // one.
  manager_ = make_manager(limits);
  const RecordedEvent last = download(server_.url("/loop"), "good", "loop.bin");
  ASSERT_EQ(last.name, "downloads://failed");
  EXPECT_EQ(last.payload["error"], "request failed: error following redirect: more than 3 redirections for url (" +
                                       server_.url("/loop") + ")");
  // With a limit of 3, the fourth response is again a redirect, and it ends the download instead
  // of causing a fifth request.
  EXPECT_EQ(seen(server_, 4).size(), 4u) << "the first request and three redirections";
  EXPECT_FALSE(fs::exists(downloads_ / "loop.bin"));
}

TEST(ProxyOrigin, SameOriginComparesSchemeHostAndPortOnly) {
  struct Case {
    const char* url;
    const char* origin;
    bool same;
  } cases[] = {
      {"http://127.0.0.1:28113/api/img/8kun/a.jpg", "http://127.0.0.1:28113", true},
      {"https://Proxy.Example/api/x", "https://proxy.example", true},
      {"https://proxy.example:443/api/x", "https://proxy.example", true},
      {"http://proxy.example/api/x", "https://proxy.example", false},
      {"https://proxy.example:8443/api/x", "https://proxy.example", false},
      {"https://proxy.example.evil/api/x", "https://proxy.example", false},
      {"https://proxy.example@evil.example/api/x", "https://proxy.example", false},
      {"http://localhost:28113/api/x", "http://127.0.0.1:28113", false},
      {"ftp://proxy.example/x", "ftp://proxy.example", false},
      {"not a url", "https://proxy.example", false},
      {"https://proxy.example/x", "", false},
  };
  // The cases fix these rules: host names ignore case, and a missing port equals the scheme's
  // default, 443 for https. A longer host name that merely begins with the origin's does not
  // match, and text before an "@" is not the host. "localhost" is not resolved to 127.0.0.1. An
  // ftp address, an unreadable URL or an empty origin never matches, even when both sides look
  // alike.
  for (const auto& c : cases) EXPECT_EQ(downloads::same_origin(c.url, c.origin), c.same) << c.url << " vs " << c.origin;
}

TEST(ProxyOrigin, TokenHeaderOnlyForTheProxyAndOnlyAsOneLine) {
  const std::string proxy = "https://proxy.example";
  // Turns the list into one line of text, or an empty string when no header is to be sent, and
  // checks on each call that there is at most one.
  auto header = [&](const std::string& url, std::optional<std::string> token) {
    const net::HeaderList list = downloads::token_headers(url, proxy, token);
    EXPECT_LE(list.size(), 1u);
    return list.empty() ? std::string() : list[0].first + ": " + list[0].second;
  };
  EXPECT_EQ(header("https://proxy.example/api/img/a.jpg", "t0k"), "X-App-Token: t0k");
  EXPECT_EQ(header("https://i.example/a.jpg", "t0k"), "");
  EXPECT_EQ(header("https://proxy.example/api/img/a.jpg", std::nullopt), "");
  // A line break in the token would begin a second header line. Such a token is dropped whole, not
  // cut at the break.
  EXPECT_EQ(header("https://proxy.example/api/img/a.jpg", "t0k\r\nX-Evil: 1"), "");
}

}  // namespace
}  // namespace dw::test
