/*
 * Runs one GET on the shared HTTP client and reduces its outcome to a status and an error text. A
 * FetchSink passes a successful body to the caller's callbacks while the transfer runs, under the
 * limits of fetch_policy. A completed transfer with a status such as 404 is not an error here:
 * error stays empty and the caller must look at status.
 */
#include "core/services/updater/http_fetch.h"

#include <chrono>

#include "dw_config.gen.h"
#include "core/net/client.h"

namespace dw::updater {
namespace {

bool is_success(long status) { return status >= 200 && status < 300; }

// Hands a 2xx body to the callbacks; an error page is read and dropped.
class FetchSink : public net::BodySink {
 public:
  // Keeps a reference, so the callbacks must outlive the sink; in curl_fetch they do.
  explicit FetchSink(const FetchCallbacks& cb) : cb_(cb) {}

  bool on_head(const net::ResponseHead& head) override {
    success_ = is_success(head.status);
    if (success_ && cb_.on_start) cb_.on_start(head.content_length);
    return true;
  }

  bool on_data(const std::uint8_t* data, std::size_t size) override {
    if (!success_) return true;
    // Without an on_chunk callback the body is read and dropped.
    if (cb_.on_chunk && !cb_.on_chunk(data, size)) return false;
    return true;
  }

 private:
  const FetchCallbacks& cb_;
  bool success_ = false;
};

std::string hop_refusal(const net::Hop& hop) {
  using Kind = net::Hop::Kind;
  switch (hop.kind) {
    // The number in this text must match max_hops in fetch_policy.
    case Kind::TooMany: return "more than 5 redirects";
    case Kind::NoLocation:
    case Kind::BadLocation: return "invalid redirect location" + (hop.detail.empty() ? "" : ": " + hop.detail);
    case Kind::Credentials: return "url must not contain credentials";
    case Kind::Follow:
    case Kind::Protocol:
    case Kind::OutOfScope: break;
  }
  return hop.detail;
}

}  // namespace

net::RequestPolicy fetch_policy(bool allow_http) {
  net::RequestPolicy p;
  p.https_only = !allow_http;
  p.redirects.max_hops = 5;
  p.timeouts.connect = std::chrono::seconds(30);
  p.timeouts.stall = std::chrono::seconds(60);
  p.user_agent = std::string(dw::config::kProductName) + "/" + std::string(dw::config::kVersion);
  return p;
}

FetchResult curl_fetch(const std::string& url, bool allow_http, const FetchCallbacks& cb) {
  FetchResult result;
  auto parsed = authority::Url::parse(url);
  if (!parsed) {
    // A bad address never reaches the client, and status stays 0.
    result.error = "invalid address: " + parsed.error;
    return result;
  }
  net::Request request;
  request.url = std::move(*parsed.url);
  FetchSink sink(cb);
  net::Result r = net::Client::shared().perform(std::move(request), fetch_policy(allow_http), sink);
  // Copied before the outcome is looked at, so a transfer that breaks off midway can carry both
  // status 200 and an error.
  if (r.head) result.status = r.head->status;
  using Outcome = net::Result::Outcome;
  switch (r.outcome) {
    case Outcome::Complete: break;
    case Outcome::Stopped: result.error = "the transfer was aborted"; break;
    case Outcome::Refused:
      // Clears a status copied above, since a refused hop means no final answer came.
      result.status = 0;
      result.error = hop_refusal(r.hop);
      break;
    default: result.error = r.error.empty() ? "the transfer failed" : r.error; break;
  }
  return result;
}

}  // namespace dw::updater
