/*
 * Restores a window's stored geometry, keeps it current from GTK events and writes it back.
 * restore fits the stored values to the monitors' work areas and leaves the result in current_;
 * the two signal handlers that follow connects update that same current_, and save writes it out.
 * restore has to come before follow, which takes the window's default size only while current_ has
 * no width. The handlers receive a raw pointer to this object, so it must outlive the window's
 * signals.
 */
#include "platform/gtk/window_memory.h"

#include <vector>

namespace dw::gtk {

namespace {

std::vector<ScreenArea> work_areas(GtkWindow* window) {
  std::vector<ScreenArea> areas;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  if (!display) return areas;
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  auto add = [&](GdkMonitor* m) {
    GdkRectangle r{};
    gdk_monitor_get_workarea(m, &r);
    if (r.width > 0 && r.height > 0) areas.push_back({r.x, r.y, r.width, r.height});
  };
  // The primary monitor goes in first and the loop skips it, so it is not listed twice: monitors A
  // and B with B primary give B, A.
  if (primary) add(primary);
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    GdkMonitor* m = gdk_display_get_monitor(display, i);
    if (m && m != primary) add(m);
  }
  return areas;
}

}  // namespace

bool WindowMemory::restore(GtkWindow* window, int min_width, int min_height) {
  auto stored = read_window_geometry(path_);
  if (!stored) return false;
  WindowGeometry fit = fit_window_geometry(*stored, work_areas(window), min_width, min_height);
  gtk_window_set_default_size(window, fit.width, fit.height);
  if (fit.has_position) {
    gtk_window_set_position(window, GTK_WIN_POS_NONE);
    gtk_window_move(window, fit.x, fit.y);
  } else {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  }
  if (fit.maximized) gtk_window_maximize(window);
  current_ = fit;
  return true;
}

void WindowMemory::follow(GtkWindow* window) {
  // With no restored width the default size stands in; GTK reports an unset one as -1, which save
  // refuses to write.
  if (!current_.width) {
    gtk_window_get_default_size(window, &current_.width, &current_.height);
  }
  followed_ = true;
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window, "window-state-event", G_CALLBACK(on_state), this);
}

gboolean WindowMemory::on_configure(GtkWidget* widget, GdkEventConfigure*, gpointer self_ptr) {
  auto* self = static_cast<WindowMemory*>(self_ptr);
  GtkWindow* window = GTK_WINDOW(widget);
  // A maximized window's size is the screen's: keep the size to go back to.
  if (!gtk_window_is_maximized(window)) {
    gtk_window_get_size(window, &self->current_.width, &self->current_.height);
    gtk_window_get_position(window, &self->current_.x, &self->current_.y);
    self->current_.has_position = true;
  }
  // FALSE lets the event go on to GTK's other handlers.
  return FALSE;
}

gboolean WindowMemory::on_state(GtkWidget*, GdkEventWindowState* event, gpointer self_ptr) {
  auto* self = static_cast<WindowMemory*>(self_ptr);
  if (event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) {
    self->current_.maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  }
  return FALSE;
}

void WindowMemory::save() const {
  if (!followed_ || current_.width <= 0 || current_.height <= 0) return;
  write_window_geometry(path_, current_);
}

}  // namespace dw::gtk
