#include "shell/services/http_transfers.h"

#include <curl/curl.h>

#include <algorithm>
#include <future>
#include <stdexcept>

#include "shell/authority/url_encoding.h"
#include "shell/services/header_text.h"

namespace dw::services {

using Clock = std::chrono::steady_clock;

namespace {

const char* kCancelled = "request cancelled";

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (authority::ascii_lower(a[i]) != authority::ascii_lower(b[i])) return false;
  return true;
}

bool is_redirect_status(int s) { return s == 301 || s == 302 || s == 303 || s == 307 || s == 308; }

std::string origin_of(const authority::Url& u) {
  auto port = u.port();
  return u.scheme() + "://" + u.host() + ":" + std::to_string(port ? *port : 0);
}

void remove_header(HeaderList& headers, std::string_view name) {
  std::erase_if(headers, [&](const auto& h) { return iequals(h.first, name); });
}

bool has_header(const HeaderList& headers, std::string_view name) {
  for (const auto& h : headers)
    if (iequals(h.first, name)) return true;
  return false;
}

std::string_view trim_ws(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

nlohmann::json head_json(const HttpResponseHead& h, std::uint64_t rid) {
  nlohmann::json headers = nlohmann::json::array();
  for (const auto& [k, v] : h.headers) headers.push_back({latin1_to_utf8(k), latin1_to_utf8(v)});
  return {{"status", h.status},
          {"statusText", latin1_to_utf8(h.status_text)},
          {"url", h.url},
          {"headers", std::move(headers)},
          {"rid", rid}};
}

}  // namespace

struct HttpTransfers::Transfer {
  enum class Phase { Created, Sending, Streaming, Finished, Failed };
  HttpTransfers* owner = nullptr;
  std::uint64_t rid = 0;
  HttpRequest request;
  Phase phase = Phase::Created;
  CURL* easy = nullptr;
  curl_slist* header_list = nullptr;
  std::string url_text;  // the current hop, as handed to libcurl
  int hops = 0;
  // The response being received.
  int status = 0;
  std::string status_text;
  HeaderList headers;
  bool has_location = false;
  bool redirecting = false;
  bool head_sent = false;
  bool answered_locally = false;  // a data: URL: the head and body are there from the start
  HttpResponseHead head;
  // The body.
  curl_off_t content_length = -1;  // as announced, -1 when not
  std::size_t received = 0;
  ipc::Bytes buffer;                       // received, not yet handed out (nor given to the writer)
  bool sealed_mode = false;                // the body goes into memory files
  // In that mode whole pieces go to the writer threads, numbered in order, and
  // come back as sealed files; the reader gets them in that order.
  std::uint64_t pieces_out = 0;            // pieces given to the writer
  std::uint64_t next_piece = 0;            // the next one for the reader
  std::size_t writing = 0;                 // bytes with the writer
  std::map<std::uint64_t, SealedBody> written;
  std::size_t written_bytes = 0;
  // A body too short for whole pieces, or the end of one, goes straight into
  // a memory file of its own as it comes.
  std::optional<SealedBodyWriter> sink;
  std::optional<std::uint64_t> broken_at;  // the piece the writer failed to make: the body ends there
  bool room_told = false;                  // the reader was told the length before any piece
  std::string write_error;
  bool read_sealed = false;                // the pending reader takes memory files
  std::size_t buffered() const { return buffer.size() + (sink ? sink->size() : 0) + writing + written_bytes; }
  bool paused = false;
  std::size_t yielded_at = 0;      // `received` when it last paused only so the transfer thread reads its inbox
  std::string error;
  std::shared_ptr<ipc::Responder> send_waiter, read_waiter;
  Clock::time_point touched = Clock::now();
  char errbuf[CURL_ERROR_SIZE] = {};

  ~Transfer() { release_easy(); }

