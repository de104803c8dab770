// The HTTP service's local origin: requests for it go to the handler in the
// process (after the scope check), never to the network, and its answer is
// read like any other.
#include <gtest/gtest.h>

#include "ipc/call_probe.h"
#include "services/http_fixture.h"
#include "core/ipc/router.h"
#include "core/services/http_service.h"
#include "core/services/local_origin.h"

#include <mutex>
#include <thread>

namespace dw::test {
namespace {

using nlohmann::json;

// Checks that fetches for this origin are answered by an object in the process, while other
// origins reach the loopback server. call() sends a command through the router to an HttpService
// that holds a FakeLocal: fetch gives a resource id, fetch_send the head, and read_all() collects
// pieces up to the last. The last two tests leave router and service out and pass a FakeLocal to
// perform_local() directly. The .invalid top-level domain is reserved and resolves nowhere, so no
// real host can answer by chance.
constexpr const char* kLocal = "https://proxy.driftwell.invalid";

// Answers from a thread of its own: a head, the body in pieces, the end.
class FakeLocal : public services::LocalOrigin {
 public:
  // 5 selects the text "hello"; another size gives that many pattern bytes.
  std::size_t body_size = 5;
  ~FakeLocal() override {
    // A joinable std::thread that is destroyed ends the program, so the answering threads are
    // waited for here.
    for (auto& t : threads_) t.join();
  }
  std::uint64_t start(services::LocalRequest request, std::shared_ptr<services::LocalReply> reply) override {
    std::lock_guard<std::mutex> l(mu_);
    requests.push_back(request);
    std::size_t size = body_size;
    // Captures the reply and a copy of the size but not this, so the thread uses no member of the
    // object and needs no lock.
    threads_.emplace_back([reply, size] {
      reply->head(203, {{"Content-Type", "application/json"}, {"X-Driftwell-Failure", "none"}});
      std::string body = size == 5 ? std::string("hello") : pattern(size);
      // For 100,000 bytes this makes 14 pieces of 7000 and one of 2000.
      for (std::size_t at = 0; at < body.size(); at += 7000)
        reply->body(reinterpret_cast<const std::uint8_t*>(body.data()) + at, std::min<std::size_t>(7000, body.size() - at));
      reply->end(true);
    });
    // The request count serves as the call's id: the first call is 1.
    return requests.size();
  }
  void cancel(std::uint64_t call) override {
    std::lock_guard<std::mutex> l(mu_);
    // Only records the id; the answering thread carries on to its end with its own share of the
    // reply.
    cancelled.push_back(call);
  }
  std::vector<services::LocalRequest> requests;
  std::vector<std::uint64_t> cancelled;

 private:
  std::mutex mu_;
  std::vector<std::thread> threads_;
};

class services_http_local : public ::testing::Test {
 protected:
  services_http_local() {
    authority::CommandGrant plain, scoped;
    plain.window_patterns = scoped.window_patterns = {"main"};
    scoped.scope_ref = 1;
    for (const char* c : {"fetch", "fetch_send", "fetch_read_body", "fetch_cancel", "fetch_cancel_body"})
      authority_.allow(std::string("http|") + c, {plain, scoped});
    // For the local origin just /api/ is in scope, which is what lets /other be refused; on the
    // loopback server every path is.
    authority_.set_command_scope(1, {{json{{"url", std::string(kLocal) + "/api/**"}}, json{{"url", server_.url("/**")}}}, {}});
    auto options = services::HttpService::default_options();
    // Low on purpose, so that a long answer fills the pipe and has to wait for the reader.
    options.pause_at = 64 * 1024;
    options.local_origin = kLocal;
    options.local = local_;
    auto service = std::make_unique<services::HttpService>(options);
    router_ = std::make_unique<ipc::Router>(authority_, "k", nullptr);
    router_->add_service(std::move(service));
  }
  ipc::Reply call(const std::string& command, json args) {
    Probe p = make_probe("http|" + command, std::move(args));
    router_->route(p.call, "k");
    return p.wait();
  }
  std::string read_all(std::uint64_t rid) {
    std::string body;
    // The bound keeps a body that never reports its last piece from hanging the test.
    for (int guard = 0; guard < 100000; ++guard) {
      ipc::Reply r = call("fetch_read_body", {{"rid", rid}});
      if (r.kind != ipc::Reply::Kind::Bytes) {
        ADD_FAILURE() << "read failed: " << r.error;
        break;
      }
      body.append(r.bytes.begin(), r.bytes.end());
      if (r.last) break;
    }
    return body;
  }

