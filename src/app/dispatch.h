// The dispatcher of the application's own commands ("downloads_start",
// "downloads_cancel"), which the router hands every bare command name.
#pragma once

#include "downloads/download_manager.h"
#include "platform/platform.h"
#include "core/authority/authority.h"
#include "core/ipc/call.h"
#include "core/ipc/router.h"
#include "core/net/policy.h"

namespace dw::host {

// True: a task on the shell's runtime now owns the call (moved out of `call`)
// and will answer it. False: no application command of that name; the call is
// left as it came, unanswered, for the router's "Command <name> not found".
bool dispatch_command(ipc::Call& call, const downloads::DownloadManager& manager);

// The router's application handler, holding the run's one DownloadManager.
ipc::Router::AppHandler make_command_handler(downloads::DownloadManager manager);

// The HTTP URL scope of "http|fetch" for our page in the main window, as
// downloads test it; empty when the capability grants no fetch.
net::ScopeCheck download_scope(const authority::CommandAuthority& authority);

// The same with the manager's events sent to every window, its Downloads
// folder taken from the platform and the HTTP URL scope from the authority
// (start-up creates the manager before the window system and the capability
// are wired to it).
ipc::Router::AppHandler make_command_handler(const downloads::DownloadManager& manager, Platform& platform,
                                             const authority::CommandAuthority& authority);

}  // namespace dw::host
