// A loopback server, a temporary Downloads folder, a manager that sends its
// events to a recorder, and helpers to start a download and wait for its end.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/authority/http_scope.h"
#include "downloads/download_manager.h"
#include "downloads/part_files.h"
#include "downloads/event_recorder.h"
#include "downloads/download_server.h"

namespace dw::test {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// Polls until pred holds (bounded); true when it did.
template <typename Pred>
bool eventually(Pred pred, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/dw-downloads-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = fs::canonical(tmpl);
    downloads_ = root_ / "Downloads";
    fs::create_directories(downloads_);
    manager_ = make_manager({});
  }

  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  downloads::DownloadManager make_manager(downloads::TransferLimits limits) {
    downloads::DownloadEnvironment env;
    env.emit = events_.sink();
    env.downloads_folder = [dir = downloads_.string()] { return std::optional<std::string>(dir); };
    env.grants = &grants_;
    env.limits = limits;
    env.proxy_origin = proxy_origin_;
    env.http_scope = http_scope({server_.url("/**")});
    std::string error;
    auto manager = downloads::DownloadManager::create(std::move(env), error);
    EXPECT_TRUE(manager) << error;
    return *manager;
  }

  // The HTTP URL scope of these patterns, tested as the HTTP service tests it.
  net::ScopeCheck http_scope(std::vector<std::string> patterns) {
    for (const auto& p : extra_scope_) patterns.push_back(p);
    authority::ResolvedScope scope;
    for (const auto& p : patterns) scope.allow.push_back(nlohmann::json{{"url", p}});
    return [scope](const authority::Url& url) { return authority::http_scope_refusal(scope, url); };
  }

  // The temporary files beside `dest` that downloads name as theirs.
  std::vector<fs::path> part_files_of(const fs::path& dest) const {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(dest.parent_path()))
      if (downloads::is_part_name_of(entry.path().filename().string(), dest.filename().string()))
        out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
  }

  std::string start(const std::string& path, const fs::path& dest, std::optional<std::string> id = {}) {
    return downloads::downloads_start(manager_, server_.url(path), dest.string(), std::move(id));
  }

  // The final event of a download, which must come.
  RecordedEvent final_event(const std::string& id) {
    auto e = events_.wait_final(id);
    if (!e) ADD_FAILURE() << "no final event for " << id;
    return e.value_or(RecordedEvent{});
  }

  fs::path root_, downloads_;
  std::string proxy_origin_;
  std::vector<std::string> extra_scope_;  // scope patterns beside the server's own
  PathGrants grants_;
  EventRecorder events_;
  DownloadServer server_;
  downloads::DownloadManager manager_;
};

}  // namespace dw::test
