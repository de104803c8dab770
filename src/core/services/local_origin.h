// An origin answered in the process instead of over the network: the HTTP
// service hands every request for it (after the scope and capability checks)
// to its handler, by exact origin and before any name lookup. The built-in
// proxy is one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/ipc/call.h"
#include "core/net/client.h"
#include "core/services/http_head.h"

namespace dw::services {

struct LocalRequest {
  std::string method;
  std::string target;  // path and query
  HeaderList headers;
  std::optional<ipc::Bytes> body;
};

// Where a handler's answer goes: head() once, body() any number of times,
// end() once; from any thread, never two at once.
class LocalReply {
 public:
  virtual ~LocalReply() = default;
  virtual void head(int status, HeaderList headers) = 0;
  virtual void body(const std::uint8_t* data, std::size_t size) = 0;
  // The same for bytes the handler holds already: shared, not copied, where the reply can.
  virtual void body_shared(std::shared_ptr<const std::string> bytes) {
    body(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
  }
  virtual void end(bool complete) = 0;
};

class LocalOrigin {
 public:
  virtual ~LocalOrigin() = default;
  // Starts answering; the id cancels it.
  virtual std::uint64_t start(LocalRequest request, std::shared_ptr<LocalReply> reply) = 0;
  // The reader has gone: nothing more need be sent.
  virtual void cancel(std::uint64_t call) = 0;
};

// A transfer from the local origin for a caller that blocks on its own
// worker thread (downloads): the answer goes to `sink` as from the network;
// the sink's cancelled() is asked about every fifth of a second.
net::Result perform_local(LocalOrigin& origin, const net::Request& request, net::BodySink& sink);

}  // namespace dw::services
