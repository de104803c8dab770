// The page's look before the page has run: the stored theme, read from the
// store file when the window opens, so the window and the web view paint in
// the theme's background from the first frame (no white flash for a dark
// theme) and the page's first paint already carries the theme's classes.
#pragma once

#include <cstdint>
#include <string>

namespace dw {

struct StartupLook {
  // The stored `theme` setting: "dark" (also when nothing is stored), "light", "system" or any other text.
  std::string theme = "dark";
  bool true_black = false;
};

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// Reads the settings from the store file's text. A missing, damaged or odd
// file, key or value gives the defaults; the file's other keys are skipped
// without being built, and reading stops once the settings are found.
StartupLook startup_look_from_store_text(const std::string& store_text);

// The same from the file at `path`; a file that cannot be read gives the defaults.
StartupLook startup_look_from_store_file(const std::string& path);

// Whether the page draws dark: "system" follows the desktop, any unknown value is light.
bool look_is_dark(const StartupLook& look, bool system_prefers_dark);

// The page's base colour for the look: #09090b dark, #000 dark in true black, #fff light.
Rgb look_background(const StartupLook& look, bool system_prefers_dark);

// A script for the top of the document: the theme's classes on the root
// element, and the look itself for the page to use until its settings load.
std::string startup_look_script(const StartupLook& look);

}  // namespace dw
