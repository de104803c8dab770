// The dialog service ("dialog"): choosing a folder.
//   open {options: {directory: true, title?, defaultPath?}} -> path or null
// The chosen folder is granted (PathGrants), so downloads may write below it,
// and kept in the host's record in its data folder, which the service reads
// when it is created: a folder chosen once stays allowed across restarts.
#pragma once

#include "platform/platform.h"
#include "core/ipc/service.h"

namespace dw::services {

class DialogService : public ipc::Service {
 public:
  explicit DialogService(Platform& platform);
  std::string_view name() const override { return "dialog"; }
  bool handle(std::string_view command, ipc::Call& call) override;

 private:
  Platform& platform_;
};

}  // namespace dw::services