  void release_easy() {
    if (easy) {
      curl_multi_remove_handle(static_cast<CURLM*>(owner->multi_), easy);
      curl_easy_cleanup(easy);
      easy = nullptr;
    }
    if (header_list) {
      curl_slist_free_all(header_list);
      header_list = nullptr;
    }
  }
};

HttpTransfers::HttpTransfers(Options options) : options_(std::move(options)) {
  static std::once_flag curl_ready;
  std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  multi_ = curl_multi_init();
  if (!multi_) throw std::runtime_error("cannot create the HTTP client");
  thread_ = std::thread([this] { run(); });
  for (int i = 0; i < kWriters; ++i) writers_.emplace_back([this] { run_writer(); });
}

HttpTransfers::~HttpTransfers() {
  {
    std::lock_guard<std::mutex> l(mu_);
    stopping_ = true;
  }
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
  thread_.join();
  {
    std::lock_guard<std::mutex> l(writer_mu_);
    writer_stopping_ = true;
  }
  writer_wake_.notify_all();
  for (auto& w : writers_) w.join();
  transfers_.clear();
  curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void HttpTransfers::post(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> l(mu_);
    inbox_.push_back(std::move(fn));
    inbox_waiting_.store(true, std::memory_order_relaxed);
  }
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

std::uint64_t HttpTransfers::create(HttpRequest request) {
  std::uint64_t rid;
  {
    std::lock_guard<std::mutex> l(mu_);
    rid = next_rid_++;
  }
  auto shared = std::make_shared<HttpRequest>(std::move(request));
  post([this, rid, shared] {
    auto t = std::make_unique<Transfer>();
    t->owner = this;
    t->rid = rid;
    t->request = std::move(*shared);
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
    t->buffer = std::move(shared->second);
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
    if (t.answered_locally && !t.head_sent) {
      t.head_sent = true;
      return responder->resolve(head_json(t.head, rid));
    }
    if (t.phase != Transfer::Phase::Created) return responder->reject("request " + std::to_string(rid) + " was sent already");
    t.send_waiter = responder;
    t.sealed_mode = sealed;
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
    if (t.read_waiter) return responder->reject("a read of response " + std::to_string(rid) + " is pending already");
    t.read_waiter = responder;
    t.read_sealed = sealed;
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

std::size_t HttpTransfers::resource_count() {
  std::promise<std::size_t> count;
  auto result = count.get_future();
  post([this, &count] { count.set_value(transfers_.size()); });
  return result.get();
}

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
  if (now - last_shipped_ >= std::chrono::seconds(30)) {
    stages_.clear();
    drop_prepared();
  }
  std::vector<std::uint64_t> idle;
  for (const auto& [rid, t] : transfers_)
    if (!t->send_waiter && !t->read_waiter && now - t->touched >= options_.idle_timeout) idle.push_back(rid);
  for (auto rid : idle) drop(rid, true);
}

void HttpTransfers::start(Transfer& t) {
  t.easy = curl_easy_init();
  if (!t.easy) return fail(t, "cannot create a request");
  configure(t);
  curl_multi_add_handle(static_cast<CURLM*>(multi_), t.easy);
  t.phase = Transfer::Phase::Sending;
}

void HttpTransfers::configure(Transfer& t) {
  CURL* e = t.easy;
  t.url_text = t.request.url.serialize_without_fragment();
  t.status = 0;
  t.status_text.clear();
  t.headers.clear();
  t.has_location = false;
  t.redirecting = false;
  t.errbuf[0] = 0;

  curl_easy_setopt(e, CURLOPT_URL, t.url_text.c_str());
  curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);  // redirects are followed here, each hop tested
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");  // every coding libcurl decodes
  curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, options_.connect_timeout_ms);
  curl_easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 256L * 1024L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errbuf);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &HttpTransfers::on_header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpTransfers::on_write);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  if (!options_.user_agent.empty() && !has_header(t.request.headers, "user-agent"))
    curl_easy_setopt(e, CURLOPT_USERAGENT, options_.user_agent.c_str());