  HttpFixture server_;
  std::shared_ptr<FakeLocal> local_ = std::make_shared<FakeLocal>();
  authority::CommandAuthority authority_;
  std::unique_ptr<ipc::Router> router_;
};

TEST_F(services_http_local, ARequestForTheLocalOriginIsAnsweredInTheProcess) {
  json rid = call("fetch", {{"method", "GET"},
                            {"url", std::string(kLocal) + "/api/g/catalog.json?mode=minimal"},
                            {"headers", json::array({json::array({"X-App-Token", "t"})})}})
                 .json;
  ASSERT_TRUE(rid.is_number());
  ipc::Reply head = call("fetch_send", {{"rid", rid}});
  ASSERT_EQ(head.kind, ipc::Reply::Kind::Json) << head.error;
  // FakeLocal's own status, which no route of the loopback server sets, so the head shows who
  // answered.
  EXPECT_EQ(head.json["status"], 203);
  EXPECT_EQ(read_all(rid.get<std::uint64_t>()), "hello");
  ASSERT_EQ(local_->requests.size(), 1u);
  // The handler gets path and query without the origin.
  EXPECT_EQ(local_->requests[0].target, "/api/g/catalog.json?mode=minimal");
  EXPECT_EQ(local_->requests[0].headers, (services::HeaderList{{"X-App-Token", "t"}}));
  EXPECT_EQ(server_.hits, 0);
}

TEST_F(services_http_local, ALongAnswerComesWholeThroughThePausesOfThePipe) {
  // About 15 times pause_at, and read only after the head has arrived.
  local_->body_size = 1'000'000;
  json rid = call("fetch", {{"method", "GET"}, {"url", std::string(kLocal) + "/api/img/8kun/file_store/a.webm"}}).json;
  ASSERT_EQ(call("fetch_send", {{"rid", rid}}).kind, ipc::Reply::Kind::Json);
  EXPECT_EQ(read_all(rid.get<std::uint64_t>()), pattern(1'000'000));
}

TEST_F(services_http_local, TheScopeStillStandsInFrontOfTheLocalOrigin) {
  ipc::Reply r = call("fetch", {{"method", "GET"}, {"url", std::string(kLocal) + "/other"}});
  // The refusal already comes from fetch, so there is no id to send and the handler is not
  // started.
  EXPECT_EQ(r.kind, ipc::Reply::Kind::Error);
  EXPECT_TRUE(local_->requests.empty());
}

TEST_F(services_http_local, OtherOriginsStillGoToTheNetwork) {
  json rid = call("fetch", {{"method", "GET"}, {"url", server_.url("/text")}}).json;
  ASSERT_EQ(call("fetch_send", {{"rid", rid}}).kind, ipc::Reply::Kind::Json);
  EXPECT_EQ(read_all(rid.get<std::uint64_t>()), "hello");
  EXPECT_EQ(server_.hits, 1);
  EXPECT_TRUE(local_->requests.empty());
}

TEST(services_perform_local, ABlockedCallerGetsTheWholeAnswerFromTheLocalOrigin) {
  FakeLocal local;
  local.body_size = 100'000;
  net::Request request;
  request.url = *authority::Url::parse(std::string(kLocal) + "/api/img/lainchan/a.png?x=1").url;
  request.headers = {{"X-App-Token", "t"}};
  // perform_local() returns only when the call is over, so the sink can be compared right after
  // it.
  net::CollectSink sink;
  net::Result r = services::perform_local(local, request, sink);
  EXPECT_EQ(r.outcome, net::Result::Outcome::Complete);
  ASSERT_TRUE(r.head);
  EXPECT_EQ(r.head->status, 203);
  EXPECT_EQ(sink.body, pattern(100'000));
  ASSERT_EQ(local.requests.size(), 1u);
  EXPECT_EQ(local.requests[0].target, "/api/img/lainchan/a.png?x=1");
  EXPECT_EQ(local.requests[0].headers, (services::HeaderList{{"X-App-Token", "t"}}));
}

TEST(services_perform_local, ACancelledCallerStopsTheHandler) {
  FakeLocal local;
  struct Cancelling : net::CollectSink {
    // True from the first time it is asked, whatever the handler has delivered by then.
    bool cancelled() override { return true; }
  } sink;
  net::Request request;
  request.url = *authority::Url::parse(std::string(kLocal) + "/api/img/lainchan/a.png").url;
  net::Result r = services::perform_local(local, request, sink);
  EXPECT_EQ(r.outcome, net::Result::Outcome::Cancelled);
  // 1 is the id that start() returned for the only request.
  EXPECT_EQ(local.cancelled, (std::vector<std::uint64_t>{1}));
}

}  // namespace
}  // namespace dw::test
