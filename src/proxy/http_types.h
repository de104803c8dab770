// Plain values of the built-in proxy's edge: the request the page's HTTP
// service hands over, and the sink its answer goes into. A platform or service
// only translates its own request type into these.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dw::proxy {

using HeaderField = std::pair<std::string, std::string>;
using Headers = std::vector<HeaderField>;

// The value of the first header of that name (compared without case), or null.
const std::string* find_header(const Headers& headers, std::string_view name);
bool has_header(const Headers& headers, std::string_view name);
// Sets a header unless one of that name is already there.
void add_if_absent(Headers& headers, std::string_view name, std::string_view value);
bool equals_ignoring_case(std::string_view a, std::string_view b);

struct ProxyRequest {
  std::string method = "GET";
  // Path and query on the proxy's origin, as the page sent them: "/api/g/catalog.json?mode=minimal".
  std::string target;
  Headers headers;
  std::string body;
};

// Where one answer goes. head() comes once, then body() any number of times,
// then end() once. Calls may come from any thread, never two at once.
class ResponseSink {
 public:
  virtual ~ResponseSink() = default;
  virtual void head(int status, Headers headers) = 0;
  // False when the reader has gone: nothing more is sent.
  virtual bool body(std::string_view bytes) = 0;
  // The same for bytes the proxy holds already: shared, not copied, where the sink can.
  virtual bool body_shared(std::shared_ptr<const std::string> bytes) { return body(*bytes); }
  // `complete` is false when the body was cut short (a source that broke off,
  // a file past the size bound).
  virtual void end(bool complete) = 0;
};

}  // namespace dw::proxy