  const std::string& m = t.request.method;
  bool with_body = t.request.body.has_value() && m != "GET" && m != "HEAD";
  if (m == "GET") {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (m == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else {
    if (with_body || m == "POST") {
      static const char empty[] = "";
      const ipc::Bytes* body = t.request.body ? &*t.request.body : nullptr;
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body ? body->size() : 0));
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, body && !body->empty() ? reinterpret_cast<const char*>(body->data()) : empty);
    }
    if (m != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, m.c_str());
  }

  curl_slist* list = nullptr;
  for (const auto& [k, v] : t.request.headers) {
    std::string line = v.empty() ? k + ";" : k + ": " + v;
    list = curl_slist_append(list, line.c_str());
  }
  list = curl_slist_append(list, "Expect:");
  if (!has_header(t.request.headers, "content-type")) list = curl_slist_append(list, "Content-Type:");
  if (t.header_list) curl_slist_free_all(t.header_list);
  t.header_list = list;
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, list);
}

std::size_t HttpTransfers::on_header(char* data, std::size_t size, std::size_t n, void* self) {
  auto& t = *static_cast<Transfer*>(self);
  std::size_t len = size * n;
  if (t.head_sent) return len;  // trailers
  std::string_view line(data, len);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);

  if (line.rfind("HTTP/", 0) == 0) {
    t.headers.clear();
    t.has_location = false;
    t.status = 0;
    t.status_text.clear();
    auto sp = line.find(' ');
    if (sp != std::string_view::npos && line.size() >= sp + 4) {
      std::string_view code = line.substr(sp + 1, 3);
      int s = 0;
      for (char c : code) s = (c >= '0' && c <= '9') ? s * 10 + (c - '0') : -1000;
      t.status = s < 0 ? 0 : s;
      if (line.size() > sp + 5) t.status_text = std::string(trim_ws(line.substr(sp + 5)));
    }
    return len;
  }
  if (line.empty()) {
    if (t.status < 200) return len;  // an interim answer; the real one follows
    if (is_redirect_status(t.status) && t.has_location) {
      t.redirecting = true;
    } else {
      t.owner->finish_head(t);
    }
    return len;
  }
  if ((line.front() == ' ' || line.front() == '\t') && !t.headers.empty()) {  // folded line
    t.headers.back().second += " " + std::string(trim_ws(line));
    return len;
  }
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return len;
  std::string name(trim_ws(line.substr(0, colon)));
  std::string value(trim_ws(line.substr(colon + 1)));
  if (iequals(name, "location")) t.has_location = true;
  t.headers.emplace_back(std::move(name), std::move(value));
  return len;
}

// A piece's buffer is made large enough at once, so it is not copied while it
// grows: the announced length (or what is left of the pause limit's worth).
std::size_t HttpTransfers::first_capacity(const Transfer& t, std::size_t len) {
  std::size_t want = 256 * 1024;
  if (t.content_length > 0) want = static_cast<std::size_t>(t.content_length) - std::min(static_cast<std::size_t>(t.content_length), t.received);
  const Options& o = t.owner->options_;
  want = std::min(want, (t.sealed_mode ? o.sealed_piece : o.pause_at) + 256 * 1024);
  return std::max(want, len);
}

