// Random version-4 UUIDs in their 36-character lower-case text form.
#pragma once

#include <string>

namespace dw::downloads {

// Needs libsodium initialised (DownloadManager::create does it).
std::string random_uuid_v4();

}  // namespace dw::downloads
