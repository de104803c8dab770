// Shared pieces of the engine adapter tests: sample files and site contexts.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "proxy/engines/engine.h"

namespace dw::proxy::testing {

// Takes a test from a source and a body to checked JSON. run() wraps one body, status and content
// type in an Answer, adds the site's context and passes both to translate(); ok_json() then parses
// what came out. sample() reads a body from the source tree under DW_SOURCE_DIR, and a name that
// cannot be opened gives an empty string, not a failure.
inline std::string sample(const std::string& name) {
  std::ifstream in(std::string(DW_SOURCE_DIR) + "/tests/native/proxy/samples/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline SiteContext site(Source s) {
  SiteContext c;
  c.source = s;
  switch (s) {
    case Source::fourchan: c.origin = "http://127.0.0.1:9001"; break;
    case Source::eightkun:
      c.origin = "http://127.0.0.1:9002";
      c.media_origin = "http://127.0.0.1:9003";
      c.relay_base = "https://proxy.test/api/img/8kun";
      break;
    case Source::lainchan: c.origin = "http://127.0.0.1:9004"; break;
    case Source::endchan: c.origin = "http://127.0.0.1:9005"; break;
    case Source::kohlchan: c.origin = "http://127.0.0.1:9006"; break;
    case Source::twochan:
      // No single origin here: origin keeps its default, and each named server has its own port.
      c.servers = {{"may", "http://127.0.0.1:9007"}, {"img", "http://127.0.0.1:9008"}, {"dat", "http://127.0.0.1:9009"}};
      c.relay_base = "https://proxy.test/api/img/2chan";
      break;
  }
  return c;
}

inline Request boards() { return Request{RequestKind::boards, {}, 0}; }
inline Request catalog(std::string b) { return Request{RequestKind::catalog, std::move(b), 0}; }
inline Request thread(std::string b, std::uint64_t no) { return Request{RequestKind::thread, std::move(b), no}; }

inline Translation run(Source s, const Request& r, std::string_view body, int status = 200) {
  const Answer a{status, body, "application/json"};
  // The span points at the local Answer, which lives until translate() returns.
  return translate(site(s), r, std::span<const Answer>(&a, 1));
}

// The translation's JSON; fails the test when there is none.
inline nlohmann::json ok_json(const Translation& t) {
  EXPECT_TRUE(t.ok()) << (t.failure ? t.failure->message : "");
  // EXPECT does not stop the test, so leave before parsing.
  if (!t.ok()) return nullptr;
  // With false, bad JSON gives a discarded value instead of an exception.
  auto j = nlohmann::json::parse(t.json, nullptr, false);
  EXPECT_FALSE(j.is_discarded()) << t.json.substr(0, 400);
  return j;
}

}  // namespace dw::proxy::testing
