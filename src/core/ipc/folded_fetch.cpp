/*
 * Drives a fetch through three routed calls, each started by the reply to the one before:
 * http|fetch gives the resource id, http|fetch_send the head, http|fetch_read_body the first
 * piece. A shared Fetch carries the state from step to step, and failures end in answer() as
 * success does. The closures hold a plain pointer to this object, so it has to outlive the calls
 * and posted tasks.
 */
#include "core/ipc/folded_fetch.h"

#include "core/ipc/call_body.h"
#include "core/ipc/router.h"

namespace dw::ipc {

struct FoldedFetches::Fetch {
  CallerInfo caller;
  std::string key;
  std::uint64_t tag = 0;
  std::uint64_t rid = 0;  // 0 until http|fetch answered
  // Set when a cancel comes before the resource id; got_rid() acts on it.
  bool cancelled = false;
  bool answered = false;
  std::string head;
  Answer then;
};

void FoldedFetches::route(const State& state, const char* command, nlohmann::json args,
                          std::function<void(Reply)> then, bool sealed) {
  Call call;
  call.command = command;
  call.args = std::move(args);
  call.caller = state->caller;
  call.sealed_bodies = sealed;
  // The reply is posted rather than handled in place, so the next step starts on the owner's
  // thread and not inside the router's call.
  call.responder = std::make_shared<Responder>([this, then = std::move(then)](Reply reply) mutable {
    post_([then = std::move(then), reply = std::move(reply)]() mutable { then(std::move(reply)); });
  });
  router_.route(std::move(call), state->key);
}

void FoldedFetches::answer(const State& state, Reply reply) {
  if (state->answered) return;
  state->answered = true;
  // start() overwrites an entry when a tag is used again, so the entry is erased only if it is
  // still this fetch. It goes before the callback runs, which may then reuse the tag.
  if (auto it = pending_.find(state->tag); it != pending_.end() && it->second == state) pending_.erase(it);
  state->then(state->tag, state->head, state->rid, std::move(reply));
}

void FoldedFetches::got_head(const State& state, Reply reply) {
  if (reply.kind != Reply::Kind::Json)
    return answer(state, Reply::fail(reply.kind == Reply::Kind::Error ? reply.error : "the head did not come"));
  // Kept until the first piece comes, so both go out in one answer. If that read fails, the head
  // and the id are still passed along.
  state->head = reply.json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  route(state, "http|fetch_read_body", {{"rid", state->rid}}, [this, state](Reply piece) { answer(state, std::move(piece)); },
        true);
}

void FoldedFetches::got_rid(const State& state, Reply reply) {
  if (reply.kind == Reply::Kind::Error) return answer(state, std::move(reply));
  // Only an unsigned integer counts as an id; -1, 1.5 or "1" ends the request.
  if (reply.kind != Reply::Kind::Json || !reply.json.is_number_unsigned())
    return answer(state, Reply::fail("the request got no resource id"));
  state->rid = reply.json.get<std::uint64_t>();
  // The cancel came while http|fetch was under way and can be routed only now that there is an id.
  // Its own reply is dropped.
  if (state->cancelled) {
    route(state, "http|fetch_cancel", {{"rid", state->rid}}, [](Reply) {});
    return answer(state, Reply::fail("request cancelled"));
  }
  route(state, "http|fetch_send", {{"rid", state->rid}, {"bulk", true}},
        [this, state](Reply head) { got_head(state, std::move(head)); });
}

void FoldedFetches::start(const CallerInfo& caller, const std::string& key, Request request, Answer then) {
  auto state = std::make_shared<Fetch>();
  state->caller = caller;
  state->key = key;
  state->tag = request.tag;
  state->then = std::move(then);
  // Entered before routing, so a cancel can find it from the start. A refusal below goes through
  // answer(), which removes it again.
  pending_[request.tag] = state;

  Call call;
  call.command = "http|fetch";
  call.caller = caller;
  // The request's text is bounded and parsed as a call body over the scheme is.
  if (auto refusal = decode_call_body(std::move(request.text), false, call)) return answer(state, Reply::fail(*refusal));
  call.responder = std::make_shared<Responder>([this, state](Reply reply) mutable {
    post_([this, state, reply = std::move(reply)]() mutable { got_rid(state, std::move(reply)); });
  });
  router_.route(std::move(call), key);
}

void FoldedFetches::cancel(const CallerInfo& caller, std::string_view key, std::uint64_t tag) {
  auto it = pending_.find(tag);
  // Sender and key are tested here because setting the flag below involves no routed call that
  // would check them.
  if (it == pending_.end() || !caller.local || !router_.accepts_key(key)) return;
  State state = it->second;
  // Neither branch answers the request; that is left to the step still in flight.
  if (state->rid == 0) state->cancelled = true;
  else route(state, "http|fetch_cancel", {{"rid", state->rid}}, [](Reply) {});
}

}  // namespace dw::ipc
