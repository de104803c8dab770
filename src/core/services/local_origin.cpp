/*
 * Turns a handler's callbacks into a plain blocking transfer. perform_local() starts the handler
 * with a QueueReply, whose methods push events under a mutex from whatever thread the handler
 * uses. The caller takes them out in order and feeds the sink, so the sink is called on the
 * caller's thread alone. The loop ends with the End event, or when the sink cancels or refuses
 * data, in which case the handler is told to stop.
 */
#include "core/services/local_origin.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <variant>

namespace dw::services {
namespace {

// The handler's answer as events, for the blocked caller to take in order.
class QueueReply : public LocalReply {
 public:
  struct Head {
    int status;
    HeaderList headers;
  };
  struct End {
    bool complete;
  };
  using Event = std::variant<Head, std::string, End>;

  void head(int status, HeaderList headers) override { push(Head{status, std::move(headers)}); }
  void body(const std::uint8_t* data, std::size_t size) override {
    push(std::string(reinterpret_cast<const char*>(data), size));
  }
  void end(bool complete) override { push(End{complete}); }

  // The next event, or nothing after `wait` without one.
  std::optional<Event> next(std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> l(mu_);
    // The predicate covers events queued before the wait began as well as spurious wakeups.
    if (!cv_.wait_for(l, wait, [this] { return !events_.empty(); })) return std::nullopt;
    Event e = std::move(events_.front());
    events_.pop_front();
    return e;
  }

 private:
  void push(Event e) {
    {
      std::lock_guard<std::mutex> l(mu_);
      events_.push_back(std::move(e));
    }
    cv_.notify_one();
  }
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Event> events_;
};

}  // namespace

net::Result perform_local(LocalOrigin& origin, const net::Request& request, net::BodySink& sink) {
  net::Result result;
  result.url = request.url.serialize_without_fragment();
  LocalRequest local;
  local.method = request.method;
  local.target = request.url.path();
  // Path "/list" with query "page=2" gives the target "/list?page=2".
  if (const auto& q = request.url.query()) local.target += "?" + *q;
  local.headers = request.headers;
  local.body = request.body;
  // Shared with the handler, which may still push into the queue after this function has returned.
  auto reply = std::make_shared<QueueReply>();
  std::uint64_t call = origin.start(std::move(local), reply);
  auto stop = [&](net::Result::Outcome outcome) {
    origin.cancel(call);
    result.outcome = outcome;
    return result;
  };
  for (;;) {
    if (sink.cancelled()) return stop(net::Result::Outcome::Cancelled);
    auto event = reply->next(std::chrono::milliseconds(200));
    // Silence is not an error: the short wait only brings the loop back to ask the sink whether it
    // was cancelled.
    if (!event) continue;
    if (auto* head = std::get_if<QueueReply::Head>(&*event)) {
      net::ResponseHead h;
      h.status = head->status;
      h.url = result.url;
      h.headers = std::move(head->headers);
      if (auto length = h.header("content-length")) {
        try {
          h.content_length = std::stoull(*length);
        } catch (...) {
        }
      }
      result.head = h;
      if (!sink.on_head(h)) return stop(net::Result::Outcome::Stopped);
    } else if (auto* bytes = std::get_if<std::string>(&*event)) {
      if (sink.cancelled()) return stop(net::Result::Outcome::Cancelled);
      if (!sink.on_data(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()))
        return stop(net::Result::Outcome::Stopped);
      result.body_bytes += bytes->size();
    } else {
      bool complete = std::get<QueueReply::End>(*event).complete;
      // An end(true) with no head before it still counts as Failed.
      result.outcome = complete && result.head ? net::Result::Outcome::Complete : net::Result::Outcome::Failed;
      if (!complete) result.error = "the answer broke off";
      return result;
    }
  }
}

}  // namespace dw::services
