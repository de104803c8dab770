// The downloaded update package, streamed into a temporary file that has no
// name on disk (it is gone when the last handle closes, also after a crash),
// and mapped read-only when its bytes are needed at once.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace dw::updater {

class PackageFile {
 public:
  // A new empty file in `dir` (the system's temporary folder when empty).
  // Throws std::runtime_error with the reason when it cannot be made.
  explicit PackageFile(const std::string& dir);
  ~PackageFile();
  PackageFile(const PackageFile&) = delete;
  PackageFile& operator=(const PackageFile&) = delete;

  // Appends; false with the reason in `error` when the write fails.
  bool append(const std::uint8_t* data, std::size_t size, std::string& error);
  std::uint64_t size() const { return size_; }

  // The whole content, read-only, for as long as the mapping lives.
  class Mapping {
   public:
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    ~Mapping();
    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }

   private:
    friend class PackageFile;
    Mapping(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    const std::uint8_t* data_;
    std::size_t size_;
  };
  // Throws std::runtime_error with the reason when the file cannot be mapped.
  std::unique_ptr<Mapping> map() const;

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace dw::updater
