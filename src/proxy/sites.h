// The six sources as the proxy knows them: their names in messages, the host
// keys their data and media live on, the relay's site segments, and the
// headers each site wants (the same Referer and User-Agent rules the page
// applies to the sites' own hosts). Hosts are named by the configuration's
// host keys; the origins behind them are handed in, so a test build points
// every key at a loopback fixture.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "proxy/http_types.h"

namespace dw::proxy {

struct SourceInfo {
  std::string_view id;            // the page's `source` value
  std::string_view name;          // for messages: "Kohlchan"
  std::string_view data_host;     // the host key its board lists, catalogs and threads come from
};

// Null for an id that is not one of the six.
const SourceInfo* find_source(std::string_view id);
const SourceInfo& default_source();  // 4chan

// Host key -> origin ("https://lainchan.org", "http://127.0.0.1:28807").
class SiteOrigins {
 public:
  SiteOrigins() = default;
  explicit SiteOrigins(std::map<std::string, std::string, std::less<>> origins) : origins_(std::move(origins)) {}
  void set(std::string key, std::string origin) { origins_[std::move(key)] = std::move(origin); }
  // Empty when the key has no origin.
  std::string origin(std::string_view key) const;
  // The host (and port) of a key's origin, for messages: "lainchan.org".
  std::string authority(std::string_view key) const;
  // The key whose origin this is; empty when none is.
  std::string key_of(std::string_view origin) const;

 private:
  std::map<std::string, std::string, std::less<>> origins_;
};

// The request headers for one host key: the engine's own first, then the
// site's Referer and User-Agent where none is set; a site that wants no
// particular User-Agent gets the product's honest one.
Headers site_headers(std::string_view host_key, const SiteOrigins& origins, std::string_view product_user_agent,
                     Headers engine_headers = {});

// A relay request resolved: the one URL it may fetch, the host key it is on
// and the origins every redirect hop must stay on.
struct RelayTarget {
  const SourceInfo* source = nullptr;
  std::string host_key;
  std::string url;
  std::vector<std::string> scope;  // origins of the site's hosts
};

struct RelayRefusal {
  int status;
  std::string message;
};

// `site` is the segment after "img/"; `rest` everything after its "/" (path
// and query as the page sent them, unchanged).
struct RelayResolution {
  std::optional<RelayTarget> target;
  std::optional<RelayRefusal> refusal;
};
RelayResolution resolve_relay(std::string_view site, std::string_view rest, const SiteOrigins& origins);

// The browser User-Agent the page's own requests to these sites carry.
inline constexpr std::string_view kBrowserUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/121.0.0.0 "
    "Safari/537.36";

}  // namespace dw::proxy
