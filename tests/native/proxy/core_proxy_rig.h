// A proxy over the stand-ins, with the requests a page makes.
#pragma once

#include <gtest/gtest.h>

#include "core_fakes.h"

namespace dw::proxy::testing {

// The rig gives this same string to the proxy and to each request it sends, so the two agree. A
// test of a missing or wrong token has to build its own ProxyRequest.
inline constexpr const char* kTestToken = "token-for-the-proxy-core-tests-0";

inline ProxySettings rig_settings() {
  ProxySettings s;
  s.origins = SiteOrigins({{"fourchanApi", "http://127.0.0.1:1001"},
                           {"eightkun", "http://127.0.0.1:1005"},
                           {"eightkunMedia", "http://127.0.0.1:1006"},
                           {"lainchan", "http://127.0.0.1:1007"},
                           {"endchan", "http://127.0.0.1:1008"},
                           {"kohlchan", "http://127.0.0.1:1009"},
                           {"twochanMay", "http://127.0.0.1:1010"},
                           {"twochanImg", "http://127.0.0.1:1011"},
                           {"twochanDat", "http://127.0.0.1:1012"}});
  s.user_agent = "Driftwell/9.8.7";
  return s;
}

struct ProxyRig {
  FakeClock clock;
  ManualExecutor exec;
  FakeFetcher up;
  FakeEngines engines;
  // Built from a fresh rig_settings(), not from the constructor's argument, so origins changed by
  // a test reach the proxy but not these adapters.
  Adapters adapters{rig_settings().origins, "https://proxy.driftwell.invalid/api"};
  // Declared last, so it is destroyed first, while the clock, executor, fetcher and engines it was
  // given still exist.
  std::unique_ptr<Proxy> proxy;

  enum class With { FakeEngines, Adapters };
  explicit ProxyRig(ProxySettings settings = rig_settings(), With with = With::FakeEngines) {
    // The fetcher and the proxy read one clock, so setting clock.now moves time for both.
    up.now = clock.clock();
    const SourceEngines& e = with == With::Adapters ? static_cast<const SourceEngines&>(adapters) : engines;
    proxy = std::make_unique<Proxy>(std::move(settings), e, up, clock.clock(), exec.executor(), LocalToken(kTestToken));
  }

  struct Sent {
    std::shared_ptr<RecordingSink> sink;
    Proxy::CallId id;
  };
  Sent send(std::string target, bool background = false, std::string method = "GET") {
    ProxyRequest r;
    r.method = std::move(method);
    r.target = std::move(target);
    r.headers = {{"X-App-Token", kTestToken}};
    if (background) r.headers.emplace_back("X-Driftwell-Background", "1");
    auto sink = std::make_shared<RecordingSink>();
    auto id = proxy->handle(std::move(r), sink);
    return {sink, id};
  }
  std::shared_ptr<RecordingSink> get(std::string target, bool background = false) {
    return send(std::move(target), background).sink;
  }

  // Runs every transfer, moving the clock to each next due time, until
  // nothing waits.
  void settle() {
    // The bound turns work that keeps rescheduling itself into a test failure instead of a hang.
    for (int i = 0; i < 10'000; ++i) {
      exec.run_all();
      // Pumped only after the queued tasks have run, so that what they finished can free the next
      // request. An empty result means nothing waits for a time.
      auto next = proxy->pump();
      if (!exec.tasks.empty()) continue;  // what just started runs at this time
      if (!next) return;
      // The clock never goes back: a due time already reached just leads to another round.
      if (*next > clock.now) clock.now = *next;
    }
    FAIL() << "the proxy did not settle";
  }

  std::string url(const char* key, const std::string& path) {
    return rig_settings().origins.origin(key) + path;
  }
};

}  // namespace dw::proxy::testing
