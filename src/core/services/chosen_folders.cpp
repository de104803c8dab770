/*
 * Keeps a JSON list of folders on disk and turns it into grants at start. Remembering a folder
 * reads the list, changes it in memory and rewrites the whole file; granting reads the same list,
 * so both see only entries that pass the reader's tests. No lock is taken between the read and the
 * write.
 */
#include "core/services/chosen_folders.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "core/services/path_grants.h"
#include "core/services/store_file.h"

namespace dw::services {
namespace fs = std::filesystem;

std::vector<std::string> read_chosen_folders(const std::string& record_path) {
  std::ifstream in(record_path, std::ios::binary);
  if (!in) return {};
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  // With exceptions off, bad JSON gives a discarded value, which is no object and so ends as an
  // empty list.
  const nlohmann::json record = nlohmann::json::parse(text, nullptr, false);
  std::vector<std::string> out;
  if (!record.is_object() || !record.contains("folders") || !record["folders"].is_array()) return out;
  for (const auto& entry : record["folders"]) {
    if (!entry.is_string()) continue;
    std::string folder = entry.get<std::string>();
    if (folder.empty() || folder.front() != '/' || folder.find('\0') != std::string::npos) continue;
    if (std::find(out.begin(), out.end(), folder) == out.end()) out.push_back(std::move(folder));
  }
  return out;
}

std::string remember_chosen_folder(const std::string& record_path, const std::string& folder) {
  std::vector<std::string> folders = read_chosen_folders(record_path);
  folders.erase(std::remove(folders.begin(), folders.end(), folder), folders.end());
  folders.push_back(folder);
  // The newest stand at the end, so the surplus goes from the front: of 65 entries, the first one.
  if (folders.size() > kMaxChosenFolders) folders.erase(folders.begin(), folders.end() - kMaxChosenFolders);
  try {
    std::error_code ec;
    fs::create_directories(fs::path(record_path).parent_path(), ec);
    write_store_file_atomically(record_path, nlohmann::json{{"folders", folders}}.dump(2));
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

void grant_remembered_folders(const std::string& record_path) {
  for (const auto& folder : read_chosen_folders(record_path)) {
    std::error_code ec;
    // Resolving fails for a folder that is gone, for instance; the recorded text is then granted
    // as it stands.
    const fs::path canonical = fs::canonical(folder, ec);
    PathGrants::instance().add_chosen_folder(ec ? folder : canonical.string());
  }
}

}  // namespace dw::services
