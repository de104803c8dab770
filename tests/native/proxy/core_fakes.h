// Stand-ins for the proxy core's tests: a clock a test moves, an executor
// that runs transfers when the test says, a source host that answers from a
// script and records every request in order, engines with plain 4chan-like
// paths, and a sink that keeps the answer.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "proxy/http_types.h"
#include "proxy/proxy.h"
#include "proxy/source_engine.h"
#include "proxy/fetcher.h"

namespace dw::proxy::testing {

struct FakeClock {
  TimePoint now = TimePoint{} + std::chrono::hours(1);
  void advance(std::chrono::milliseconds d) { now += d; }
  Clock clock() {
    return [this] { return now; };
  }
};

// Transfers wait here until run; the order they were started in is kept.
struct ManualExecutor {
  std::deque<std::function<void()>> tasks;
  Executor executor() {
    return [this](std::function<void()> f) { tasks.push_back(std::move(f)); };
  }
  // Runs every task, those started meanwhile included.
  void run_all() {
    while (!tasks.empty()) {
      auto f = std::move(tasks.front());
      tasks.pop_front();
      f();
    }
  }
  bool run_one() {
    if (tasks.empty()) return false;
    auto f = std::move(tasks.front());
    tasks.pop_front();
    f();
    return true;
  }
};

struct Scripted {
  int status = 200;
  Headers headers = {{"Content-Type", "application/json"}};
  std::vector<std::string> chunks = {"{}"};
  FetchOutcome::Kind outcome = FetchOutcome::Kind::Done;
  // Set: the answer when the request carries this If-None-Match.
  std::string not_modified_for_etag;
};

class FakeFetcher : public Fetcher {
 public:
  std::map<std::string, Scripted> script;  // by URL
  std::vector<FetchRequest> seen;       // in the order asked
  std::vector<TimePoint> times;            // when each was asked, by the test's clock
  Clock now;
  std::mutex mu;

  std::vector<std::string> urls() {
    std::lock_guard lock(mu);
    std::vector<std::string> out;
    for (auto& r : seen) out.push_back(r.url);
    return out;
  }

  FetchOutcome fetch(const FetchRequest& request, FetchSink& sink,
                        const std::atomic<bool>& cancelled) override {
    Scripted s;
    {
      std::lock_guard lock(mu);
      seen.push_back(request);
      if (now) times.push_back(now());
      auto it = script.find(request.url);
      if (it != script.end()) s = it->second;
    }
    if (s.outcome != FetchOutcome::Kind::Done) return {s.outcome, "scripted"};
    const std::string* inm = find_header(request.headers, "If-None-Match");
    if (!s.not_modified_for_etag.empty() && inm && *inm == s.not_modified_for_etag) {
      if (!sink.head({304, {}, request.url})) return {FetchOutcome::Kind::Stopped, {}};
      return {};
    }
    if (!sink.head({s.status, s.headers, request.url})) return {FetchOutcome::Kind::Stopped, {}};
    for (const auto& c : s.chunks) {
      if (cancelled) return {FetchOutcome::Kind::Stopped, {}};
      if (!sink.body(c)) return {FetchOutcome::Kind::Stopped, {}};
    }
    return {};
  }
};

// 4chan-like paths for every source; Lainchan's board list is fixed (no
// request), 2chan's thread takes an HTML page and a JSON answer. Translation
// passes the last answer through, says a failed status, or what the script asks.
class FakeEngines : public SourceEngines {
 public:
  std::string fixed_lainchan_boards =
      R"({"boards":[{"board":"sec","title":"Security","ws_board":1},{"board":"r","title":"Random","ws_board":0}]})";
  mutable std::atomic<int> translations{0};
  EngineVerdict::Outcome outcome = EngineVerdict::Outcome::Ok;

  EnginePlan plan(const AnswerQuery& q) const override {
    std::string host(find_source(q.source)->data_host);
    std::string b(q.board);
    EnginePlan p;
    switch (q.kind) {
      case AnswerKind::Boards:
        if (q.source != "lainchan") p.steps = {{host, "/boards.json", {}}};
        break;
      case AnswerKind::Catalog: p.steps = {{host, "/" + b + "/catalog.json", {}}}; break;
      case AnswerKind::Thread:
        if (q.source == "2chan")
          p.steps = {{host, "/" + b + "/res/" + std::to_string(q.thread) + ".htm", {}},
                     {host, "/" + b + "/futaba.php?mode=json&res=" + std::to_string(q.thread),
                      {{"Cookie", "cxyl=14x6x0x0x0"}}}};
        else
          p.steps = {{host, "/" + b + "/thread/" + std::to_string(q.thread) + ".json", {}}};
        break;
    }
    return p;
  }

  EngineVerdict translate(const AnswerQuery& q, std::span<const StepAnswer> answers) const override {
    ++translations;
    if (outcome != EngineVerdict::Outcome::Ok) return {outcome, {}, "scripted"};
    for (const auto& a : answers)
      if (a.status < 200 || a.status > 299) return {EngineVerdict::Outcome::Status, {}, "status"};
    if (answers.empty()) return {EngineVerdict::Outcome::Ok, q.source == "lainchan" ? fixed_lainchan_boards : "{}", {}};
    return {EngineVerdict::Outcome::Ok, std::string(answers.back().body), {}};
  }
};

struct RecordingSink : ResponseSink {
  int status = 0;
  Headers headers;
  std::string text;  // the body received
  int heads = 0, ends = 0;
  bool complete = false;
  void head(int s, Headers h) override {
    status = s;
    headers = std::move(h);
    ++heads;
  }
  bool body(std::string_view b) override {
    text.append(b);
    return true;
  }
  void end(bool c) override {
    complete = c;
    ++ends;
  }
  bool answered() const { return ends > 0; }
  std::string failure() const {
    const std::string* f = find_header(headers, "X-Driftwell-Failure");
    return f ? *f : std::string();
  }
};

}  // namespace dw::proxy::testing
