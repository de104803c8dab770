/*
 * Decodes call bodies on one worker thread, so submit returns without waiting for the read. The
 * thread takes jobs in the order submitted, reads and decodes each body into its call, then
 * delivers the call or rejects it with the refusal. The queue and stop flag are shared under one
 * mutex.
 */
#include "shell/ipc/call_body.h"

#include "shell/ipc/call_args.h"
#include "shell/ipc/json_limits.h"

namespace dw::ipc {

std::optional<std::string> decode_call_body(std::string body, bool bytes_kind, Call& call) {
  if (body.size() > kMaxCallBodyBytes)
    return "command " + call.command + " refused: its body is larger than " +
           std::to_string(kMaxCallBodyBytes >> 20) + " MiB";
  if (bytes_kind) {
    call.bytes = Bytes(body.begin(), body.end());
    call.args = nullptr;
    return std::nullopt;
  }
  if (!body.empty())
    if (auto refusal = json_depth_refusal(body)) return "command " + call.command + " refused: " + *refusal;
  read_call_arguments(body, call);
  return std::nullopt;
}

CallIntake::CallIntake() : thread_([this] { run(); }) {}

CallIntake::~CallIntake() {
  {
    std::lock_guard<std::mutex> l(mu_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void CallIntake::submit(Call call, bool bytes_kind, Reader read, Deliver deliver) {
  {
    std::lock_guard<std::mutex> l(mu_);
    jobs_.push_back({std::move(call), bytes_kind, std::move(read), std::move(deliver)});
  }
  wake_.notify_one();
}

void CallIntake::run() {
  std::unique_lock<std::mutex> l(mu_);
  for (;;) {
    wake_.wait(l, [&] { return stopping_ || !jobs_.empty(); });
    // The queue is empty here only when stopping, so jobs still queued at destruction are finished
    // before join returns.
    if (jobs_.empty()) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    // Reading and delivering run unlocked, so submit never waits for them.
    l.unlock();
    std::optional<std::string> refusal;
    try {
      // Asking for one byte past the limit lets decode_call_body tell an oversized body from one
      // exactly at the limit, which passes.
      refusal = decode_call_body(job.read ? job.read(kMaxCallBodyBytes + 1) : std::string(), job.bytes_kind, job.call);
    } catch (const std::exception& e) {
      refusal = "command " + job.call.command + " refused: " + e.what();
    }
    if (refusal) {
      if (job.call.responder) job.call.responder->reject(*refusal);
    } else {
      job.deliver(std::move(job.call));
    }
    job = Job{};  // the reader and the call's handles go here, not under the lock
    l.lock();
  }
}

}  // namespace dw::ipc
