// A platform without a display: records what the services ask of it.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace dw::test {

// Stands in for the desktop: requests to open, reveal or copy something are stored for the test to
// look at, and work for the main thread runs at once on the calling thread, so no loop is needed.
// mu guards the events, clipboard and path lists while services write to them.
class FakePlatform : public Platform {
 public:
  void run_on_main(std::function<void()> fn) override { fn(); }
  void emit_event(std::string_view name, const nlohmann::ordered_json& payload) override {
    std::lock_guard<std::mutex> l(mu);
    // Stored as plain json, which sorts object keys, so the payload's own key order is lost.
    events.emplace_back(std::string(name), payload);
  }
  void pick_folder(std::string, std::optional<std::string>, std::function<void(std::optional<std::string>)> done) override {
    // done runs before this returns, with nullopt while folder_choice is unset.
    done(folder_choice);
  }
  std::string write_clipboard_text(const std::string& text) override {
    std::lock_guard<std::mutex> l(mu);
    clipboard = text;
    return {};
  }
  std::string open_uri(const std::string& uri) override {
    std::lock_guard<std::mutex> l(mu);
    opened.push_back(uri);
    return {};
  }
  std::string reveal_file(const std::string& path) override {
    std::lock_guard<std::mutex> l(mu);
    revealed.push_back(path);
    return {};
  }
  std::optional<std::string> known_folder(KnownFolder which) override {
    if (which == KnownFolder::Download) return std::string("/home/u/Downloads");
    return std::nullopt;
  }
  std::string app_data_dir() override { return data_dir; }
  void restart() override { ++restarts; }
  void exit(int) override {}

  std::mutex mu;
  std::vector<std::pair<std::string, nlohmann::json>> events;
  std::optional<std::string> folder_choice;
  std::string clipboard;
  std::vector<std::string> opened, revealed;
  std::string data_dir;  // none: services that keep records keep none
  int restarts = 0;
};

}  // namespace dw::test
