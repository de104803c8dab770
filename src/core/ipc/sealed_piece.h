// A body piece handed over as a sealed memory file (see
// core/services/sealed_body.h): an owned descriptor and the piece's size.
#pragma once

#include <unistd.h>

#include <cstddef>

namespace dw::ipc {

// An owned file descriptor, closed when dropped.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& o) noexcept : fd_(o.release()) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept {
    if (this != &o) {
      reset();
      fd_ = o.release();
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// A finished piece: the sealed file and its size.
struct SealedBody {
  UniqueFd fd;
  std::size_t size = 0;
  // Bytes the response announced beyond this piece when it was cut.
  std::size_t announced_rest = 0;
};

}  // namespace dw::ipc
