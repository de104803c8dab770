// One download: a GET streamed into a temporary file beside the destination,
// progress at most every 120 ms plus a final one, then the file takes its
// final name. Reports only through the download events.
#pragma once

#include <optional>
#include <string>

#include "downloads/cancel_token.h"
#include "downloads/download_manager.h"

namespace dw::downloads {

struct DownloadJob {
  DownloadManager manager;
  std::string id;
  std::string url;
  std::string dest_path;
  CancelToken token;  // the task's own handle of the token recorded under id
  std::optional<std::string> proxy_token;  // sent only to the proxy's origin
};

// Runs the whole download on the calling thread.
void download_task(DownloadJob job);

}  // namespace dw::downloads
