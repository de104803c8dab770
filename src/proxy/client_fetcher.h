// The proxy's transfers over the host's one HTTP client: each with the scope
// of the site it fetches for (every redirect hop must stay on the site's
// hosts), its time-outs and its body bound.
#pragma once

#include "core/net/client.h"
#include "proxy/fetcher.h"

namespace dw::proxy {

class ClientFetcher : public Fetcher {
 public:
  explicit ClientFetcher(net::Client& client = net::Client::shared()) : client_(client) {}
  FetchOutcome fetch(const FetchRequest& request, FetchSink& sink, const std::atomic<bool>& cancelled) override;

 private:
  net::Client& client_;
};

// The client's policy for one of the proxy's requests.
net::RequestPolicy policy_for(const FetchRequest& request);

}  // namespace dw::proxy
