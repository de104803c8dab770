/*
 * Moves a finished file to the first free name, trying the destination itself and then numbered
 * variants. The kernel tests for the name and takes it in one step, so two downloads ending
 * together can't claim the same one.
 */
#include "downloads/file_placement.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "downloads/os_error.h"

namespace dw::downloads {
namespace {

constexpr unsigned kMaxNumberedNames = 10000;

// Moves `from` to `to` unless `to` exists: 0 or an errno value.
int move_no_replace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int err = errno;
  if (err != EINVAL && err != ENOSYS) return err;
  // A file system without the flag: a hard link fails on an existing name too.
  if (link(from.c_str(), to.c_str()) != 0) return errno;
  unlink(from.c_str());
  return 0;
}

}  // namespace

std::string numbered_name(const std::string& path, unsigned n) {
  const std::size_t slash = path.rfind('/');
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  const std::string counter = " (" + std::to_string(n) + ")";
  // Only a dot inside the name starts an extension: "a.b/file" becomes "a.b/file (1)", and
  // "x.tar.gz" becomes "x.tar (1).gz".
  if (dot == std::string::npos || dot <= name_start) return path + counter;
  return path.substr(0, dot) + counter + path.substr(dot);
}

Placement place_without_replacing(const std::string& part_path, const std::string& dest_path) {
  struct stat st {};
  // A folder would otherwise count as a taken name and lead to a numbered file beside it.
  if (lstat(dest_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    return {{}, "rename failed: " + os_error_text(EISDIR)};
  }
  for (unsigned n = 0; n <= kMaxNumberedNames; ++n) {
    std::string candidate = n == 0 ? dest_path : numbered_name(dest_path, n);
    const int err = move_no_replace(part_path, candidate);
    if (err == 0) return {std::move(candidate), {}};
    // Only a taken name is worth another try.
    if (err != EEXIST) return {{}, "rename failed: " + os_error_text(err)};
  }
  return {{}, "rename failed: " + os_error_text(EEXIST)};
}

}  // namespace dw::downloads
