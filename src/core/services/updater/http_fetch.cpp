#include "core/services/updater/http_fetch.h"

#include <memory>
#include <mutex>

#include <curl/curl.h>

#include "dw_config.gen.h"

namespace dw::updater {
namespace {

struct Transfer {
  CURL* handle = nullptr;
  const FetchCallbacks* cb = nullptr;
  bool checked_status = false;
  bool success_status = false;
  bool started = false;
  bool aborted = false;
};

bool is_success(long status) { return status >= 200 && status < 300; }

std::optional<std::uint64_t> content_length(CURL* h) {
  curl_off_t len = -1;
  if (curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len) != CURLE_OK || len < 0) return std::nullopt;
  return static_cast<std::uint64_t>(len);
}

void start(Transfer& t) {
  t.started = true;
  if (t.cb->on_start) t.cb->on_start(content_length(t.handle));
}

size_t on_write(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  size_t n = size * count;
  if (!t.checked_status) {
    long status = 0;
    curl_easy_getinfo(t.handle, CURLINFO_RESPONSE_CODE, &status);
    t.checked_status = true;
    t.success_status = is_success(status);
    if (t.success_status) start(t);
  }
  if (!t.success_status) return n;  // an error page: read and drop it
  if (t.cb->on_chunk && !t.cb->on_chunk(reinterpret_cast<const std::uint8_t*>(data), n)) {
    t.aborted = true;
    return 0;
  }
  return n;
}

}  // namespace

FetchResult curl_fetch(const std::string& url, bool allow_http, const FetchCallbacks& cb) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> h(curl_easy_init(), &curl_easy_cleanup);
  FetchResult result;
  if (!h) {
    result.error = "could not create an HTTP request";
    return result;
  }
  Transfer t;
  t.handle = h.get();
  t.cb = &cb;
  char errbuf[CURL_ERROR_SIZE] = {0};
  const char* protocols = allow_http ? "http,https" : "https";
  static const std::string agent = std::string(dw::config::kProductName) + "/" + std::string(dw::config::kVersion);

  CURL* c = h.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_write);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);

  CURLcode rc = curl_easy_perform(c);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result.status);
  if (rc != CURLE_OK) {
    if (t.aborted) {
      result.error = "the transfer was aborted";
    } else {
      result.error = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
    }
    return result;
  }
  if (is_success(result.status) && !t.started) start(t);  // an empty body
  return result;
}

}  // namespace dw::updater
