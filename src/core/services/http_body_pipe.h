// The body pipe of an HTTP transfer: what libcurl has received and the page
// has not yet taken, as plain bytes or, for a reader that takes memory
// files, in sealed pieces. Whole pieces are written by a few threads of
// their own (PieceWriters) while libcurl reads on.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/ipc/call.h"
#include "core/services/sealed_body.h"

namespace dw::services {

// A body's whole pieces on their way through the writer threads, numbered in
// order, and the sealed files they come back as; the reader gets them in
// that order.
struct PieceQueue {
  std::uint64_t out = 0;   // pieces given to the writers
  std::uint64_t next = 0;  // the next one for the reader
  std::size_t writing = 0;  // bytes with the writers
  std::map<std::uint64_t, SealedBody> written;
  std::size_t written_bytes = 0;
  std::optional<std::uint64_t> broken_at;  // the piece a writer failed to make: the body ends there
};

struct BodyPipe {
  std::int64_t content_length = -1;  // as announced, -1 when not
  std::size_t received = 0;
  ipc::Bytes buffer;         // received, not yet handed out (nor given to a writer)
  bool sealed_mode = false;  // the body goes into memory files
  PieceQueue pieces;
  // A body too short for whole pieces, or the end of one, goes straight into
  // a memory file of its own as it comes.
  std::optional<SealedBodyWriter> sink;
  bool room_told = false;    // the reader was told the length before any piece
  std::string write_error;
  bool read_sealed = false;  // the pending reader takes memory files

  std::size_t buffered() const {
    return buffer.size() + (sink ? sink->size() : 0) + pieces.writing + pieces.written_bytes;
  }
  // What the response announced beyond the bytes received.
  std::size_t announced_rest() const {
    auto announced = static_cast<std::size_t>(std::max<std::int64_t>(content_length, 0));
    return announced > received ? announced - received : 0;
  }
};

// The writer threads: make the memory files of whole pieces, several at a
// time (fresh memory is slow to come on some machines, and a body's pieces
// arrive faster than one thread fills them there). Between pieces, and once
// bodies in pieces have come, they keep memory files ready for the next
// ones, each with its memory given to it. The kept piece buffers belong to
// the transfer thread.
class PieceWriters {
 public:
  using Clock = std::chrono::steady_clock;
  explicit PieceWriters(std::size_t piece_size);
  ~PieceWriters();
  PieceWriters(const PieceWriters&) = delete;
  PieceWriters& operator=(const PieceWriters&) = delete;
  // Ends the threads once the job they run is done; jobs not begun are dropped.
  void stop();

  // Runs `job` on a writer thread.
  void post(std::function<void()> job);
  // A memory file made ready, or none.
  UniqueFd take_prepared();

  // The transfer thread's side: a piece buffer (kept or fresh), given back
  // once its piece is written; after 30 s without a piece the kept buffers
  // and the ready files go.
  ipc::Bytes take_stage();
  void give_back_stage(ipc::Bytes bytes);
  void forget_if_idle(Clock::time_point now);

  std::size_t piece_size() const { return piece_size_; }

 private:
  void run();
  void drop_prepared();

  static constexpr int kWriters = 3;
  // Piece buffers kept for reuse: one being filled, one per writer and a spare.
  static constexpr std::size_t kStagesKept = kWriters + 2;
  static constexpr std::size_t kPreparedKept = 8;
  const std::size_t piece_size_;
  std::vector<ipc::Bytes> stages_;  // transfer thread only
  Clock::time_point last_shipped_;  // transfer thread only
  std::mutex mu_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<UniqueFd> prepared_;
  std::size_t preparing_ = 0;
  bool prepare_wanted_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace dw::services
