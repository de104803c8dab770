// Whether the web view paints with compositing layers. With a GPU the layers
// are its textures and scrolling an inner pane moves them cheaply; without
// one they are drawn by software GL, which costs each scrolled frame more CPU
// than painting without layers and keeps every pane's tiles in memory (over
// 100 MiB more for our page). So layers are used only where a GPU's render
// node is there to draw them; DW_WEBVIEW_COMPOSITING ("layers" or "none")
// chooses either way, for a machine where the guess is wrong and for the
// benches that measure both.
#pragma once

namespace dw {

enum class Compositing { kLayers, kNone };

// `requested`: the value of DW_WEBVIEW_COMPOSITING, or null when unset; any
// other value than the two is ignored. `gpu_render_node`: whether this user
// may open a GPU render node.
Compositing choose_compositing(const char* requested, bool gpu_render_node);

// Whether a GPU render node (a /dev/dri/renderD* device) can be opened for
// reading and writing by this process.
bool gpu_render_node_available(const char* dri_folder = "/dev/dri");

}  // namespace dw
