// Requests folded into one message (the bulk path), alone and in batches,
// against the HTTP service and a loopback server: each request of a batch
// is checked as a single one is, and a batch past its bounds is refused whole.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include <unistd.h>

#include "ipc/call_probe.h"
#include "services/http_fixture.h"
#include "core/ipc/folded_fetch.h"
#include "core/ipc/router.h"
#include "core/services/http_service.h"
#include "core/services/sealed_body.h"

namespace dw::test {
namespace {

using nlohmann::json;

// What a request ended with: the body (its first answer's bytes) or the error.
struct Outcome {
  int status = 0;
  std::string body;
  std::string error;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  return out << "{status " << o.status << ", body \"" << o.body << "\", error \"" << o.error << "\"}";
}

class services_folded_fetch : public ::testing::Test {
 protected:
  services_folded_fetch()
      : fetches_(*(router_ = make_router()), [this](std::function<void()> task) {
          std::lock_guard<std::mutex> lock(mu_);
          tasks_.push_back(std::move(task));
          wake_.notify_all();
        }) {}

  ~services_folded_fetch() override { pump_until([] { return false; }, std::chrono::milliseconds(50)); }

  std::unique_ptr<ipc::Router> make_router() {
    outside_.outside_port = 0;
    authority::CommandGrant scoped;
    scoped.window_patterns = {"main"};
    scoped.scope_ref = 1;
    for (const char* c : {"fetch", "fetch_send", "fetch_read_body", "fetch_cancel", "fetch_cancel_body"})
      authority_.allow(std::string("http|") + c, {scoped});
    authority_.set_command_scope(1, {{json{{"url", "http://127.0.0.1:" + std::to_string(server_.port) + "/**"}}}, {}});
    auto router = std::make_unique<ipc::Router>(authority_, "k", nullptr);
    router->add_service(std::make_unique<services::HttpService>(services::HttpService::default_options()));
    return router;
  }

  // Runs the posted tasks, as the UI main loop would, until `done` or the time is up.
  void pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      std::unique_lock<std::mutex> lock(mu_);
      if (!wake_.wait_until(lock, until, [this] { return !tasks_.empty(); })) return;
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
    }
  }

