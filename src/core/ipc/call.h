// One command call from the page, as the channel hands it to the router and on
// to a service or the application dispatcher.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/authority/authority.h"
#include "core/ipc/sealed_piece.h"

namespace dw::ipc {

using Bytes = std::vector<std::uint8_t>;

// Who sent a call. `local` is true only for a page that the app scheme served.
struct CallerInfo {
  std::string window_label;
  std::string webview_label;
  std::string page_url;
  bool local = false;
};

// What a call is answered with: a JSON value, raw bytes, or an error text.
// `last` marks the final piece of a streamed body: no read needs to follow.
// A Sealed reply holds the piece in sealed memory files instead of `bytes`,
// one or more in order (only for callers that asked for that, see
// Call::sealed_bodies).
struct Reply {
  enum class Kind { Json, Bytes, Sealed, Error };
  Kind kind = Kind::Json;
  nlohmann::json json;
  Bytes bytes;
  std::shared_ptr<std::vector<SealedBody>> sealed;
  // Sealed: the bytes the response announced beyond these pieces (0: none,
  // or no length was announced), so the reader can make room for them. An
  // answer with no pieces and some announced is that alone.
  std::size_t announced_rest = 0;
  bool last = false;
  std::string error;

  static Reply ok(nlohmann::json v) { Reply r; r.kind = Kind::Json; r.json = std::move(v); return r; }
  static Reply raw(Bytes b, bool last = false) {
    Reply r;
    r.kind = Kind::Bytes;
    r.bytes = std::move(b);
    r.last = last;
    return r;
  }
  static Reply sealed_piece(SealedBody body, bool last) {
    std::size_t rest = body.announced_rest;
    std::vector<SealedBody> files;
    files.push_back(std::move(body));
    return sealed_pieces(std::move(files), last, rest);
  }
  static Reply sealed_pieces(std::vector<SealedBody> files, bool last, std::size_t announced_rest = 0) {
    Reply r;
    r.kind = Kind::Sealed;
    r.sealed = std::make_shared<std::vector<SealedBody>>(std::move(files));
    r.last = last;
    r.announced_rest = last ? 0 : announced_rest;
    return r;
  }
  static Reply fail(std::string e) { Reply r; r.kind = Kind::Error; r.error = std::move(e); return r; }
};

// Answers one pending call exactly once, from any thread. Later answers are
// ignored. A responder dropped unanswered answers with a generic error so the
// page never waits for ever.
class Responder {
 public:
  using Sink = std::function<void(Reply)>;
  explicit Responder(Sink sink) : sink_(std::move(sink)) {}
  ~Responder() {
    if (!answered_.load()) deliver(Reply::fail("command was dropped without an answer"));
  }
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;

  void resolve(nlohmann::json v) { deliver(Reply::ok(std::move(v))); }
  void resolve_bytes(Bytes b, bool last = false) { deliver(Reply::raw(std::move(b), last)); }
  void reject(std::string message) { deliver(Reply::fail(std::move(message))); }
  void answer(Reply r) { deliver(std::move(r)); }
  bool answered() const { return answered_.load(); }

 private:
  void deliver(Reply r) {
    bool expected = false;
    if (!answered_.compare_exchange_strong(expected, true)) return;
    Sink sink;
    {
      std::lock_guard<std::mutex> lock(mu_);
      sink = std::move(sink_);
    }
    if (sink) sink(std::move(r));
  }
  std::mutex mu_;
  Sink sink_;
  std::atomic<bool> answered_{false};
};

struct Call {
  std::string command;                 // "<service>|<command>" or a bare application command
  nlohmann::json args;                 // JSON arguments (an object normally); null with raw bytes
  std::optional<Bytes> bytes;          // raw-bytes payload instead of JSON arguments
  std::string args_error;              // why the JSON text of the arguments was refused (call_args.h)
  CallerInfo caller;
  std::vector<authority::CommandGrant> grants;  // filled by the router for service commands
  bool sealed_bodies = false;          // the caller takes body pieces as sealed memory files
  const authority::CommandAuthority* authority = nullptr;
  std::shared_ptr<Responder> responder;
};

// Splits "<service>|<command>"; a name without "|" is an application command.
struct CommandName {
  std::string service;  // empty for an application command
  std::string command;
};
inline CommandName split_command_name(const std::string& full) {
  auto bar = full.find('|');
  if (bar == std::string::npos) return {"", full};
  return {full.substr(0, bar), full.substr(bar + 1)};
}

}  // namespace dw::ipc
