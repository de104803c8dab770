/*
 * Answers the page's calls, either with data that is fetched, translated and kept, or by streaming
 * a media file through. handle() routes and checks a call, then queues jobs with the scheduler;
 * pump() takes the due ones to the executor, where run_job() or run_relay() does the blocking
 * transfer, settles who was waiting and pumps again. Calls that want the same data URL share one
 * job, while a relay job serves one call. The mutex mu_ guards calls, jobs, caches and scheduler,
 * and is released before sinks, completions, the executor or the wake callback run, because those
 * can come back here.
 */
#include "proxy/proxy.h"

#include "proxy/answer_cache_policy.h"

#include <nlohmann/json.hpp>

#include <charconv>

#include "proxy/board_rating.h"

namespace dw::proxy {
namespace {

constexpr std::string_view kFourchanData = "fourchanApi";
// Gives files lanes of their own, so a host that serves both data and files has the two paced
// apart.
constexpr std::string_view kMediaLanePrefix = "media:";

std::string error_body(std::string_view message) {
  return nlohmann::json{{"error", message}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Freshness is the proxy's own cache's business; a copy kept by the browser would escape its
// rules.
Headers json_headers() {
  return {{"Content-Type", "application/json; charset=utf-8"}, {"Cache-Control", "no-store"}};
}

bool is_2xx(int status) { return status >= 200 && status <= 299; }

std::optional<std::uint64_t> content_length(const Headers& headers) {
  const std::string* text = find_header(headers, "Content-Length");
  if (!text) return std::nullopt;
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), n);
  // The whole value must be one number: "12, 12", "12 " or a number past 64 bits counts as no
  // length told, and the sinks then rely on counting bytes as they come.
  if (ec != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return n;
}

// Collects a data answer up to its bound.
class BufferSink : public FetchSink {
 public:
  explicit BufferSink(std::size_t max) : max_(max) {}
  bool head(const FetchHead& head) override {
    head_ = head;
    const auto length = content_length(head.headers);
    // Refusing on the announced length saves the transfer. body() counts all the same, since the
    // length may be missing or wrong.
    if (length && *length > max_) over_ = true;
    // A told length (within the bound) is room taken at once, not grown into.
    else if (length) body_.reserve(static_cast<std::size_t>(*length));
    return !over_;
  }
  bool body(std::string_view bytes) override {
    if (body_.size() + bytes.size() > max_) {
      over_ = true;
      return false;
    }
    body_.append(bytes);
    return true;
  }
  FetchHead head_;
  std::string body_;
  // Tells a stop for size from other stops, which a transfer reports alike as Stopped.
  bool over_ = false;

 private:
  std::size_t max_;
};

}  // namespace

// One call of the page, from handle() to its answer. It is shared by calls_, the completions and a
// relay job, so cancel() can drop it from calls_ while a worker still uses it.
struct Proxy::Exchange {
  CallId id = 0;
  Route route;
  std::shared_ptr<ResponseSink> sink;
  Priority priority = Priority::User;
  std::string source_name;
  std::atomic<bool> cancelled{false};
  // Whoever sets this first owns the answer. respond() and RelaySink::head() both go through it,
  // so the sink gets one head.
  std::atomic<bool> answered{false};
  std::vector<std::pair<std::uint64_t, std::uint64_t>> waiting;  // (job, waiter), under mu_
};

// One transfer, queued or under way, owned by jobs_. Workers carry its id and look it up again
// under mu_ instead of holding a pointer across the transfer.
struct Proxy::Job {
  std::uint64_t id = 0;
  bool relay = false;
  std::string url;
  std::string lane;
  Priority priority = Priority::User;
  FetchRequest request;
  AnswerKind kind = AnswerKind::Boards;
  bool fourchan_thread = false;
  std::string source_name;
  std::string host;
  std::shared_ptr<const CachedAnswer> validator;  // the kept answer a 304 stands for
  bool in_flight = false;
  // Completions by waiter number, one for each step that asked for this URL; cancel() takes out a
  // single one by its number.
  std::map<std::uint64_t, StepDone> waiters;
  std::shared_ptr<Exchange> relay_exchange;
  // Shared, so the worker can go on reading the flag without mu_ and without depending on the
  // job's lifetime.
  std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
};

Proxy::Proxy(ProxySettings settings, const SourceEngines& engines, Fetcher& upstream, Clock clock,
             Executor executor, LocalToken token)
    : settings_(std::move(settings)),
      engines_(engines),
      upstream_(upstream),
      clock_(std::move(clock)),
      executor_(std::move(executor)),
      token_(std::move(token)),
      scheduler_([this](std::string_view lane) { return lane_rule(lane); }),
      cache_(settings_.cache_bytes) {}

// Nothing here waits for workers. Tasks given to the executor hold a bare `this`, so they must
// have ended before the Proxy goes.
Proxy::~Proxy() = default;

// Reads only the settings and takes no lock: the scheduler is used with mu_ held, and locking it
// again from here would hang.
LaneRule Proxy::lane_rule(std::string_view lane) const {
  LaneRule rule;
  rule.background_cap = settings_.background_cap;
  if (lane.substr(0, kMediaLanePrefix.size()) == kMediaLanePrefix) {
    // Files are fetched as a browser would, several at once; the paced lanes
    // are the hosts' data answers.
    rule.interval = std::chrono::milliseconds(0);
    rule.max_in_flight = settings_.media_in_flight;
  } else {
    rule.interval = lane == kFourchanData ? settings_.fourchan_interval : settings_.other_interval;
    rule.max_in_flight = settings_.data_in_flight;
  }
  return rule;
}

void Proxy::set_wake(std::function<void()> wake) {
  std::lock_guard lock(mu_);
  wake_ = std::move(wake);
}

// Raises flags and returns without waiting. Running transfers end when they notice their flag,
// pump() starts nothing more, and handle() turns new data and relay calls away with 503.
void Proxy::stop() {
  std::lock_guard lock(mu_);
  stopped_ = true;
  for (auto& [id, job] : jobs_) job->cancelled->store(true);
}

void Proxy::wake() {
  std::function<void()> w;
  {
    std::lock_guard lock(mu_);
    // Called from a copy outside the lock, so the callback may go straight into pump().
    w = wake_;
  }
  if (w) w();
}

std::size_t Proxy::cache_bytes() {
  std::lock_guard lock(mu_);
  return cache_.bytes();
}

std::size_t Proxy::cache_entries() {
  std::lock_guard lock(mu_);
  return cache_.size();
}

std::size_t Proxy::translations_kept() {
  std::lock_guard lock(mu_);
  return translations_.size();
}

Proxy::CallId Proxy::handle(ProxyRequest request, std::shared_ptr<ResponseSink> sink) {
  auto ex = std::make_shared<Exchange>();
  ex->sink = std::move(sink);
  {
    std::lock_guard lock(mu_);
    // Calls, jobs and waiters draw from one counter, so no number stands for two of them.
    ex->id = next_id_++;
  }
  RouteResult routed = read_route(request.method, request.target);
  if (!routed.route) {
    respond(ex, routed.status, json_headers(), error_body(routed.message));
    return ex->id;
  }
  ex->route = std::move(*routed.route);
  // This comes before the token check, because a page asking for its token has none to show yet.
  if (ex->route.kind == RouteKind::Token) {
    auto answer = token_.answer(request);
    respond(ex, answer.status, json_headers(), answer.body);
    return ex->id;
  }
  if (!token_.admits(request.headers)) {
    respond(ex, 401, json_headers(), error_body("missing, unknown or expired X-App-Token"));
    return ex->id;
  }
  const std::string* background = find_header(request.headers, kBackgroundHeader);
  // Only the exact value "1" marks a background call; anything else, or no header, counts as the
  // user's.
  ex->priority = background && *background == "1" ? Priority::Background : Priority::User;
  bool stopped;
  {
    std::lock_guard lock(mu_);
    stopped = stopped_;
    // Testing stopped_ and registering the call are one locked step, so no call enters calls_
    // after stop() has run.
    if (!stopped) calls_[ex->id] = ex;
  }
  if (stopped) {
    respond(ex, 503, json_headers(), error_body("Driftwell is closing."));
    return ex->id;
  }
  if (ex->route.kind == RouteKind::Relay) {
    answer_relay(ex);
  } else {
    ex->source_name = std::string(ex->route.source->name);
    answer_data(ex);
  }
  return ex->id;
}

// Drops a call and the work that only it wanted. A shared data job goes on while others wait for
// it, and one already in flight runs to its end even with no one left, so its answer can still be
// kept. An id that is unknown or already answered is ignored.
void Proxy::cancel(CallId call) {
  {
    std::lock_guard lock(mu_);
    auto it = calls_.find(call);
    if (it == calls_.end()) return;
    auto ex = it->second;
    calls_.erase(it);
    ex->cancelled = true;
    for (auto [job_id, waiter] : ex->waiting) {
      auto j = jobs_.find(job_id);
      // `waiting` also lists jobs that have finished since, so a missing one is normal.
      if (j == jobs_.end()) continue;
      Job& job = *j->second;
      if (job.relay) {
        job.cancelled->store(true);
      } else {
        job.waiters.erase(waiter);
        if (!job.waiters.empty()) continue;
      }
      // A job in flight has to stay in jobs_, since start_due() and the worker still look it up
      // there; the worker removes it.
      if (!job.in_flight && scheduler_.remove(job.id)) {
        // Relay jobs are not entered in job_by_url_, so an entry under the same URL would belong
        // to a data job.
        if (!job.relay) job_by_url_.erase(job.url);
        jobs_.erase(j);
      }
    }
  }
  wake();
}

// Erasing an absent id does nothing, which covers calls answered before they were registered.
void Proxy::finish(const std::shared_ptr<Exchange>& ex) {
  std::lock_guard lock(mu_);
  calls_.erase(ex->id);
}

void Proxy::respond(const std::shared_ptr<Exchange>& ex, int status, Headers headers, const std::string& body) {
  respond(ex, status, std::move(headers), std::make_shared<const std::string>(body));
}

void Proxy::respond(const std::shared_ptr<Exchange>& ex, int status, Headers headers,
                    std::shared_ptr<const std::string> body) {
  // The exchange lets one caller through, however many race for it. A cancelled call gets nothing,
  // as cancel() has already removed it from calls_.
  if (ex->cancelled || ex->answered.exchange(true)) return;
  // The whole body is at hand: its length is told, as a server would, so the
  // reader can take room for it at once.
  add_if_absent(headers, "Content-Length", std::to_string(body ? body->size() : 0));
  ex->sink->head(status, std::move(headers));
  // An empty body is left out: the reader sees "Content-Length: 0", then the end.
  if (body && !body->empty()) ex->sink->body_shared(std::move(body));
  ex->sink->end(true);
  finish(ex);
}

void Proxy::respond_failure(const std::shared_ptr<Exchange>& ex, const PageFailure& failure) {
  respond(ex, failure.status, failure_headers(failure), failure_body(failure));
}

// --- data answers ------------------------------------------------------------

void Proxy::answer_data(const std::shared_ptr<Exchange>& ex) {
  const Route& r = ex->route;
  // Token and relay calls were taken out by handle(), so what is left after boards and catalog is
  // a thread.
  AnswerKind kind = r.kind == RouteKind::Boards    ? AnswerKind::Boards
                    : r.kind == RouteKind::Catalog ? AnswerKind::Catalog
                                                   : AnswerKind::Thread;
  AnswerQuery query{r.source->id, kind, r.board, r.thread};
  // The last step of a data call. The translation that is kept holds the full board list; the
  // appstore cut is made here for each call, so both modes can share it.
  auto deliver = [this, ex, kind](Translated t) {
    if (t.failure) return respond_failure(ex, *t.failure);
    if (kind == AnswerKind::Boards && ex->route.appstore) {
      auto list = nlohmann::json::parse(*t.json, nullptr, false);
      if (list.is_discarded()) return respond_failure(ex, malformed_failure(ex->source_name, "board list"));
      // Called to renew the marks from the full list, so that a catalog request soon after finds
      // them held. No board is named, so the result is not used.
      note_worksafe_marks(ex->route.source->id, t.json, list, {});
      return respond(ex, 200, json_headers(),
                     worksafe_board_list(list).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    respond(ex, 200, json_headers(), t.json);
  };
  if (!r.appstore || kind == AnswerKind::Boards) return fetch_answer(ex, query, deliver);

  // Under appstore a board's catalog and threads are served only when its
  // source's list marks it work-safe. A mark read from a recent list stands
  // without asking for the list again: at a source's pacing that would cost
  // the page a whole interval before its own request. A board the recent list
  // does not mark is checked against a new one.
  if (held_worksafe_mark(r.source->id, r.board)) return fetch_answer(ex, query, deliver);
  AnswerQuery list_query{r.source->id, AnswerKind::Boards, {}, 0};
  // The second fetch starts from the completion of the first, so a board that is not marked causes
  // no request for its content.
  fetch_answer(ex, list_query, [this, ex, query, deliver](Translated list) {
    if (list.failure) return respond_failure(ex, *list.failure);
    auto parsed = nlohmann::json::parse(*list.json, nullptr, false);
    if (!note_worksafe_marks(ex->route.source->id, list.json, parsed, ex->route.board))
      return respond(ex, 403, json_headers(), error_body("board not available in appstore mode"));
    fetch_answer(ex, query, deliver);
  });
}

bool Proxy::note_worksafe_marks(std::string_view source, const std::shared_ptr<const std::string>& list,
                                const nlohmann::json& parsed, std::string_view board) {
  std::lock_guard lock(mu_);
  auto it = worksafe_.find(source);
  if (it == worksafe_.end()) it = worksafe_.emplace(std::string(source), WorksafeMarks{}).first;
  WorksafeMarks& marks = it->second;
  // Marks are worked out again only for a different list object. translate() returns the same
  // pointer while its kept translation fits, and holding that pointer here keeps its address from
  // being reused. read_at moves either way, because the list has just been confirmed.
  if (marks.list != list) {
    marks.boards = worksafe_board_names(parsed);
    marks.list = list;
  }
  marks.read_at = clock_();
  return marks.boards.contains(board);
}

bool Proxy::held_worksafe_mark(std::string_view source, std::string_view board) {
  std::lock_guard lock(mu_);
  auto it = worksafe_.find(source);
  // False also means "not known": a source without marks, or with marks whose age has reached the
  // limit, sends the caller to the list.
  if (it == worksafe_.end() || clock_() - it->second.read_at >= settings_.worksafe_marks_for) return false;
  return it->second.boards.contains(board);
}

// Asks the engine which upstream answers a query needs, fetches them side by side and translates
// them once the last is in. `done` runs on the thread where that happens, which can be this one,
// before the method returns.
void Proxy::fetch_answer(const std::shared_ptr<Exchange>& ex, AnswerQuery query, AnswerDone done) {
  EnginePlan plan;
  try {
    plan = engines_.plan(query);
  } catch (...) {
    plan.refusal = EngineVerdict{EngineVerdict::Outcome::Malformed, {}, "no way to ask for it"};
  }
  if (plan.refusal) return done(page_translation(query, *plan.refusal, {}));
  std::vector<UpstreamStep>& steps = plan.steps;
  struct Gather {
    std::vector<StepResult> results;
    std::atomic<std::size_t> left;
  };
  auto gather = std::make_shared<Gather>();
  // Sized before any step starts, so each completion writes a slot of its own without a lock.
  gather->results.resize(steps.size());
  // Set in full beforehand: a step found fresh completes inside fetch_step(), and a count raised
  // step by step would reach zero after the first.
  gather->left = steps.size();

  // Kept alive by the completion below; `query` views the route, which the exchange holds.
  auto complete = [this, ex, query, gather, done]() {
    // The first failure in the order of the steps, not of arrival, speaks for the whole answer.
    for (auto& r : gather->results)
      if (r.failure) return done({r.failure, {}});
    std::vector<StepAnswer> answers;
    std::vector<std::shared_ptr<const CachedAnswer>> kept;
    for (auto& r : gather->results) {
      // The body is viewed, not copied; `kept` holds its owner until the translation is done.
      answers.push_back({r.status, r.answer->content_type, r.answer->body ? *r.answer->body : std::string_view()});
      kept.push_back(r.answer);
    }
    done(translate(query, answers, kept, keeps_answer(ex->priority, query.kind)));
  };
  // Without steps no completion would fire, so the translation is asked for directly.
  if (steps.empty()) return complete();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    fetch_step(ex, steps[i], query.kind, [gather, i, complete](StepResult r) {
      gather->results[i] = std::move(r);
      // fetch_sub() returns the old count, so the last completion is the one that sees 1; of two
      // steps, the first sees 2 and leaves. The acquire-release order makes the slots written on
      // other threads visible to it.
      if (gather->left.fetch_sub(1, std::memory_order_acq_rel) == 1) complete();
    });
  }
}

Proxy::Translated Proxy::page_translation(const AnswerQuery& query, const EngineVerdict& verdict,
                                          std::span<const StepAnswer> answers) {
  const SourceInfo* source = find_source(query.source);
  std::string name(source ? source->name : query.source);
  // The status the source answered with, where one of its answers failed.
  int status = 0;
  for (const auto& a : answers)
    if (!is_2xx(a.status)) {
      status = a.status;
      break;
    }
  using O = EngineVerdict::Outcome;
  switch (verdict.outcome) {
    case O::Ok: return {std::nullopt, std::make_shared<const std::string>(verdict.json)};
    // The kind of query picks the word: a catalog that is gone is told as a missing "board".
    case O::Gone: return {gone_failure(name, query.kind == AnswerKind::Thread ? "thread" : "board"), {}};
    case O::Missing: return {missing_failure(name), {}};
    case O::Challenge: return {challenge_failure(name, status), {}};
    // Where no answer carries an error status there is none to quote, and 502 stands in.
    case O::Status: return {upstream_failure(name, status ? status : 502), {}};
    case O::TooLarge: return {too_large_failure(name), {}};
    case O::Malformed: break;
  }
  return {malformed_failure(name, verdict.message), {}};
}

Proxy::Translated Proxy::translate(const AnswerQuery& query, std::span<const StepAnswer> answers,
                                   const std::vector<std::shared_ptr<const CachedAnswer>>& kept, bool keep) {
  // The key names only the question. Whether the kept translation still fits is decided by the
  // bodies it was made from.
  std::string key = std::string(query.source) + '|' + std::to_string(static_cast<int>(query.kind)) + '|' +
                    std::string(query.board) + '|' + std::to_string(query.thread);
  std::vector<std::shared_ptr<const std::string>> bodies;
  for (const auto& k : kept) bodies.push_back(k->body);
  {
    std::lock_guard lock(mu_);
    auto it = translations_.find(key);
    // Bodies are compared as pointers. A copied CachedAnswer shares its body and still matches, so
    // an unchanged source costs no new translation, while a new download does not match even with
    // equal bytes.
    if (it != translations_.end() && it->second.bodies == bodies) return {std::nullopt, it->second.json};
  }
  // The engine runs without mu_, so other calls go on meanwhile. Two calls may translate the same
  // thing at once; the later one then replaces the earlier entry.
  EngineVerdict t;
  try {
    t = engines_.translate(query, answers);
  } catch (...) {
    t = {EngineVerdict::Outcome::Malformed, {}, "the translation failed"};
  }
  if (t.outcome != EngineVerdict::Outcome::Ok) return page_translation(query, t, answers);
  // An answer that goes through as it came is shared with the cache, not copied.
  // (`answers` are views of `kept`, and every kept answer has a body.)
  auto json = t.as_sent && !kept.empty() ? kept.front()->body : std::make_shared<const std::string>(std::move(t.json));
  // One translation may take a quarter of the budget at most: with 8 MB in all, one of 3 MB is
  // delivered but not kept. This stops a single large thread from pushing out everything else.
  if (keep && json->size() <= settings_.translation_bytes / 4) {
    std::lock_guard lock(mu_);
    if (auto it = translations_.find(key); it != translations_.end()) {
      // The old entry's size has to leave the total before the entry goes, or the count would
      // creep up and evict too early.
      translation_bytes_ -= it->second.json->size();
      translations_.erase(it);
    }
    translations_[key] = {std::move(bodies), json, translation_order_++};
    translation_bytes_ += json->size();
    // Evicts in order of storing, not of use. The entry just added has the highest order and fits
    // the budget alone, so the loop ends before reaching it.
    while (translation_bytes_ > settings_.translation_bytes) {
      auto oldest = translations_.begin();
      for (auto i = translations_.begin(); i != translations_.end(); ++i)
        if (i->second.order < oldest->second.order) oldest = i;
      translation_bytes_ -= oldest->second.json->size();
      translations_.erase(oldest);
    }
  }
  return {std::nullopt, json};
}

// Gets one upstream answer: from the cache while it is fresh, by joining a job for the same URL,
// or through a new job. `done` is called from here only for a fresh answer, a full queue or a host
// without an origin; otherwise run_job() calls it.
void Proxy::fetch_step(const std::shared_ptr<Exchange>& ex, const UpstreamStep& step, AnswerKind kind,
                       StepDone done) {
  std::string origin = settings_.origins.origin(step.host_key);
  if (origin.empty()) return done({unreachable_failure(ex->source_name, step.host_key, false), {}, 0});
  std::string url = origin + step.target;
  bool fourchan_thread = step.host_key == kFourchanData && kind == AnswerKind::Thread;
  TimePoint now = clock_();
  std::shared_ptr<const CachedAnswer> fresh;
  bool busy = false;
  {
    std::lock_guard lock(mu_);
    auto cached = cache_.find(url);
    auto window = settings_.fresh_for;
    // A 4chan thread counts as fresh at least as long as it may not be fetched again. If fresh_for
    // were 5 s and the interval 10 s, a repeat after 7 s would come from the cache instead of
    // waiting in the queue.
    if (fourchan_thread) window = std::max(window, settings_.fourchan_thread_interval);
    if (cached && now - cached->fetched_at < window) {
      fresh = cached;
    } else if (auto j = job_by_url_.find(url); j != job_by_url_.end()) {
      Job& job = *jobs_.at(j->second);
      std::uint64_t waiter = next_id_++;
      job.waiters.emplace(waiter, std::move(done));
      ex->waiting.emplace_back(job.id, waiter);
      // A user's call that joins a queued background job lifts it to its own priority, or it would
      // wait with the background. The job's own field changes too, since run_job() uses it to
      // decide whether the answer is kept.
      if (ex->priority == Priority::User && job.priority == Priority::Background && !job.in_flight) {
        job.priority = Priority::User;
        scheduler_.promote(job.id);
      }
      return;
    } else {
      auto job = std::make_unique<Job>();
      job->id = next_id_++;
      job->url = url;
      job->lane = step.host_key;
      job->priority = ex->priority;
      job->kind = kind;
      job->fourchan_thread = fourchan_thread;
      job->source_name = ex->source_name;
      job->host = settings_.origins.authority(step.host_key);
      job->request.url = url;
      job->request.headers = site_headers(step.host_key, settings_.origins, settings_.user_agent, step.headers);
      if (cached) {
        // A stale copy is offered for confirmation, so an unchanged source can reply 304 without a
        // body.
        if (!cached->etag.empty()) add_if_absent(job->request.headers, "If-None-Match", cached->etag);
        if (!cached->last_modified.empty())
          add_if_absent(job->request.headers, "If-Modified-Since", cached->last_modified);
        // The job holds the copy itself, because the cache may drop its entry before the 304
        // arrives.
        job->validator = cached;
      }
      // A data answer must come from the origin that was asked; a redirect elsewhere ends as
      // RedirectRefused.
      job->request.scope = {origin};
      job->request.max_body = settings_.max_answer_bytes;
      job->request.connect_timeout = settings_.connect_timeout;
      job->request.total_timeout = settings_.total_timeout;
      TimePoint not_before{};
      if (fourchan_thread) {
        // Spacing is counted from the last start, even if the cache no longer has the answer: a
        // start at 100 s with an interval of 10 s gives 110 s at the earliest.
        if (auto last = last_thread_fetch_.find(url); last != last_thread_fetch_.end())
          not_before = last->second + settings_.fourchan_thread_interval;
      }
      // The job is registered, and `done` moved into it, only once the queue has taken it. After a
      // refusal nothing is left behind and `done` can still be called below.
      if (!scheduler_.enqueue(job->id, job->lane, job->priority, not_before)) {
        busy = true;
      } else {
        std::uint64_t waiter = next_id_++;
        job->waiters.emplace(waiter, std::move(done));
        ex->waiting.emplace_back(job->id, waiter);
        job_by_url_[url] = job->id;
        jobs_[job->id] = std::move(job);
      }
    }
  }
  // Completions wait until mu_ is released, since they lead to respond(), translate() or another
  // fetch_step(), which lock it themselves.
  if (fresh) return done({std::nullopt, fresh, 200});
  if (busy) return done({busy_failure(ex->source_name), {}, 0});
  pump();
  wake();
}

// Separates a transfer that failed from an answer that came. An error status such as 404 is passed
// on as an answer with its body, and the engine decides what it means for the query.
Proxy::StepResult Proxy::judge(const Job& job, const FetchOutcome& outcome, int status,
                               const std::string& content_type, const std::shared_ptr<const std::string>& body) {
  const std::string& name = job.source_name;
  switch (outcome.kind) {
    case FetchOutcome::Kind::Done: break;
    case FetchOutcome::Kind::TimedOut: return {unreachable_failure(name, job.host, true), {}, 0};
    case FetchOutcome::Kind::RedirectRefused: return {refused_failure(name), {}, 0};
    case FetchOutcome::Kind::TooLarge:
      return {malformed_failure(name, "the answer is larger than Driftwell reads"), {}, 0};
    case FetchOutcome::Kind::Unreachable:
    case FetchOutcome::Kind::BrokenOff:
    case FetchOutcome::Kind::Stopped: return {unreachable_failure(name, job.host, false), {}, 0};
  }
  if (status == 304) {
    // Reported as 200 because only answers with that status are stored, so the kept copy was one.
    if (job.validator) return {std::nullopt, job.validator, 200};
    // A 304 to a request that offered no copy has nothing to stand for; upstream_failure() sends
    // it out as 502.
    return {upstream_failure(name, status), {}, 0};
  }
  auto answer = std::make_shared<CachedAnswer>();
  answer->body = body ? body : std::make_shared<const std::string>();
  answer->content_type = content_type;
  return {std::nullopt, answer, status};
}

// Runs one data transfer on a worker and settles everyone waiting for it. Request and flag are
// copied out first, so the blocking fetch runs without mu_ and calls can join or leave the job
// meanwhile.
void Proxy::run_job(std::uint64_t job_id) {
  FetchRequest request;
  std::shared_ptr<std::atomic<bool>> cancelled;
  {
    std::lock_guard lock(mu_);
    auto j = jobs_.find(job_id);
    if (j == jobs_.end()) return;
    request = j->second->request;
    cancelled = j->second->cancelled;
  }
  BufferSink sink(request.max_body);
  FetchOutcome outcome;
  try {
    outcome = upstream_.fetch(request, sink, *cancelled);
  } catch (...) {
    // An exception is turned into an outcome, so the code below still frees the lane and answers
    // the waiters.
    outcome = {FetchOutcome::Kind::BrokenOff, "the transfer failed"};
  }
  std::map<std::uint64_t, StepDone> waiters;
  StepResult result;
  {
    std::lock_guard lock(mu_);
    auto j = jobs_.find(job_id);
    if (j == jobs_.end()) return;
    Job& job = *j->second;
    // Tested before judge(), which would see only Stopped and call the host unreachable.
    if (sink.over_) {
      result = {malformed_failure(job.source_name, "the answer is larger than Driftwell reads"), {}, 0};
    } else {
      const std::string* type = find_header(sink.head_.headers, "Content-Type");
      auto body = std::make_shared<const std::string>(std::move(sink.body_));
      result = judge(job, outcome, sink.head_.status, type ? *type : std::string(), body);
    }
    TimePoint now = clock_();
    // Getting the validator's own pointer back means the source confirmed the copy with a 304.
    if (!result.failure && result.answer == job.validator && job.validator) {
      result.answer = cache_.refresh(job.url, now);
      if (!result.answer) {  // dropped from the cache meanwhile: the kept copy still stands
        auto again = std::make_shared<CachedAnswer>(*job.validator);
        again->fetched_at = now;
        cache_.store(job.url, *again);
        result.answer = again;
      }
    } else if (!result.failure && result.status == 200 && keeps_answer(job.priority, job.kind)) {
      // Only a 200 gets this far, so an error answer does not replace a good copy that a later
      // request could have confirmed.
      CachedAnswer kept = *result.answer;
      if (const auto* etag = find_header(sink.head_.headers, "ETag")) kept.etag = *etag;
      if (const auto* lm = find_header(sink.head_.headers, "Last-Modified")) kept.last_modified = *lm;
      kept.fetched_at = now;
      cache_.store(job.url, kept);
    }
    scheduler_.finished(job_id);
    // Storing the answer, taking the waiters and removing the job happen under one lock. A call
    // for this URL therefore either joined in time or finds no job and looks to the cache; it
    // cannot join a job that has already been settled.
    waiters = std::move(job.waiters);
    job_by_url_.erase(job.url);
    jobs_.erase(j);
    // The 4chan threads' last starts matter for one interval only.
    if (last_thread_fetch_.size() > 256) {
      for (auto it = last_thread_fetch_.begin(); it != last_thread_fetch_.end();)
        it = now - it->second > settings_.fourchan_thread_interval ? last_thread_fetch_.erase(it) : std::next(it);
    }
  }
  for (auto& [id, done] : waiters) done(result);
  // The finished job gave up its place in the lane, so another may be due now.
  pump();
  wake();
}

// --- the media relay ---------------------------------------------------------

void Proxy::answer_relay(const std::shared_ptr<Exchange>& ex) {
  // Resolving the address also yields the scope, the origins to which redirects are held during
  // the transfer.
  RelayResolution resolved = resolve_relay(ex->route.relay_site, ex->route.relay_rest, settings_.origins);
  if (!resolved.target) {
    respond(ex, resolved.refusal->status, json_headers(), error_body(resolved.refusal->message));
    return;
  }
  RelayTarget& target = *resolved.target;
  ex->source_name = std::string(target.source->name);
  bool busy = false;
  {
    std::lock_guard lock(mu_);
    // Each relay gets its own job even for a URL already under way: the bytes go straight to one
    // call's sink and are not kept for others.
    auto job = std::make_unique<Job>();
    job->id = next_id_++;
    job->relay = true;
    job->url = target.url;
    job->lane = std::string(kMediaLanePrefix) + target.host_key;
    job->priority = ex->priority;
    job->source_name = ex->source_name;
    job->host = settings_.origins.authority(target.host_key);
    job->request.url = target.url;
    job->request.headers = site_headers(target.host_key, settings_.origins, settings_.user_agent);
    job->request.scope = target.scope;
    job->request.max_body = settings_.max_relay_bytes;
    job->request.connect_timeout = settings_.connect_timeout;
    job->request.total_timeout = settings_.total_timeout;
    job->relay_exchange = ex;
    if (!scheduler_.enqueue(job->id, job->lane, job->priority)) {
      busy = true;
    } else {
      // The 0 only fills the waiter's place; cancel() reaches a relay job through its flag.
      ex->waiting.emplace_back(job->id, 0);
      jobs_[job->id] = std::move(job);
    }
  }
  if (busy) return respond_failure(ex, busy_failure(ex->source_name));
  pump();
  wake();
}

namespace {

// Streams a relayed file to the page as it arrives, once its head shows a file.
class RelaySink : public FetchSink {
 public:
  RelaySink(std::shared_ptr<ResponseSink> out, const std::atomic<bool>& cancelled, std::atomic<bool>& answered,
            std::size_t max, std::string name)
      : out_(std::move(out)), cancelled_(cancelled), answered_(answered), max_(max), name_(std::move(name)) {}

  bool head(const FetchHead& head) override {
    const std::string* type_header = find_header(head.headers, "Content-Type");
    std::string type = type_header ? *type_header : std::string();
    // No body has arrived yet, so the type alone decides.
    bool html = looks_like_html(type, {});
    // Each case takes what those above it left. A 403 with an HTML type is a browser check, a 403
    // with an image type is a plain upstream error, and from the bare HTML test on the status is
    // known to be 2xx.
    if (head.status == 404 || head.status == 410) failure_ = gone_failure(name_, "file");
    else if ((head.status == 403 || head.status == 503) && html) failure_ = challenge_failure(name_, head.status);
    else if (!is_2xx(head.status)) failure_ = upstream_failure(name_, head.status);
    // A missing file answered as a page with a success status.
    else if (html) failure_ = gone_failure(name_, "file");
    else if (auto length = content_length(head.headers); length && *length > max_) failure_ = too_large_failure(name_);
    // The failure is tested before the exchange, so a refused head leaves answered_ unset and
    // run_relay() can still send the failure through respond().
    if (failure_ || cancelled_ || answered_.exchange(true)) return false;
    Headers headers;
    // Only these headers reach the page; others from the source, such as cookies, stop here.
    for (auto name : {"Content-Type", "Content-Length", "Last-Modified", "ETag", "Cache-Control"})
      if (const std::string* v = find_header(head.headers, name)) headers.emplace_back(name, *v);
    out_->head(head.status, std::move(headers));
    head_sent_ = true;
    return true;
  }

  bool body(std::string_view bytes) override {
    if (!head_sent_) return false;
    sent_ += bytes.size();
    // The chunk that crosses the bound is dropped whole: with a bound of 100 bytes and 90 sent, a
    // chunk of 20 adds nothing and the file ends short at 90.
    if (sent_ > max_) {
      cut_ = true;
      return false;
    }
    if (cancelled_) return false;
    return out_->body(bytes);
  }

  std::shared_ptr<ResponseSink> out_;
  // This flag and the next belong to the Exchange, which run_relay() holds for longer than the
  // sink lives.
  const std::atomic<bool>& cancelled_;
  std::atomic<bool>& answered_;
  std::size_t max_;
  std::string name_;
  std::optional<PageFailure> failure_;
  bool head_sent_ = false;
  bool cut_ = false;
  std::size_t sent_ = 0;
};

}  // namespace

// The counterpart of run_job() for a file. RelaySink feeds the page during the transfer, so what
// remains is to end the body or, where no head went out, to send a failure.
void Proxy::run_relay(std::uint64_t job_id) {
  FetchRequest request;
  std::shared_ptr<std::atomic<bool>> cancelled;
  std::shared_ptr<Exchange> ex;
  std::string host;
  {
    std::lock_guard lock(mu_);
    auto j = jobs_.find(job_id);
    if (j == jobs_.end()) return;
    request = j->second->request;
    cancelled = j->second->cancelled;
    ex = j->second->relay_exchange;
    host = j->second->host;
  }
  RelaySink sink(ex->sink, ex->cancelled, ex->answered, request.max_body, ex->source_name);
  FetchOutcome outcome;
  try {
    outcome = upstream_.fetch(request, sink, *cancelled);
  } catch (...) {
    outcome = {FetchOutcome::Kind::BrokenOff, "the transfer failed"};
  }
  {
    std::lock_guard lock(mu_);
    // The job goes before the page is answered. A cancel() arriving now finds no job and only
    // marks the exchange.
    scheduler_.finished(job_id);
    jobs_.erase(job_id);
  }
  // Once a head is out its status cannot be taken back, so a later failure can only be told as an
  // incomplete end.
  if (sink.head_sent_) {
    // A file cut off past the bound, or broken off, ends short.
    if (!ex->cancelled) ex->sink->end(outcome.kind == FetchOutcome::Kind::Done && !sink.cut_);
    finish(ex);
  } else if (sink.failure_) {
    respond_failure(ex, *sink.failure_);
  } else {
    // No head went out and the sink named no failure, so the outcome has to explain it. If the
    // call was cancelled, respond() drops the answer.
    switch (outcome.kind) {
      case FetchOutcome::Kind::TimedOut: respond_failure(ex, unreachable_failure(ex->source_name, host, true)); break;
      case FetchOutcome::Kind::RedirectRefused: respond_failure(ex, refused_failure(ex->source_name)); break;
      case FetchOutcome::Kind::TooLarge: respond_failure(ex, too_large_failure(ex->source_name)); break;
      default: respond_failure(ex, unreachable_failure(ex->source_name, host, false)); break;
    }
  }
  pump();
  wake();
}

// --- starting transfers ------------------------------------------------------

std::optional<TimePoint> Proxy::pump() {
  // Takes the due jobs under the lock, starts them outside it, and returns the time the scheduler
  // names for the next one, or nothing once stopped.
  std::vector<std::uint64_t> due;
  std::optional<TimePoint> next;
  {
    std::lock_guard lock(mu_);
    if (stopped_) return std::nullopt;
    TimePoint now = clock_();
    due = scheduler_.take_due(now);
    for (auto id : due) {
      Job& job = *jobs_.at(id);
      // Set in the same locked step that takes the job off the queue, so cancel() cannot erase a
      // job that is about to start.
      job.in_flight = true;
      // The start of a transfer counts for the interval, not its end.
      if (job.fourchan_thread) last_thread_fetch_[job.url] = now;
    }
    next = scheduler_.next_due(now);
  }
  start_due(std::move(due));
  return next;
}

void Proxy::start_due(std::vector<std::uint64_t> due) {
  for (auto id : due) {
    bool relay;
    {
      std::lock_guard lock(mu_);
      // at() finds the job, because one in flight is erased only by the run started below.
      relay = jobs_.at(id)->relay;
    }
    // An executor may run the task in place and so come back into pump() from here; `due` is this
    // call's own list, so the loop is not disturbed.
    executor_([this, id, relay] { relay ? run_relay(id) : run_job(id); });
  }
}

}  // namespace dw::proxy
