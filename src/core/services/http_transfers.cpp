// The libcurl driver: the transfer thread's loop, the easy handles and the
// public calls posted to it.
#include "core/services/http_transfers.h"

#include <future>
#include <mutex>
#include <stdexcept>

#include "core/services/http_transfer.h"

namespace dw::services {

using Clock = std::chrono::steady_clock;

namespace {

const char* kCancelled = "request cancelled";

}  // namespace

net::RequestPolicy HttpTransfers::default_policy() {
  net::RequestPolicy p;
  p.redirects.max_hops = 20;
  p.timeouts.connect = std::chrono::seconds(30);
  p.decode_content = true;
  p.buffer_size = 256L * 1024L;
  return p;
}

// The thread starts last: run() uses multi_ and the other members at once, and a throw before that
// point leaves no thread to join. An origin that does not parse leaves local_origin_ empty.
HttpTransfers::HttpTransfers(Options options)
    : options_(std::move(options)), client_(net::Client::shared()), writers_(options_.sealed_piece) {
  if (options_.local && !options_.local_origin.empty()) {
    auto parsed = authority::Url::parse(options_.local_origin);
    if (parsed) local_origin_ = *parsed.url;
  }
  gate_ = std::make_shared<Gate>();
  gate_->owner = this;
  multi_ = curl_multi_init();
  if (!multi_) throw std::runtime_error("cannot create the HTTP client");
  thread_ = std::thread([this] { run(); });
}

// The order matters. The gate loses its owner first, so that a handler's late answer finds nobody
// to post to. Then stopping_ is set and the wakeup cuts short a poll that could last a second.
// Only after the join may this thread touch transfers_, and they go before the multi handle their
// easy handles belong to. Work still in inbox_ is destroyed without being run.
HttpTransfers::~HttpTransfers() {
  {
    std::lock_guard<std::mutex> l(gate_->mu);
    gate_->owner = nullptr;
  }
  {
    std::lock_guard<std::mutex> l(mu_);
    stopping_ = true;
  }
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
  thread_.join();
  writers_.stop();
  transfers_.clear();
  curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

// Callable from any thread; fn runs later on the transfer thread, in posting order. A wakeup sent
// while the loop is not polling is remembered by libcurl and ends the next poll at once, so work
// posted just before the poll does not wait out its timeout.
void HttpTransfers::post(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> l(mu_);
    inbox_.push_back(std::move(fn));
    inbox_waiting_.store(true, std::memory_order_relaxed);
  }
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

// The id is handed out before the Transfer exists. That works because the inbox is first in, first
// out: a send() made with the returned id is posted later and so finds the entry.
std::uint64_t HttpTransfers::create(HttpRequest request, net::ScopeCheck scope) {
  std::uint64_t rid;
  {
    std::lock_guard<std::mutex> l(mu_);
    rid = next_rid_++;
  }
  // std::function needs a copyable closure, and values captured by a plain lambda are const. The
  // shared pair gets round both, so the request is moved into the transfer, not copied.
  auto shared = std::make_shared<std::pair<HttpRequest, net::ScopeCheck>>(std::move(request), std::move(scope));
  post([this, rid, shared] {
    auto t = std::make_unique<Transfer>();
    t->owner = this;
    t->rid = rid;
    t->request = std::move(shared->first);
    t->policy = options_.policy;
    t->policy.scope = std::move(shared->second);
    transfers_[rid] = std::move(t);
  });
  return rid;
}

std::uint64_t HttpTransfers::create_answered(HttpResponseHead head, ipc::Bytes body) {
  std::uint64_t rid;
  {
    std::lock_guard<std::mutex> l(mu_);
    rid = next_rid_++;
  }
  auto shared = std::make_shared<std::pair<HttpResponseHead, ipc::Bytes>>(std::move(head), std::move(body));
  post([this, rid, shared] {
    auto t = std::make_unique<Transfer>();
    t->owner = this;
    t->rid = rid;
    t->head = std::move(shared->first);
    t->body.buffer = std::move(shared->second);
    // The transfer begins in its end state with the whole body buffered. send() then only has to
    // hand over the head, and read_body() finds the bytes waiting.
    t->phase = Transfer::Phase::Finished;
    t->answered_locally = true;
    transfers_[rid] = std::move(t);
  });
  return rid;
}

void HttpTransfers::send(std::uint64_t rid, std::shared_ptr<ipc::Responder> responder, bool sealed) {
  post([this, rid, sealed, responder = std::move(responder)] {
    auto it = transfers_.find(rid);
    if (it == transfers_.end()) return responder->reject("resource id " + std::to_string(rid) + " is invalid");
    Transfer& t = *it->second;
    t.touched = Clock::now();
    // Only the first send() of a local answer comes through here. A second one finds head_sent
    // set, falls to the phase check and is refused as already sent, since the phase is Finished.
    if (t.answered_locally && !t.head_sent) {
      t.head_sent = true;
      return responder->resolve(head_json(t.head, rid));
    }
    if (t.phase != Transfer::Phase::Created) return responder->reject("request " + std::to_string(rid) + " was sent already");
    // The waiter must be in place before start(), which can fail on the spot and answers through
    // it. fail() then erases the transfer, so t must not be used after start() returns.
    t.send_waiter = responder;
    t.body.sealed_mode = sealed;
    start(t);
  });
}

void HttpTransfers::read_body(std::uint64_t rid, std::shared_ptr<ipc::Responder> responder, bool sealed) {
  post([this, rid, sealed, responder = std::move(responder)] {
    auto it = transfers_.find(rid);
    if (it == transfers_.end()) return responder->reject("resource id " + std::to_string(rid) + " is invalid");
    Transfer& t = *it->second;
    t.touched = Clock::now();
    if (!t.head_sent) return responder->reject("response " + std::to_string(rid) + " has not arrived yet");
    // There is one read_waiter slot, so a second read is refused here; overwriting the slot would
    // leave the first reader without an answer.
    if (t.read_waiter) return responder->reject("a read of response " + std::to_string(rid) + " is pending already");
    t.read_waiter = responder;
    t.body.read_sealed = sealed;
    deliver(rid);
  });
}

void HttpTransfers::cancel(std::uint64_t rid) {
  post([this, rid] { drop(rid, false); });
}

void HttpTransfers::cancel_body(std::uint64_t rid) {
  post([this, rid] { drop(rid, true); });
}

void HttpTransfers::sweep(Clock::time_point now) {
  post([this, now] { sweep_idle(now); });
}

// Blocks until the loop has run the posted task, which is why the task may hold a reference to the
// local promise. Calling this on the transfer thread would wait for itself forever.
std::size_t HttpTransfers::resource_count() {
  std::promise<std::size_t> count;
  auto result = count.get_future();
  post([this, &count] { count.set_value(transfers_.size()); });
  return result.get();
}

// Takes the transfer out of the map before answering its waiters, so the id is already unknown by
// then. A pending read ends as an empty last piece with end_reader, and as a rejection without it;
// a pending send is rejected either way.
void HttpTransfers::drop(std::uint64_t rid, bool end_reader) {
  auto it = transfers_.find(rid);
  if (it == transfers_.end()) return;
  std::unique_ptr<Transfer> t = std::move(it->second);
  transfers_.erase(it);
  t->release_easy();
  if (t->send_waiter) t->send_waiter->reject(kCancelled);
  if (t->read_waiter) {
    if (end_reader) t->read_waiter->resolve_bytes({}, true);
    else t->read_waiter->reject(kCancelled);
  }
}

void HttpTransfers::sweep_idle(Clock::time_point now) {
  writers_.forget_if_idle(now);
  // Ids are collected first because drop() erases from the map being walked. A transfer with a
  // waiter is never idle, however slow its server. With the default two minutes, one last touched
  // at 10:00:00 goes in the first sweep at or after 10:02:00.
  std::vector<std::uint64_t> idle;
  for (const auto& [rid, t] : transfers_)
    if (!t->send_waiter && !t->read_waiter && now - t->touched >= options_.idle_timeout) idle.push_back(rid);
  for (auto rid : idle) drop(rid, true);
}

void HttpTransfers::start(Transfer& t) {
  if (is_local(t.request.url)) return start_local(t);
  t.easy = curl_easy_init();
  if (!t.easy) return fail(t, "cannot create a request");
  configure(t);
  curl_multi_add_handle(static_cast<CURLM*>(multi_), t.easy);
  t.phase = Transfer::Phase::Sending;
}

// Runs for the first hop and again for each network redirect, so the state left by the previous
// hop (reader, error text) is cleared here. libcurl keeps the raw address of t, which stays valid
// because the map holds transfers by unique_ptr.
void HttpTransfers::configure(Transfer& t) {
  CURL* e = t.easy;
  t.url_text = t.request.url.serialize_without_fragment();
  t.reader.reset();
  t.errbuf[0] = 0;
  client_.prepare(e, t.request, t.policy, &t.header_list);
  curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errbuf);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &HttpTransfers::on_header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpTransfers::on_write);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
}

