/* Calls over the ipc scheme as they leave the web process. WebKit carries a
 * call's body to the host before the host sees the call, and a large one
 * holds every other call for seconds on the way; so only a call whose
 * address states its body's length, at most the cap, leaves this process
 * (the same rule the host reads bodies by, core/ipc/stated_length.h). The
 * page's fetch states the length for calls that do not, where it can tell
 * the body's size, and answers a call whose body is over the cap or unlike
 * its stated length as the host would, without sending it. */
#pragma once

#include <webkit2/webkit-web-extension.h>

/* Starts the rule for every page of the process: calls to `scheme` with a
 * body of at most `cap` bytes. FALSE (and nothing started) for a scheme name
 * that is not one. */
gboolean call_guard_start(WebKitWebExtension *extension, const char *scheme, guint64 cap);

/* Replaces the fetch of a frame's window (before the page's scripts run). */
void call_guard_wrap_fetch(JSCContext *context);
