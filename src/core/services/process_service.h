// The process service ("process"): restarts the application once every
// pending save of the store is on disk.
//   restart -> null (answered just before the process is replaced)
#pragma once

#include <functional>

#include "platform/platform.h"
#include "core/ipc/service.h"
#include "core/ipc/task_pool.h"

namespace dw::services {

class ProcessService : public ipc::Service {
 public:
  // before_restart runs on a worker thread and may block (the store's flush).
  ProcessService(Platform& platform, std::function<void()> before_restart,
                 ipc::TaskPool& pool = ipc::TaskPool::shared())
      : platform_(platform), before_restart_(std::move(before_restart)), pool_(pool) {}
  std::string_view name() const override { return "process"; }
  bool handle(std::string_view command, ipc::Call& call) override {
    if (command != "restart") return false;
    auto responder = call.responder;
    pool_.spawn([this, responder] {
      if (before_restart_) before_restart_();
      responder->resolve(nullptr);
      // Queued after the answer on the main loop, so the page gets it first.
      platform_.run_on_main([this] { platform_.restart(); });
    });
    return true;
  }

 private:
  Platform& platform_;
  std::function<void()> before_restart_;
  ipc::TaskPool& pool_;
};

}  // namespace dw::services
