// Everything about the application that is fixed when the program is built:
// configuration, package information, the window icon, the command authority
// and the embedded page. Built once per run, read-only afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/window_icon.h"
#include "core/assets/asset_table.h"
#include "core/authority/authority.h"

namespace dw {

struct SemanticVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::string pre_release;
  std::string build;
  // Parses "MAJOR.MINOR.PATCH[-pre][+build]"; throws std::invalid_argument.
  static SemanticVersion parse(const std::string& text);
  std::string to_string() const;
};

struct WindowSettings {
  std::string label, page, title;
  double width = 800, height = 600;
  double min_width = 0, min_height = 0;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool centered = false, visible = true, focused = true, decorations = true, file_drop = true;
};

struct AppConfig {
  std::string product_name;
  std::string version_text;
  std::string identifier;
  std::vector<WindowSettings> windows;
  std::string content_security_policy;
  std::string frontend_dir;
  std::string dev_server_url;
  std::vector<std::string> bundle_icons;
  nlohmann::json service_settings;  // {"updater": {"endpoints": [...], "pubkey": "..."}}
};

struct PackageInfo {
  std::string display_name;
  SemanticVersion package_version;
  std::string authors;
  std::string description;
  std::string package_name;
};

struct AppContext {
  AppConfig app_config;
  PackageInfo package_info;
  const WindowIcon* default_window_icon = nullptr;
  authority::CommandAuthority authority;
  std::unique_ptr<assets::EmbeddedAssetTable> assets;
};

AppContext build_app_context(assets::EmbeddedAssetTable table);

}  // namespace dw
