/*
 * Keeps the fixed tables of sources and relay sites, and turns host keys into the headers and URLs
 * a request needs. SiteOrigins links a key to its address; a key without an origin yields an empty
 * string, which the code here tests for before building on it. resolve_relay checks the path a
 * page sent, picks the host key from the site's row, and builds the URL on that key's origin, so
 * the page never supplies the host itself. site_headers takes the same host keys and adds only
 * headers not already there.
 */
#include "proxy/sites.h"

#include <array>

#include "core/authority/url.h"
#include "core/authority/url_encoding.h"

namespace dw::proxy {
namespace {

// The order matters to default_source, which returns the first row. The rows have static storage,
// so pointers from find_source stay valid for the whole run.
constexpr std::array<SourceInfo, 6> kSources = {{
    {"4chan", "4chan", "fourchanApi"},
    {"8kun", "8kun", "eightkun"},
    {"lainchan", "Lainchan", "lainchan"},
    {"endchan", "Endchan", "endchan"},
    {"kohlchan", "Kohlchan", "kohlchan"},
    {"2chan", "2chan/Futaba", "twochanMay"},
}};

struct RelaySite {
  std::string_view segment;
  std::string_view source;
  std::array<std::string_view, 3> hosts;  // empty entries unused
};

// A site without a row here, such as 4chan, is refused with a 400. The first host in a row is the
// one used when no rule in resolve_relay picks another.
constexpr std::array<RelaySite, 5> kRelaySites = {{
    {"8kun", "8kun", {"eightkun", "eightkunMedia", ""}},
    {"lainchan", "lainchan", {"lainchan", "", ""}},
    {"endchan", "endchan", {"endchan", "", ""}},
    {"kohlchan", "kohlchan", {"kohlchan", "", ""}},
    {"2chan", "2chan", {"twochanMay", "twochanImg", "twochanDat"}},
}};

// 2chan's board servers by the first segment of a relayed path.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kTwochanServers = {{
    {"may", "twochanMay"}, {"img", "twochanImg"}, {"dat", "twochanDat"}}};

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Which site a host key belongs to, for its Referer and User-Agent.
enum class SiteKind { FourChan, EightKun, Lainchan, Endchan, Kohlchan, TwoChan, Other };

SiteKind site_of(std::string_view key) {
  // The prefix lets one site cover several keys: "eightkun" and "eightkunMedia" are both EightKun.
  if (starts_with(key, "fourchan")) return SiteKind::FourChan;
  if (starts_with(key, "eightkun")) return SiteKind::EightKun;
  if (key == "lainchan") return SiteKind::Lainchan;
  if (key == "endchan") return SiteKind::Endchan;
  if (key == "kohlchan") return SiteKind::Kohlchan;
  if (starts_with(key, "twochan")) return SiteKind::TwoChan;
  return SiteKind::Other;
}

constexpr std::size_t kMaxRelayPath = 4096;

// A relayed path stays a plain path on the site's host: no empty, "." or ".."
// segment (written plainly or percent-encoded), no backslash, no fragment, no
// control character or space.
bool plain_relay_path(std::string_view rest) {
  if (rest.empty() || rest.size() > kMaxRelayPath) return false;
  if (!authority::is_valid_utf8(rest) || authority::has_control_char(rest)) return false;
  for (char c : rest)
    if (c == ' ' || c == '\\' || c == '#') return false;
  std::string_view path = rest.substr(0, rest.find('?'));
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    // Decoding first means "%2e%2e" is caught as "..", and an encoded slash or backslash shows up
    // inside the segment and is refused below.
    std::string segment = authority::percent_decode(path.substr(start, end - start));
    // An empty last segment is let through, so a path may end in a slash: "a/b/" passes.
    bool last = end == path.size();
    if (segment == "." || segment == "..") return false;
    if (segment.empty() && !last) return false;  // "a//b" or a leading "/"
    if (segment.find('/') != std::string::npos || segment.find('\\') != std::string::npos) return false;
    start = end + 1;
  }
  return !path.empty();
}

}  // namespace

const SourceInfo* find_source(std::string_view id) {
  for (const auto& s : kSources)
    if (s.id == id) return &s;
  return nullptr;
}

