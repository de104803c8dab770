// The pieces start-up wires together: the download state, the services and
// the application command handler.
#pragma once

#include <memory>
#include <vector>

#include "app/managed_state.h"
#include "platform/platform.h"
#include "core/authority/authority.h"
#include "core/ipc/router.h"
#include "core/ipc/service.h"

namespace dw {

using ServiceList = std::vector<std::unique_ptr<ipc::Service>>;

// Creates the DownloadManager and registers it; fatal when that fails.
void register_download_state(ManagedState& state);
// The shell's services in their fixed order.
ServiceList build_services(Platform& platform);
// Hands bare command names to the download commands.
ipc::Router::AppHandler make_app_handler(ManagedState& state, Platform& platform,
                                         const authority::CommandAuthority& authority);

}  // namespace dw
