// Response bodies in sealed memory files: the HTTP service writes a body
// piece into an anonymous memory file (memfd) and seals it before handing it
// to the web process, which then reads it with one copy. Sealed means nobody,
// the writer included, can change, grow or shrink it any more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ipc/sealed_piece.h"

namespace dw::services {

using ipc::SealedBody;
using ipc::UniqueFd;

// Writes one piece of a body into a fresh memory file. Every call throws
// std::runtime_error with the system's reason when the file cannot be made
// or written.
class SealedBodyWriter {
 public:
  SealedBodyWriter();
  void append(const void* data, std::size_t size);
  std::size_t size() const { return size_; }
  // Seals the file against every change and hands it over; the writer is
  // empty afterwards.
  SealedBody seal();
  // The bytes written so far, read back (for a reader that takes bytes).
  std::vector<std::uint8_t> read_back() const;

 private:
  UniqueFd fd_;
  std::size_t size_ = 0;
};

// A sealed piece holding `bytes` (throws as SealedBodyWriter does).
SealedBody seal_bytes(const std::vector<std::uint8_t>& bytes);

// A memory file with `capacity` bytes of memory given to it already, for
// seal_bytes_into: writing into memory the file has is far cheaper than
// into memory it must first be given, which on some machines is slow.
UniqueFd prepare_body_file(std::size_t capacity);

// The same as seal_bytes, in a file from prepare_body_file (cut to the
// bytes' size, or grown to it). A file the system will not seal yet gives
// way to a fresh one, unless `fresh` says it is one.
SealedBody seal_bytes_into(UniqueFd file, const std::vector<std::uint8_t>& bytes, bool fresh = false);

// The bytes of a sealed piece, read back (for a reader that takes bytes).
std::vector<std::uint8_t> read_sealed_body(const SealedBody& body);

// The seals a handed-over body carries.
bool is_sealed(int fd);

}  // namespace dw::services