const SourceInfo& default_source() { return kSources[0]; }

std::string SiteOrigins::origin(std::string_view key) const {
  auto it = origins_.find(key);
  return it == origins_.end() ? std::string() : it->second;
}

std::string SiteOrigins::authority(std::string_view key) const {
  std::string o = origin(key);
  auto parsed = authority::Url::parse(o);
  if (!parsed) return o;
  std::string text = parsed.url->host();
  if (auto port = parsed.url->explicit_port()) text += ":" + std::to_string(*port);
  return text;
}

std::string SiteOrigins::key_of(std::string_view origin) const {
  // The match is on the exact text, so a trailing slash on one side alone is enough to miss. If
  // two keys share an origin, the first in key order is returned.
  for (const auto& [key, o] : origins_)
    if (o == origin) return key;
  return {};
}

Headers site_headers(std::string_view host_key, const SiteOrigins& origins, std::string_view product_user_agent,
                     Headers headers) {
  auto referer = [&](std::string_view key) {
    std::string o = origins.origin(key);
    if (!o.empty()) add_if_absent(headers, "Referer", o + "/");
  };
  bool browser_agent = false;
  switch (site_of(host_key)) {
    case SiteKind::EightKun: referer("eightkun"); browser_agent = true; break;
    case SiteKind::Lainchan: referer("lainchan"); browser_agent = true; break;
    // Endchan gets a Referer but keeps the product's User-Agent.
    case SiteKind::Endchan: referer("endchan"); break;
    case SiteKind::Kohlchan: referer("kohlchan"); browser_agent = true; break;
    // Requests to all three 2chan hosts carry the origin of twochanMay as their Referer.
    case SiteKind::TwoChan: referer("twochanMay"); browser_agent = true; break;
    case SiteKind::FourChan:
    case SiteKind::Other: break;
  }
  add_if_absent(headers, "User-Agent", browser_agent ? kBrowserUserAgent : product_user_agent);
  return headers;
}

RelayResolution resolve_relay(std::string_view site, std::string_view rest, const SiteOrigins& origins) {
  const RelaySite* relay = nullptr;
  for (const auto& r : kRelaySites)
    if (r.segment == site) relay = &r;
  if (!relay) return {std::nullopt, RelayRefusal{400, "The relay serves no site called \"" + std::string(site) + "\"."}};
  if (!plain_relay_path(rest)) return {std::nullopt, RelayRefusal{400, "The relay takes only plain paths on the site's hosts."}};

  RelayTarget target;
  target.source = find_source(relay->source);
  // Hosts with no origin are left out, so the scope holds no empty entries.
  for (auto key : relay->hosts)
    if (!key.empty() && !origins.origin(key).empty()) target.scope.push_back(origins.origin(key));

  std::string_view path = rest;
  if (relay->segment == "2chan") {
    std::size_t slash = rest.find('/');
    std::string_view server = rest.substr(0, slash);
    // "may/b/src/1.jpg" selects twochanMay and leaves "b/src/1.jpg": the server name only chooses
    // the host and is dropped from the upstream path.
    for (const auto& [name, key] : kTwochanServers)
      if (name == server) target.host_key = std::string(key);
    if (target.host_key.empty() || slash == std::string_view::npos)
      return {std::nullopt, RelayRefusal{404, "A 2chan file is relayed from one of its servers may, img or dat."}};
    path = rest.substr(slash + 1);
    if (path.empty() || path.front() == '?') return {std::nullopt, RelayRefusal{404, "The relay needs a file's path."}};
  } else if (relay->segment == "8kun") {
    // 8kun keeps its file store on the media host and a board's own files on the main host.
    target.host_key = starts_with(rest, "file_store/") ? "eightkunMedia" : "eightkun";
  } else {
    target.host_key = std::string(relay->hosts[0]);
  }
  std::string origin = origins.origin(target.host_key);
  // The site is known but its host has no origin, hence a 502 rather than the 400 for an unknown
  // site.
  if (origin.empty()) return {std::nullopt, RelayRefusal{502, "No address is set for this site's host."}};
  target.url = origin + "/" + std::string(path);
  return {std::move(target), std::nullopt};
}

}  // namespace dw::proxy
