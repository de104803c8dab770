// The host's one HTTP client, over libcurl. Every transfer of the host goes
// through it: the HTTP service's, the downloads', the updater's, the built-in
// proxy's. What it settles once for all of them:
//   - libcurl's global set-up, done by global_init() before any thread starts;
//   - one share handle: DNS answers and TLS sessions are shared by every
//     transfer, on any thread (libcurl's lock callbacks guard it);
//   - TLS peers and host names always verified; http and https only;
//   - redirects never followed by libcurl: every hop is handed to the
//     caller's RequestPolicy (next_hop), so its scope is tested again, its
//     hop count kept and its per-hop headers made from the hop's own URL.
// Each caller brings its own RequestPolicy (policy.h).
//
// Two ways in:
//   perform()  a blocking transfer on the calling thread (a worker thread of
//              the caller's): the final answer's head and body go to a
//              BodySink as they arrive; the sink's cancelled() is asked before
//              each piece and about once a second while nothing arrives.
//   prepare()  the settings of one hop on an easy handle for a caller that
//              drives libcurl itself (the HTTP service's multi handle); it
//              then uses next_hop() and redirect_request() to follow.
//
// Connections: libcurl cannot share one connection cache between threads
// that run at the same time, so the share handle holds DNS and TLS sessions
// only. perform() reuses connections through a small pool of idle easy
// handles (each keeps its own connections; a handle is used by one thread at
// a time): transfers one after another, from any thread, reuse a connection.
//
// A sketch of a caller (the built-in proxy, with its own scope):
//   net::RequestPolicy policy;
//   policy.scope = [&](const authority::Url& u) { return site_hosts.has(u.host()) ? "" : "not a host of the site"; };
//   policy.timeouts.connect = std::chrono::seconds(10);
//   policy.timeouts.whole = std::chrono::seconds(30);
//   policy.max_body = 8 << 20;
//   net::CollectSink sink;
//   net::Result r = net::Client::shared().perform(request, policy, sink);
//   if (r.outcome == net::Result::Outcome::Complete) use(r.head->status, r.head->header("etag"), sink.body);
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/net/message.h"
#include "core/net/policy.h"

namespace dw::net {

// libcurl's global set-up, once for the process. main() calls it before any
// thread starts; the client calls it too, so code that builds services
// without main (tests) is safe. Nothing on success, else the reason.
std::optional<std::string> global_init();

// Where the final answer goes. Called on the thread that runs perform().
class BodySink {
 public:
  virtual ~BodySink() = default;
  // The final answer's head (after every redirect followed), before any body
  // byte, also for an empty body. False stops the transfer (Outcome::Stopped).
  virtual bool on_head(const ResponseHead&) { return true; }
  // One piece of the final body. False stops the transfer (Outcome::Stopped).
  virtual bool on_data(const std::uint8_t* data, std::size_t size) = 0;
  // Asked before each piece is handed over and about once a second while
  // nothing arrives: true ends the transfer (Outcome::Cancelled) and the
  // piece in hand is not handed over.
  virtual bool cancelled() { return false; }
};

// A sink that keeps the body in memory (bounded by the policy's max_body).
class CollectSink : public BodySink {
 public:
  bool on_data(const std::uint8_t* data, std::size_t size) override {
    body.append(reinterpret_cast<const char*>(data), size);
    return true;
  }
  std::string body;
};

struct Result {
  enum class Outcome {
    Complete,   // the final answer came whole (any status: 404 is an answer)
    Refused,    // the first URL or a redirect hop failed the policy (`hop`)
    Failed,     // the transfer failed (`error`: libcurl's words)
    TimedOut,   // a time-out of the policy ran out (`error`)
    TooLarge,   // the body passed the policy's max_body (announced or received)
    Stopped,    // the sink said no (on_head or on_data)
    Cancelled,  // the sink's cancelled() said yes
  };
  Outcome outcome = Outcome::Failed;
  std::optional<ResponseHead> head;  // the final answer's head, once it came
  std::uint64_t body_bytes = 0;      // handed to the sink
  std::string error;
  std::string url;  // the last hop requested
  int hops = 0;     // redirects followed
  Hop hop;          // Refused: the rule that refused, and the URL when it parsed

  bool complete() const { return outcome == Outcome::Complete; }
};

class Client {
 public:
  // The process's client, made on first use and kept to the end.
  static Client& shared();

  Client();
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Runs `request` to its end on the calling thread under `policy`.
  Result perform(Request request, const RequestPolicy& policy, BodySink& sink);

  // Resets `easy` and gives it one hop of `request` under `policy`: the URL,
  // the share handle, TLS, protocols, redirects off, time-outs (`whole_left`:
  // what is left of the whole time-out, 0 for none), method, body and
  // headers (the request's and the policy's for this hop). The header list
  // made for it goes to `*headers` (freed there first; the caller frees the
  // last one). Callbacks are the caller's.
  void prepare(CURL* easy, const Request& request, const RequestPolicy& policy, curl_slist** headers,
               long whole_left_ms = 0) const;

  CURLSH* share() const { return share_; }
  // Idle easy handles kept for reuse (for tests).
  std::size_t idle_handles();

 private:
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self);
  static void unlock(CURL*, curl_lock_data data, void* self);
  CURL* take_handle();
  void give_back(CURL* easy);

  static constexpr std::size_t kIdleKept = 8;
  CURLSH* share_ = nullptr;
  std::mutex locks_[CURL_LOCK_DATA_LAST];
  std::mutex pool_mu_;
  std::vector<CURL*> idle_;
};

}  // namespace dw::net
