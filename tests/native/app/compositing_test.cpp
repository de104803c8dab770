/*
 * Checks how the compositing mode is chosen and how a usable GPU is detected. The choice is a
 * plain function of the requested text and a GPU flag, so a table covers it. The detection looks
 * through a device folder, which is imitated here with ordinary files in a temporary folder.
 */
#include "app/compositing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using dw::Compositing;

struct Case {
  const char* requested;
  bool gpu;
  Compositing expected;
};

TEST(compositing, RequestWinsAndOtherwiseLayersOnlyWithAGpu) {
  // Only the exact words "layers" and "none" override the GPU flag. Null, empty, differently cased
  // or unknown text falls back to it, so "LAYERS" without a GPU gives kNone.
  const Case cases[] = {
      {nullptr, true, Compositing::kLayers},  {nullptr, false, Compositing::kNone},
      {"layers", false, Compositing::kLayers}, {"none", true, Compositing::kNone},
      {"", true, Compositing::kLayers},       {"LAYERS", false, Compositing::kNone},
      {"1", false, Compositing::kNone},       {"always", true, Compositing::kLayers},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dw::choose_compositing(c.requested, c.gpu), c.expected)
        << (c.requested ? c.requested : "(unset)") << ", gpu " << c.gpu;
  }
}

TEST(compositing, OnlyARenderNodeThatOpensCounts) {
  namespace fs = std::filesystem;
  fs::path dri = fs::temp_directory_path() / ("dw-dri-" + std::to_string(getpid()));
  fs::create_directories(dri);
  EXPECT_FALSE(dw::gpu_render_node_available((dri / "absent").c_str()));
  EXPECT_FALSE(dw::gpu_render_node_available(dri.c_str()));
  std::ofstream(dri / "card0").put('x');
  EXPECT_FALSE(dw::gpu_render_node_available(dri.c_str())) << "a display node is not a render node";
  std::ofstream(dri / "renderD128").put('x');
  // Root can open a file whatever its mode, so the read-only case would fail when run as root.
  if (geteuid() != 0) {
    chmod((dri / "renderD128").c_str(), 0400);
    EXPECT_FALSE(dw::gpu_render_node_available(dri.c_str())) << "read-only";
    chmod((dri / "renderD128").c_str(), 0600);
  }
  // A one-byte regular file passes, so the name and being able to open it decide, not the file
  // type.
  EXPECT_TRUE(dw::gpu_render_node_available(dri.c_str()));
  fs::remove_all(dri);
}

}  // namespace
