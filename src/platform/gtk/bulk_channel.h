// The bulk path for response bodies: a web process extension (built beside
// the executable, see docs/channel.md) gives our page's main frame
// `window.__DW_BULK__`: fetch (a request without a body, answered with its
// head and the first body piece), cancel and readBody (the next piece), each
// a user message; the host answers with pieces in sealed memory files.
// Without the extension the page sends requests and reads bodies over the
// ipc scheme.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "platform/gtk/scheme_handlers.h"

namespace dw::gtk {

// The messages the extension sends, and the protocol both sides must share.
inline constexpr const char* kBulkReadMessage = "dw-bulk.read-body";
inline constexpr const char* kBulkFetchMessage = "dw-bulk.fetch";
inline constexpr const char* kBulkCancelMessage = "dw-bulk.cancel";
inline constexpr const char* kBulkProtocol = "dw-bulk-4";

// Points the web context at the extension folder found for the executable,
// with this run's key and our origin as its start-up data. Must run before
// the first web view is made. Says once on stderr why not, when it cannot.
void prepare_bulk_extension(WebKitWebContext* context, const std::string& exe_path, const SchemeContext& ctx);

// Answers the extension's messages on this view (the main window's).
void serve_bulk_reads(WebKitWebView* view, SchemeContext* ctx);

}  // namespace dw::gtk
