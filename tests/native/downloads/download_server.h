// The downloads' loopback server (on a free port of 127.0.0.1):
//   /bytes/<n>?chunk=<c>&delay=<ms>  n pattern bytes with a length, c bytes per write, a pause between
//   /chunked/<n>                     n pattern bytes, chunked (no length)
//   /empty                           200 with an empty body
//   /status/<code>                   that status with a small body
//   /redirect                        302 to /bytes/1000 (with a body of its own)
//   /redirect-ftp                    302 to an ftp address
//   /stall-head                      holds the response head until released
//   /stall-body/<n>                  1024 bytes of n, then holds the rest until released
//   /head-then-close/<n>             a 200 head announcing n bytes, then the connection closes
//   /cut-body/<n>                    a 200 head announcing n bytes, half of them, then the connection closes
//   /relay/<n>                       n pattern bytes, only with "X-App-Token: good", else 401
//   /redirect-to?to=<url>            302 to that address
//   /loop                            302 to itself
// Every request's "X-App-Token" (empty when none came) is noted with its path.
// The server listens on 127.0.0.1 unless given another loopback address.
#pragma once

#include "support/loopback_server.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace dw::test {

inline char pattern_byte(std::size_t i) { return static_cast<char>((i * 31 + 7) & 0xff); }

inline std::string pattern_bytes(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = pattern_byte(i);
  return s;
}

class DownloadServer {
 public:
  explicit DownloadServer(std::string host = "127.0.0.1") : server_(std::move(host)) {
    httplib::Server& routes = server_.server();
    routes.Get(R"(/bytes/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      const std::size_t n = std::stoul(req.matches[1]);
      const std::size_t chunk = req.has_param("chunk") ? std::stoul(req.get_param_value("chunk")) : 16384;
      const int delay = req.has_param("delay") ? std::stoi(req.get_param_value("delay")) : 0;
      res.set_content_provider(n, "application/octet-stream",
                               [chunk, delay](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 const std::size_t count = std::min(chunk, length);
                                 std::string block(count, '\0');
                                 for (std::size_t i = 0; i < count; ++i) block[i] = pattern_byte(offset + i);
                                 if (!sink.write(block.data(), block.size())) return false;
                                 if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                                 return true;
                               });
    });
    routes.Get(R"(/chunked/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      const std::size_t n = std::stoul(req.matches[1]);
      res.set_chunked_content_provider("application/octet-stream", [n](std::size_t offset, httplib::DataSink& sink) {
        if (offset >= n) {
          sink.done();
          return true;
        }
        const std::size_t count = std::min<std::size_t>(4096, n - offset);
        std::string block(count, '\0');
        for (std::size_t i = 0; i < count; ++i) block[i] = pattern_byte(offset + i);
        return sink.write(block.data(), block.size());
      });
    });
    routes.Get("/empty", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("", "application/octet-stream");
    });
    routes.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.matches[1]);
      res.set_content("not this", "text/plain");
    });
    routes.Get("/redirect", [](const httplib::Request&, httplib::Response& res) {
      res.status = 302;
      res.set_header("Location", "/bytes/1000");
      res.set_content("moved elsewhere", "text/plain");
    });
    routes.Get(R"(/relay/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      if (req.get_header_value("X-App-Token") != "good") {
        res.status = 401;
        res.set_content("missing, unknown or expired X-App-Token", "text/plain");
        return;
      }
      res.set_content(pattern_bytes(std::stoul(req.matches[1])), "application/octet-stream");
    });
    routes.Get("/redirect-to", [](const httplib::Request& req, httplib::Response& res) {
      res.status = 302;
      res.set_header("Location", req.get_param_value("to"));
      res.set_content("elsewhere", "text/plain");
    });
    routes.Get("/loop", [](const httplib::Request&, httplib::Response& res) {
      res.status = 302;
      res.set_header("Location", "/loop");
    });
    routes.set_logger([this](const httplib::Request& req, const httplib::Response&) {
      std::lock_guard<std::mutex> lock(mu_);
      tokens_seen_.emplace_back(req.path, req.get_header_value("X-App-Token"));
    });
    routes.Get("/redirect-ftp", [](const httplib::Request&, httplib::Response& res) {
      res.status = 302;
      res.set_header("Location", "ftp://127.0.0.1:1/file.bin");
    });
    routes.Get("/stall-head", [this](const httplib::Request&, httplib::Response& res) {
      stalled_requests_.fetch_add(1);
      wait_for_release();
      res.set_content("late", "text/plain");
    });
    routes.Get(R"(/stall-body/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
      const std::size_t n = std::stoul(req.matches[1]);
      res.set_content_provider(n, "application/octet-stream",
                               [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 if (offset >= 1024) wait_for_release();
                                 const std::size_t count = std::min<std::size_t>(1024, length);
                                 std::string block(count, '\0');
                                 for (std::size_t i = 0; i < count; ++i) block[i] = pattern_byte(offset + i);
                                 return sink.write(block.data(), block.size());
                               });
    });
    routes.Get(R"(/head-then-close/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content_provider(std::stoul(req.matches[1]), "application/octet-stream",
                               [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
    });
    // Announces n bytes, sends half of them, then drops the connection.
    routes.Get(R"(/cut-body/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      const std::size_t n = std::stoul(req.matches[1]);
      res.set_content_provider(n, "application/octet-stream",
                               [n](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 if (offset >= n / 2) return false;
                                 const std::size_t count = std::min(n / 2 - offset, length);
                                 std::string block(count, '\0');
                                 for (std::size_t i = 0; i < count; ++i) block[i] = pattern_byte(offset + i);
                                 return sink.write(block.data(), block.size());
                               });
    });
    server_.start();
  }

  ~DownloadServer() {
    release();
    server_.stop();
  }

  std::string url(const std::string& path) const { return server_.url(path); }
  int port() const { return server_.port(); }

  // Lets every stalled response go on.
  void release() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      released_ = true;
    }
    cv_.notify_all();
  }

  int stalled_requests() const { return stalled_requests_.load(); }

  // (path, X-App-Token) of every request answered so far, in order.
  std::vector<std::pair<std::string, std::string>> tokens_seen() {
    std::lock_guard<std::mutex> lock(mu_);
    return tokens_seen_;
  }

 private:
  void wait_for_release() {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait_for(lock, std::chrono::seconds(20), [this] { return released_; });
  }

  LoopbackServer server_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool released_ = false;
  std::atomic<int> stalled_requests_{0};
  std::vector<std::pair<std::string, std::string>> tokens_seen_;
};

}  // namespace dw::test
