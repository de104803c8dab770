// Where a download may write: an absolute path without "..", inside the
// user's Downloads folder or a folder the user chose in the folder dialog.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace dw::downloads {

struct DestinationRoots {
  std::optional<std::string> downloads_folder;
  std::set<std::string> chosen_folders;
};

// Empty when the destination is allowed, else the reason.
std::string check_destination(const std::string& dest_path, const DestinationRoots& roots);

}  // namespace dw::downloads
