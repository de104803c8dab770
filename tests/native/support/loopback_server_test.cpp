#include "support/loopback_server.h"

#include <gtest/gtest.h>

#include <chrono>

namespace dw::test {
namespace {

TEST(LoopbackServer, ServesItsRoutesOnAFreePort) {
  LoopbackServer server;
  server.server().Get("/hi", [](const httplib::Request&, httplib::Response& res) { res.set_content("hi", "text/plain"); });
  server.start();
  EXPECT_GT(server.port(), 0);
  httplib::Client client("127.0.0.1", server.port());
  auto res = client.Get("/hi");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "hi");
}

// An address no interface has cannot be bound: the test using it fails at
// once with the reason instead of waiting for a server that never runs.
TEST(LoopbackServer, FailsBoundedWhenItCannotBind) {
  LoopbackServer server("192.0.2.1");
  auto began = std::chrono::steady_clock::now();
  EXPECT_THROW(server.start(std::chrono::seconds(2)), std::runtime_error);
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(3));
}

}  // namespace
}  // namespace dw::test
