// How the body of a channel request becomes a call: its size and JSON depth
// bounded, and calls handed on in the order they came in.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "ipc/call_probe.h"
#include "shell/ipc/call_body.h"
#include "shell/ipc/json_limits.h"

namespace dw::test {
namespace {

using nlohmann::json;

std::string nested_text(std::size_t depth, const std::string& inner = "1") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

TEST(ipc_call_body, JsonIsBoundedInDepthBeforeItIsParsed) {
  const std::string refused = "command store|set refused: JSON nested deeper than 256 levels is not accepted";
  struct Case {
    const char* what;
    std::string body;
    std::string error;  // empty: accepted
    json args;
    bool args_refused = false;  // the router answers "invalid JSON arguments ..."
  };
  const std::vector<Case> cases = {
      {"empty body", "", "", json::object()},
      {"arguments", "{\"key\":\"k\",\"value\":[1,{\"a\":null}]}", "", {{"key", "k"}, {"value", {1, {{"a", nullptr}}}}}},
      {"text that is no JSON", "{\"key\":", "", json::object(), true},
      {"a list instead of named arguments", "[1,2]", "", json::object(), true},
      {"deepest admitted", "{\"v\":" + nested_text(255) + "}", "", {{"v", json::parse(nested_text(255))}}},
      {"one level deeper", "{\"v\":" + nested_text(256) + "}", refused, nullptr},
      {"objects count as levels", std::string(257, '{') + std::string(257, '}'), refused, nullptr},
      {"fifty thousand levels", "{\"v\":" + nested_text(50000) + "}", refused, nullptr},
      {"unclosed deep text", std::string(100000, '['), refused, nullptr},
      {"brackets inside strings do not count", "{\"v\":\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"}",
       "", {{"v", std::string(1000, '[') + "\"" + std::string(1000, '{')}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ipc::Call call;
    call.command = "store|set";
    auto error = ipc::decode_call_body(c.body, false, call);
    if (c.error.empty()) {
      EXPECT_FALSE(error) << *error;
      EXPECT_EQ(call.args, c.args);
      EXPECT_EQ(!call.args_error.empty(), c.args_refused) << call.args_error;
    } else {
      ASSERT_TRUE(error);
      EXPECT_EQ(*error, c.error);
    }
  }
}

TEST(ipc_call_body, BodiesOverTheCapAreRefusedWhateverTheirKind) {
  for (bool bytes : {false, true}) {
    ipc::Call call;
    call.command = "http|fetch";
    std::string body(ipc::kMaxCallBodyBytes, ' ');
    if (bytes) EXPECT_FALSE(ipc::decode_call_body(body, bytes, call)) << "exactly the cap is accepted";
    body.push_back(' ');
    auto error = ipc::decode_call_body(std::move(body), bytes, call);
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, "command http|fetch refused: its body is larger than 64 MiB");
  }
  ipc::Call call;
  ASSERT_FALSE(ipc::decode_call_body(std::string("a\0b", 3), true, call));
  EXPECT_EQ(call.bytes, (ipc::Bytes{'a', 0, 'b'}));
  EXPECT_TRUE(call.args.is_null());
}

// A slow body ahead of quick ones holds them back, never lets them overtake:
// a "save" sent after a large "set" must find the value set.
TEST(ipc_call_intake, DeliversInArrivalOrderAndAnswersRefusalsItself) {
  std::mutex mu;
  std::vector<std::string> delivered;
  std::vector<Probe> probes;
  {
    ipc::CallIntake intake;
    const std::vector<std::pair<std::string, std::string>> sent = {
        {"slow", "{\"n\":1}"}, {"deep", nested_text(300)}, {"quick", "{\"n\":2}"}, {"huge", ""}, {"last", ""}};
    for (const auto& entry : sent) {
      const std::string name = entry.first, body = entry.second;
      probes.push_back(make_probe(name, nullptr));
      ipc::Call call = probes.back().call;
      ipc::CallIntake::Reader read = [name, body](std::size_t limit) {
        if (name == "slow") std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (name == "huge") return std::string(limit, 'x');  // the reader stops at the limit
        return body;
      };
      intake.submit(std::move(call), false, read, [&](ipc::Call c) {
        std::lock_guard<std::mutex> l(mu);
        delivered.push_back(c.command + " " + c.args.dump());
        c.responder->resolve(nullptr);
      });
    }
  }  // the intake finishes what it took in
  EXPECT_EQ(delivered, (std::vector<std::string>{"slow {\"n\":1}", "quick {\"n\":2}", "last {}"}));
  EXPECT_EQ(error_of(probes[1].wait()), "command deep refused: JSON nested deeper than 256 levels is not accepted");
  EXPECT_EQ(error_of(probes[3].wait()), "command huge refused: its body is larger than 64 MiB");
}

}  // namespace
}  // namespace dw::test