std::size_t HttpTransfers::on_write(char* data, std::size_t size, std::size_t n, void* self) {
  auto& t = *static_cast<Transfer*>(self);
  std::size_t len = size * n;
  if (t.redirecting) return len;  // the body of a redirect is not wanted
  if (!t.head_sent) t.owner->finish_head(t);
  const Options& o = t.owner->options_;
  if (!t.write_error.empty()) return 0;  // libcurl ends the transfer with a write error
  if (t.buffered() >= (t.sealed_mode ? o.sealed_pause_at : o.pause_at)) {
    t.paused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  // libcurl reads all a fast socket holds before it returns to the transfer
  // thread's loop, which for a large body on loopback is the whole body. A
  // body going to the writers in pieces gives way (at most once a quarter
  // MiB) when work is waiting there: the read that takes a piece, or a piece
  // written. So does its end, which goes straight into a file of its own:
  // the pieces before it are handed out while it comes.
  if (t.sealed_mode && (!t.sink || t.pieces_out > 0) && t.received - t.yielded_at >= (256u << 10) &&
      t.owner->inbox_waiting_.load(std::memory_order_relaxed)) {
    t.yielded_at = t.received;
    t.owner->yielded_.push_back(t.rid);
    return CURL_WRITEFUNC_PAUSE;
  }
  // A new piece in that mode: a whole one goes through a kept piece buffer to
  // the writer threads, a shorter rest straight into its memory file. Whole
  // pieces are exactly the piece size (a write that crosses the end of one
  // starts the next), so the page can map them one after another.
  bool shipped = false;
  for (std::size_t done = 0; done < len;) {
    auto* at = reinterpret_cast<std::uint8_t*>(data) + done;
    std::size_t n = len - done;
    if (t.sealed_mode && !t.sink && t.buffer.capacity() == 0 && announced_rest(t) >= o.sealed_piece)
      t.buffer = t.owner->take_stage();
    if (t.sealed_mode && t.buffer.capacity() == 0) {
      try {
        if (!t.sink) t.sink.emplace();
        t.sink->append(at, n);
      } catch (const std::exception& e) {
        t.write_error = e.what();
        return 0;  // libcurl ends the transfer with a write error
      }
    } else {
      if (t.sealed_mode && !t.sink) n = std::min(n, o.sealed_piece - t.buffer.size());
      if (t.buffer.capacity() == 0) t.buffer.reserve(first_capacity(t, n));
      t.buffer.insert(t.buffer.end(), at, at + n);
    }
    t.received += n;
    done += n;
    shipped = t.sealed_mode && !t.sink && t.buffer.size() >= o.sealed_piece;
    if (shipped) t.owner->ship_piece(t);
  }
  if (!shipped && t.read_waiter) t.owner->touched_.push_back(t.rid);
  return len;
}

void HttpTransfers::finish_head(Transfer& t) {
  t.head_sent = true;
  t.phase = Transfer::Phase::Streaming;
  t.head.status = t.status;
  t.head.status_text = t.status_text;
  t.head.url = t.url_text;
  t.head.headers = std::move(t.headers);
  t.headers.clear();
  if (t.easy) curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &t.content_length);
  // An encoded body's length is that of its encoding: the bytes libcurl
  // decodes from it are as many as they turn out to be.
  for (const auto& [name, value] : t.head.headers)
    if (iequals(name, "content-encoding") && !iequals(trim_ws(value), "identity")) t.content_length = -1;
  t.touched = Clock::now();
  if (t.send_waiter) {
    t.send_waiter->resolve(head_json(t.head, t.rid));
    t.send_waiter.reset();
  }
}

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
  if (t.redirecting && result == CURLE_OK) return follow_redirect(t);
  if (result != CURLE_OK) {
    std::string detail = !t.write_error.empty() ? t.write_error
                         : t.errbuf[0]          ? std::string(t.errbuf)
                                                : curl_easy_strerror(static_cast<CURLcode>(result));
    return fail(t, "error sending request for url (" + t.url_text + "): " + detail);
  }
  if (!t.head_sent) finish_head(t);  // an empty answer without a blank line cannot happen, but be sure
  t.release_easy();
  t.phase = Transfer::Phase::Finished;
  // The rest of a body that went to the writer in pieces follows them there,
  // so the reader can take it with the pieces still unread, in one answer.
  if (t.sealed_mode && t.pieces_out > 0 && !t.buffer.empty()) ship_piece(t);
  if (t.sealed_mode && t.pieces_out > 0 && t.sink) {
    // The end of a body in pieces joins them, numbered after the last.
    try {
      SealedBody end = t.sink->seal();
      t.sink.reset();
      t.written_bytes += end.size;
      t.written.emplace(t.pieces_out++, std::move(end));
    } catch (const std::exception& e) {
      return fail(t, "error sending request for url (" + t.url_text + "): " + e.what());
    }
  }
  deliver(t.rid);
}

