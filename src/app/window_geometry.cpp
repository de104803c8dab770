/*
 * Converts the window's geometry to and from JSON text, reads and writes that text as a file, and
 * fits a stored geometry to the current screens. Reading checks each number's type and range but
 * knows nothing of screens, so a geometry that was read still has to pass through
 * fit_window_geometry before use. Fitting settles the size first and the position after it, since
 * the position limits depend on the final size.
 */
#include "app/window_geometry.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/services/store_file.h"

namespace dw {

namespace {

constexpr int kMaxExtent = 100000;

std::optional<int> whole_number(const nlohmann::json& o, const char* key, int lo, int hi) {
  auto it = o.find(key);
  // A number written with a fraction, even 800.0, is not an integer here and is refused.
  if (it == o.end() || !it->is_number_integer()) return std::nullopt;
  auto v = it->get<long long>();
  if (v < lo || v > hi) return std::nullopt;
  return static_cast<int>(v);
}

// The shared area in pixels, in long long because 100000 x 100000 does not fit an int. Both sides
// must be positive, or two negative ones would multiply to a false overlap.
long long overlap(const WindowGeometry& g, const ScreenArea& a) {
  long long w = std::min<long long>(g.x + g.width, a.x + a.width) - std::max(g.x, a.x);
  long long h = std::min<long long>(g.y + g.height, a.y + a.height) - std::max(g.y, a.y);
  return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

std::optional<WindowGeometry> window_geometry_from_text(const std::string& text) {
  auto o = nlohmann::json::parse(text, nullptr, false);
  if (!o.is_object()) return std::nullopt;
  auto width = whole_number(o, "width", 1, kMaxExtent);
  auto height = whole_number(o, "height", 1, kMaxExtent);
  if (!width || !height) return std::nullopt;
  WindowGeometry g;
  g.width = *width;
  g.height = *height;
  auto x = whole_number(o, "x", -kMaxExtent, kMaxExtent);
  auto y = whole_number(o, "y", -kMaxExtent, kMaxExtent);
  // A position needs both coordinates; with only one valid, the size is still used and the place
  // is dropped.
  if (x && y) {
    g.has_position = true;
    g.x = *x;
    g.y = *y;
  }
  auto m = o.find("maximized");
  g.maximized = m != o.end() && m->is_boolean() && m->get<bool>();
  return g;
}

std::string window_geometry_text(const WindowGeometry& g) {
  nlohmann::json o = {{"width", g.width}, {"height", g.height}, {"maximized", g.maximized}};
  if (g.has_position) {
    o["x"] = g.x;
    o["y"] = g.y;
  }
  return o.dump();
}

WindowGeometry fit_window_geometry(WindowGeometry g, const std::vector<ScreenArea>& areas, int min_width,
                                   int min_height) {
  g.width = std::max(g.width, min_width);
  g.height = std::max(g.height, min_height);
  if (areas.empty()) return g;
  // The area the window lies on most; the primary one when it lies on none.
  const ScreenArea* best = &areas.front();
  long long best_overlap = 0;
  if (g.has_position) {
    for (const auto& a : areas) {
      long long o = overlap(g, a);
      if (o > best_overlap) best_overlap = o, best = &a;
    }
  }
  const ScreenArea& a = *best;
  // An area smaller than the minimum wins over it: a minimum of 800 on an area 640 wide gives 640.
  g.width = std::max(std::min(g.width, a.width), std::min(min_width, a.width));
  g.height = std::max(std::min(g.height, a.height), std::min(min_height, a.height));
  if (!g.has_position) return g;
  // Less than a quarter of it on any screen: it was left on one that is gone.
  if (best_overlap * 4 < static_cast<long long>(g.width) * g.height) {
    // A 1000x800 window at 1800,0 on a lone 1920x1080 area shows 120x800, or 96000 pixels; four
    // times that is below 800000, so its place is dropped. At x 1600 it would stay and be moved to
    // 920.
    g.has_position = false;
    g.x = g.y = 0;
    return g;
  }
  // The size was limited to the area above, so the upper bound is not below the lower one, as
  // std::clamp requires.
  g.x = std::clamp(g.x, a.x, a.x + a.width - g.width);
  g.y = std::clamp(g.y, a.y, a.y + a.height - g.height);
  return g;
}

std::optional<WindowGeometry> read_window_geometry(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  char buf[4096];
  // A geometry file is a few dozen bytes: read no more than a small bound.
  in.read(buf, sizeof buf);
  // A file shorter than the buffer puts the stream in a failed state, yet gcount still gives the
  // bytes that were read.
  text.assign(buf, static_cast<std::size_t>(in.gcount()));
  return window_geometry_from_text(text);
}

bool write_window_geometry(const std::string& path, const WindowGeometry& geometry) {
  try {
    services::write_store_file_atomically(path, window_geometry_text(geometry));
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace dw
