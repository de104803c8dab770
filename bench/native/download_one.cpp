// Downloads one URL to one file through the DownloadManager, as the app does,
// and prints how much the process's resident memory grew while it ran.
//   bench_download_one <url> <absolute destination>
// Prints "rss_growth_kib=<n> downloaded_bytes=<n>"; exit 0 when completed.
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>

#include "downloads/download_manager.h"

namespace {

// Finds the line that starts with the field name and its colon and parses what follows: "VmRSS:
// 9000 kB" gives 9000, since stol skips the leading blanks and stops at the unit. Gives -1 when no
// line matches.
long status_kib(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <url> <absolute destination>\n", argv[0]);
    return 2;
  }
  const std::string url = argv[1], dest = argv[2];

  std::mutex mu;
  std::condition_variable cv;
  std::optional<nlohmann::json> final_payload;
  std::string final_name;
  dw::PathGrants grants;
  dw::downloads::DownloadEnvironment env;
  // The callback holds references to main's locals. They are declared before the manager, so they
  // are destroyed after it.
  env.emit = [&](std::string_view name, nlohmann::json payload) {
    // Progress is dropped here because the first payload stored ends the wait in main; every other
    // event counts as final.
    if (name == dw::downloads::kProgressEvent) return;
    std::lock_guard<std::mutex> lock(mu);
    final_name = name;
    final_payload = std::move(payload);
    cv.notify_all();
  };
  const std::string folder = std::filesystem::path(dest).parent_path().string();
  env.downloads_folder = [folder] { return std::optional<std::string>(folder); };
  env.grants = &grants;
  std::string error;
  auto manager = dw::downloads::DownloadManager::create(std::move(env), error);
  if (!manager) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 101;
  }

  const long rss_before = status_kib("VmRSS");
  dw::downloads::downloads_start(*manager, url, dest, std::string("bench"));
  std::unique_lock<std::mutex> lock(mu);
  // The predicate also covers a final event that arrived before this wait began, whose notify
  // would otherwise be missed.
  cv.wait(lock, [&] { return final_payload.has_value(); });
  // VmHWM is the peak resident size, so memory already released by now still counts: 9000 before
  // and a peak of 10500 print a growth of 1500.
  const long peak = status_kib("VmHWM");

  std::uintmax_t size = 0;
  std::error_code ec;
  if (final_name == dw::downloads::kCompletedEvent) size = std::filesystem::file_size(dest, ec);
  std::printf("rss_growth_kib=%ld downloaded_bytes=%ju\n", peak - rss_before, size);
  if (final_name != dw::downloads::kCompletedEvent) {
    std::fprintf(stderr, "%s %s\n", final_name.c_str(), final_payload->dump().c_str());
    return 1;
  }
  return 0;
}
