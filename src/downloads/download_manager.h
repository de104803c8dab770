// The native download state, one value for the whole run, and the two
// application commands that start and cancel downloads.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "downloads/cancel_token_map.h"
#include "downloads/download_events.h"
#include "core/net/client.h"
#include "core/services/local_origin.h"
#include "core/net/policy.h"
#include "core/services/path_grants.h"

namespace dw::downloads {

// How long a download may wait and how far it follows redirects.
struct TransferLimits {
  long connect_timeout_s = 30;  // connecting, TLS included
  long low_speed_time_s = 60;   // under one byte a second for this long, a transfer fails
  long max_redirects = 10;
  long buffer_size = 128 * 1024;  // largest block handed to the file
};

// What downloads need of the rest of the host, injected so tests need no display.
struct DownloadEnvironment {
  EventSink emit;                                                 // host: Platform::emit_event
  std::function<std::optional<std::string>()> downloads_folder;  // host: known_folder(Download)
  PathGrants* grants = &PathGrants::instance();
  TransferLimits limits;
  std::string proxy_origin;  // where the page's proxy token may go (host: the configured proxy)
  // The HTTP URL scope, as the HTTP service tests it: every download's URL
  // and each of its redirect hops must pass. Empty: every download is refused.
  net::ScopeCheck http_scope;
  // An origin answered in the process (the built-in proxy): a download from
  // it is handed there instead of the network. Null: none.
  std::string local_origin;
  std::shared_ptr<services::LocalOrigin> local;
};

// Copies share the same client, map and environment.
struct DownloadManager {
  net::Client* client = nullptr;  // the host's one HTTP client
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
