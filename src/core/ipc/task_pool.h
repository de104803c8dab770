// The shell's task runtime: a pool of worker threads that runs commands'
// blocking work (file I/O, waits) off the main thread. The pool grows when
// every worker is busy (up to a limit) and idle workers above the minimum
// leave after a while, so a few long tasks never starve short ones.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace dw::ipc {

class TaskPool {
 public:
  explicit TaskPool(std::size_t min_threads = 2, std::size_t max_threads = 64,
                    std::chrono::milliseconds idle_exit = std::chrono::seconds(30));
  // Waits for the queued and running tasks, then stops the workers.
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Queues fn; it runs on some worker thread. Safe from any thread.
  void spawn(std::function<void()> fn);

  // The runtime shared by the whole shell; made on first use, never torn down
  // (a task still streaming when the process ends must not hold up the exit).
  static TaskPool& shared();

 private:
  void worker();

  std::mutex mu_;
  std::condition_variable cv_;
  std::condition_variable all_gone_;
  std::deque<std::function<void()>> queue_;
  std::size_t min_threads_, max_threads_;
  std::chrono::milliseconds idle_exit_;
  std::size_t threads_ = 0;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace dw::ipc
