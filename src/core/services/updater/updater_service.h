// The "updater" service: checks the update feed, downloads the package with
// progress events, verifies its minisign signature and puts it in place of
// the running executable. A package is installed only when its signed trusted
// comment names the version the feed offers ("version:<version>"), so an old
// package, however well signed, cannot pass for a newer one.
//
//   check                              -> null | {rid, currentVersion, version, date, body, rawJson}
//   download_and_install {rid, onEvent} -> null once the new executable is in place
//   download {rid, onEvent}             -> null; the verified package is held for `install`
//   install {rid}                       -> null; installs what `download` holds
//
// Progress goes out as "updater://progress" events {channel, event, data}:
// "Started" {contentLength | null}, "Progress" {chunkLength} per piece, "Finished".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/ipc/service.h"
#include "core/services/updater/feed.h"
#include "core/services/updater/http_fetch.h"

namespace dw {
class Platform;
}

namespace dw::updater {

using EventSink = std::function<void(std::string_view name, const nlohmann::json& payload)>;
// Runs one command's work away from the caller's thread (tests run it inline).
using TaskRunner = std::function<void(std::function<void()>)>;

inline constexpr std::string_view kProgressEvent = "updater://progress";

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // feed addresses, tried in order
  std::string pubkey;                  // Base64 of the two-line public-key text; empty: none configured
  bool allow_insecure = false;         // admit plain-http feeds and packages (demo builds only)
  std::string current_version;         // the running build's version
  std::string target = current_target();
  std::uint64_t max_package_bytes = std::uint64_t{256} << 20;  // larger packages are refused
  std::string download_dir;            // where the package is streamed; empty: the temporary folder
};

class UpdaterService : public ipc::Service {
 public:
  // run defaults to the shell's task pool.
  UpdaterService(UpdaterSettings settings, std::string executable_path, EventSink emit, HttpFetch fetch,
                 TaskRunner run = {});
  std::string_view name() const override { return "updater"; }
  bool handle(std::string_view command, ipc::Call& call) override;

  struct State;

 private:
  std::shared_ptr<State> state_;
  TaskRunner run_;
};

}  // namespace dw::updater

namespace dw {

// The service of this build: the generated configuration's feed, key and
// insecure-feed flag, the version, libcurl, the platform's events and the
// executable that /proc/self/exe names at start-up.
std::unique_ptr<ipc::Service> make_updater_service(Platform& platform);

}  // namespace dw