// Returning anything but len would make libcurl abort the transfer, so lines that are not wanted
// are still reported as taken.
std::size_t HttpTransfers::on_header(char* data, std::size_t size, std::size_t n, void* self) {
  auto& t = *static_cast<Transfer*>(self);
  std::size_t len = size * n;
  if (t.head_sent) return len;  // trailers
  if (t.reader.take(std::string_view(data, len)) == net::HeadReader::Line::Final) t.owner->finish_head(t);
  return len;
}

void HttpTransfers::finish_head(Transfer& t) {
  t.head_sent = true;
  t.phase = Transfer::Phase::Streaming;
  t.head.status = t.reader.status;
  t.head.status_text = t.reader.status_text;
  t.head.url = t.url_text;
  t.head.headers = std::move(t.reader.headers);
  t.reader.headers.clear();
  if (t.easy) {
    // -1 stands for an unknown length, which is also what libcurl reports when the server
    // announced none.
    curl_off_t length = -1;
    curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    t.body.content_length = length;
  }
  // A length that does not count the bytes the reader will get is worse than none, so it goes back
  // to unknown. The test reads t.head.headers and must follow the move above.
  if (!net::length_is_of_the_bytes(t.head.headers)) t.body.content_length = -1;
  t.touched = Clock::now();
  if (t.send_waiter) {
    t.send_waiter->resolve(head_json(t.head, t.rid));
    t.send_waiter.reset();
  }
}

