/*
 * Hands work to the desktop through GTK, GIO and D-Bus. The clipboard and launch functions finish
 * before they return and report failure as text, while choose_folder returns at once and answers
 * later through its callback, kept in a heap FolderRequest until the dialog responds.
 */
#include "platform/gtk/system_actions.h"

#include <gio/gio.h>

namespace dw::gtk {

namespace {
struct FolderRequest {
  std::function<void(std::optional<std::string>)> done;
};

void on_folder_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* req = static_cast<FolderRequest*>(data);
  std::optional<std::string> chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (char* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      chosen = path;
      g_free(path);
    }
  }
  // The callback is moved out first, so the request and the dialog are already released when it
  // runs and it may open another dialog.
  auto done = std::move(req->done);
  delete req;
  g_object_unref(dialog);
  if (done) done(chosen);
}

// Takes ownership of the error: the message is copied before the error is freed.
std::string take_error(GError* error) {
  std::string msg = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return msg;
}
}  // namespace

void choose_folder(GtkWindow* parent, const std::string& title, const std::optional<std::string>& start_dir,
                   std::function<void(std::optional<std::string>)> done) {
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
                                                             "_Select", "_Cancel");
  if (start_dir) gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), start_dir->c_str());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  auto* req = new FolderRequest{std::move(done)};
  g_signal_connect(dialog, "response", G_CALLBACK(on_folder_response), req);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

std::string clipboard_set_text(const std::string& text) {
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (!clipboard) return "no clipboard is available";
  gtk_clipboard_set_text(clipboard, text.c_str(), static_cast<gint>(text.size()));
  // Asks the clipboard manager, where there is one, to keep the text after the app exits.
  gtk_clipboard_store(clipboard);
  return {};
}

std::string launch_uri(const std::string& uri) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return take_error(error);
  return {};
}

std::string reveal_in_file_manager(const std::string& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  char* file_uri = g_file_get_uri(file);
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  bool shown = false;
  if (bus) {
    const char* uris[] = {file_uri, nullptr};
    // Waits at most 3 seconds. Errors are not collected, because any failure simply leads to the
    // fallback below.
    GVariant* result = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, nullptr);
    if (result) {
      g_variant_unref(result);
      shown = true;
    }
    g_object_unref(bus);
  }
  std::string err;
  if (!shown) {
    GFile* parent = g_file_get_parent(file);
    char* parent_uri = parent ? g_file_get_uri(parent) : nullptr;
    // The root folder has no parent, so nothing is launched, error stays null and the result is
    // "unknown error".
    if (!parent_uri || !g_app_info_launch_default_for_uri(parent_uri, nullptr, &error)) err = take_error(error);
    g_free(parent_uri);
    if (parent) g_object_unref(parent);
  }
  g_free(file_uri);
  g_object_unref(file);
  return err;
}

}  // namespace dw::gtk
