// Downloads reach only the HTTP URL scope, the same scope the HTTP service
// tests: a loopback canary outside it is never asked for anything, whether
// named directly or reached through a redirect from a host in the scope.
// The scope here holds the download server's origin (127.0.0.1 and its
// port); the canaries listen on other ports, one of them on [::1].
#include <gtest/gtest.h>

#include "downloads/download_fixture.h"

namespace dw::test {
namespace {

class DownloadScope : public DownloadTest {
 protected:
  std::string canary_url(const std::string& path) const { return canary_.url(path); }
  std::string v6_url(const std::string& path) const { return "http://[::1]:" + std::to_string(v6_.port()) + path; }
  std::string localhost_url(const std::string& path) const {
    return "http://localhost:" + std::to_string(canary_.port()) + path;
  }

  DownloadServer canary_;
  DownloadServer v6_{"::1"};
};

TEST_F(DownloadScope, UrlsOutsideTheScopeAreRefusedDirectlyAndOnEveryRedirectHop) {
  const std::string refused = "request failed: url not allowed on the configured scope: ";
  struct Case {
    std::string name, url, error;
    int in_scope_requests;  // what the server in the scope answered
  };
  const std::string file = "/bytes/64";
  const std::vector<Case> cases = {
      {"canary", canary_url(file), refused + canary_url(file), 0},
      {"canary as localhost", localhost_url(file), refused + localhost_url(file), 0},
      {"canary on [::1]", v6_url(file), refused + v6_url(file), 0},
      {"the scope's own port as localhost", "http://localhost:" + std::to_string(server_.port()) + file,
       refused + "http://localhost:" + std::to_string(server_.port()) + file, 0},
      {"redirect to the canary", server_.url("/redirect-to?to=" + canary_url(file)), refused + canary_url(file), 1},
      {"redirect to localhost", server_.url("/redirect-to?to=" + localhost_url(file)), refused + localhost_url(file), 1},
      {"redirect to [::1]", server_.url("/redirect-to?to=" + v6_url(file)), refused + v6_url(file), 1},
  };
  int answered = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dest = downloads_ / "canary.bin";
    const std::string id = downloads::downloads_start(manager_, c.url, dest.string(), {});
    const RecordedEvent last = final_event(id);
    ASSERT_EQ(last.name, "downloads://failed") << last.payload.dump();
    EXPECT_EQ(last.payload["error"], c.error);
    answered += c.in_scope_requests;
    EXPECT_TRUE(eventually([&] { return server_.tokens_seen().size() == static_cast<std::size_t>(answered); }));
    EXPECT_TRUE(fs::is_empty(downloads_));
  }
  EXPECT_TRUE(canary_.tokens_seen().empty()) << "the canary was asked";
  EXPECT_TRUE(v6_.tokens_seen().empty()) << "the [::1] canary was asked";
}

TEST_F(DownloadScope, RedirectInsideTheScopeIsFollowed) {
  const std::string id = start("/redirect-to?to=/bytes/300", downloads_ / "inside.bin");
  const RecordedEvent last = final_event(id);
  ASSERT_EQ(last.name, "downloads://completed") << last.payload.dump();
  EXPECT_EQ(read_file(downloads_ / "inside.bin"), pattern_bytes(300));
}

TEST_F(DownloadScope, WithoutAScopeNothingIsFetched) {
  downloads::DownloadEnvironment env = *manager_.env;
  env.http_scope = nullptr;
  const downloads::DownloadManager unscoped = manager_.with_environment(std::move(env));
  const std::string url = server_.url("/bytes/10");
  const std::string id = downloads::downloads_start(unscoped, url, (downloads_ / "a.bin").string(), {});
  EXPECT_EQ(final_event(id).payload["error"], "request failed: url not allowed on the configured scope: " + url);
  EXPECT_TRUE(server_.tokens_seen().empty());
}

}  // namespace
}  // namespace dw::test
