/*
 * Turns the bytes of each page file into one Brotli stream, spreading the files over several
 * threads. The workers of compress_all draw positions from a shared atomic counter and pass each
 * file to compress_stream, which creates its own encoder, so the threads share no compression
 * state. The first failure is kept under a mutex and rethrown once every thread has been joined.
 */
#include "compress.h"

#include <brotli/encode.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace dw::embed {

std::vector<std::uint8_t> compress_stream(std::span<const std::uint8_t> bytes) {
  std::unique_ptr<BrotliEncoderState, void (*)(BrotliEncoderState*)> s(
      BrotliEncoderCreateInstance(nullptr, nullptr, nullptr), BrotliEncoderDestroyInstance);
  if (!s) throw std::runtime_error("brotli: out of memory");
  BrotliEncoderSetParameter(s.get(), BROTLI_PARAM_QUALITY, kBrotliQuality);
  BrotliEncoderSetParameter(s.get(), BROTLI_PARAM_LGWIN, kBrotliWindowBits);
  BrotliEncoderSetParameter(s.get(), BROTLI_PARAM_MODE, BROTLI_MODE_GENERIC);

  // The extra 64 bytes keep the buffer non-empty even if the bound comes back as 0; doubling a
  // size of 0 would never grow it.
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(bytes.size()) + 64);
  std::size_t avail_in = bytes.size();
  const std::uint8_t* next_in = bytes.data();
  std::size_t avail_out = out.size();
  std::uint8_t* next_out = out.data();
  while (!BrotliEncoderIsFinished(s.get())) {
    if (avail_out == 0) {
      const std::size_t used = out.size();
      out.resize(used * 2);
      // Growing may move the storage, so the write position is worked out again from the bytes
      // already used.
      next_out = out.data() + used;
      avail_out = out.size() - used;
    }
    // All input is offered at once with the finish operation. A call can return with output still
    // pending, so the loop runs until the encoder reports the stream finished, which also gives
    // empty input a valid stream.
    if (!BrotliEncoderCompressStream(s.get(), BROTLI_OPERATION_FINISH, &avail_in, &next_in, &avail_out,
                                     &next_out, nullptr))
      throw std::runtime_error("brotli: compression failed");
  }
  out.resize(static_cast<std::size_t>(next_out - out.data()));
  return out;
}

void compress_all(std::vector<PageFile>& files) {
  // Largest first, so one big bundle does not finish last on its own.
  std::vector<PageFile*> order;
  for (PageFile& f : files) order.push_back(&f);
  std::stable_sort(order.begin(), order.end(),
                   [](const PageFile* a, const PageFile* b) { return a->bytes.size() > b->bytes.size(); });

  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failure_lock;
  auto worker = [&] {
    // Each position is handed out once, so no two workers write the same `stored` and no lock is
    // needed.
    for (std::size_t i; (i = next.fetch_add(1)) < order.size();) {
      try {
        order[i]->stored = compress_stream(order[i]->bytes);
      } catch (...) {
        // An exception leaving a thread function would end the process, so it is caught here and
        // the worker goes on to the next file.
        std::lock_guard lock(failure_lock);
        if (!failure) failure = std::current_exception();
      }
    }
  };
  // The core count may be reported as 0, which becomes 1.
  const unsigned n = std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 16);
  std::vector<std::thread> pool;
  // Counting starts at 1 because the calling thread works too: 8 cores and 3 files start two
  // threads, and an empty list starts none.
  for (unsigned t = 1; t < std::min<std::size_t>(n, order.size()); ++t) pool.emplace_back(worker);
  worker();
  for (std::thread& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace dw::embed
