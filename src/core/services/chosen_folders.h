// The host's own record of the folders the user chose in the folder dialog,
// kept in its data folder ("download-folders.json"), so that a download
// folder chosen once keeps working after a restart. Only what the dialog
// itself answered ever goes in; the page cannot add to it.
#pragma once

#include <string>
#include <vector>

namespace dw::services {

inline constexpr const char* kChosenFoldersFile = "download-folders.json";
// The newest folders kept; an older one falls out.
inline constexpr std::size_t kMaxChosenFolders = 64;

// The absolute folders of the record, oldest first; nothing when there is no
// record or it does not parse.
std::vector<std::string> read_chosen_folders(const std::string& record_path);

// Adds the folder as the newest entry (moving it when present) and saves the
// record atomically. Empty on success, else the reason.
std::string remember_chosen_folder(const std::string& record_path, const std::string& folder);

// Grants every folder of the record for this run (PathGrants).
void grant_remembered_folders(const std::string& record_path);

}  // namespace dw::services
