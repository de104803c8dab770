/*
 * Runs the start-up path against a window host that opens nothing. It checks the order in which
 * services are registered, that the download state is accepted once, and that run opens the
 * windows before it enters the loop. Two death tests cover a host that cannot be made and a window
 * that fails to open, which both end the process with status 101.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "fake_window_host.h"
#include "app/run.h"
#include "downloads/download_manager.h"
#include "app/startup.h"

namespace {

using dw::testing::FakeWindowHost;
using dw::testing::HostRecord;

// Named after the process id, so the tests in one process share the folder while parallel runs
// stay apart.
std::string temp_dir() {
  auto dir = std::filesystem::temp_directory_path() / ("dw-startup-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir.string();
}

TEST(Startup, RegistersServicesInTheirFixedOrder) {
  HostRecord record;
  record.data_dir = temp_dir();
  FakeWindowHost host(record);
  dw::ServiceList services = dw::build_services(host);
  std::vector<std::string> names;
  for (auto& s : services) names.emplace_back(s->name());
  std::vector<std::string> expected = {"http", "store", "sql", "dialog", "fs", "clipboard-manager",
                                       "opener", "updater", "process"};
  // Only the first nine names are fixed and more may follow. The check must stop the test, since a
  // shorter list would make the range below run past its end.
  ASSERT_GE(names.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + expected.size()), expected);
}

TEST(Startup, DownloadStateIsRegisteredOnceAndASecondValueIsRefused) {
  dw::ManagedState state;
  dw::register_download_state(state);
  EXPECT_NE(state.get<dw::downloads::DownloadManager>(), nullptr);
  // manage returns false for a type that already has a value.
  EXPECT_FALSE(state.manage(std::make_shared<dw::downloads::DownloadManager>()));
}

TEST(Startup, RunOpensTheConfiguredWindowThenRunsTheLoop) {
  // Declared outside the factory because run owns the host, and the record is read after run has
  // returned.
  HostRecord record;
  record.data_dir = temp_dir();
  int status = dw::run([&](std::string&) { return std::make_unique<FakeWindowHost>(record); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(record.calls, (std::vector<std::string>{"open_windows", "run_loop"}));
  EXPECT_EQ(record.window_labels, (std::vector<std::string>{"main"}));
}

TEST(StartupDeathTest, AWindowSystemThatCannotStartIsFatalWithStatus101) {
  // The statement runs in a child process, and the text is matched against what that process
  // writes to stderr.
  EXPECT_EXIT(dw::run([](std::string& error) -> std::unique_ptr<dw::WindowHost> {
                error = "no display";
                return nullptr;
              }),
              ::testing::ExitedWithCode(101), "no display");
}

TEST(StartupDeathTest, AWindowThatFailsToOpenIsFatalWithStatus101) {
  EXPECT_EXIT(
      {
        HostRecord record;
        record.data_dir = temp_dir();
        dw::run([&](std::string&) {
          auto host = std::make_unique<FakeWindowHost>(record);
          // The host reports this text from open_windows, and it must show up in the fatal
          // message.
          host->open_error = "window refused";
          return host;
        });
      },
      ::testing::ExitedWithCode(101), "failed while running: window refused");
}

}  // namespace
