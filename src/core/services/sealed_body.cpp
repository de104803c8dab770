/*
 * Puts body bytes into anonymous memory files and seals them, in two ways. SealedBodyWriter
 * collects a body through repeated append calls and gives up its descriptor in seal, after which
 * append and seal throw. prepare_body_file and seal_bytes_into take the bytes in one go and can
 * use a file allocated ahead of time. Both ways end in a SealedBody with the descriptor and the
 * byte count, and read_sealed_body relies on that count.
 */
#include "core/services/sealed_body.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace dw::services {

namespace {

// F_SEAL_SEAL freezes the set itself, so no later call can add a seal.
constexpr int kSeals = F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;

// Reads errno, so it must come straight after the failed call, before anything else can overwrite
// it.
[[noreturn]] void fail(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

}  // namespace

SealedBodyWriter::SealedBodyWriter() : fd_(memfd_create("driftwell-body", MFD_CLOEXEC | MFD_ALLOW_SEALING)) {
  if (!fd_) fail("cannot make a memory file for a body");
}

void SealedBodyWriter::append(const void* data, std::size_t size) {
  if (!fd_) throw std::runtime_error("the body was sealed already");
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd_.get(), at, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot write a body into memory");
    }
    at += n;
    size -= static_cast<std::size_t>(n);
    size_ += static_cast<std::size_t>(n);
  }
}

SealedBody SealedBodyWriter::seal() {
  if (!fd_) throw std::runtime_error("the body was sealed already");
  if (fcntl(fd_.get(), F_ADD_SEALS, kSeals) != 0) fail("cannot seal a body");
  SealedBody out{std::move(fd_), size_};
  size_ = 0;
  return out;
}

namespace {

// pread names its offset, so reading leaves alone the file position that append's write goes on
// from.
std::vector<std::uint8_t> read_all(int fd, std::size_t size) {
  std::vector<std::uint8_t> out(size);
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = ::pread(fd, out.data() + got, size - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail("cannot read a body back from memory");
    got += static_cast<std::size_t>(n);
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> SealedBodyWriter::read_back() const { return read_all(fd_.get(), size_); }

UniqueFd prepare_body_file(std::size_t capacity) {
  UniqueFd fd(memfd_create("driftwell-body", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (!fd) fail("cannot make a memory file for a body");
  // posix_fallocate returns its error and does not set errno, which fail reads; a length of 0 is
  // skipped because the call rejects it.
  int err = capacity > 0 ? posix_fallocate(fd.get(), 0, static_cast<off_t>(capacity)) : 0;
  if (err != 0) {
    errno = err;
    fail("cannot give a body's memory file its memory");
  }
  return fd;
}

SealedBody seal_bytes_into(UniqueFd file, const std::vector<std::uint8_t>& bytes, bool fresh) {
  if (!file) throw std::runtime_error("no memory file for the body");
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pwrite(file.get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail("cannot write a body into memory");
    done += static_cast<std::size_t>(n);
  }
  // Must precede the seals, which forbid resizing: a file prepared with 4096 bytes for a body of
  // 1000 is cut to 1000 here.
  if (ftruncate(file.get(), static_cast<off_t>(bytes.size())) != 0) fail("cannot size a body's memory file");
  if (fcntl(file.get(), F_ADD_SEALS, kSeals) != 0) {
    // The kernel refuses the write seal while something still holds the
    // file's memory (it waits a while first): a file made well before its
    // bytes came may meet that where a fresh one does not. Once, then say so.
    if (errno == EBUSY && !fresh) return seal_bytes_into(prepare_body_file(0), bytes, true);
    fail("cannot seal a body");
  }
  return SealedBody{std::move(file), bytes.size()};
}

SealedBody seal_bytes(const std::vector<std::uint8_t>& bytes) { return seal_bytes_into(prepare_body_file(0), bytes, true); }

std::vector<std::uint8_t> read_sealed_body(const SealedBody& body) { return read_all(body.fd.get(), body.size); }

// A descriptor that cannot carry seals gives -1 and counts as unsealed, as does a file that lacks
// even one of the four.
bool is_sealed(int fd) {
  int seals = fcntl(fd, F_GET_SEALS);
  return seals >= 0 && (seals & kSeals) == kSeals;
}

}  // namespace dw::services
