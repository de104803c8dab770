// Download id -> cancellation token of the task that runs it. The lock is held
// for one insert, look-up or removal, never while waiting for anything else.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "downloads/cancel_token.h"

namespace dw::downloads {

class CancelTokenMap {
 public:
  // Records the token unless the id is recorded already (a task still runs
  // under it); false then, and nothing changes.
  bool insert_if_absent(const std::string& id, const CancelToken& token) {
    std::lock_guard<std::mutex> lock(mu_);
    return map_.emplace(id, token).second;
  }
  std::optional<CancelToken> find(const std::string& id) const {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = map_.find(id);
    if (it == map_.end()) return std::nullopt;
    return it->second;
  }
  // Removes the entry only while it still holds this token.
  void remove_if_same(const std::string& id, const CancelToken& token) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = map_.find(id);
    if (it != map_.end() && it->second.same_as(token)) map_.erase(it);
  }

 private:
  mutable std::mutex mu_;
  std::unordered_map<std::string, CancelToken> map_;
};

}  // namespace dw::downloads