void HttpTransfers::follow_redirect(Transfer& t) {
  char* location = nullptr;
  curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &location);
  std::string target = location ? location : "";
  if (target.empty()) return fail(t, "invalid redirect location from " + t.url_text);
  if (++t.hops > options_.max_redirects) return fail(t, "too many redirects from " + t.url_text);
  auto parsed = authority::Url::parse(target);
  if (!parsed) return fail(t, "invalid redirect location " + target + ": " + parsed.error);
  if (t.request.admit_redirect) {
    std::string refusal = t.request.admit_redirect(*parsed.url);
    if (!refusal.empty()) return fail(t, refusal);
  }

  auto& req = t.request;
  int s = t.status;
  if (((s == 301 || s == 302) && req.method == "POST") || (s == 303 && req.method != "GET" && req.method != "HEAD")) {
    req.method = "GET";
    req.body.reset();
    for (auto name : {"content-encoding", "content-language", "content-location", "content-type"})
      remove_header(req.headers, name);
  }
  // Credentials the page set for one origin never travel to another: besides
  // the standard ones this covers the proxy's token header.
  if (origin_of(*parsed.url) != origin_of(req.url))
    for (auto name : {"authorization", "proxy-authorization", "cookie", "x-app-token"}) remove_header(req.headers, name);
  req.url = std::move(*parsed.url);

  CURLM* m = static_cast<CURLM*>(multi_);
  curl_multi_remove_handle(m, t.easy);
  curl_easy_reset(t.easy);
  configure(t);
  curl_multi_add_handle(m, t.easy);
}

void HttpTransfers::deliver(std::uint64_t rid) {
  auto it = transfers_.find(rid);
  if (it == transfers_.end()) return;
  Transfer& t = *it->second;
  if (!t.read_waiter) return;
  if (t.sealed_mode) return deliver_written(it);
  if (t.buffered() > 0) {
    auto waiter = std::move(t.read_waiter);
    // The whole rest of the body: say so, and the page needs no closing read.
    bool last = t.phase == Transfer::Phase::Finished;
    ipc::Reply piece;
    try {
      piece = take_piece(t, last);
    } catch (const std::exception& e) {
      piece = ipc::Reply::fail(e.what());
      last = true;
    }
    if (last) {
      transfers_.erase(it);
      waiter->answer(std::move(piece));
      return;
    }
    waiter->answer(std::move(piece));
    resume_paused(t);
    return;
  }
  end_body(it);
}

// A body that is over and handed out answers its reader with its end: an
// empty last piece, or the failure.
void HttpTransfers::end_body(TransferMap::iterator it) {
  Transfer& t = *it->second;
  if (t.phase == Transfer::Phase::Finished) {
    auto waiter = std::move(t.read_waiter);
    transfers_.erase(it);
    waiter->resolve_bytes({}, true);
  } else if (t.phase == Transfer::Phase::Failed) {
    auto waiter = std::move(t.read_waiter);
    std::string error = t.error;
    transfers_.erase(it);
    waiter->reject(error);
  }
}

void HttpTransfers::resume_paused(Transfer& t) {
  if (t.paused && t.easy) {
    t.paused = false;
    curl_easy_pause(t.easy, CURLPAUSE_CONT);
  }
}

// Hands out what is buffered, in the form the pending reader takes.
ipc::Reply HttpTransfers::take_piece(Transfer& t, bool last) {
  SealedBody body;
  if (t.sink) {
    std::optional<SealedBodyWriter> sink = std::move(t.sink);
    t.sink.reset();
    if (!t.read_sealed) return ipc::Reply::raw(sink->read_back(), last);
    body = sink->seal();
  } else {
    ipc::Bytes piece = std::move(t.buffer);
    t.buffer = {};
    if (!t.read_sealed) return ipc::Reply::raw(std::move(piece), last);
    body = seal_bytes(piece);
  }
  if (!last) body.announced_rest = announced_rest(t);
  return ipc::Reply::sealed_piece(std::move(body), last);
}

std::size_t HttpTransfers::announced_rest(const Transfer& t) {
  auto announced = static_cast<std::size_t>(std::max<curl_off_t>(t.content_length, 0));
  return announced > t.received ? announced - t.received : 0;
}

