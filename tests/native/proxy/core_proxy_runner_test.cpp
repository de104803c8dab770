#include <gtest/gtest.h>

#include <condition_variable>

#include "core_proxy_rig.h"
#include "proxy/proxy_runner.h"

namespace dw::proxy::testing {
namespace {

using namespace std::chrono_literals;

// A sink another thread waits on.
struct WaitedSink : ResponseSink {
  std::mutex mu;
  std::condition_variable cv;
  int status = 0;
  std::string text;
  bool ended = false;
  void head(int s, Headers) override {
    std::lock_guard lock(mu);
    status = s;
  }
  bool body(std::string_view b) override {
    std::lock_guard lock(mu);
    text.append(b);
    return true;
  }
  void end(bool) override {
    {
      std::lock_guard lock(mu);
      ended = true;
    }
    cv.notify_all();
  }
  // A guard against a hang, not a measure of speed.
  bool wait() {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, 60s, [this] { return ended; });
  }
};

// Answers at once; counts what it was asked, from any thread.
struct CountingFetcher : Fetcher {
  std::atomic<int> asked{0};
  FetchOutcome fetch(const FetchRequest&, FetchSink& sink, const std::atomic<bool>&) override {
    ++asked;
    sink.head({200, {{"Content-Type", "application/json"}}, {}});
    sink.body("[\"ok\"]");
    return {};
  }
};

TEST(ProxyRunner, AnswersPacedRequestsOnItsOwnThreads) {
  ProxySettings s = rig_settings();
  s.fourchan_interval = 1ms;  // the pacing as a test build sets it
  auto fetcher = std::make_unique<CountingFetcher>();
  auto* counting = fetcher.get();
  ProxyRunner runner(s, std::make_unique<FakeEngines>(), std::move(fetcher), 4);
  std::vector<std::shared_ptr<WaitedSink>> sinks;
  for (const char* b : {"a", "b", "c", "d", "e"}) {
    ProxyRequest r;
    r.target = std::string("/api/") + b + "/catalog.json?mode=minimal";
    r.headers = {{"X-App-Token", runner.proxy().token().value()}};
    sinks.push_back(std::make_shared<WaitedSink>());
    runner.proxy().handle(r, sinks.back());
  }
  for (auto& sink : sinks) {
    ASSERT_TRUE(sink->wait());
    EXPECT_EQ(sink->status, 200);
    EXPECT_EQ(sink->text, "[\"ok\"]");
  }
  EXPECT_EQ(counting->asked.load(), 5);
}

// Holds every transfer until it is told to stop.
struct StallingFetcher : Fetcher {
  std::atomic<int> started{0};
  FetchOutcome fetch(const FetchRequest&, FetchSink&, const std::atomic<bool>& cancelled) override {
    ++started;
    while (!cancelled) std::this_thread::sleep_for(1ms);
    return {FetchOutcome::Kind::Stopped, {}};
  }
};

TEST(ProxyRunner, ClosingStopsTransfersUnderWay) {
  auto fetcher = std::make_unique<StallingFetcher>();
  auto* stalling = fetcher.get();
  auto sink = std::make_shared<WaitedSink>();
  {
    ProxyRunner runner(rig_settings(), std::make_unique<FakeEngines>(), std::move(fetcher), 2);
    ProxyRequest r;
    r.target = "/api/img/kohlchan/.media/a.webm";
    r.headers = {{"X-App-Token", runner.proxy().token().value()}};
    runner.proxy().handle(r, sink);
    while (stalling->started == 0) std::this_thread::sleep_for(1ms);
  }  // returns only once the stalled transfer has stopped
  EXPECT_EQ(stalling->started.load(), 1);
}

}  // namespace
}  // namespace dw::proxy::testing
