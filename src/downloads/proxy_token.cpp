/*
 * Decides for each URL whether the access token goes along: libcurl's parser takes both URLs apart
 * and the parts are compared, so a host that merely begins like the proxy's does not match.
 */
#include "downloads/proxy_token.h"

#include <algorithm>
#include <cctype>

#include <curl/curl.h>

namespace dw::downloads {
namespace {

struct Origin {
  std::string scheme, host, port;
};

std::optional<Origin> origin_of(const std::string& url) {
  CURLU* u = curl_url();
  if (!u) return std::nullopt;
  std::optional<Origin> out;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char *scheme = nullptr, *host = nullptr, *port = nullptr;
    // CURLU_DEFAULT_PORT fills in a port the URL leaves out: an https URL without one yields "443"
    // and so equals the same URL with ":443" spelled out.
    if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
      // Copies the three strings, so they can be freed below on success and failure alike.
      Origin o{scheme, host, port};
      std::transform(o.host.begin(), o.host.end(), o.host.begin(), [](unsigned char c) { return std::tolower(c); });
      if (o.scheme == "http" || o.scheme == "https") out = std::move(o);
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
  }
  curl_url_cleanup(u);
  return out;
}

}  // namespace

bool same_origin(const std::string& url, const std::string& origin) {
  const auto a = origin_of(url);
  const auto b = origin_of(origin);
  // Two URLs that both fail to parse do not count as equal.
  return a && b && a->scheme == b->scheme && a->host == b->host && a->port == b->port;
}

net::HeaderList token_headers(const std::string& url, const std::string& proxy_origin,
                              const std::optional<std::string>& token) {
  if (!token || token->empty() || proxy_origin.empty() || !same_origin(url, proxy_origin)) return {};
  // A token that could end the header line is no token.
  if (token->find_first_of("\r\n") != std::string::npos || token->find('\0') != std::string::npos) return {};
  return {{kProxyTokenHeader, *token}};
}

}  // namespace dw::downloads
