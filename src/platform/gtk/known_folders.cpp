/*
 * Turns folder kinds into paths by asking GLib, and builds per-application data and cache paths
 * from an identifier. Looking up a known folder only computes a path, while the two application
 * paths also have their directory created on the way out.
 */
#include "platform/gtk/known_folders.h"

#include <glib.h>
#include <glib/gstdio.h>

namespace dw::gtk {

namespace {
std::string ensure_dir(const std::string& path) {
  // Parents are made too. Mode 0700 applies only to folders created here; one that already exists
  // keeps its mode.
  g_mkdir_with_parents(path.c_str(), 0700);
  return path;
}
std::optional<std::string> special(GUserDirectory dir, const char* fallback_name) {
  // GLib owns this string, so it is copied. Null means no such folder is configured, and the
  // fallback is then joined to the home directory, as in "/home/u" + "/" + "Music", without
  // checking that it exists.
  if (const char* p = g_get_user_special_dir(dir)) return std::string(p);
  if (!fallback_name) return std::nullopt;
  return std::string(g_get_home_dir()) + "/" + fallback_name;
}
}  // namespace

std::optional<std::string> known_folder_path(KnownFolder which) {
  switch (which) {
    case KnownFolder::Home: return std::string(g_get_home_dir());
    case KnownFolder::Download: return special(G_USER_DIRECTORY_DOWNLOAD, "Downloads");
    case KnownFolder::Document: return special(G_USER_DIRECTORY_DOCUMENTS, "Documents");
    case KnownFolder::Picture: return special(G_USER_DIRECTORY_PICTURES, "Pictures");
    case KnownFolder::Video: return special(G_USER_DIRECTORY_VIDEOS, "Videos");
    case KnownFolder::Audio: return special(G_USER_DIRECTORY_MUSIC, "Music");
    case KnownFolder::Desktop: return special(G_USER_DIRECTORY_DESKTOP, "Desktop");
    case KnownFolder::Data: return std::string(g_get_user_data_dir());
    case KnownFolder::Config: return std::string(g_get_user_config_dir());
    case KnownFolder::Cache: return std::string(g_get_user_cache_dir());
    case KnownFolder::Temp: return std::string(g_get_tmp_dir());
  }
  // Reached only by a value outside the listed cases.
  return std::nullopt;
}

std::string app_data_path(const std::string& identifier) {
  return ensure_dir(std::string(g_get_user_data_dir()) + "/" + identifier);
}

std::string app_cache_path(const std::string& identifier) {
  return ensure_dir(std::string(g_get_user_cache_dir()) + "/" + identifier);
}

}  // namespace dw::gtk
