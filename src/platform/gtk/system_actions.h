// Hand-offs to the desktop: folder dialog, clipboard, default applications.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

namespace dw::gtk {

// Main thread only. done gets the chosen folder or nothing.
void choose_folder(GtkWindow* parent, const std::string& title, const std::optional<std::string>& start_dir,
                   std::function<void(std::optional<std::string>)> done);
// Main thread only. Empty on success, else the error.
std::string clipboard_set_text(const std::string& text);
// Any thread. Hands a URI to the desktop's default handler through GIO.
std::string launch_uri(const std::string& uri);
// Any thread. Shows the file selected in the file manager, else opens its folder.
std::string reveal_in_file_manager(const std::string& path);

}  // namespace dw::gtk
