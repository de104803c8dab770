// The clipboard service ("clipboard-manager"): writes plain text.
//   write_text {text} -> null
#pragma once

#include "platform/platform.h"
#include "core/ipc/args.h"
#include "core/ipc/service.h"

namespace dw::services {

// Hands the page's text to the platform and answers the call before handle() returns. The platform
// reports a failure as a non-empty text, which becomes the rejection.
class ClipboardService : public ipc::Service {
 public:
  explicit ClipboardService(Platform& platform) : platform_(platform) {}
  std::string_view name() const override { return "clipboard-manager"; }
  bool handle(std::string_view command, ipc::Call& call) override {
    if (command != "write_text") return false;
    std::string text = ipc::Args(call, command).required_string("text");
    std::string error = platform_.write_clipboard_text(text);
    if (error.empty()) call.responder->resolve(nullptr);
    else call.responder->reject(error);
    return true;
  }

 private:
  // Held by reference: the platform must outlive the service.
  Platform& platform_;
};

}  // namespace dw::services
