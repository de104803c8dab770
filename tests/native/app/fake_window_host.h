// A window host that opens nothing and records what start-up asked of it.
#pragma once

#include <string>
#include <vector>

#include "app/window_host.h"

namespace dw::testing {

// Kept apart from the host because run takes ownership of the host, while the tests read the
// record after run returns. It must outlive the host, which holds only a reference.
struct HostRecord {
  std::vector<std::string> calls;
  std::vector<std::string> window_labels;
  // Borrowed from the caller of open_windows, so it is valid only as long as that router lives.
  const ipc::Router* router = nullptr;
  std::string data_dir;
};

class FakeWindowHost : public WindowHost {
 public:
  explicit FakeWindowHost(HostRecord& record) : record_(record) {}
  // Runs fn at once on the calling thread, before returning.
  void run_on_main(std::function<void()> fn) override { fn(); }
  void emit_event(std::string_view, const nlohmann::ordered_json&) override {}
  void pick_folder(std::string, std::optional<std::string>, std::function<void(std::optional<std::string>)> done) override {
    // Answers before pick_folder returns, as if no folder had been chosen.
    done(std::nullopt);
  }
  std::string write_clipboard_text(const std::string&) override { return {}; }
  std::string open_uri(const std::string&) override { return {}; }
  std::string reveal_file(const std::string&) override { return {}; }
  std::optional<std::string> known_folder(KnownFolder) override { return record_.data_dir; }
  std::string app_data_dir() override { return record_.data_dir; }
  void restart() override {}
  void exit(int) override {}

  std::string open_windows(const AppContext& context, const ipc::Router& router) override {
    record_.calls.push_back("open_windows");
    for (const auto& w : context.app_config.windows) record_.window_labels.push_back(w.label);
    record_.router = &router;
    return open_error;
  }
  int run_loop() override {
    record_.calls.push_back("run_loop");
    return 0;
  }
  // Set by a test to make open_windows report a failure. Left empty, it means success.
  std::string open_error;

 private:
  HostRecord& record_;
};

}  // namespace dw::testing
