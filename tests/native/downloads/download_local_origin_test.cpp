// Downloads from the origin answered in the process (the built-in proxy's
// relay): handed to it with the token, past the same scope, into the file.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "downloads/download_fixture.h"
#include "core/services/local_origin.h"

namespace dw::test {
namespace {

constexpr const char* kLocal = "https://proxy.driftwell.invalid";

// Answers each request with the same 200000 pattern bytes, whatever its target, from a thread of
// its own, and records the request for the test to inspect.
class FileOrigin : public services::LocalOrigin {
 public:
  // Destroying a std::thread that is still joinable ends the process, so every reply is run to its
  // end first.
  ~FileOrigin() override {
    for (auto& t : threads_) t.join();
  }
  // The returned number is the count of requests so far, so the first is 1 and none repeats. The
  // lock covers both vectors.
  std::uint64_t start(services::LocalRequest request, std::shared_ptr<services::LocalReply> reply) override {
    std::lock_guard<std::mutex> l(mu);
    requests.push_back(request);
    // The thread holds its own share of the reply, which keeps it alive until end() has returned.
    threads_.emplace_back([reply] {
      std::string body = pattern_bytes(200'000);
      reply->head(200, {{"Content-Type", "image/png"}, {"Content-Length", std::to_string(body.size())}});
      // The body goes out in four pieces: three of 65536 bytes and a last one of 3392, so the file
      // is right only if the pieces are appended in order.
      for (std::size_t at = 0; at < body.size(); at += 65536)
        reply->body(reinterpret_cast<const std::uint8_t*>(body.data()) + at, std::min<std::size_t>(65536, body.size() - at));
      reply->end(true);
    });
    return requests.size();
  }
  // Does nothing: a cancelled reply still runs to its end on its thread.
  void cancel(std::uint64_t) override {}
  // Guards requests, which tests must lock before reading because start() may run on another
  // thread.
  std::mutex mu;
  std::vector<services::LocalRequest> requests;

 private:
  std::vector<std::thread> threads_;
};

class DownloadLocalOrigin : public DownloadTest {
 protected:
  // Starts from a copy of the fixture's environment, so events still reach events_ and
  // final_event() works as usual. The scope is replaced, not extended: the loopback server is
  // reachable only if its pattern is passed in.
  downloads::DownloadManager with_local(std::vector<std::string> scope) {
    downloads::DownloadEnvironment env = *manager_.env;
    env.proxy_origin = kLocal;
    env.local_origin = kLocal;
    env.local = origin_;
    env.http_scope = http_scope(std::move(scope));
    return manager_.with_environment(std::move(env));
  }
  std::shared_ptr<FileOrigin> origin_ = std::make_shared<FileOrigin>();
};

TEST_F(DownloadLocalOrigin, ARelayedFileIsFetchedInTheProcessWithTheToken) {
  auto manager = with_local({std::string(kLocal) + "/api/**"});
  const std::string url = std::string(kLocal) + "/api/img/lainchan/sec/src/1.png";
  const std::string id = downloads::downloads_start(manager, url, (downloads_ / "1.png").string(), std::nullopt, "tok");
  const RecordedEvent last = final_event(id);
  ASSERT_EQ(last.name, "downloads://completed") << last.payload.dump();
  EXPECT_EQ(read_file(downloads_ / "1.png"), pattern_bytes(200'000));
  std::lock_guard<std::mutex> l(origin_->mu);
  ASSERT_EQ(origin_->requests.size(), 1u);
  // The origin receives the path alone, without scheme and host.
  EXPECT_EQ(origin_->requests[0].target, "/api/img/lainchan/sec/src/1.png");
  // The whole list is compared, so any additional header would fail the test as well.
  EXPECT_EQ(origin_->requests[0].headers, (net::HeaderList{{"X-App-Token", "tok"}}));
}

TEST_F(DownloadLocalOrigin, TheScopeStandsInFrontOfIt) {
  // The scope names only the loopback server, so the local origin's address lies outside it
  // although the environment routes that address to origin_.
  auto manager = with_local({server_.url("/**")});
  const std::string url = std::string(kLocal) + "/api/img/lainchan/sec/src/1.png";
  const std::string id = downloads::downloads_start(manager, url, (downloads_ / "2.png").string(), std::nullopt, "tok");
  EXPECT_EQ(final_event(id).name, "downloads://failed");
  std::lock_guard<std::mutex> l(origin_->mu);
  // A failed event alone could come from a bad reply. The empty list shows that the refusal came
  // before the origin was called.
  EXPECT_TRUE(origin_->requests.empty());
}

}  // namespace
}  // namespace dw::test
