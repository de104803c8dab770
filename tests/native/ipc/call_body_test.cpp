// How the body of a channel request becomes a call: its size and JSON depth
// bounded, and calls handed on in the order they came in.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "ipc/call_probe.h"
#include "core/ipc/call_body.h"
#include "core/ipc/json_limits.h"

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
      intake.submit(std::move(call), false, std::nullopt, read, [&](ipc::Call c) {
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

// A call announces its body's length in its address. One announced over the
// cap is refused at once, its body never read and nothing ahead of it
// waited for; a body that turns out longer or shorter than announced is
// refused, and never read past one byte beyond the announcement.
TEST(ipc_call_intake, RefusesByTheAnnouncedLengthBeforeReading) {
  const std::size_t cap = ipc::kMaxCallBodyBytes;
  std::mutex mu;
  std::condition_variable cv;
  bool slow_may_finish = false;
  std::vector<std::size_t> limits;  // what each read was allowed, in order
  std::vector<std::string> delivered;
  struct Sent {
    std::string name;
    std::optional<std::size_t> announced;
    std::size_t body;  // bytes the reader holds
  };
  const std::vector<Sent> sent = {
      {"slow", 7, 7}, {"over", cap + 1, 0}, {"longer", 10, 1000}, {"shorter", 10, 4}, {"exact", 7, 7}, {"at-cap", cap, cap}};
  std::vector<Probe> probes;
  {
    ipc::CallIntake intake;
    for (const Sent& s : sent) {
      probes.push_back(make_probe(s.name, nullptr));
      ipc::CallIntake::Reader read = [&, s](std::size_t limit) {
        {
          std::unique_lock<std::mutex> l(mu);
          limits.push_back(limit);
          if (s.name == "slow") cv.wait_for(l, std::chrono::seconds(20), [&] { return slow_may_finish; });
        }
        std::string body = s.body == 7 ? "{\"n\":1}" : std::string(std::min(s.body, limit), ' ');
        if (s.name == "at-cap") body = std::string(limit - 1, ' ');
        return body;
      };
      intake.submit(probes.back().call, true, s.announced, read, [&](ipc::Call c) {
        std::lock_guard<std::mutex> l(mu);
        delivered.push_back(c.command + " " + std::to_string(c.bytes ? c.bytes->size() : 0));
        c.responder->resolve(nullptr);
      });
      if (s.name == "over") {
        // Answered while the slow read ahead of it still holds the intake.
        EXPECT_TRUE(probes.back().answered());
        EXPECT_EQ(error_of(probes.back().wait()), "command over refused: its body is larger than 64 MiB");
      }
    }
    {
      std::lock_guard<std::mutex> l(mu);
      slow_may_finish = true;
    }
    cv.notify_all();
  }
  EXPECT_EQ(delivered, (std::vector<std::string>{"slow 7", "exact 7", "at-cap " + std::to_string(cap)}));
  EXPECT_EQ(limits, (std::vector<std::size_t>{8, 11, 11, 8, cap + 1}));
  EXPECT_EQ(error_of(probes[2].wait()), "command longer refused: its body is longer than the 10 bytes it announced");
  EXPECT_EQ(error_of(probes[3].wait()), "command shorter refused: its body is shorter than the 10 bytes it announced");
}

}  // namespace
}  // namespace dw::test
