// The updater's GET requests: the feed and the package, streamed. Injected
// into the service so tests can stand a function in for the network.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/net/policy.h"

namespace dw::updater {

struct FetchCallbacks {
  // Called once a 2xx answer starts (also for an empty body), with its
  // Content-Length when the server announced one.
  std::function<void(std::optional<std::uint64_t> content_length)> on_start;
  // Called for each piece of a 2xx body; returning false aborts the request.
  std::function<bool(const std::uint8_t* data, std::size_t size)> on_chunk;
};

struct FetchResult {
  long status = 0;     // the final HTTP status; 0 when no answer came
  std::string error;   // set when the transfer failed (connection, TLS, abort)
};

// url, whether plain http is admitted (https always is), the callbacks.
using HttpFetch = std::function<FetchResult(const std::string& url, bool allow_http, const FetchCallbacks& cb)>;

// The updater's policy on the host's HTTP client: https only unless plain
// http is admitted (every hop), at most 5 redirects, no compression (so
// lengths are body bytes), a stalled transfer (under 1 byte/s for 60 s) is
// given up. No host scope: the feed names the package's address, and the
// package counts only once its signature holds.
net::RequestPolicy fetch_policy(bool allow_http);

// The updater's GET on the host's HTTP client under fetch_policy().
FetchResult curl_fetch(const std::string& url, bool allow_http, const FetchCallbacks& cb);

}  // namespace dw::updater
