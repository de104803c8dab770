/*
 * Replaces one file by writing a new one beside it and renaming that over the old. The order is
 * write, permissions, flush, close, rename; a step that fails removes the new file and returns a
 * message.
 */
#include "core/services/updater/installer.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sodium.h>

namespace dw::updater {
namespace {

// Eight random bytes become 16 hex digits, high half first. Throws when libsodium cannot start.
std::string random_suffix() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
  unsigned char raw[8];
  randombytes_buf(raw, sizeof raw);
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (unsigned char b : raw) {
    s += digits[b >> 4];
    s += digits[b & 0xF];
  }
  return s;
}

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write() may take only part of the bytes, so done moves on by what it took; a call
    // interrupted by a signal is repeated.
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string replace_executable(const std::string& exe_path, std::span<const std::uint8_t> bytes) {
  auto fail = [&](const std::string& reason) { return "cannot replace the application at " + exe_path + ": " + reason; };
  auto fail_errno = [&](const char* step) { return fail(std::string(step) + std::strerror(errno)); };

  struct stat old {};
  if (::stat(exe_path.c_str(), &old) != 0) return fail_errno("");
  if (!S_ISREG(old.st_mode)) return fail("not a regular file");

  auto slash = exe_path.rfind('/');
  // "app" gives ".", "/app" gives "/" and "/opt/app" gives "/opt".
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : exe_path.substr(0, slash));
  std::string temp = exe_path + ".new-" + random_suffix();

  // O_EXCL fails rather than opening an existing file, and 0600 keeps the unfinished file from
  // being run or read by others.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return fail_errno("");
  auto abandon = [&](const char* step) {
    // Made first, because close and unlink can change errno.
    std::string message = fail_errno(step);
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    return message;
  };
  if (!write_all(fd, bytes)) return abandon("write failed: ");
  // The mask drops the file type bits: 0100755 becomes 0755.
  if (::fchmod(fd, old.st_mode & 07777) != 0) return abandon("chmod failed: ");
  // Without this a crash after the rename could leave the new name with incomplete contents.
  if (::fsync(fd) != 0) return abandon("fsync failed: ");
  if (::close(fd) != 0) {
    // The descriptor must not be closed twice, so abandon only removes the file.
    fd = -1;
    return abandon("close failed: ");
  }
  fd = -1;
  if (::rename(temp.c_str(), exe_path.c_str()) != 0) return abandon("rename failed: ");

  // The new file is in place; flushing the folder makes the rename survive a
  // crash. A failure here changes nothing already done, so it is not an error.
  int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
  return {};
}

}  // namespace dw::updater
