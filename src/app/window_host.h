// The window system as the start-up sees it: the platform services plus
// opening the configured windows and running the event loop.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/app_context.h"
#include "platform/platform.h"
#include "core/ipc/router.h"

namespace dw {

class WindowHost : public Platform {
 public:
  // Opens every configured window on the embedded page and connects the
  // command channel to the router. Returns an error text, empty on success.
  virtual std::string open_windows(const AppContext& context, const ipc::Router& router) = 0;
  // Runs the event loop on the calling thread until the last window closes;
  // answers the loop's exit code.
  virtual int run_loop() = 0;
};

// Makes the window host; on failure answers null and sets error.
using WindowHostFactory = std::function<std::unique_ptr<WindowHost>(std::string& error)>;

}  // namespace dw
