// Turns the body of a channel request into the call's arguments, off the UI
// thread: bodies arrive whole, are bounded in size and in JSON depth, and are
// handed on in the order they came in, so a call sent after another is routed
// after it even when the earlier one carried far more to read. A call may
// announce its body's length (the `length` of its address): one announced
// over the cap is refused before anything is read, and a body is never read
// past one byte beyond its announcement or the cap.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/ipc/call.h"

namespace dw::ipc {

// Fills call.args (JSON; an empty body is {}; text that is no JSON object
// leaves {} and its reason in call.args_error, which the router answers with
// "invalid JSON arguments ...") or call.bytes.
// Answers why the call is refused instead: a body over kMaxCallBodyBytes or
// JSON deeper than kMaxJsonDepth.
std::optional<std::string> decode_call_body(std::string body, bool bytes_kind, Call& call);

class CallIntake {
 public:
  // Reads the body, at most `limit` bytes (more means too large).
  using Reader = std::function<std::string(std::size_t limit)>;
  // Takes a decoded call; runs on the intake's thread.
  using Deliver = std::function<void(Call)>;

  CallIntake();
  // Finishes the calls already taken in, then stops.
  ~CallIntake();
  CallIntake(const CallIntake&) = delete;
  CallIntake& operator=(const CallIntake&) = delete;

  // A refused call is answered through its responder and not delivered; one
  // whose `announced` length is over the cap is answered at once, on the
  // calling thread, without waiting for the calls ahead of it.
  void submit(Call call, bool bytes_kind, std::optional<std::size_t> announced, Reader read, Deliver deliver);

 private:
  struct Job {
    Call call;
    bool bytes_kind;
    std::optional<std::size_t> announced;
    Reader read;
    Deliver deliver;
  };
  void run();

  std::mutex mu_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace dw::ipc
