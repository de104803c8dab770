// The built-in proxy: answers the page's proxy protocol (the local token,
// board lists, catalogs, threads, the media relay) from each source's own
// public API. The engine adapters translate; this core routes, checks the
// token and the mode, fetches politely (paced per host, what a user waits for
// first, one transfer for callers that ask for the same answer, conditional
// requests against a bounded cache), relays media as a stream, and says
// plainly what went wrong when a source fails.
//
// Threads: handle() and cancel() may be called from any thread. Transfers run
// on the executor given; pump() starts what is due and says when to call it
// again (a runner thread does that in the product, a test does it by hand
// with its own clock).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "proxy/answer_cache.h"
#include "proxy/page_failure.h"
#include "proxy/http_types.h"
#include "proxy/local_token.h"
#include "proxy/route.h"
#include "proxy/scheduler.h"
#include "proxy/sites.h"
#include "proxy/source_engine.h"
#include "proxy/fetcher.h"

namespace dw::proxy {

inline constexpr std::string_view kBackgroundHeader = "X-Driftwell-Background";

struct ProxySettings {
  SiteOrigins origins;
  std::string user_agent = "Driftwell";  // "Driftwell/<version>"
  // Between two requests to 4chan's data host, and to any other data host.
  std::chrono::milliseconds fourchan_interval{1000};
  std::chrono::milliseconds other_interval{500};
  // One 4chan thread is asked for no more often than this.
  std::chrono::milliseconds fourchan_thread_interval{10'000};
  // An answer this young is served again without asking.
  std::chrono::milliseconds fresh_for{5000};
  // Under appstore, a board's work-safe mark read from its source's list is
  // trusted this long before a catalog or thread asks for the list again.
  std::chrono::milliseconds worksafe_marks_for{30 * 60 * 1000};
  std::size_t cache_bytes = AnswerCache::kDefaultCapacity;
  std::size_t translation_bytes = 16u << 20;  // recent translations kept
  std::size_t max_answer_bytes = 24u << 20;  // a data answer past this is refused
  std::size_t max_relay_bytes = 64u << 20;   // a relayed file is cut off past this
  std::size_t background_cap = 64;           // queued background requests per host
  std::size_t data_in_flight = 2;            // per data host
  std::size_t media_in_flight = 6;           // relayed files per host at once
  std::chrono::milliseconds connect_timeout{10'000};
  std::chrono::milliseconds total_timeout{30'000};
};

using Clock = std::function<TimePoint()>;
using Executor = std::function<void(std::function<void()>)>;

class Proxy {
 public:
  Proxy(ProxySettings settings, const SourceEngines& engines, Fetcher& upstream, Clock clock, Executor executor,
        LocalToken token = LocalToken());
  ~Proxy();
  Proxy(const Proxy&) = delete;
  Proxy& operator=(const Proxy&) = delete;

  using CallId = std::uint64_t;
  // Answers one request into the sink, now or later. The id cancels it.
  CallId handle(ProxyRequest request, std::shared_ptr<ResponseSink> sink);
  // The page no longer wants the answer: a queued transfer nobody else waits
  // for leaves the queue, a relayed file stops. The sink hears nothing more
  // (a call already under way may still finish).
  void cancel(CallId call);

  // Starts every transfer that is due now; the time to call again, if a
  // queued transfer waits for time.
  std::optional<TimePoint> pump();
  // Called whenever pump() may have work sooner than it last said.
  void set_wake(std::function<void()> wake);
  // Every transfer under way is told to stop, none starts any more, and
  // every later request is answered 503 at once.
  void stop();

  const LocalToken& token() const { return token_; }
  // For tests and the bench: the cache's bytes and entries, and the translations kept.
  std::size_t cache_bytes();
  std::size_t cache_entries();
  std::size_t translations_kept();

 private:
  struct Exchange;
  struct Job;
  struct StepResult {
    std::optional<PageFailure> failure;
    std::shared_ptr<const CachedAnswer> answer;
    int status = 0;
  };
  using StepDone = std::function<void(StepResult)>;
  struct Translated {
    std::optional<PageFailure> failure;
    std::shared_ptr<const std::string> json;  // shared with the kept translations, not copied
  };
  using AnswerDone = std::function<void(Translated)>;

  void answer_data(const std::shared_ptr<Exchange>& ex);
  void fetch_answer(const std::shared_ptr<Exchange>& ex, AnswerQuery query, AnswerDone done);
  void fetch_step(const std::shared_ptr<Exchange>& ex, const UpstreamStep& step, AnswerKind kind, StepDone done);
  void answer_relay(const std::shared_ptr<Exchange>& ex);
  void run_job(std::uint64_t job_id);
  void run_relay(std::uint64_t job_id);
  void finish(const std::shared_ptr<Exchange>& ex);
  void respond_failure(const std::shared_ptr<Exchange>& ex, const PageFailure& failure);
  void respond(const std::shared_ptr<Exchange>& ex, int status, Headers headers, const std::string& body);
  // The same for a body the proxy keeps: handed on shared, not copied.
  void respond(const std::shared_ptr<Exchange>& ex, int status, Headers headers,
               std::shared_ptr<const std::string> body);
  StepResult judge(const Job& job, const FetchOutcome& outcome, int status, const std::string& content_type,
                   const std::shared_ptr<const std::string>& body);
  static Translated page_translation(const AnswerQuery& query, const EngineVerdict& verdict,
                                     std::span<const StepAnswer> answers);
  // `keep`: the translation is kept for the next request with the same answers.
  Translated translate(const AnswerQuery& query, std::span<const StepAnswer> answers,
                       const std::vector<std::shared_ptr<const CachedAnswer>>& kept, bool keep);
  void start_due(std::vector<std::uint64_t> due);
  LaneRule lane_rule(std::string_view lane) const;
  void wake();

  ProxySettings settings_;
  const SourceEngines& engines_;
  Fetcher& upstream_;
  Clock clock_;
  Executor executor_;
  LocalToken token_;

  std::mutex mu_;
  Scheduler scheduler_;
  AnswerCache cache_;
  std::map<std::uint64_t, std::unique_ptr<Job>> jobs_;
  std::map<std::string, std::uint64_t, std::less<>> job_by_url_;      // data transfers, queued or in flight
  std::map<std::string, TimePoint, std::less<>> last_thread_fetch_;  // 4chan threads' last starts
  std::map<CallId, std::shared_ptr<Exchange>> calls_;
  // Recent translations by answer and the upstream bodies they were made
  // from: callers that shared a transfer, a 304 and the checks of appstore
  // mode reuse them. Bounded by bytes; the oldest goes first.
  struct KeptTranslation {
    std::vector<std::shared_ptr<const std::string>> bodies;
    std::shared_ptr<const std::string> json;
    std::uint64_t order;
  };
  std::map<std::string, KeptTranslation, std::less<>> translations_;
  // By source: the boards its last list marked work-safe, and when it was read.
  struct WorksafeMarks {
    std::shared_ptr<const std::string> list;  // the translation they were read from
    std::set<std::string, std::less<>> boards;
    TimePoint read_at;
  };
  std::map<std::string, WorksafeMarks, std::less<>> worksafe_;
  // Notes what `list` marks for its source; whether it marks `board` work-safe.
  bool note_worksafe_marks(std::string_view source, const std::shared_ptr<const std::string>& list,
                           const nlohmann::json& parsed, std::string_view board);
  bool held_worksafe_mark(std::string_view source, std::string_view board);
  std::size_t translation_bytes_ = 0;
  std::uint64_t translation_order_ = 0;
  std::uint64_t next_id_ = 1;
  std::function<void()> wake_;
  bool stopped_ = false;
};

}  // namespace dw::proxy
