// Answers one request of the web view for the app's own origin from the
// embedded table. Pure: a URL in, status, headers and body out.
#include "core/assets/asset_table.h"
#include "core/assets/content_type.h"
#include "core/assets/csp_header.h"
#include "core/assets/request_name.h"
#include "core/assets/utf8_lossy.h"

#include <array>

namespace dw::assets {

namespace {

// The app's scheme with our own host and nothing else: "driftwell://evil/" and
// "driftwell://localhost.evil/" are other origins and get no page.
bool is_own_origin(std::string_view url, std::string_view app_origin) {
  if (!url.starts_with(app_origin)) return false;
  if (url.size() == app_origin.size()) return true;
  const char next = url[app_origin.size()];
  return next == '/' || next == '?' || next == '#';
}

}  // namespace

AssetResponse serve_asset(const EmbeddedAssetTable& table, std::string_view url, std::string_view policy,
                          std::string_view app_origin) {
  if (!is_own_origin(url, app_origin)) {
    AssetResponse refused;
    refused.status = 403;
    refused.headers.emplace_back("Access-Control-Allow-Origin", std::string(app_origin));
    refused.headers.emplace_back("Content-Type", "text/plain");
    const std::string text = "only " + std::string(app_origin) + " is served";
    refused.body.assign(text.begin(), text.end());
    return refused;
  }
  const std::string name = request_name(url, app_origin);

  // The name itself, then a page's document, a folder's index, and the app's
  // document, so that every route of the page loads the page.
  const std::array<std::string, 4> candidates = {name_to_key(name), name_to_key(name + ".html"),
                                                 name_to_key(name + "/index.html"), "/index.html"};
  std::string served_key;
  std::optional<std::vector<std::uint8_t>> bytes;
  for (const std::string& key : candidates) {
    bytes = table.get(key);
    if (bytes) {
      served_key = key;
      break;
    }
  }

  AssetResponse res;
  res.headers.emplace_back("Access-Control-Allow-Origin", std::string(app_origin));
  if (!bytes) {
    res.status = 500;
    res.headers.emplace_back("Content-Type", "text/plain");
    const std::string text = "asset not found: " + name;
    res.body.assign(text.begin(), text.end());
    return res;
  }

  res.status = 200;
  res.headers.emplace_back("Content-Type", std::string(content_type_for(*bytes, name)));
  if (served_key.ends_with(".html")) {
    const std::string text =
        utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    res.headers.emplace_back("Content-Security-Policy", build_policy_header(policy, table.digests_for(served_key)));
    res.body.assign(text.begin(), text.end());
  } else {
    res.body = std::move(*bytes);
  }
  return res;
}

}  // namespace dw::assets
