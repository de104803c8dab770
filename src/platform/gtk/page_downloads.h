// Files the page saves itself (a link with a download name on a blob: or
// data: URL of our page): the web view's download, kept to the Downloads
// folder, never replacing a file, and reported to the page as an event.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "platform/platform.h"

namespace dw::gtk {

// Whether a navigation may be the page saving a file: a followed link to one
// of our page's blob: or data: URLs, in a view that shows our page. WebKit
// tells no client whether the link has a download name, but it downloads a
// navigation it is let go on with when it has one; one without comes back as
// a main-view response to such a URL, which the view refuses (so a plain
// click saves nothing and the view never leaves our page).
bool is_page_file_navigation(WebKitWebView* view, WebKitNavigationAction* action);

// Handles every download of the context: the page's own files are saved into
// the Downloads folder and reported with "page-files://saved" or
// "page-files://failed"; any other download is cancelled.
void watch_page_downloads(WebKitWebContext* context, Platform& host, std::function<bool(WebKitWebView*)> is_ours);

}  // namespace dw::gtk
