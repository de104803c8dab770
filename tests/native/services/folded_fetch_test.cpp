// Requests folded into one message (the bulk path) against the HTTP service
// and a loopback server: each passes every check of the calls it is made of,
// and ends with the head and the first body answer or the check's text.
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
  // Stays 0 when the request ended with an error, since recorder() fills it from the head alone.
  int status = 0;
  std::string body;
  std::string error;
  bool operator==(const Outcome&) const = default;
};

// gtest prints outcomes through this when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  return out << "{status " << o.status << ", body \"" << o.body << "\", error \"" << o.error << "\"}";
}

// FoldedFetches gets a poster that only queues its tasks under mu_; they run when a test calls
// pump_until(), on the test's thread. So a test decides when posted work goes on, and recorder()
// files what each request ended with under its tag.
class services_folded_fetch : public ::testing::Test {
 protected:
  // fetches_ needs a router to refer to, so its initializer first fills router_ through
  // make_router(). That works because router_, authority_ and server_ are declared before fetches_
  // and are already constructed.
  services_folded_fetch()
      : fetches_(*(router_ = make_router()), [this](std::function<void()> task) {
          std::lock_guard<std::mutex> lock(mu_);
          tasks_.push_back(std::move(task));
          wake_.notify_all();
        }) {}

  // The condition is never true, so this runs late tasks until none comes within the 50 ms. It
  // happens in the destructor's body, while the members those tasks may use are still alive.
  ~services_folded_fetch() override { pump_until([] { return false; }, std::chrono::milliseconds(50)); }

  std::unique_ptr<ipc::Router> make_router() {
    outside_.outside_port = 0;
    authority::CommandGrant scoped;
    scoped.window_patterns = {"main"};
    scoped.scope_ref = 1;
    for (const char* c : {"fetch", "fetch_send", "fetch_read_body", "fetch_cancel", "fetch_cancel_body"})
      authority_.allow(std::string("http|") + c, {scoped});
    // Scope 1 is what scoped.scope_ref points to. It names server_'s port, so the same path on
    // outside_ is out of scope.
    authority_.set_command_scope(1, {{json{{"url", "http://127.0.0.1:" + std::to_string(server_.port) + "/**"}}}, {}});
    auto router = std::make_unique<ipc::Router>(authority_, "k", nullptr);
    router->add_service(std::make_unique<services::HttpService>(services::HttpService::default_options()));
    return router;
  }

  // Runs the posted tasks, as the UI main loop would, until `done` or the time is up.
  void pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    // Fixed once, so the limit covers the whole loop and not each task.
    auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      std::unique_lock<std::mutex> lock(mu_);
      // With a predicate, wait_until returns false only if the queue is still empty when time runs
      // out; the tests then notice the missing outcomes themselves.
      if (!wake_.wait_until(lock, until, [this] { return !tasks_.empty(); })) return;
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      // A task may post another one, and the poster locks mu_: running it under the lock would
      // deadlock.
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
        // The id in the head must be the one handed over beside it.
        EXPECT_EQ(h["rid"], rid);
        if (reply.kind == ipc::Reply::Kind::Sealed) {
          for (const auto& piece : *reply.sealed) {
            EXPECT_TRUE(services::is_sealed(piece.fd.get()));
            std::string bytes(piece.size, '\0');
            // pread from offset 0 does not depend on where the descriptor's file position stands.
            EXPECT_EQ(pread(piece.fd.get(), bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
            o.body += bytes;
          }
        }
      }
      // emplace keeps the first outcome and reports a second, so a double answer fails the test
      // instead of overwriting.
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

TEST_F(services_folded_fetch, EachRequestEndsWithItsBodyOrTheTextOfTheCheckThatRefusedIt) {
  const std::string acl = "Command http|fetch not allowed by ACL";
  // The same window as the main page but at another URL, as after a navigation.
  ipc::CallerInfo elsewhere{"main", "main", "https://example.com/", false};
  struct Case {
    std::string name;
    std::string request;
    std::string key = "k";
    ipc::CallerInfo caller = main_page();
    bool cancel = false;
    Outcome expected;  // an error is matched by its start
  };
  // 300 nested arrays, properly closed: the text is valid JSON, so what gets refused is its depth
  // and not its syntax.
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
  // Tags start at 1, so case i is found later under outcomes_[i + 1].
  std::uint64_t tag = 1;
  for (const auto& c : cases) {
    fetches_.start(c.caller, c.key, {tag, c.request}, recorder());
    // No posted task has run yet, since that takes pump_until(), so this cancel meets a request at
    // its very beginning.
    if (c.cancel) fetches_.cancel(c.caller, c.key, tag);
    tag++;
  }
  pump_until([&] { return outcomes_.size() == cases.size(); });
  // Stops here on a shortfall, because operator[] below would invent empty outcomes for missing
  // tags.
  ASSERT_EQ(outcomes_.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); i++) {
    const Outcome& got = outcomes_[i + 1];
    const Outcome& want = cases[i].expected;
    EXPECT_EQ(got.status, want.status) << cases[i].name << ": " << got;
    EXPECT_EQ(got.body, want.body) << cases[i].name << ": " << got;
    // The prefix check alone is not enough: an empty expected error is a prefix of any text, so an
    // unexpected error would pass it.
    EXPECT_EQ(got.error.empty(), want.error.empty()) << cases[i].name << ": " << got;
    EXPECT_EQ(got.error.rfind(want.error, 0), 0u) << cases[i].name << ": " << got;
  }
  // Requests that were refused or cancelled must leave the table as well as those that succeeded.
  EXPECT_EQ(fetches_.pending(), 0u);
}

TEST_F(services_folded_fetch, ACancelFromAnotherSenderOrWithAWrongKeyIsIgnored) {
  ipc::CallerInfo elsewhere{"main", "main", "https://example.com/", false};
  fetches_.start(main_page(), "k", {1, get(server_.url("/text"))}, recorder());
  fetches_.start(main_page(), "k", {2, get(server_.url("/text"))}, recorder());
  // Each cancel has one thing wrong: here the key is right and the page is not, in the next the
  // page is right and the key is not. Both requests must still come whole.
  fetches_.cancel(elsewhere, "k", 1);
  fetches_.cancel(main_page(), "wrong", 2);
  pump_until([&] { return outcomes_.size() == 2; });
  EXPECT_EQ(outcomes_[1], (Outcome{200, "hello", ""}));
  EXPECT_EQ(outcomes_[2], (Outcome{200, "hello", ""}));
}

}  // namespace
}  // namespace dw::test
