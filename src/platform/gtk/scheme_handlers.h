// Answers the web view's requests for the app's scheme (embedded page) and for
// the ipc scheme (command calls).
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "app/app_context.h"
#include "core/ipc/channel_intake.h"
#include "core/ipc/router.h"

namespace dw::gtk {

struct SchemeContext {
  const AppContext* app = nullptr;
  const ipc::Router* router = nullptr;
  std::string app_origin;  // "driftwell://localhost"
  std::string main_label;  // label of the window whose page may call
  std::unique_ptr<ipc::ChannelIntake> intake;  // reads and parses calls off the UI thread
};

void register_schemes(WebKitWebContext* web_context, SchemeContext* ctx);

// Who calls from this web view: its window's labels and the page on screen,
// local when that page came from the app's scheme.
ipc::CallerInfo caller_of_view(WebKitWebView* view, const std::string& app_origin);

}  // namespace dw::gtk
