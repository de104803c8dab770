// A loopback HTTP server for the HTTP service's tests:
//   /text            "hello"
//   /missing         404 "nope"
//   /pattern/<n>     n pattern bytes, sent chunked in pieces of odd sizes
//   /sized/<n>       n pattern bytes with a Content-Length
//   /brotli/<n>      n bytes of half-random data, brotli-encoded, with the encoded Content-Length
//   /to-text         302 to /text (relative)
//   /to-outside      302 to the second server (outside the scope)
//   /credentials     the request's credential headers back as X-Seen-* headers
//   /to-credentials  302 to /credentials on this server; /to-outside-credentials on the second
//   /echo            POST: the body back, with the request's X-Probe header as X-Echo
#pragma once

#include "support/loopback_server.h"

#include <brotli/encode.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace dw::test {

inline std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
  return s;
}

// Four random bits a byte: compresses to about half.
inline std::string half_random(std::size_t n) {
  std::string s(n, '\0');
  std::uint32_t x = 12345;
  for (std::size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    s[i] = static_cast<char>(x >> 28);
  }
  return s;
}

class HttpFixture {
 public:
  HttpFixture() {
    httplib::Server& routes = server_.server();
    routes.Get("/text", [this](const httplib::Request&, httplib::Response& res) {
      ++hits;
      res.set_content("hello", "text/plain");
    });
    routes.Get("/missing", [this](const httplib::Request&, httplib::Response& res) {
      ++hits;
      res.status = 404;
      res.set_content("nope", "text/plain");
    });
    routes.Get(R"(/pattern/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
      ++hits;
      std::size_t n = std::stoul(req.matches[1]);
      auto body = std::make_shared<std::string>(pattern(n));
      res.set_chunked_content_provider("application/octet-stream", [body](std::size_t offset, httplib::DataSink& sink) {
        std::size_t piece = std::min<std::size_t>(body->size() - offset, 7919 + offset % 4099);
        if (piece > 0) sink.write(body->data() + offset, piece);
        if (offset + piece >= body->size()) sink.done();
        return true;
      });
    });
    routes.Get(R"(/sized/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
      ++hits;
      res.set_content(pattern(std::stoul(req.matches[1])), "application/octet-stream");
    });
    routes.Get(R"(/brotli/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
      ++hits;
      std::string body = half_random(std::stoul(req.matches[1]));
      std::string encoded(BrotliEncoderMaxCompressedSize(body.size()), '\0');
      std::size_t size = encoded.size();
      BrotliEncoderCompress(1, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, body.size(),
                            reinterpret_cast<const std::uint8_t*>(body.data()), &size,
                            reinterpret_cast<std::uint8_t*>(encoded.data()));
      encoded.resize(size);
      res.set_header("Content-Encoding", "br");
      res.set_content(encoded, "application/octet-stream");
    });
    routes.Get("/to-text", [this](const httplib::Request&, httplib::Response& res) {
      ++hits;
      res.set_redirect("/text");
    });
    routes.Get("/to-outside", [this](const httplib::Request&, httplib::Response& res) {
      ++hits;
      res.set_redirect("http://127.0.0.1:" + std::to_string(outside_port) + "/text");
    });
    routes.Get("/credentials", [this](const httplib::Request& req, httplib::Response& res) {
      ++hits;
      for (const char* h : {"Authorization", "Proxy-Authorization", "Cookie", "X-App-Token", "X-Probe"})
        res.set_header(std::string("X-Seen-") + h, req.has_header(h) ? req.get_header_value(h) : "-");
      res.set_content("ok", "text/plain");
    });
    routes.Get("/to-credentials", [this](const httplib::Request&, httplib::Response& res) {
      ++hits;
      res.set_redirect("/credentials");
    });
    routes.Get("/to-outside-credentials", [this](const httplib::Request&, httplib::Response& res) {
      ++hits;
      res.set_redirect("http://127.0.0.1:" + std::to_string(outside_port) + "/credentials");
    });
    routes.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
      ++hits;
      res.set_header("X-Echo", req.get_header_value("X-Probe"));
      res.set_content(req.body, req.get_header_value("Content-Type"));
    });
    server_.start();
    port = server_.port();
  }

  std::string url(const std::string& path) const { return server_.url(path); }

  int port = 0;
  int outside_port = 0;
  std::atomic<int> hits{0};

 private:
  LoopbackServer server_;
};

}  // namespace dw::test
