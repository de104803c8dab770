/*
 * Turns the generated configuration constants into the AppContext the program runs on, and parses
 * and prints version text. build_app_context copies the constants into strings the context owns
 * and sends the version through SemanticVersion::parse. That parser is strict and throws
 * std::invalid_argument, so a malformed configured version means no context is returned at all.
 */
#include "host/app_context.h"

#include <charconv>
#include <stdexcept>

#include "dw_config.gen.h"

namespace dw {

namespace {
// Accepts plain decimal digits only: "0" and "10" pass, while "", "01", "+1" and "1x" throw, as
// does a number beyond 64 bits. `whole` serves just the error text.
std::uint64_t parse_number(const std::string& part, const std::string& whole) {
  if (part.empty() || (part.size() > 1 && part[0] == '0'))
    throw std::invalid_argument("invalid version: " + whole);
  std::uint64_t n = 0;
  auto [p, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
  if (ec != std::errc() || p != part.data() + part.size()) throw std::invalid_argument("invalid version: " + whole);
  return n;
}
}  // namespace

SemanticVersion SemanticVersion::parse(const std::string& text) {
  SemanticVersion v;
  std::string core = text;
  // The build part is cut off first because it may hold dashes itself: "1.2.3+a-b" has the build
  // "a-b" and no pre-release.
  if (auto plus = core.find('+'); plus != std::string::npos) {
    v.build = core.substr(plus + 1);
    core.resize(plus);
  }
  // Splits at the first dash, so "1.2.3-rc-1" keeps "rc-1" whole.
  if (auto dash = core.find('-'); dash != std::string::npos) {
    v.pre_release = core.substr(dash + 1);
    core.resize(dash);
    if (v.pre_release.empty()) throw std::invalid_argument("invalid version: " + text);
  }
  auto d1 = core.find('.');
  // Without a first dot the search is skipped, since npos + 1 would wrap to 0 and start over.
  // Exactly two dots must be found.
  auto d2 = d1 == std::string::npos ? d1 : core.find('.', d1 + 1);
  if (d1 == std::string::npos || d2 == std::string::npos || core.find('.', d2 + 1) != std::string::npos)
    throw std::invalid_argument("invalid version: " + text);
  v.major = parse_number(core.substr(0, d1), text);
  v.minor = parse_number(core.substr(d1 + 1, d2 - d1 - 1), text);
  v.patch = parse_number(core.substr(d2 + 1), text);
  return v;
}

std::string SemanticVersion::to_string() const {
  std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre_release.empty()) s += "-" + pre_release;
  if (!build.empty()) s += "+" + build;
  return s;
}

AppContext build_app_context(assets::EmbeddedAssetTable table) {
  AppContext ctx;
  AppConfig& c = ctx.app_config;
  c.product_name = std::string(config::kProductName);
  c.version_text = std::string(config::kVersion);
  c.identifier = std::string(config::kIdentifier);
  for (const auto& w : config::kWindows) {
    c.windows.push_back(WindowSettings{std::string(w.label), std::string(w.page), std::string(w.title), w.width,
                                       w.height, w.min_width, w.min_height, w.resizable, w.maximizable,
                                       w.minimizable, w.closable, w.centered, w.visible, w.focused,
                                       w.decorations, w.file_drop});
  }
  c.content_security_policy = std::string(config::kContentSecurityPolicy);
  c.frontend_dir = std::string(config::kFrontendDir);
  c.dev_server_url = std::string(config::kDevServerUrl);
  for (auto icon : config::kBundleIcons) c.bundle_icons.emplace_back(icon);
  // The updater's settings are stored as JSON under its own key in service_settings, not as typed
  // fields of AppConfig.
  nlohmann::json endpoints = nlohmann::json::array();
  for (auto e : config::kUpdaterEndpoints) endpoints.push_back(std::string(e));
  nlohmann::json updater = nlohmann::json::object();
  updater["endpoints"] = std::move(endpoints);
  updater["pubkey"] = std::string(config::kUpdaterPubkey);
  c.service_settings = nlohmann::json::object();
  c.service_settings["updater"] = std::move(updater);

  ctx.package_info.display_name = std::string(config::kProductName);
  ctx.package_info.package_version = SemanticVersion::parse(std::string(config::kVersion));
  ctx.package_info.authors = std::string(config::kAuthors);
  ctx.package_info.description = std::string(config::kDescription);
  ctx.package_info.package_name = std::string(config::kPackageName);

  // Only the address is kept, so the icon has to outlive the context.
  ctx.default_window_icon = &default_window_icon();
  ctx.authority = authority::CommandAuthority::from_config();
  ctx.assets = std::make_unique<assets::EmbeddedAssetTable>(table);
  return ctx;
}

}  // namespace dw
