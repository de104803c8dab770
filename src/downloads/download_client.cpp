/*
 * Builds a client in a fixed order: libcurl's global set-up, the share handle, then its lock
 * callbacks and the caches it holds. Handles from new_request attach to that share, so transfers
 * on several threads reach the caches through lock and unlock. The caller owns each handle and
 * must clean it up before the client goes, because libcurl won't free a share still in use.
 */
#include "downloads/download_client.h"

namespace dw::downloads {
namespace {

// The static is initialised once, even when threads race here, and a failure is kept for later
// callers too.
CURLcode global_init_result() {
  static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
  return result;
}

}  // namespace

std::shared_ptr<DownloadClient> DownloadClient::create(const TransferLimits& limits, std::string& error) {
  if (CURLcode rc = global_init_result(); rc != CURLE_OK) {
    error = std::string("failed to initialise the HTTP client: ") + curl_easy_strerror(rc);
    return nullptr;
  }
  std::shared_ptr<DownloadClient> client(new DownloadClient(limits));
  client->share_ = curl_share_init();
  if (!client->share_) {
    error = "failed to create the HTTP client's share handle";
    return nullptr;
  }
  curl_share_setopt(client->share_, CURLSHOPT_LOCKFUNC, &DownloadClient::lock);
  curl_share_setopt(client->share_, CURLSHOPT_UNLOCKFUNC, &DownloadClient::unlock);
  // A raw pointer is enough: the client can't be copied, so its address holds as long as the share
  // does.
  curl_share_setopt(client->share_, CURLSHOPT_USERDATA, client.get());
  curl_share_setopt(client->share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(client->share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  return client;
}

DownloadClient::~DownloadClient() {
  if (share_) curl_share_cleanup(share_);
}

void DownloadClient::lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
  static_cast<DownloadClient*>(self)->locks_[data].lock();
}

void DownloadClient::unlock(CURL*, curl_lock_data data, void* self) {
  static_cast<DownloadClient*>(self)->locks_[data].unlock();
}

CURL* DownloadClient::new_request(const std::string& url) const {
  CURL* easy = curl_easy_init();
  if (!easy) return nullptr;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_SHARE, share_);
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, limits_.max_redirects);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, limits_.connect_timeout_s);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, limits_.low_speed_limit);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, limits_.low_speed_time_s);
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, limits_.buffer_size);
  // Without this libcurl may use signals for timeouts, which is unsafe with several threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  return easy;
}

}  // namespace dw::downloads
