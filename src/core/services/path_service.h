// The path service ("path"): the user's known folders and joining paths.
//   resolve_directory {directory, path?} -> absolute path
//     directory: "home", "download", "data", "config", "cache", "temp",
//     "document", "picture", "video", "audio", "desktop" or "appData";
//     path, when given, is joined to it.
//   join {paths: [text...]} -> the pieces joined with "/"; an absolute piece
//     starts the path afresh, empty pieces are skipped.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "core/ipc/service.h"

namespace dw::services {

class PathService : public ipc::Service {
 public:
  explicit PathService(Platform& platform) : platform_(platform) {}
  std::string_view name() const override { return "path"; }
  bool handle(std::string_view command, ipc::Call& call) override;

  static std::string join(const std::vector<std::string>& pieces);

 private:
  Platform& platform_;
};

}  // namespace dw::services