// Memory-file mode: the pieces the writer has made, in order; what is still
// buffered once nothing is with the writer, when the body is over, has no
// announced length (it goes as it comes), or is read as plain bytes.
void HttpTransfers::deliver_written(TransferMap::iterator it) {
  Transfer& t = *it->second;
  ipc::Reply piece;
  bool last = false;
  if (t.broken_at && t.next_piece >= *t.broken_at) return end_body(it);  // a piece is missing: the failure
  // The first read of a long body of announced length is answered at once
  // with that length alone: the page makes room for the whole body (and its
  // memory ready) while the body arrives, instead of when it is there.
  if (t.read_sealed && !t.room_told && t.next_piece == 0 && t.phase == Transfer::Phase::Streaming &&
      t.content_length > 0 && static_cast<std::size_t>(t.content_length) >= options_.early_room &&
      t.received < static_cast<std::size_t>(t.content_length)) {
    t.room_told = true;
    auto waiter = std::move(t.read_waiter);
    waiter->answer(ipc::Reply::sealed_pieces({}, false, static_cast<std::size_t>(t.content_length)));
    return;
  }
  try {
    if (t.written.count(t.next_piece)) {
      // Every piece written in order so far goes in one answer: the page then
      // reads them in one go instead of asking for each.
      std::vector<SealedBody> files;
      for (auto next = t.written.find(t.next_piece); next != t.written.end() && next->first == t.next_piece;) {
        t.written_bytes -= next->second.size;
        files.push_back(std::move(next->second));
        next = t.written.erase(next);
        ++t.next_piece;
        if (!t.read_sealed) break;  // a plain reader takes one piece's bytes at a time
      }
      last = t.phase == Transfer::Phase::Finished && t.buffered() == 0 && t.next_piece == t.pieces_out;
      std::size_t rest = files.back().announced_rest;
      piece = t.read_sealed ? ipc::Reply::sealed_pieces(std::move(files), last, rest)
                            : ipc::Reply::raw(read_sealed_body(files.front()), last);
    } else if (t.next_piece < t.pieces_out) {
      return;  // the writer has the next piece
    } else if ((!t.buffer.empty() || (t.sink && t.sink->size() > 0)) &&
               (t.phase != Transfer::Phase::Streaming || t.content_length <= 0 || !t.read_sealed)) {
      last = t.phase == Transfer::Phase::Finished;
      piece = take_piece(t, last);
    } else {
      if (t.phase != Transfer::Phase::Streaming) end_body(it);
      return;
    }
  } catch (const std::exception& e) {
    piece = ipc::Reply::fail(e.what());
    last = true;
  }
  auto waiter = std::move(t.read_waiter);
  if (last) transfers_.erase(it);
  else resume_paused(t);
  waiter->answer(std::move(piece));
}

// Gives the whole piece buffered to a writer thread, which writes it into a
// sealed memory file while libcurl goes on reading.
void HttpTransfers::ship_piece(Transfer& t) {
  struct Job {
    ipc::Bytes bytes;
    std::size_t rest = 0;
    SealedBody body;
    std::string error;
  };
  auto job = std::make_shared<Job>();
  job->bytes = std::move(t.buffer);
  job->rest = announced_rest(t);
  t.buffer = {};
  t.writing += job->bytes.size();
  std::uint64_t rid = t.rid, number = t.pieces_out++;
  last_shipped_ = Clock::now();
  post_to_writer([this, job, rid, number] {
    try {
      UniqueFd file = take_prepared();
      job->body = file ? seal_bytes_into(std::move(file), job->bytes) : seal_bytes(job->bytes);
      job->body.announced_rest = job->rest;
    } catch (const std::exception& e) {
      job->error = e.what();
    }
    post([this, job, rid, number] {
      std::size_t size = job->bytes.size();
      give_back_stage(std::move(job->bytes));
      auto it = transfers_.find(rid);
      if (it == transfers_.end()) return;  // dropped meanwhile: the file closes with the job
      Transfer& t = *it->second;
      t.writing -= size;
      if (!job->error.empty()) {
        t.write_error = job->error;
        if (!t.broken_at || number < *t.broken_at) t.broken_at = number;
        if (t.phase == Transfer::Phase::Failed) return deliver(rid);
        return fail(t, "error sending request for url (" + t.url_text + "): " + job->error);
      }
      t.written_bytes += job->body.size;
      t.written.emplace(number, std::move(job->body));
      deliver(rid);
    });
  });
}

