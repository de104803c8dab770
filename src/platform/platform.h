// What the portable core needs of the window system: the one interface the
// shell's services and the host stand on. The GTK backend under
// src/platform/gtk implements it; tests use a fake.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace dw {

enum class KnownFolder { Home, Download, Data, Config, Cache, Temp, Document, Picture, Video, Audio, Desktop };

class Platform {
 public:
  virtual ~Platform() = default;
  // Runs fn on the main (UI) thread. Safe to call from any thread.
  virtual void run_on_main(std::function<void()> fn) = 0;
  // Sends an event to every window's page, its payload keys in the order
  // they were added. Safe to call from any thread.
  virtual void emit_event(std::string_view name, const nlohmann::ordered_json& payload) = 0;
  // Shows a folder chooser; done gets the chosen absolute path or nothing.
  virtual void pick_folder(std::string title, std::optional<std::string> start_dir,
                           std::function<void(std::optional<std::string>)> done) = 0;
  // Each returns an empty string on success, else an error message.
  virtual std::string write_clipboard_text(const std::string& text) = 0;
  virtual std::string open_uri(const std::string& uri) = 0;
  virtual std::string reveal_file(const std::string& path) = 0;
  virtual std::optional<std::string> known_folder(KnownFolder which) = 0;
  // Per-user application data folder (named after the identifier).
  virtual std::string app_data_dir() = 0;
  // Replaces the process with a fresh copy of the executable.
  virtual void restart() = 0;
  virtual void exit(int code) = 0;
};

}  // namespace dw
