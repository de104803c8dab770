// The proxy's one way to a source's host: a blocking transfer on a worker
// thread that reports the answer's head, then streams its body. The real one
// goes through the host's libcurl client; tests hand in a stand-in that
// records what it was asked, in order.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "proxy/http_types.h"

namespace dw::proxy {

struct FetchRequest {
  std::string url;
  Headers headers;
  // Origins every hop must stay on; a redirect that leaves them is refused.
  std::vector<std::string> scope;
  std::size_t max_body = 0;  // 0: no bound of the transfer's own
  std::chrono::milliseconds connect_timeout{10'000};
  std::chrono::milliseconds total_timeout{30'000};
  int max_redirects = 5;
};

struct FetchHead {
  int status = 0;
  Headers headers;
  std::string final_url;
};

class FetchSink {
 public:
  virtual ~FetchSink() = default;
  // False stops the transfer (the body is not wanted).
  virtual bool head(const FetchHead& head) = 0;
  // False stops the transfer.
  virtual bool body(std::string_view bytes) = 0;
};

struct FetchOutcome {
  enum class Kind {
    Done,             // the answer came whole (whatever its status)
    Unreachable,      // no connection (name, refusal, TLS)
    TimedOut,
    RedirectRefused,  // a hop left the scope
    Stopped,          // the sink or the cancel flag stopped it
    BrokenOff,        // the connection broke mid-answer
    TooLarge,         // the body passed max_body (announced or received)
  };
  Kind kind = Kind::Done;
  std::string detail;
};

class Fetcher {
 public:
  virtual ~Fetcher() = default;
  // Blocks until the answer is whole or the transfer ends; `cancelled` is
  // checked as the body arrives.
  virtual FetchOutcome fetch(const FetchRequest& request, FetchSink& sink,
                                const std::atomic<bool>& cancelled) = 0;
};

}  // namespace dw::proxy
