// The HTTP client every download shares: libcurl's global set-up, one share
// handle (DNS cache and TLS sessions) and the transfer settings each request
// gets.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <string>

namespace dw::downloads {

struct TransferLimits {
  long connect_timeout_s = 30;  // connecting, TLS included
  long low_speed_limit = 1;     // bytes per second ...
  long low_speed_time_s = 60;   // ... under which, for this long, a transfer fails
  long max_redirects = 10;
  long buffer_size = 128 * 1024;  // largest block handed to the write callback
};

class DownloadClient {
 public:
  // Nothing on failure, with the reason in `error`.
  static std::shared_ptr<DownloadClient> create(const TransferLimits& limits, std::string& error);
  ~DownloadClient();
  DownloadClient(const DownloadClient&) = delete;
  DownloadClient& operator=(const DownloadClient&) = delete;

  // A new easy handle with the shared settings: GET, http and https only
  // (redirects too), redirects followed, the limits above. Nothing on failure.
  CURL* new_request(const std::string& url) const;

  const TransferLimits& limits() const { return limits_; }

 private:
  explicit DownloadClient(const TransferLimits& limits) : limits_(limits) {}
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self);
  static void unlock(CURL*, curl_lock_data data, void* self);

  TransferLimits limits_;
  CURLSH* share_ = nullptr;
  std::mutex locks_[CURL_LOCK_DATA_LAST];
};

}  // namespace dw::downloads
