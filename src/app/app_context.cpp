/*
 * Gathers the generated configuration constants into one AppContext that owns its strings.
 * build_app_context fills the settings first, then the package information, and last the icon,
 * authority and asset table. The version goes in twice, as plain text and parsed through
 * SemanticVersion, so a version the updater's parser rejects throws and no context is returned.
 */
#include "app/app_context.h"

#include <stdexcept>

#include "dw_config.gen.h"
#include "core/services/updater/version.h"

namespace dw {

SemanticVersion SemanticVersion::parse(const std::string& text) {
  // The updater's parser decides what a version is; only the build metadata,
  // which it ignores, is kept here for the text form.
  auto parsed = updater::parse_version(text);
  if (!parsed) throw std::invalid_argument("invalid version: " + text);
  SemanticVersion v;
  v.major = parsed->major;
  v.minor = parsed->minor;
  v.patch = parsed->patch;
  // Puts the dots back between the identifiers: "beta" and "1" become "beta.1", with no dot before
  // the first.
  for (const auto& id : parsed->pre) v.pre_release += (v.pre_release.empty() ? "" : ".") + id;
  // Splits at the first plus, so "1.2.3+abc" keeps "abc"; to_string adds the plus again.
  if (auto plus = text.find('+'); plus != std::string::npos) v.build = text.substr(plus + 1);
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
    // Filled by position, so the order must match the fields of WindowSettings; two swapped flags
    // would still compile.
    c.windows.push_back(WindowSettings{std::string(w.label), std::string(w.page), std::string(w.title), w.width,
                                       w.height, w.min_width, w.min_height, w.resizable, w.maximizable,
                                       w.minimizable, w.closable, w.centered, w.visible, w.focused,
                                       w.decorations, w.file_drop});
  }
  c.content_security_policy = std::string(config::kContentSecurityPolicy);
  c.frontend_dir = std::string(config::kFrontendDir);
  c.dev_server_url = std::string(config::kDevServerUrl);
  for (auto icon : config::kBundleIcons) c.bundle_icons.emplace_back(icon);
  // Starts as an array so that an empty endpoint list is written as [] and not as null.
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

  // Only the address is kept, so the icon must outlive the context.
  ctx.default_window_icon = &default_window_icon();
  ctx.authority = authority::CommandAuthority::from_config();
  // The unique_ptr makes AppContext movable but not copyable.
  ctx.assets = std::make_unique<assets::EmbeddedAssetTable>(table);
  return ctx;
}

}  // namespace dw
