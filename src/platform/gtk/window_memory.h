// The main window's size and place, remembered between runs: restored onto
// the window before it is shown, followed while it is moved, resized and
// maximized, and written when it closes.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "app/window_geometry.h"

namespace dw::gtk {

class WindowMemory {
 public:
  explicit WindowMemory(std::string path) : path_(std::move(path)) {}

  // Applies the stored geometry, fitted to today's screens. False when none
  // is stored (the window keeps its configured size and centring).
  bool restore(GtkWindow* window, int min_width, int min_height);

  // Follows the window's normal (not maximized) size and place from now on.
  void follow(GtkWindow* window);

  // Writes what was followed; quietly keeps the old file when it cannot.
  void save() const;

 private:
  static gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer self);
  static gboolean on_state(GtkWidget* widget, GdkEventWindowState* event, gpointer self);

  std::string path_;
  WindowGeometry current_;
  bool followed_ = false;
};

}  // namespace dw::gtk
