/*
 * Carries out a FetchRequest through the net client and translates both directions: the request
 * into a net::Request and a policy, the client's result into a FetchOutcome. While perform runs,
 * SinkBridge passes the head and the body pieces on to the caller's sink and reports the caller's
 * cancel flag. It also notes whether a head arrived, which later decides how a plain failure is
 * named.
 */
#include "proxy/client_fetcher.h"

#include <vector>

#include "core/authority/url.h"

namespace dw::proxy {
namespace {

// Keeps references to the sink and the flag, so it must not outlive the fetch call that creates
// it.
class SinkBridge : public net::BodySink {
 public:
  SinkBridge(FetchSink& sink, const std::atomic<bool>& cancelled) : sink_(sink), cancelled_(cancelled) {}
  bool on_head(const net::ResponseHead& head) override {
    head_seen = true;
    FetchHead h;
    h.status = head.status;
    h.final_url = head.url;
    // A body the client decodes is handed over decoded: its coding and the
    // coding's length no longer describe it.
    for (const auto& [name, value] : head.headers)
      if (!equals_ignoring_case(name, "Content-Length") && !equals_ignoring_case(name, "Content-Encoding") &&
          !equals_ignoring_case(name, "Transfer-Encoding"))
        h.headers.emplace_back(name, value);
    // The loop dropped the raw length header, so this adds the only one, and only when the client
    // states a length.
    if (head.content_length) h.headers.emplace_back("Content-Length", std::to_string(*head.content_length));
    return sink_.head(h);
  }
  bool on_data(const std::uint8_t* data, std::size_t size) override {
    return sink_.body(std::string_view(reinterpret_cast<const char*>(data), size));
  }
  bool cancelled() override { return cancelled_.load(); }
  bool head_seen = false;

 private:
  FetchSink& sink_;
  const std::atomic<bool>& cancelled_;
};

}  // namespace

net::RequestPolicy policy_for(const FetchRequest& request) {
  net::RequestPolicy p;
  std::vector<authority::Url> origins;
  // A scope entry that does not parse is skipped, which narrows the scope; with none left, each
  // address is refused.
  for (const auto& o : request.scope)
    if (auto parsed = authority::Url::parse(o)) origins.push_back(*parsed.url);
  // The origins are captured by value because the policy outlives this function. An empty string
  // accepts the address, other text is the reason for refusing it.
  p.scope = [origins](const authority::Url& u) -> std::string {
    for (const auto& o : origins)
      if (net::same_origin(o, u)) return {};
    return "not a host of the site: " + u.serialize();
  };
  p.redirects.follow = true;
  p.redirects.max_hops = request.max_redirects;
  p.timeouts.connect = request.connect_timeout;
  p.timeouts.whole = request.total_timeout;
  p.decode_content = true;
  p.max_body = request.max_body;
  return p;
}

FetchOutcome ClientFetcher::fetch(const FetchRequest& request, FetchSink& sink, const std::atomic<bool>& cancelled) {
  auto parsed = authority::Url::parse(request.url);
  // An address that does not parse shares its kind with a refused redirect, and the sink is never
  // called.
  if (!parsed) return {FetchOutcome::Kind::RedirectRefused, "not an address: " + parsed.error};
  net::Request r;
  r.url = *parsed.url;
  r.headers = request.headers;
  SinkBridge bridge(sink, cancelled);
  net::Result result = client_.perform(std::move(r), policy_for(request), bridge);
  using O = net::Result::Outcome;
  switch (result.outcome) {
    case O::Complete: return {};
    case O::Refused: return {FetchOutcome::Kind::RedirectRefused, result.hop.detail};
    case O::TimedOut: return {FetchOutcome::Kind::TimedOut, result.error};
    case O::TooLarge: return {FetchOutcome::Kind::TooLarge, result.error};
    case O::Stopped:
    case O::Cancelled: return {FetchOutcome::Kind::Stopped, result.error};
    case O::Failed: break;
  }
  // A failure after the head means the answer broke off midway; before it, the source counts as
  // unreachable.
  return {bridge.head_seen ? FetchOutcome::Kind::BrokenOff : FetchOutcome::Kind::Unreachable, result.error};
}

}  // namespace dw::proxy
