// The user's folders as GLib knows them (XDG).
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"

namespace dw::gtk {

std::optional<std::string> known_folder_path(KnownFolder which);
// $XDG_DATA_HOME/<identifier>, created when missing.
std::string app_data_path(const std::string& identifier);
// $XDG_CACHE_HOME/<identifier>, created when missing.
std::string app_cache_path(const std::string& identifier);

}  // namespace dw::gtk
