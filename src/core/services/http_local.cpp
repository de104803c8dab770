// Requests for the local origin: handed to its handler in the process, its
// answer fed into the same body pipe as a network answer's. The handler may
// answer from any thread; every step hops to the transfer thread.
#include <charconv>

#include "core/authority/url_encoding.h"
#include "core/net/message.h"
#include "core/services/http_transfer.h"
#include "core/services/http_transfers.h"

namespace dw::services {

class HttpTransfers::Reply : public LocalReply {
 public:
  Reply(std::weak_ptr<Gate> gate, std::uint64_t rid) : gate_(std::move(gate)), rid_(rid) {}
  void head(int status, HeaderList headers) override {
    with_owner([&](HttpTransfers& o) {
      o.post([o = &o, rid = rid_, status, h = std::move(headers)]() mutable { o->local_head(rid, status, std::move(h)); });
    });
  }
  void body(const std::uint8_t* data, std::size_t size) override {
    body_shared(std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size));
  }
  void body_shared(std::shared_ptr<const std::string> bytes) override {
    with_owner([&](HttpTransfers& o) {
      o.post([o = &o, rid = rid_, b = std::move(bytes)]() mutable { o->local_body(rid, std::move(b)); });
    });
  }
  void end(bool complete) override {
    with_owner([&](HttpTransfers& o) { o.post([o = &o, rid = rid_, complete] { o->local_end(rid, complete); }); });
  }

 private:
  template <class F>
  void with_owner(F f) {
    auto gate = gate_.lock();
    if (!gate) return;
    std::lock_guard<std::mutex> l(gate->mu);
    if (gate->owner) f(*gate->owner);
  }
  std::weak_ptr<Gate> gate_;
  std::uint64_t rid_;
};

bool HttpTransfers::is_local(const authority::Url& url) const {
  return local_origin_ && options_.local && net::same_origin(url, *local_origin_);
}

void HttpTransfers::start_local(Transfer& t) {
  t.local = true;
  t.phase = Transfer::Phase::Sending;
  t.url_text = t.request.url.serialize_without_fragment();
  LocalRequest request;
  request.method = t.request.method;
  request.target = t.request.url.path();
  if (const auto& q = t.request.url.query()) request.target += "?" + *q;
  request.headers = t.request.headers;
  request.body = t.request.body;
  t.local_call = options_.local->start(std::move(request), std::make_shared<Reply>(gate_, t.rid));
}

void HttpTransfers::local_head(std::uint64_t rid, int status, HeaderList headers) {
  auto it = transfers_.find(rid);
  if (it == transfers_.end() || it->second->head_sent) return;
  Transfer& t = *it->second;
  t.body.content_length = -1;
  for (const auto& [name, value] : headers) {
    if (authority::ascii_lower(name) != "content-length") continue;
    long long n = -1;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (ec == std::errc() && end == value.data() + value.size()) t.body.content_length = n;
  }
  t.reader.status = status;
  t.reader.status_text.clear();
  t.reader.headers = std::move(headers);
  finish_head(t);
}

void HttpTransfers::local_body(std::uint64_t rid, std::shared_ptr<const std::string> bytes) {
  auto it = transfers_.find(rid);
  if (it == transfers_.end() || !it->second->head_sent || !bytes || bytes->empty()) return;
  it->second->local_pending.push_back(std::move(bytes));
  if (!it->second->paused) flush_local(*it->second);
}

void HttpTransfers::local_end(std::uint64_t rid, bool complete) {
  auto it = transfers_.find(rid);
  if (it == transfers_.end()) return;
  Transfer& t = *it->second;
  t.local_ended = complete;
  if (!t.head_sent && complete) return fail(t, "error sending request for url (" + t.url_text + "): no answer");
  if (t.local_pending.empty()) flush_local(t);
}

// Writes what waits as far as the pipe has room; once all is written and the
// answer has ended, the body ends.
void HttpTransfers::flush_local(Transfer& t) {
  while (!t.local_pending.empty()) {
    const std::string& piece = *t.local_pending.front();
    // The write callback takes the bytes as libcurl hands them; it only reads them.
    std::size_t wrote = on_write(const_cast<char*>(piece.data()), 1, piece.size(), &t);
    if (wrote == CURL_WRITEFUNC_PAUSE) return;  // resumed when the page reads
    if (wrote != piece.size())
      return fail(t, "error sending request for url (" + t.url_text + "): " + t.body.write_error);
    t.local_pending.pop_front();
  }
  if (!t.local_ended) return;
  if (!*t.local_ended) return fail(t, "error sending request for url (" + t.url_text + "): the answer broke off");
  t.phase = Transfer::Phase::Finished;
  if (end_in_pieces(t)) deliver(t.rid);
}

}  // namespace dw::services
