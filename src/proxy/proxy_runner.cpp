/*
 * Drives the proxy with real threads and the steady clock. The driver thread calls pump(), which
 * hands due transfers to the executor; that queues them for the workers. One mutex guards the
 * queue and both flags.
 */
#include "proxy/proxy_runner.h"

namespace dw::proxy {

ProxyRunner::ProxyRunner(ProxySettings settings, std::unique_ptr<SourceEngines> engines,
                         std::unique_ptr<Fetcher> fetcher, std::size_t workers)
    : engines_(std::move(engines)), fetcher_(std::move(fetcher)) {
  auto executor = [this](std::function<void()> task) {
    {
      std::lock_guard lock(mu_);
      if (stopping_) return;
      tasks_.push_back(std::move(task));
    }
    tasks_ready_.notify_one();
  };
  proxy_ = std::make_unique<Proxy>(std::move(settings), *engines_, *fetcher_,
                                   [] { return std::chrono::steady_clock::now(); }, executor);
  proxy_->set_wake([this] {
    {
      std::lock_guard lock(mu_);
      woken_ = true;
    }
    wake_.notify_one();
  });
  // Threads start last, once the proxy they use exists; a count of 0 still gives one worker.
  for (std::size_t i = 0; i < (workers ? workers : 1); ++i) workers_.emplace_back([this] { work(); });
  driver_ = std::thread([this] { drive(); });
}

ProxyRunner::~ProxyRunner() {
  proxy_->set_wake({});
  // Stopped before the joins, so that running transfers end early; tasks already queued are still
  // run before the workers leave.
  proxy_->stop();
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  tasks_ready_.notify_all();
  wake_.notify_all();
  driver_.join();
  for (auto& w : workers_) w.join();
}

void ProxyRunner::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mu_);
      tasks_ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      if (tasks_.empty()) return;  // stopping, nothing left
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // Run without the lock, since a task may queue another.
    task();
  }
}

void ProxyRunner::drive() {
  for (;;) {
    auto next = proxy_->pump();
    std::unique_lock lock(mu_);
    // The flag keeps a wake that arrives between pump() and the wait from being lost.
    auto ready = [this] { return stopping_ || woken_; };
    if (next) wake_.wait_until(lock, *next, ready);
    else wake_.wait(lock, ready);
    if (stopping_) return;
    woken_ = false;
  }
}

}  // namespace dw::proxy
