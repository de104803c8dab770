// The opener service ("opener"): hands URLs and files to the system (through
// the platform, which uses GIO; no shell is ever involved).
//   open_url {url, with?} -> null       within the opener's URL scope
//   open_path {path, with?} -> null     only a file a download completed this run
//   reveal_item_in_dir {path} or {paths: [...]} -> null
//                                        only existing absolute paths
#pragma once

#include "platform/platform.h"
#include "core/ipc/service.h"
#include "core/ipc/task_pool.h"

namespace dw::services {

class OpenerService : public ipc::Service {
 public:
  explicit OpenerService(Platform& platform, ipc::TaskPool& pool = ipc::TaskPool::shared())
      : platform_(platform), pool_(pool) {}
  std::string_view name() const override { return "opener"; }
  bool handle(std::string_view command, ipc::Call& call) override;

  // "file://" and the path, percent-encoded where a URI needs it.
  static std::string file_uri(const std::string& absolute_path);

 private:
  void open_url(ipc::Call& call);
  void open_path(ipc::Call& call);
  void reveal(ipc::Call& call);
  // Runs a platform action on a worker (it may wait on the desktop) and
  // answers with its error text, if any.
  void run(std::shared_ptr<ipc::Responder> responder, std::function<std::string()> action);

  Platform& platform_;
  ipc::TaskPool& pool_;
};

}  // namespace dw::services
