// The transfers behind the HTTP service: one libcurl multi handle driven by a
// thread of its own, so any number of requests share one connection cache
// and no thread waits per request. Each hop is set up by the host's HTTP
// client (core/net) and its redirects pass the client's next_hop(). Every transfer's state lives on that
// thread; the public calls post work to it and answer their responders from it.
// The driver is http_transfers.cpp; heads and redirects are read in
// http_head.cpp, bodies go through http_body_pipe.cpp.
//
// A transfer's body is kept in memory only up to a limit: past it the
// transfer pauses until the page reads. A response whose body nobody reads is
// dropped once it has been left alone for the idle time.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/ipc/call.h"
#include "core/net/client.h"
#include "core/net/policy.h"
#include "core/services/http_body_pipe.h"
#include "core/services/http_head.h"
#include "core/services/local_origin.h"

namespace dw::services {

class HttpTransfers {
 public:
  struct Options {
    std::size_t pause_at = 4 << 20;                                // buffered bytes that pause a transfer
    std::size_t sealed_pause_at = 32 << 20;                        // the same, for a body kept in memory files
    // A body of announced length goes to a memory-file reader in pieces of
    // this size (the last one smaller): the page copies one piece while the
    // next arrives.
    std::size_t sealed_piece = 2 << 20;
    // A memory-file reader of a body of announced length at least this long
    // (two pieces) is told the length before the first piece, to make room
    // meanwhile.
    std::size_t early_room = 4 << 20;
    std::chrono::milliseconds idle_timeout = std::chrono::minutes(2);  // an unread body is dropped after this
    // Every request's policy; create() adds the request's scope.
    net::RequestPolicy policy = default_policy();
    // An origin answered in the process ("https://proxy.driftwell.invalid"):
    // a request for it, redirect hops included, goes to `local` instead of
    // the network. Empty or null: none.
    std::string local_origin;
    std::shared_ptr<LocalOrigin> local;
  };
  // Redirects followed up to 20 in a row, 30 s to connect, every coding
  // libcurl decodes asked for, no time-out on the whole (a body may be read
  // for as long as the page reads it).
  static net::RequestPolicy default_policy();

  explicit HttpTransfers(Options options);
  ~HttpTransfers();
  HttpTransfers(const HttpTransfers&) = delete;
  HttpTransfers& operator=(const HttpTransfers&) = delete;

  // A request that is not yet sent, its first URL and every redirect hop
  // tested against `scope`; answers its resource id.
  std::uint64_t create(HttpRequest request, net::ScopeCheck scope);
  // A response answered without the network (a data: URL).
  std::uint64_t create_answered(HttpResponseHead head, ipc::Bytes body);

  // Sends the request; the responder gets the response head as JSON
  // {status, statusText, url, headers, rid}, or the failure. With `sealed`,
  // the body is written straight into sealed memory files as it arrives.
  void send(std::uint64_t rid, std::shared_ptr<ipc::Responder> responder, bool sealed = false);
  // The next piece of the body once there is one, as raw bytes or (`sealed`)
  // as a sealed memory file; the final piece is marked last (the resource is
  // then gone), an empty last piece when nothing is left.
  void read_body(std::uint64_t rid, std::shared_ptr<ipc::Responder> responder, bool sealed = false);
  // Drops a request (before or while it is sent) or a body. Unknown ids are ignored.
  void cancel(std::uint64_t rid);
  void cancel_body(std::uint64_t rid);

  // Drops every resource nobody has touched since now - idle_timeout. The
  // transfer thread does this by itself every second; tests call it with a
  // time of their choosing.
  void sweep(std::chrono::steady_clock::time_point now);
  // Number of live resources (waits for the transfer thread).
  std::size_t resource_count();

 private:
  struct Transfer;
  void post(std::function<void()> fn);
  void run();
  void start(Transfer& t);
  void configure(Transfer& t);
  void on_done(Transfer& t, int result);
  void follow_redirect(Transfer& t);
  void finish_head(Transfer& t);
  void fail(Transfer& t, const std::string& error);
  void drop(std::uint64_t rid, bool end_reader);
  void sweep_idle(std::chrono::steady_clock::time_point now);
  void resume_yielded();
  // Requests for the local origin (http_local.cpp).
  struct Gate;
  class Reply;
  bool is_local(const authority::Url& url) const;
  void start_local(Transfer& t);
  void local_head(std::uint64_t rid, int status, HeaderList headers);
  void local_body(std::uint64_t rid, std::shared_ptr<const std::string> bytes);
  void local_end(std::uint64_t rid, bool complete);
  void flush_local(Transfer& t);
  static std::size_t on_header(char* data, std::size_t size, std::size_t n, void* self);
  using TransferMap = std::map<std::uint64_t, std::unique_ptr<Transfer>>;
  // The body pipe (http_body_pipe.cpp).
  void deliver(std::uint64_t rid);
  void end_body(TransferMap::iterator it);
  void deliver_written(TransferMap::iterator it);
  static void resume_paused(Transfer& t);
  static std::size_t first_capacity(const Transfer& t, std::size_t len);
  static ipc::Reply take_piece(Transfer& t, bool last);
  static std::size_t on_write(char* data, std::size_t size, std::size_t n, void* self);
  void ship_piece(Transfer& t);
  bool end_in_pieces(Transfer& t);

  Options options_;
  net::Client& client_;
  void* multi_ = nullptr;  // CURLM*
  std::mutex mu_;
  std::deque<std::function<void()>> inbox_;
  std::atomic<bool> inbox_waiting_{false};  // set with inbox_, read without the lock by libcurl's callbacks
  bool stopping_ = false;
  std::uint64_t next_rid_ = 1;  // guarded by mu_
  // Owned by the transfer thread.
  TransferMap transfers_;
  std::vector<std::uint64_t> touched_;
  std::vector<std::uint64_t> yielded_;  // paused to let the loop read its inbox, resumed after it
  PieceWriters writers_;
  std::optional<authority::Url> local_origin_;
  std::shared_ptr<Gate> gate_;  // lets a local answer reach the transfer thread while it runs
  std::thread thread_;
};

}  // namespace dw::services
