#include "downloads/part_files.h"

#include <unistd.h>

#include <mutex>
#include <set>

namespace dw::downloads {
namespace {

std::mutex& claims_mutex() {
  static std::mutex mu;
  return mu;
}

std::set<std::string>& claimed() {
  static std::set<std::string> names;
  return names;
}

}  // namespace

void remove_partial_file(const std::string& path) { unlink(path.c_str()); }

PartFileClaim::PartFileClaim(const std::string& dest_path) {
  std::lock_guard<std::mutex> lock(claims_mutex());
  for (unsigned n = 0;; ++n) {
    std::string candidate = n == 0 ? dest_path + ".part" : dest_path + "." + std::to_string(n) + ".part";
    if (claimed().insert(candidate).second) {
      path_ = std::move(candidate);
      break;
    }
  }
  remove_partial_file(path_);
}

PartFileClaim::~PartFileClaim() {
  std::lock_guard<std::mutex> lock(claims_mutex());
  claimed().erase(path_);
}

}  // namespace dw::downloads