// Before the head has gone out, the failure answers send() and the transfer disappears; afterwards
// it stays as Failed with its error for deliver() to deal with. In the first case erase() destroys
// t, so the waiter is moved out beforehand, callers must return without touching t, and error must
// not refer to a string inside t.
void HttpTransfers::fail(Transfer& t, const std::string& error) {
  t.release_easy();
  t.phase = Transfer::Phase::Failed;
  t.error = error;
  if (t.send_waiter) {
    auto waiter = std::move(t.send_waiter);
    transfers_.erase(t.rid);  // no body will follow
    waiter->reject(error);
    return;
  }
  deliver(t.rid);
}

void HttpTransfers::on_done(Transfer& t, int result) {
  if (t.reader.redirecting && result == CURLE_OK) return follow_redirect(t);
  if (result != CURLE_OK) {
    // The most specific text wins. A failed body write reaches libcurl only as a refused callback,
    // so the pipe's own message comes first, then libcurl's detailed buffer, then the generic text
    // for the code.
    std::string detail = !t.body.write_error.empty() ? t.body.write_error
                         : t.errbuf[0]               ? std::string(t.errbuf)
                                                     : curl_easy_strerror(static_cast<CURLcode>(result));
    return fail(t, "error sending request for url (" + t.url_text + "): " + detail);
  }
  if (!t.head_sent) finish_head(t);  // an empty answer without a blank line cannot happen, but be sure
  t.release_easy();
  t.phase = Transfer::Phase::Finished;
  if (end_in_pieces(t)) deliver(t.rid);
}

