// The default window icon: 256x256 RGBA pixels, constant data of the program.
#pragma once
#include <cstdint>

namespace dw {
struct WindowIcon {
  const unsigned char* pixels;  // rows top to bottom, 4 bytes per pixel, no gaps
  std::uint32_t width;
  std::uint32_t height;
};
const WindowIcon& default_window_icon();
}  // namespace dw
