/*
 * Takes on or cancels each download the web context starts, and follows the ones it takes on
 * through WebKit's signals. The start handler attaches a PageDownload, the destination handler
 * fills in its name, folder and temporary path, and the finish handler hands these to
 * place_page_file. The error string is the state they share: once it is set, no later handler
 * reports again or places a file. is_page_file_navigation stands apart from this flow and only
 * judges a clicked link.
 */
#include "platform/gtk/page_downloads.h"

#include <glib/gstdio.h>

#include <string>

#include "dw_config.gen.h"
#include "app/page_files.h"

namespace dw::gtk {
namespace {

// Lives exactly as long as the WebKitDownload it is attached to. An empty temp means no
// destination was reserved; an empty error means nothing has failed so far.
struct PageDownload {
  Platform* host = nullptr;
  std::string url;
  std::string name;    // the suggested name, made safe
  std::string folder;  // the Downloads folder
  std::string temp;    // the private file the web view writes
  std::string error;   // set once the download failed
};

// blob: URLs name the download in the event; a data: URL can be long, so it is left out.
std::string reported_url(const std::string& url) { return url.starts_with("blob:") ? url : std::string(); }

void report_failure(PageDownload& d, const std::string& error) {
  nlohmann::ordered_json payload;
  payload["url"] = reported_url(d.url);
  payload["file_name"] = d.name;
  payload["error"] = error;
  d.host->emit_event(kPageFileFailedEvent, payload);
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto& d = *static_cast<PageDownload*>(data);
  d.name = page_file_name(suggested ? suggested : "");
  auto folder = d.host->known_folder(KnownFolder::Download);
  if (!folder) {
    d.error = "no Downloads folder";
  } else {
    d.folder = *folder;
    d.temp = reserve_page_file(d.folder, d.error);
  }
  // The error has to be set before the cancel: cancelling makes WebKit emit "failed", and
  // on_failed stays silent only when it finds an error already there. In the other order the page
  // could get two events.
  if (!d.error.empty()) {
    report_failure(d, d.error);
    webkit_download_cancel(download);
    return TRUE;
  }
  // WebKit takes the destination as a file URI here, not as a plain path.
  gchar* uri = g_filename_to_uri(d.temp.c_str(), nullptr, nullptr);
  // The temporary file is ours (made empty above), so the web view may write over it.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

void on_failed(WebKitDownload*, GError* error, gpointer data) {
  auto& d = *static_cast<PageDownload*>(data);
  if (!d.error.empty()) return;  // already reported
  d.error = error && error->message ? error->message : "the save failed";
  // The reserved file exists from the moment its name was chosen, so a failed download has to
  // remove it.
  if (!d.temp.empty()) g_unlink(d.temp.c_str());
  report_failure(d, d.error);
}

// Runs after "failed" too; only a download that did not fail is placed.
void on_finished(WebKitDownload*, gpointer data) {
  auto& d = *static_cast<PageDownload*>(data);
  if (!d.error.empty() || d.temp.empty()) return;
  SavedPageFile saved = place_page_file(d.temp, d.folder, d.name);
  if (!saved.error.empty()) {
    d.error = saved.error;
    report_failure(d, saved.error);
    return;
  }
  nlohmann::ordered_json payload;
  payload["url"] = reported_url(d.url);
  payload["file_name"] = d.name;
  payload["path"] = saved.path;
  d.host->emit_event(kPageFileSavedEvent, payload);
}

struct Watch {
  Platform* host;
  std::function<bool(WebKitWebView*)> is_ours;
};

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  WebKitWebView* view = webkit_download_get_web_view(download);
  if (!uri || !view || !watch->is_ours(view) || !is_page_file_url(uri, config::kAppOrigin)) {
    webkit_download_cancel(download);
    return;
  }
  auto* d = new PageDownload{watch->host, uri, {}, {}, {}, {}};
  // The download owns the state, so the raw pointer given to the three handlers stays valid while
  // they can still run.
  g_object_set_data_full(G_OBJECT(download), "dw-page-download", d,
                         [](gpointer p) { delete static_cast<PageDownload*>(p); });
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), d);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), d);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), d);
}

}  // namespace

bool is_page_file_navigation(WebKitWebView* view, WebKitNavigationAction* action) {
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) return false;
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const char* page = webkit_web_view_get_uri(view);
  // The slash closes the host name: without it, an origin ending in "localhost" would also match a
  // page on "localhost2".
  const std::string origin = std::string(config::kAppOrigin) + "/";
  return uri && page && g_str_has_prefix(page, origin.c_str()) && is_page_file_url(uri, config::kAppOrigin);
}

void watch_page_downloads(WebKitWebContext* context, Platform& host, std::function<bool(WebKitWebView*)> is_ours) {
  // Freed when the signal handler goes away with the context. The host is only pointed to, so it
  // must outlive that.
  auto* watch = new Watch{&host, std::move(is_ours)};
  g_signal_connect_data(context, "download-started", G_CALLBACK(on_download_started), watch,
                        [](gpointer p, GClosure*) { delete static_cast<Watch*>(p); }, GConnectFlags(0));
}

}  // namespace dw::gtk
