/*
 * Runs queued functions on detached worker threads; one mutex guards the queue and the counts, and
 * is released while a function runs.
 */
#include "core/ipc/task_pool.h"

#include <thread>

namespace dw::ipc {

TaskPool::TaskPool(std::size_t min_threads, std::size_t max_threads, std::chrono::milliseconds idle_exit)
    : min_threads_(min_threads), max_threads_(max_threads < 1 ? 1 : max_threads), idle_exit_(idle_exit) {}

TaskPool::~TaskPool() {
  std::unique_lock<std::mutex> l(mu_);
  stopping_ = true;
  cv_.notify_all();
  // Detached threads cannot be joined, so their count is awaited; the wait releases mu_, which
  // workers need to finish.
  all_gone_.wait(l, [&] { return threads_ == 0; });
}

void TaskPool::spawn(std::function<void()> fn) {
  std::lock_guard<std::mutex> l(mu_);
  queue_.push_back(std::move(fn));
  // A notified worker stays in idle_ until it has the lock again, so idle_ is compared with the
  // queue: one idle and two queued starts a thread.
  if (idle_ < queue_.size() && threads_ < max_threads_) {
    ++threads_;
    std::thread([this] { worker(); }).detach();
  } else {
    cv_.notify_one();
  }
}

void TaskPool::worker() {
  std::unique_lock<std::mutex> l(mu_);
  for (;;) {
    if (!queue_.empty()) {
      auto fn = std::move(queue_.front());
      queue_.pop_front();
      l.unlock();
      fn();
      fn = nullptr;  // captured state goes before the lock is taken again
      l.lock();
      continue;
    }
    if (stopping_) break;
    ++idle_;
    bool woke = cv_.wait_for(l, idle_exit_, [&] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (!woke && threads_ > min_threads_) break;
  }
  if (--threads_ == 0) all_gone_.notify_all();
}

TaskPool& TaskPool::shared() {
  static TaskPool* pool = new TaskPool(2, 64);
  return *pool;
}

}  // namespace dw::ipc
