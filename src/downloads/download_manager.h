// The native download state, one value for the whole run, and the two
// application commands that start and cancel downloads.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "downloads/cancel_token_map.h"
#include "downloads/download_client.h"
#include "downloads/download_events.h"
#include "core/services/path_grants.h"

namespace dw::downloads {

// What downloads need of the rest of the host, injected so tests need no display.
struct DownloadEnvironment {
  EventSink emit;                                                 // host: Platform::emit_event
  std::function<std::optional<std::string>()> downloads_folder;  // host: known_folder(Download)
  PathGrants* grants = &PathGrants::instance();
  TransferLimits limits;
  std::string proxy_origin;  // where the page's proxy token may go (host: the configured proxy)
};

// Copies share the same client, map and environment.
struct DownloadManager {
  std::shared_ptr<DownloadClient> client;
  std::shared_ptr<CancelTokenMap> cancel_tokens;
  std::shared_ptr<const DownloadEnvironment> env;

  // Nothing when the HTTP client cannot be set up (a fatal start-up error),
  // with the reason in `error`.
  static std::optional<DownloadManager> create(DownloadEnvironment env, std::string& error);

  // The same client and map with another environment.
  DownloadManager with_environment(DownloadEnvironment env) const;
};

// A start under the id of a download that still runs.
struct DownloadIdInUse : std::runtime_error {
  DownloadIdInUse() : std::runtime_error("download id already in use") {}
};

// Starts one download and answers its id at once (a new v4 UUID when none is
// given). Every failure of the download arrives as "downloads://failed"; an id
// that a running download holds throws DownloadIdInUse and starts nothing.
// The proxy token goes along only on requests to the proxy's own origin.
std::string downloads_start(const DownloadManager& manager, std::string url, std::string dest_path,
                            std::optional<std::string> id, std::optional<std::string> proxy_token = std::nullopt);

// Cancels a running download: nothing on success, else "unknown download id".
std::optional<std::string> downloads_cancel(const DownloadManager& manager, const std::string& id);

}  // namespace dw::downloads
