/*
 * Queues calls and reads their bodies on one worker thread, so they leave in the order they were
 * queued. submit() adds a job under the mutex and wakes run(), which reads the body, compares its
 * length, decodes it and then rejects or delivers the call. The queue and the stop flag are shared
 * between the threads and are touched only while mu_ is held.
 */
#include "core/ipc/call_body.h"

#include "core/ipc/call_args.h"
#include "core/ipc/json_limits.h"

namespace dw::ipc {

namespace {

std::string too_large(const Call& call) {
  return "command " + call.command + " refused: its body is larger than " + std::to_string(kMaxCallBodyBytes >> 20) +
         " MiB";
}

// A body other than announced: read up to one byte past the announcement.
std::optional<std::string> unlike_announced(const Call& call, std::size_t size, std::optional<std::size_t> announced) {
  if (!announced || size == *announced) return std::nullopt;
  return "command " + call.command + " refused: its body is " + (size > *announced ? "longer" : "shorter") +
         " than the " + std::to_string(*announced) + " bytes it announced";
}

}  // namespace

std::optional<std::string> decode_call_body(std::string body, bool bytes_kind, Call& call) {
  if (body.size() > kMaxCallBodyBytes) return too_large(call);
  if (bytes_kind) {
    call.bytes = Bytes(body.begin(), body.end());
    call.args = nullptr;
    return std::nullopt;
  }
  // Depth is measured on the raw text before parsing, so a value nested too deep is never built.
  if (!body.empty())
    if (auto refusal = json_depth_refusal(body)) return "command " + call.command + " refused: " + *refusal;
  read_call_arguments(body, call);
  return std::nullopt;
}

CallIntake::CallIntake() : thread_([this] { run(); }) {}

CallIntake::~CallIntake() {
  {
    // Set under the lock, so run() cannot miss the change between testing its condition and going
    // to sleep.
    std::lock_guard<std::mutex> l(mu_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void CallIntake::submit(Call call, bool bytes_kind, std::optional<std::size_t> announced, Reader read,
                        Deliver deliver) {
  if (announced && *announced > kMaxCallBodyBytes) {
    if (call.responder) call.responder->reject(too_large(call));
    return;
  }
  {
    std::lock_guard<std::mutex> l(mu_);
    jobs_.push_back({std::move(call), bytes_kind, announced, std::move(read), std::move(deliver)});
  }
  wake_.notify_one();
}

void CallIntake::run() {
  std::unique_lock<std::mutex> l(mu_);
  for (;;) {
    wake_.wait(l, [&] { return stopping_ || !jobs_.empty(); });
    // An empty queue here means stopping_ is set. While jobs remain the loop goes on, so the
    // destructor's join waits for them.
    if (jobs_.empty()) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    // Reading, decoding and delivering happen unlocked, so a slow body does not hold up submit().
    l.unlock();
    std::optional<std::string> refusal;
    try {
      // The extra byte makes an excess visible: with 10 announced the limit is 11, and a body of
      // 11 bytes is "longer", one of 9 "shorter".
      std::string body = job.read ? job.read(job.announced.value_or(kMaxCallBodyBytes) + 1) : std::string();
      refusal = unlike_announced(job.call, body.size(), job.announced);
      if (!refusal) refusal = decode_call_body(std::move(body), job.bytes_kind, job.call);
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
