/*
 * Checks the window geometry functions from text to file: parsing, fitting to the screens at hand,
 * and a round trip through disk. The first two tests run tables of plain values, comparing whole
 * WindowGeometry results, so a wrong flag or leftover coordinate fails as surely as a wrong size.
 * The last one works in a temporary directory that it creates and removes itself.
 */
#include "app/window_geometry.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace dw {
namespace {

TEST(WindowGeometry, ReadsOnlySaneFiles) {
  struct Case {
    const char* text;
    std::optional<WindowGeometry> want;
  };
  // A bad size rejects the whole text, while a bad or half-given place is dropped alone: with
  // "x":5 and no "y" the size survives and the place returns to false, 0, 0. A fractional, quoted
  // or huge width counts as bad.
  const Case cases[] = {
      {R"({"width":1000,"height":700,"x":10,"y":-20,"maximized":true})", WindowGeometry{1000, 700, true, 10, -20, true}},
      {R"({"width":1000,"height":700})", WindowGeometry{1000, 700, false, 0, 0, false}},
      {R"({"width":1000,"height":700,"x":5})", WindowGeometry{1000, 700, false, 0, 0, false}},
      {R"({"width":1000,"height":700,"maximized":"yes"})", WindowGeometry{1000, 700, false, 0, 0, false}},
      {R"({"width":0,"height":700})", std::nullopt},
      {R"({"width":-5,"height":700})", std::nullopt},
      {R"({"width":1e12,"height":700})", std::nullopt},
      {R"({"width":1000.5,"height":700})", std::nullopt},
      {R"({"width":"1000","height":700})", std::nullopt},
      {R"({"width":1000,"height":700,"x":99999999999,"y":0})", WindowGeometry{1000, 700, false, 0, 0, false}},
      {R"([1000,700])", std::nullopt},
      {"{not json", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(window_geometry_from_text(c.text), c.want) << c.text;
}

TEST(WindowGeometry, FitsTodaysScreens) {
  const std::vector<ScreenArea> one = {{0, 0, 1920, 1050}};
  const std::vector<ScreenArea> two = {{0, 0, 1920, 1050}, {1920, 0, 1280, 1000}};
  struct Case {
    const char* what;
    WindowGeometry stored;
    std::vector<ScreenArea> areas;
    WindowGeometry want;
  };
  // The size is settled before the place, and the screen wins over the 800x600 minimum, so a
  // 640x480 screen gives 640x480. Sticking out at x 1500 with width 1200 on a 1920 screen moves x
  // to 1920 - 1200 = 720.
  const Case cases[] = {
      {"kept as it was", {1200, 800, true, 100, 50, false}, one, {1200, 800, true, 100, 50, false}},
      {"below the minimum", {300, 200, true, 100, 50, false}, one, {800, 600, true, 100, 50, false}},
      {"larger than the screen", {4000, 3000, true, 0, 0, false}, one, {1920, 1050, true, 0, 0, false}},
      {"sticking out on the right", {1200, 800, true, 1500, 100, false}, one, {1200, 800, true, 720, 100, false}},
      {"above the top", {1200, 800, true, 100, -300, false}, one, {1200, 800, true, 100, 0, false}},
      {"on the second screen", {1000, 700, true, 2000, 100, false}, two, {1000, 700, true, 2000, 100, false}},
      {"the second screen is gone", {1000, 700, true, 2000, 100, false}, one, {1000, 700, false, 0, 0, false}},
      {"no place stored", {1000, 700, false, 0, 0, true}, one, {1000, 700, false, 0, 0, true}},
      {"a screen smaller than the minimum", {1200, 800, true, 0, 0, false}, {{0, 0, 640, 480}}, {640, 480, true, 0, 0, false}},
      {"no screens known", {300, 200, true, 5, 5, false}, {}, {800, 600, true, 5, 5, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(fit_window_geometry(c.stored, c.areas, 800, 600), c.want) << c.what;
}

TEST(WindowGeometry, WritesWhatItReads) {
  // The process id keeps test processes running at the same time out of each other's directory.
  auto dir = std::filesystem::temp_directory_path() / ("dw-geometry-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto path = (dir / kWindowGeometryFile).string();
  EXPECT_FALSE(read_window_geometry(path).has_value());
  WindowGeometry g{1111, 777, true, -40, 30, true};
  ASSERT_TRUE(write_window_geometry(path, g));
  EXPECT_EQ(read_window_geometry(path), g);
  EXPECT_FALSE(write_window_geometry((std::filesystem::path(path) / "x.json").string(), g)) << "a file stands where its folder would";
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace dw