// What one piece holds: a libcurl write that crosses its end starts the next.
std::size_t HttpTransfers::piece_capacity() const { return options_.sealed_piece; }

ipc::Bytes HttpTransfers::take_stage() {
  if (!stages_.empty()) {
    ipc::Bytes b = std::move(stages_.back());
    stages_.pop_back();
    return b;
  }
  ipc::Bytes b;
  b.reserve(piece_capacity());
  return b;
}

// Piece buffers are kept for the next pieces: their memory is in use already,
// which writing into is far cheaper than into fresh pages.
void HttpTransfers::give_back_stage(ipc::Bytes bytes) {
  bytes.clear();
  if (stages_.size() < kStagesKept && bytes.capacity() >= options_.sealed_piece) stages_.push_back(std::move(bytes));
}

void HttpTransfers::post_to_writer(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> l(writer_mu_);
    writer_jobs_.push_back(std::move(fn));
    prepare_wanted_ = true;
  }
  writer_wake_.notify_one();
}

UniqueFd HttpTransfers::take_prepared() {
  std::lock_guard<std::mutex> l(writer_mu_);
  if (prepared_.empty()) return {};
  UniqueFd file = std::move(prepared_.back());
  prepared_.pop_back();
  return file;
}

void HttpTransfers::drop_prepared() {
  std::vector<UniqueFd> gone;
  std::lock_guard<std::mutex> l(writer_mu_);
  prepare_wanted_ = false;
  gone.swap(prepared_);
}

// Between pieces, and once bodies in pieces have come, the writers keep
// memory files ready for the next ones, each with its memory given to it:
// on some machines fresh memory is slow to come (up to 3 ms for 2 MiB on
// ours), and that cost then falls between bodies instead of inside them.
void HttpTransfers::run_writer() {
  const std::size_t capacity = piece_capacity();
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> l(writer_mu_);
      auto want_file = [this] { return prepare_wanted_ && prepared_.size() + preparing_ < kPreparedKept; };
      writer_wake_.wait(l, [&] { return writer_stopping_ || !writer_jobs_.empty() || want_file(); });
      if (writer_stopping_) return;
      if (writer_jobs_.empty()) {
        ++preparing_;
        l.unlock();
        UniqueFd file;
        try {
          file = prepare_body_file(capacity);
        } catch (const std::exception&) {
          // No memory to spare now: the pieces get fresh files as before.
        }
        l.lock();
        --preparing_;
        if (!file) prepare_wanted_ = false;
        else if (prepare_wanted_) prepared_.push_back(std::move(file));
        continue;
      }
      job = std::move(writer_jobs_.front());
      writer_jobs_.pop_front();
    }
    job();
  }
}

void HttpTransfers::resume_yielded() {
  std::vector<std::uint64_t> yielded;
  yielded.swap(yielded_);
  for (auto rid : yielded) {
    auto it = transfers_.find(rid);
    if (it != transfers_.end() && it->second->easy && !it->second->paused) curl_easy_pause(it->second->easy, CURLPAUSE_CONT);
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
      if (t) on_done(*t, msg->data.result);
    }
    std::vector<std::uint64_t> touched;
    touched.swap(touched_);
    for (auto rid : touched) deliver(rid);

    auto now = Clock::now();
    if (now - last_sweep >= std::chrono::seconds(1)) {
      sweep_idle(now);
      last_sweep = now;
    }
    curl_multi_poll(m, nullptr, 0, 1000, nullptr);
  }
}

}  // namespace dw::services
