/*
 * Keeps a package in a nameless temporary file: the constructor opens it, append() adds bytes at
 * its end and counts them in size_, and map() exposes that many bytes. Data appended later lies
 * outside an existing Mapping's span, so map() belongs after the last append. A Mapping stays
 * readable after the descriptor is closed, because the kernel keeps the mapped file.
 */
#include "core/services/updater/package_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace dw::updater {

namespace {

std::string temporary_folder() {
  std::error_code ec;
  std::string folder = std::filesystem::temp_directory_path(ec).string();
  return ec || folder.empty() ? "/tmp" : folder;
}

}  // namespace

PackageFile::PackageFile(const std::string& dir) {
  for (const std::string& folder : {dir.empty() ? temporary_folder() : dir, temporary_folder()}) {
    std::string name = folder + "/driftwell-update-XXXXXX";
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ >= 0) {
      ::unlink(name.c_str());
      return;
    }
  }
  throw std::runtime_error(std::string("cannot create a temporary file for the update: ") + std::strerror(errno));
}

PackageFile::~PackageFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool PackageFile::append(const std::uint8_t* data, std::size_t size, std::string& error) {
  while (size > 0) {
    // One write may take fewer bytes than asked, so the loop goes on from where it stopped.
    ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
    size_ += static_cast<std::uint64_t>(n);
  }
  return true;
}

PackageFile::Mapping::~Mapping() {
  if (size_ > 0) ::munmap(const_cast<std::uint8_t*>(data_), size_);
}

std::unique_ptr<PackageFile::Mapping> PackageFile::map() const {
  // mmap refuses a length of zero, so an empty file gets a null mapping, which ~Mapping() does not
  // unmap.
  if (size_ == 0) return std::unique_ptr<Mapping>(new Mapping(nullptr, 0));
  void* p = ::mmap(nullptr, static_cast<std::size_t>(size_), PROT_READ, MAP_PRIVATE, fd_, 0);
  if (p == MAP_FAILED) throw std::runtime_error(std::string("cannot read the downloaded update: ") + std::strerror(errno));
  return std::unique_ptr<Mapping>(new Mapping(static_cast<const std::uint8_t*>(p), static_cast<std::size_t>(size_)));
}

}  // namespace dw::updater
