// A fresh folder under /tmp for one test, removed afterwards.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace dw::test {

// Gives a test a real folder for as long as the object lives, with helpers that write and read
// files there as exact bytes.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/dw-services-XXXXXX";
    // mkdtemp fills in tmpl itself, so the path is taken from there.
    path_ = mkdtemp(tmpl) ? std::filesystem::canonical(tmpl) : std::filesystem::path();
  }
  ~TempDir() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string str() const { return path_.string(); }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A file that cannot be opened reads as an empty string.
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace dw::test