  ipc::FoldedFetches::Answer recorder() {
    return [this](std::uint64_t tag, const std::string& head, std::uint64_t rid, ipc::Reply reply) {
      Outcome o;
      if (reply.kind == ipc::Reply::Kind::Error) {
        o.error = reply.error;
      } else {
        json h = json::parse(head);
        o.status = h["status"];
        EXPECT_EQ(h["rid"], rid);
        if (reply.kind == ipc::Reply::Kind::Sealed) {
          for (const auto& piece : *reply.sealed) {
            EXPECT_TRUE(services::is_sealed(piece.fd.get()));
            std::string bytes(piece.size, '\0');
            EXPECT_EQ(pread(piece.fd.get(), bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
            o.body += bytes;
          }
        }
      }
      EXPECT_TRUE(outcomes_.emplace(tag, o).second) << "tag " << tag << " answered twice";
    };
  }

  static std::string get(const std::string& url) {
    return json{{"method", "GET"}, {"url", url}, {"headers", json::array()}}.dump();
  }

  HttpFixture outside_;
  HttpFixture server_;
  authority::CommandAuthority authority_;
  std::unique_ptr<ipc::Router> router_;
  std::mutex mu_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  std::map<std::uint64_t, Outcome> outcomes_;
  ipc::FoldedFetches fetches_;
};

// Each case is sent alone and inside one batch with all the others; both
// must end alike, with what the case expects.
TEST_F(services_folded_fetch, EachRequestOfABatchEndsAsItWouldAlone) {
  const std::string acl = "Command http|fetch not allowed by ACL";
  ipc::CallerInfo elsewhere{"main", "main", "https://example.com/", false};
  struct Case {
    std::string name;
    std::string request;
    std::string key = "k";
    ipc::CallerInfo caller = main_page();
    bool cancel = false;
    Outcome expected;
  };
  std::string deep = "{\"method\":\"GET\",\"x\":" + std::string(300, '[') + std::string(300, ']') + "}";
  const std::vector<Case> cases = {
      {"in scope", get(server_.url("/text")), "k", main_page(), false, {200, "hello", ""}},
      {"a status that is no success", get(server_.url("/missing")), "k", main_page(), false, {404, "nope", ""}},
      {"out of scope", get(outside_.url("/text")), "k", main_page(), false,
       {0, "", "url not allowed on the configured scope: " + outside_.url("/text")}},
      {"over the depth cap", deep, "k", main_page(), false, {0, "", "command http|fetch refused: "}},
      {"no JSON object", "[1]", "k", main_page(), false, {0, "", "invalid JSON arguments for command `fetch`"}},
      {"a bad key", get(server_.url("/text")), "wrong", main_page(), false, {0, "", acl}},
      {"a page navigated away", get(server_.url("/text")), "k", elsewhere, false, {0, "", acl}},
      {"cancelled before it has a resource id", get(server_.url("/text")), "k", main_page(), true,
       {0, "", "request cancelled"}},
  };
  // Errors are compared by their start where the rest is the checker's detail.
  auto matches = [](const Outcome& got, const Outcome& want) {
    return got.status == want.status && got.body == want.body && got.error.rfind(want.error, 0) == 0 &&
           (want.error.empty() == got.error.empty());
  };
  std::uint64_t tag = 1;
  std::map<std::uint64_t, std::pair<const Case*, std::uint64_t>> twins;  // alone's tag -> case, batched tag
  for (const auto& c : cases) {
    std::uint64_t alone = tag++, batched = tag++;
    twins[alone] = {&c, batched};
    fetches_.start(c.caller, c.key, {alone, c.request}, recorder());
    auto refusal = fetches_.start_batch(c.caller, c.key, {{batched, c.request}, {tag++, get(server_.url("/text"))}}, recorder());
    EXPECT_FALSE(refusal) << *refusal;
    if (c.cancel) {
      fetches_.cancel(c.caller, c.key, alone);
      fetches_.cancel(c.caller, c.key, batched);
    }
  }
  pump_until([&] { return outcomes_.size() == tag - 1; });
  ASSERT_EQ(outcomes_.size(), tag - 1);
  for (const auto& [alone, twin] : twins) {
    const Case& c = *twin.first;
    EXPECT_PRED2(matches, outcomes_[alone], c.expected) << c.name << " alone";
    EXPECT_EQ(outcomes_[twin.second], outcomes_[alone]) << c.name << " in a batch";
  }
  // The companion of each case in its batch was answered as in scope, whatever the case did.
  for (const auto& [t, o] : outcomes_)
    if (!twins.count(t) && std::none_of(twins.begin(), twins.end(), [t](auto& e) { return e.second.second == t; })) {
      Outcome fine{200, "hello", ""};
      bool refused_sender = o.error == acl;  // the companion shares its batch's key and sender
      EXPECT_TRUE(o == fine || refused_sender) << "tag " << t << ": " << o;
    }
  EXPECT_EQ(fetches_.pending(), 0u);
}

TEST_F(services_folded_fetch, ABatchPastItsBoundsIsRefusedWholeAndStartsNothing) {
  struct Case {
    std::string name;
    std::size_t count;
    std::size_t text_size;  // each request's text is padded to this
    bool refused;
  };
  const std::vector<Case> cases = {
      {"as many requests as a batch holds", ipc::kMaxBatchRequests, 0, false},
      {"one request too many", ipc::kMaxBatchRequests + 1, 0, true},
      {"text at the bound", 2, ipc::kMaxBatchBytes / 2, false},
      {"text one byte past the bound", 2, ipc::kMaxBatchBytes / 2 + 1, true},
  };
  std::uint64_t tag = 1;
  for (const auto& c : cases) {
    std::vector<ipc::FoldedFetches::Request> requests;
    for (std::size_t i = 0; i < c.count; i++) {
      std::string text = get("data:,x");  // answered without a connection
      if (c.text_size > text.size()) text.insert(text.size() - 1, ",\"pad\":\"" + std::string(c.text_size - text.size() - 9, 'p') + "\"");
      if (c.text_size) ASSERT_EQ(text.size(), c.text_size);
      requests.push_back({tag++, text});
    }
    std::size_t before = outcomes_.size();
    auto refusal = fetches_.start_batch(main_page(), "k", std::move(requests), recorder());
    EXPECT_EQ(refusal.has_value(), c.refused) << c.name;
    if (c.refused) {
      EXPECT_EQ(fetches_.pending(), 0u) << c.name;
      EXPECT_NE(refusal->find("a batch holds at most"), std::string::npos) << *refusal;
    } else {
      pump_until([&] { return outcomes_.size() == before + c.count; });
      EXPECT_EQ(outcomes_.size(), before + c.count) << c.name;
    }
  }
}

TEST_F(services_folded_fetch, ACancelFromAnotherSenderOrWithAWrongKeyIsIgnored) {
  ipc::CallerInfo elsewhere{"main", "main", "https://example.com/", false};
  fetches_.start_batch(main_page(), "k", {{1, get(server_.url("/text"))}, {2, get(server_.url("/text"))}}, recorder());
  fetches_.cancel(elsewhere, "k", 1);
  fetches_.cancel(main_page(), "wrong", 2);
  pump_until([&] { return outcomes_.size() == 2; });
  EXPECT_EQ(outcomes_[1], (Outcome{200, "hello", ""}));
  EXPECT_EQ(outcomes_[2], (Outcome{200, "hello", ""}));
}

}  // namespace
}  // namespace dw::test
