// Process start-up: registers the download state and the services, builds the
// application context on its own thread, opens the window and runs the loop.
#pragma once

#include "app/window_host.h"

namespace dw {

// Answers the process exit status. Fatal start-up errors print one line on
// stderr and end the process with status 101.
int run(const WindowHostFactory& make_host);

// Builds the context on a thread with an 8 MiB stack; fatal on failure.
AppContext build_context_on_thread(assets::EmbeddedAssetTable table);

[[noreturn]] void fatal(const std::string& message);

}  // namespace dw
