// The native tests' one loopback HTTP server: an httplib server on a free
// port of 127.0.0.1, serving on a thread of its own once started. Routes go on
// server() before start(). Starting is bounded: a port that cannot be bound,
// or an accept loop that does not run within the bound, throws, so the test
// fails at once instead of hanging.
#pragma once

#include "support/httplib.h"

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace dw::test {

class LoopbackServer {
 public:
  // A connection kept alive waits at most a second for its next request: the
  // HTTP client keeps idle connections, and stop() waits for their threads.
  explicit LoopbackServer(std::string host = "127.0.0.1") : host_(std::move(host)) { server_.set_keep_alive_timeout(1); }
  ~LoopbackServer() { stop(); }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  httplib::Server& server() { return server_; }

  void start(std::chrono::milliseconds within = std::chrono::seconds(5)) {
    port_ = server_.bind_to_any_port(host_);
    if (port_ <= 0) throw std::runtime_error("the loopback server cannot bind a port on " + host_);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() before the accept loop runs would be lost: wait for it, bounded.
    auto until = std::chrono::steady_clock::now() + within;
    while (!server_.is_running()) {
      if (std::chrono::steady_clock::now() >= until) {
        stop();
        throw std::runtime_error("the loopback server did not start within the time allowed");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  void stop() {
    if (thread_.joinable()) {
      server_.stop();
      thread_.join();
    }
  }

  int port() const { return port_; }
  std::string url(const std::string& path) const { return "http://" + host_ + ":" + std::to_string(port_) + path; }

 private:
  std::string host_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace dw::test
