// Paths the user has vouched for during this run: folders chosen in the folder
// dialog (downloads may write below them) and files a download completed (the
// opener may open them). Thread-safe; lives for the whole run.
#pragma once

#include <mutex>
#include <set>
#include <string>

namespace dw {

class PathGrants {
 public:
  static PathGrants& instance() {
    static PathGrants grants;
    return grants;
  }
  void add_chosen_folder(const std::string& canonical_dir) {
    std::lock_guard<std::mutex> l(mu_);
    folders_.insert(canonical_dir);
  }
  std::set<std::string> chosen_folders() const {
    std::lock_guard<std::mutex> l(mu_);
    return folders_;
  }
  void add_completed_file(const std::string& canonical_path) {
    std::lock_guard<std::mutex> l(mu_);
    files_.insert(canonical_path);
  }
  bool is_completed_file(const std::string& canonical_path) const {
    std::lock_guard<std::mutex> l(mu_);
    return files_.count(canonical_path) > 0;
  }
  void clear() {
    std::lock_guard<std::mutex> l(mu_);
    folders_.clear();
    files_.clear();
  }

 private:
  mutable std::mutex mu_;
  std::set<std::string> folders_;
  std::set<std::string> files_;
};

}  // namespace dw
