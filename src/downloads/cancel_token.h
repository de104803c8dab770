// A cancellation flag shared between the command that cancels a download and
// the task that runs it. Cancelling twice changes nothing; dropping a handle
// never cancels.
#pragma once

#include <atomic>
#include <memory>

namespace dw::downloads {

class CancelToken {
 public:
  CancelToken() : flag_(std::make_shared<std::atomic<bool>>(false)) {}

  void cancel() const { flag_->store(true, std::memory_order_release); }
  bool is_cancelled() const { return flag_->load(std::memory_order_acquire); }
  // True when both handles belong to one token.
  bool same_as(const CancelToken& other) const { return flag_ == other.flag_; }

 private:
  std::shared_ptr<std::atomic<bool>> flag_;
};

}  // namespace dw::downloads
