// The proxy's access token on native downloads: a relayed medium is served
// only with it, and it must never reach another host. It goes along only on a
// request whose origin (scheme, host, port) is the proxy's own, a redirect
// hop included.
#pragma once

#include <optional>
#include <string>

#include "core/net/message.h"

namespace dw::downloads {

inline constexpr const char* kProxyTokenHeader = "X-App-Token";

// Whether two absolute http(s) URLs or origins share scheme, host and port
// (default ports filled in, host without case). False when either does not parse.
bool same_origin(const std::string& url, const std::string& origin);

// The headers of one request or redirect hop: the token when `url` lies on
// `proxy_origin`, else none.
net::HeaderList token_headers(const std::string& url, const std::string& proxy_origin,
                          const std::optional<std::string>& token);

}  // namespace dw::downloads
