// The main window's size and place between runs: kept in a small file of the
// host's own in the data folder, read when the window opens and fitted to the
// screens there are now (a monitor unplugged, a smaller screen, a file edited
// by hand), written when the window closes.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dw {

inline constexpr const char* kWindowGeometryFile = "window-state.json";

struct WindowGeometry {
  int width = 0;
  int height = 0;
  bool has_position = false;  // false: let the window be centred
  int x = 0;
  int y = 0;
  bool maximized = false;
  bool operator==(const WindowGeometry&) const = default;
};

struct ScreenArea {
  int x = 0, y = 0, width = 0, height = 0;
};

// The geometry in the file's text; nothing for a missing, damaged or odd file
// (sizes must be positive whole numbers, places whole numbers, all within a
// sane range).
std::optional<WindowGeometry> window_geometry_from_text(const std::string& text);
std::string window_geometry_text(const WindowGeometry& geometry);

// The stored geometry fitted to today's work areas (the first is the primary
// one): the size at least the window's minimum and at most the area it goes
// on; the place kept when the window still lies mostly on one area, moved
// inside that area when it sticks out, and dropped (centred) when it lies on
// none. No work areas known: only the minimum is applied.
WindowGeometry fit_window_geometry(WindowGeometry stored, const std::vector<ScreenArea>& areas, int min_width,
                                   int min_height);

// From and to the file at `path`; a file that cannot be read gives nothing,
// and the write replaces the file atomically (false when it could not).
std::optional<WindowGeometry> read_window_geometry(const std::string& path);
bool write_window_geometry(const std::string& path, const WindowGeometry& geometry);

}  // namespace dw
