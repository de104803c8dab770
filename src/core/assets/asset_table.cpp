// Look-up and decompression of the embedded page files.
#include "core/assets/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

namespace dw::assets {

namespace {

constexpr std::size_t kBufferSize = 4096;

// The decoder's ring buffer (as large as the file, up to the 4 MiB window) is
// the one large allocation of a decode. Fresh memory of that size costs more
// page faults than the decoding itself, so each thread keeps its last large
// block for the next request. Smaller allocations go straight to malloc.
class ScratchBlock {
 public:
  static constexpr std::size_t kLarge = 64 * 1024;
  ~ScratchBlock() { std::free(block_); }
  // A kept block of at least `n` bytes, or nullptr; `capacity` gets its size.
  void* take(std::size_t n, std::size_t& capacity) {
    if (!block_ || capacity_ < n) return nullptr;
    capacity = capacity_;
    return std::exchange(block_, nullptr);
  }
  // Keeps the larger of the two blocks and frees the other.
  void give(void* block, std::size_t capacity) {
    if (block_ && capacity_ >= capacity) {
      std::free(block);
      return;
    }
    std::free(block_);
    block_ = block;
    capacity_ = capacity;
  }

 private:
  void* block_ = nullptr;
  std::size_t capacity_ = 0;
};

thread_local ScratchBlock scratch;

// Each allocation carries its capacity in a header of one max_align_t.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* decoder_alloc(void*, std::size_t n) {
  std::size_t capacity = n;
  void* block = n >= ScratchBlock::kLarge ? scratch.take(n, capacity) : nullptr;
  if (!block) block = std::malloc(n + kHeader);
  if (!block) return nullptr;
  *static_cast<std::size_t*>(block) = capacity;
  return static_cast<unsigned char*>(block) + kHeader;
}

void decoder_free(void*, void* p) {
  if (!p) return;
  void* block = static_cast<unsigned char*>(p) - kHeader;
  const std::size_t capacity = *static_cast<std::size_t*>(block);
  if (capacity >= ScratchBlock::kLarge) scratch.give(block, capacity);
  else std::free(block);
}

struct DecoderDeleter {
  void operator()(BrotliDecoderState* s) const { BrotliDecoderDestroyInstance(s); }
};

}  // namespace

std::optional<std::vector<std::uint8_t>> decompress_stream(const std::uint8_t* data, std::size_t size,
                                                           std::size_t expected_size) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> state(BrotliDecoderCreateInstance(decoder_alloc, decoder_free, nullptr));
  if (!state) return std::nullopt;

  std::vector<std::uint8_t> out;
  // One allocation of the right size when the table knows it; growing from
  // the stored size would copy the bytes several times over.
  out.reserve(expected_size ? expected_size : size);
  std::uint8_t buffer[kBufferSize];
  std::size_t consumed = 0;
  std::size_t avail_in = 0;
  const std::uint8_t* next_in = data;

  for (;;) {
    if (avail_in == 0 && consumed < size) {
      // Feed the stream in slices of at most one buffer.
      next_in = data + consumed;
      avail_in = std::min(kBufferSize, size - consumed);
      consumed += avail_in;
    }
    std::size_t avail_out = kBufferSize;
    std::uint8_t* next_out = buffer;
    const BrotliDecoderResult r =
        BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
    out.insert(out.end(), buffer, next_out);
    switch (r) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // One complete stream and nothing after it.
        if (avail_in != 0 || consumed != size) return std::nullopt;
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        if (consumed == size) return std::nullopt;  // truncated
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        break;
      case BROTLI_DECODER_RESULT_ERROR:
      default:
        return std::nullopt;
    }
  }
}

const StoredFile* EmbeddedAssetTable::find(std::string_view key) const {
  if (!index_.empty()) {
    const std::size_t i = index_.candidate(key);
    if (i < files_.size() && files_[i].key == key) return &files_[i];
    return nullptr;
  }
  for (const StoredFile& f : files_)
    if (f.key == key) return &f;
  return nullptr;
}

std::optional<std::vector<std::uint8_t>> EmbeddedAssetTable::get(std::string_view key) const {
  const StoredFile* f = find(key);
  if (!f) return std::nullopt;
  return decompress_stream(f->data, f->size, f->original_size);
}

std::vector<CspDigest> EmbeddedAssetTable::digests_for(std::string_view document_key) const {
  std::vector<CspDigest> out(common_.begin(), common_.end());
  for (const DocumentDigests& d : documents_) {
    if (d.key == document_key) {
      out.insert(out.end(), d.digests.begin(), d.digests.end());
      break;
    }
  }
  return out;
}

}  // namespace dw::assets
