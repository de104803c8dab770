// The built-in proxy at work in the host: a pool of worker threads for its
// transfers and one thread that starts paced transfers when they fall due.
// Destroying the runner stops every transfer under way and waits for the
// workers.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "proxy/proxy.h"

namespace dw::proxy {

class ProxyRunner {
 public:
  ProxyRunner(ProxySettings settings, std::unique_ptr<SourceEngines> engines, std::unique_ptr<Fetcher> fetcher,
              std::size_t workers = 12);
  ~ProxyRunner();
  ProxyRunner(const ProxyRunner&) = delete;
  ProxyRunner& operator=(const ProxyRunner&) = delete;

  Proxy& proxy() { return *proxy_; }

 private:
  void work();
  void drive();

  std::unique_ptr<SourceEngines> engines_;
  std::unique_ptr<Fetcher> fetcher_;
  std::unique_ptr<Proxy> proxy_;

  std::mutex mu_;
  std::condition_variable tasks_ready_, wake_;
  std::deque<std::function<void()>> tasks_;
  bool woken_ = false;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
  std::thread driver_;
};

}  // namespace dw::proxy