void HttpTransfers::follow_redirect(Transfer& t) {
  char* location = nullptr;
  // libcurl does not follow the redirect itself but reports the absolute URL it would have gone
  // to. The string belongs to the easy handle, so it is copied before the handle is changed or
  // released.
  curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &location);
  std::string target = location ? location : "";
  net::Hop hop = net::next_hop(t.policy, t.hops, target);
  using Kind = net::Hop::Kind;
  // Every refusal ends in fail() while send_waiter is still set, so the page's send() is rejected
  // and the transfer is gone.
  switch (hop.kind) {
    case Kind::Follow: break;
    case Kind::NoLocation: return fail(t, "invalid redirect location from " + t.url_text);
    case Kind::TooMany: return fail(t, "too many redirects from " + t.url_text);
    case Kind::BadLocation: return fail(t, "invalid redirect location " + target + ": " + hop.detail);
    case Kind::Credentials: return fail(t, "url not allowed on the configured scope: " + hop.url->serialize());
    case Kind::Protocol:
    case Kind::OutOfScope: return fail(t, hop.detail);
  }
  ++t.hops;
  net::redirect_request(t.request, t.reader.status, std::move(*hop.url));
  if (is_local(t.request.url)) {
    t.release_easy();
    return start_local(t);
  }

  CURLM* m = static_cast<CURLM*>(multi_);
  // libcurl starts a finished easy handle again only when it is removed and added anew. Reusing
  // the handle saves creating another for each hop.
  curl_multi_remove_handle(m, t.easy);
  configure(t);
  curl_multi_add_handle(m, t.easy);
}

void HttpTransfers::resume_yielded() {
  std::vector<std::uint64_t> yielded;
  // The list is swapped out first because curl_easy_pause() may call the write callback at once,
  // and a transfer that yields again must land in the fresh list. Transfers marked paused are left
  // alone.
  yielded.swap(yielded_);
  for (auto rid : yielded) {
    auto it = transfers_.find(rid);
    if (it == transfers_.end() || it->second->paused) continue;
    if (it->second->easy) curl_easy_pause(it->second->easy, CURLPAUSE_CONT);
    else if (it->second->local) flush_local(*it->second);
  }
}

void HttpTransfers::run() {
  CURLM* m = static_cast<CURLM*>(multi_);
  auto last_sweep = Clock::now();
  for (;;) {
    std::deque<std::function<void()>> work;
    {
      std::lock_guard<std::mutex> l(mu_);
      if (stopping_) break;
      // The whole inbox is taken at once so that the tasks run without mu_ and may post more
      // themselves. The flag is cleared under the same lock, so a later post() sets it again.
      work.swap(inbox_);
      inbox_waiting_.store(false, std::memory_order_relaxed);
    }
    for (auto& fn : work) fn();
    resume_yielded();

    int running = 0;
    curl_multi_perform(m, &running);
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(m, &queued)) {
      if (msg->msg != CURLMSG_DONE) continue;
      Transfer* t = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
      // The result is passed by value because on_done() may remove the easy handle, after which
      // libcurl no longer keeps msg valid.
      if (t) on_done(*t, msg->data.result);
    }
    std::vector<std::uint64_t> touched;
    touched.swap(touched_);
    // Delivery happens here, after curl_multi_perform() has returned, and so outside its
    // callbacks.
    for (auto rid : touched) deliver(rid);

    auto now = Clock::now();
    if (now - last_sweep >= std::chrono::seconds(1)) {
      sweep_idle(now);
      last_sweep = now;
    }
    // Sleeps until a socket, a libcurl timer or a wakeup needs the loop. The cap of 1000 ms keeps
    // the idle sweep running when nothing happens.
    curl_multi_poll(m, nullptr, 0, 1000, nullptr);
  }
}

}  // namespace dw::services
