// Requests folded into one message each way (the bulk path): http|fetch, then
// http|fetch_send with the body in sealed memory files, then the first read,
// each routed as a call of its own with every check that call has (the run
// key and the sender, the capability, the URL's scheme and scope, the
// request text's size and depth).
//
// A request is named by the tag its sender gave it until its answer is
// there; a cancel by that tag drops it. Everything here runs on the owner's
// thread (the UI main loop): the router's answers come back through `Post`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/ipc/call.h"

namespace dw::ipc {

class Router;

class FoldedFetches {
 public:
  // Runs a task on the owner's thread, later.
  using Post = std::function<void(std::function<void()>)>;
  // A request's answer: its head's JSON text (empty when it failed before
  // it had one), its resource id (0 when it failed before it had one), and
  // the first body answer or the failure.
  using Answer = std::function<void(std::uint64_t tag, const std::string& head, std::uint64_t rid, Reply reply)>;

  struct Request {
    std::uint64_t tag = 0;
    std::string text;  // the JSON text of http|fetch's arguments
  };

  FoldedFetches(const Router& router, Post post) : router_(router), post_(std::move(post)) {}

  // Starts one request; `answer` is called exactly once.
  void start(const CallerInfo& caller, const std::string& key, Request request, Answer answer);
  // Drops the request named `tag` while its answer is pending: through
  // http|fetch_cancel once it has a resource id (the router checks that
  // call), else it is cancelled as soon as it gets one. A sender other than
  // our page, or a wrong key, is ignored.
  void cancel(const CallerInfo& caller, std::string_view key, std::uint64_t tag);

  // Requests whose answer is still pending.
  std::size_t pending() const { return pending_.size(); }

 private:
  struct Fetch;
  using State = std::shared_ptr<Fetch>;
  void route(const State& state, const char* command, nlohmann::json args, std::function<void(Reply)> then,
             bool sealed = false);
  void answer(const State& state, Reply reply);
  void got_rid(const State& state, Reply reply);
  void got_head(const State& state, Reply reply);

  const Router& router_;
  Post post_;
  std::map<std::uint64_t, State> pending_;
};

}  // namespace dw::ipc
