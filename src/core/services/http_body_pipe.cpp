#include "core/services/http_body_pipe.h"

#include <algorithm>

#include "core/services/http_transfer.h"

namespace dw::services {

using Clock = std::chrono::steady_clock;

// --- the writer threads ------------------------------------------------------

PieceWriters::PieceWriters(std::size_t piece_size) : piece_size_(piece_size) {
  for (int i = 0; i < kWriters; ++i) threads_.emplace_back([this] { run(); });
}

PieceWriters::~PieceWriters() { stop(); }

void PieceWriters::stop() {
  {
    std::lock_guard<std::mutex> l(mu_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& w : threads_)
    if (w.joinable()) w.join();
}

void PieceWriters::post(std::function<void()> job) {
  last_shipped_ = Clock::now();
  {
    std::lock_guard<std::mutex> l(mu_);
    jobs_.push_back(std::move(job));
    prepare_wanted_ = true;
  }
  wake_.notify_one();
}

UniqueFd PieceWriters::take_prepared() {
  std::lock_guard<std::mutex> l(mu_);
  if (prepared_.empty()) return {};
  UniqueFd file = std::move(prepared_.back());
  prepared_.pop_back();
  return file;
}

void PieceWriters::drop_prepared() {
  std::vector<UniqueFd> gone;
  std::lock_guard<std::mutex> l(mu_);
  prepare_wanted_ = false;
  gone.swap(prepared_);
}

ipc::Bytes PieceWriters::take_stage() {
  if (!stages_.empty()) {
    ipc::Bytes b = std::move(stages_.back());
    stages_.pop_back();
    return b;
  }
  ipc::Bytes b;
  b.reserve(piece_size_);
  return b;
}

// Piece buffers are kept for the next pieces: their memory is in use already,
// which writing into is far cheaper than into fresh pages.
void PieceWriters::give_back_stage(ipc::Bytes bytes) {
  bytes.clear();
  if (stages_.size() < kStagesKept && bytes.capacity() >= piece_size_) stages_.push_back(std::move(bytes));
}

void PieceWriters::forget_if_idle(Clock::time_point now) {
  if (now - last_shipped_ >= std::chrono::seconds(30)) {
    stages_.clear();
    drop_prepared();
  }
}

// Between pieces, and once bodies in pieces have come, the writers keep
// memory files ready for the next ones, each with its memory given to it:
// on some machines fresh memory is slow to come (up to 3 ms for 2 MiB on
// ours), and that cost then falls between bodies instead of inside them.
void PieceWriters::run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> l(mu_);
      auto want_file = [this] { return prepare_wanted_ && prepared_.size() + preparing_ < kPreparedKept; };
      wake_.wait(l, [&] { return stopping_ || !jobs_.empty() || want_file(); });
      if (stopping_) return;
      if (jobs_.empty()) {
        ++preparing_;
        l.unlock();
        UniqueFd file;
        try {
          file = prepare_body_file(piece_size_);
        } catch (const std::exception&) {
          // No memory to spare now: the pieces get fresh files as before.
        }
        l.lock();
        --preparing_;
        if (!file) prepare_wanted_ = false;
        else if (prepare_wanted_) prepared_.push_back(std::move(file));
        continue;
      }
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

// --- bodies as libcurl hands them over ---------------------------------------

// A piece's buffer is made large enough at once, so it is not copied while it
// grows: the announced length (or what is left of the pause limit's worth).
std::size_t HttpTransfers::first_capacity(const Transfer& t, std::size_t len) {
  const BodyPipe& b = t.body;
  std::size_t want = 256 * 1024;
  if (b.content_length > 0)
    want = static_cast<std::size_t>(b.content_length) - std::min(static_cast<std::size_t>(b.content_length), b.received);
  const Options& o = t.owner->options_;
  want = std::min(want, (b.sealed_mode ? o.sealed_piece : o.pause_at) + 256 * 1024);
  return std::max(want, len);
}

std::size_t HttpTransfers::on_write(char* data, std::size_t size, std::size_t n, void* self) {
  auto& t = *static_cast<Transfer*>(self);
  BodyPipe& b = t.body;
  std::size_t len = size * n;
  if (t.reader.redirecting) return len;  // the body of a redirect is not wanted
  if (!t.head_sent) t.owner->finish_head(t);
  const Options& o = t.owner->options_;
  if (!b.write_error.empty()) return 0;  // libcurl ends the transfer with a write error
  if (b.buffered() >= (b.sealed_mode ? o.sealed_pause_at : o.pause_at)) {
    t.paused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  // libcurl reads all a fast socket holds before it returns to the transfer
  // thread's loop, which for a large body on loopback is the whole body. A
  // body going to the writers in pieces gives way (at most once a quarter
  // MiB) when work is waiting there: the read that takes a piece, or a piece
  // written. So does its end, which goes straight into a file of its own:
  // the pieces before it are handed out while it comes.
  if (b.sealed_mode && (!b.sink || b.pieces.out > 0) && b.received - t.yielded_at >= (256u << 10) &&
      t.owner->inbox_waiting_.load(std::memory_order_relaxed)) {
    t.yielded_at = b.received;
    t.owner->yielded_.push_back(t.rid);
    return CURL_WRITEFUNC_PAUSE;
  }
  // A new piece in that mode: a whole one goes through a kept piece buffer to
  // the writer threads, a shorter rest straight into its memory file. Whole
  // pieces are exactly the piece size (a write that crosses the end of one
  // starts the next), so the page can map them one after another.
  bool shipped = false;
  for (std::size_t done = 0; done < len;) {
    auto* at = reinterpret_cast<std::uint8_t*>(data) + done;
    std::size_t n = len - done;
    if (b.sealed_mode && !b.sink && b.buffer.capacity() == 0 && b.announced_rest() >= o.sealed_piece)
      b.buffer = t.owner->writers_.take_stage();
    if (b.sealed_mode && b.buffer.capacity() == 0) {
      try {
        if (!b.sink) b.sink.emplace();
        b.sink->append(at, n);
      } catch (const std::exception& e) {
        b.write_error = e.what();
        return 0;  // libcurl ends the transfer with a write error
      }
    } else {
      if (b.sealed_mode && !b.sink) n = std::min(n, o.sealed_piece - b.buffer.size());
      if (b.buffer.capacity() == 0) b.buffer.reserve(first_capacity(t, n));
      b.buffer.insert(b.buffer.end(), at, at + n);
    }
    b.received += n;
    done += n;
    shipped = b.sealed_mode && !b.sink && b.buffer.size() >= o.sealed_piece;
    if (shipped) t.owner->ship_piece(t);
  }
  if (!shipped && t.read_waiter) t.owner->touched_.push_back(t.rid);
  return len;
}

// The rest of a body that went to the writers in pieces follows them there,
// so the reader can take it with the pieces still unread, in one answer.
// FALSE when the transfer failed meanwhile.
bool HttpTransfers::end_in_pieces(Transfer& t) {
  BodyPipe& b = t.body;
  if (!b.sealed_mode || b.pieces.out == 0) return true;
  if (!b.buffer.empty()) ship_piece(t);
  if (b.sink) {
    // The end of a body in pieces joins them, numbered after the last.
    try {
      SealedBody end = b.sink->seal();
      b.sink.reset();
      b.pieces.written_bytes += end.size;
      b.pieces.written.emplace(b.pieces.out++, std::move(end));
    } catch (const std::exception& e) {
      fail(t, "error sending request for url (" + t.url_text + "): " + e.what());
      return false;
    }
  }
  return true;
}

// --- bodies as the page reads them ---------------------------------------------

void HttpTransfers::deliver(std::uint64_t rid) {
  auto it = transfers_.find(rid);
  if (it == transfers_.end()) return;
  Transfer& t = *it->second;
  if (!t.read_waiter) return;
  if (t.body.sealed_mode) return deliver_written(it);
  if (t.body.buffered() > 0) {
    auto waiter = std::move(t.read_waiter);
    // The whole rest of the body: say so, and the page needs no closing read.
    bool last = t.phase == Transfer::Phase::Finished;
    ipc::Reply piece;
    try {
      piece = take_piece(t, last);
    } catch (const std::exception& e) {
      piece = ipc::Reply::fail(e.what());
      last = true;
    }
    if (last) {
      transfers_.erase(it);
      waiter->answer(std::move(piece));
      return;
    }
    waiter->answer(std::move(piece));
    resume_paused(t);
    return;
  }
  end_body(it);
}

// A body that is over and handed out answers its reader with its end: an
// empty last piece, or the failure.
void HttpTransfers::end_body(TransferMap::iterator it) {
  Transfer& t = *it->second;
  if (t.phase == Transfer::Phase::Finished) {
    auto waiter = std::move(t.read_waiter);
    transfers_.erase(it);
    waiter->resolve_bytes({}, true);
  } else if (t.phase == Transfer::Phase::Failed) {
    auto waiter = std::move(t.read_waiter);
    std::string error = t.error;
    transfers_.erase(it);
    waiter->reject(error);
  }
}

void HttpTransfers::resume_paused(Transfer& t) {
  if (t.paused && t.easy) {
    t.paused = false;
    curl_easy_pause(t.easy, CURLPAUSE_CONT);
  } else if (t.paused && t.local) {
    t.paused = false;
    t.owner->flush_local(t);
  }
}

// Hands out what is buffered, in the form the pending reader takes.
ipc::Reply HttpTransfers::take_piece(Transfer& t, bool last) {
  BodyPipe& b = t.body;
  SealedBody body;
  if (b.sink) {
    std::optional<SealedBodyWriter> sink = std::move(b.sink);
    b.sink.reset();
    if (!b.read_sealed) return ipc::Reply::raw(sink->read_back(), last);
    body = sink->seal();
  } else {
    ipc::Bytes piece = std::move(b.buffer);
    b.buffer = {};
    if (!b.read_sealed) return ipc::Reply::raw(std::move(piece), last);
    body = seal_bytes(piece);
  }
  if (!last) body.announced_rest = b.announced_rest();
  return ipc::Reply::sealed_piece(std::move(body), last);
}

// Memory-file mode: the pieces the writers have made, in order; what is still
// buffered once nothing is with the writers, when the body is over, has no
// announced length (it goes as it comes), or is read as plain bytes.
void HttpTransfers::deliver_written(TransferMap::iterator it) {
  Transfer& t = *it->second;
  BodyPipe& b = t.body;
  PieceQueue& q = b.pieces;
  ipc::Reply piece;
  bool last = false;
  if (q.broken_at && q.next >= *q.broken_at) return end_body(it);  // a piece is missing: the failure
  // The first read of a long body of announced length is answered at once
  // with that length alone: the page makes room for the whole body (and its
  // memory ready) while the body arrives, instead of when it is there.
  if (b.read_sealed && !b.room_told && q.next == 0 && t.phase == Transfer::Phase::Streaming &&
      b.content_length > 0 && static_cast<std::size_t>(b.content_length) >= options_.early_room &&
      b.received < static_cast<std::size_t>(b.content_length)) {
    b.room_told = true;
    auto waiter = std::move(t.read_waiter);
    waiter->answer(ipc::Reply::sealed_pieces({}, false, static_cast<std::size_t>(b.content_length)));
    return;
  }
  try {
    if (q.written.count(q.next)) {
      // Every piece written in order so far goes in one answer: the page then
      // reads them in one go instead of asking for each.
      std::vector<SealedBody> files;
      for (auto next = q.written.find(q.next); next != q.written.end() && next->first == q.next;) {
        q.written_bytes -= next->second.size;
        files.push_back(std::move(next->second));
        next = q.written.erase(next);
        ++q.next;
        if (!b.read_sealed) break;  // a plain reader takes one piece's bytes at a time
      }
      last = t.phase == Transfer::Phase::Finished && b.buffered() == 0 && q.next == q.out;
      std::size_t rest = files.back().announced_rest;
      piece = b.read_sealed ? ipc::Reply::sealed_pieces(std::move(files), last, rest)
                            : ipc::Reply::raw(read_sealed_body(files.front()), last);
    } else if (q.next < q.out) {
      return;  // a writer has the next piece
    } else if ((!b.buffer.empty() || (b.sink && b.sink->size() > 0)) &&
               (t.phase != Transfer::Phase::Streaming || b.content_length <= 0 || !b.read_sealed)) {
      last = t.phase == Transfer::Phase::Finished;
      piece = take_piece(t, last);
    } else {
      if (t.phase != Transfer::Phase::Streaming) end_body(it);
      return;
    }
  } catch (const std::exception& e) {
    piece = ipc::Reply::fail(e.what());
    last = true;
  }
  auto waiter = std::move(t.read_waiter);
  if (last) transfers_.erase(it);
  else resume_paused(t);
  waiter->answer(std::move(piece));
}

// Gives the whole piece buffered to a writer thread, which writes it into a
// sealed memory file while libcurl goes on reading.
void HttpTransfers::ship_piece(Transfer& t) {
  struct Job {
    ipc::Bytes bytes;
    std::size_t rest = 0;
    SealedBody body;
    std::string error;
  };
  BodyPipe& b = t.body;
  auto job = std::make_shared<Job>();
  job->bytes = std::move(b.buffer);
  job->rest = b.announced_rest();
  b.buffer = {};
  b.pieces.writing += job->bytes.size();
  std::uint64_t rid = t.rid, number = b.pieces.out++;
  writers_.post([this, job, rid, number] {
    try {
      UniqueFd file = writers_.take_prepared();
      job->body = file ? seal_bytes_into(std::move(file), job->bytes) : seal_bytes(job->bytes);
      job->body.announced_rest = job->rest;
    } catch (const std::exception& e) {
      job->error = e.what();
    }
    post([this, job, rid, number] {
      std::size_t size = job->bytes.size();
      writers_.give_back_stage(std::move(job->bytes));
      auto it = transfers_.find(rid);
      if (it == transfers_.end()) return;  // dropped meanwhile: the file closes with the job
      Transfer& t = *it->second;
      PieceQueue& q = t.body.pieces;
      q.writing -= size;
      if (!job->error.empty()) {
        t.body.write_error = job->error;
        if (!q.broken_at || number < *q.broken_at) q.broken_at = number;
        if (t.phase == Transfer::Phase::Failed) return deliver(rid);
        return fail(t, "error sending request for url (" + t.url_text + "): " + job->error);
      }
      q.written_bytes += job->body.size;
      q.written.emplace(number, std::move(job->body));
      deliver(rid);
    });
  });
}

}  // namespace dw::services
