/*
 * Chooses the painting mode from an exact override or else from a flag the caller supplies, which
 * the folder probe here can provide.
 */
#include "app/compositing.h"

#include <dirent.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace dw {

Compositing choose_compositing(const char* requested, bool gpu_render_node) {
  if (requested && std::strcmp(requested, "layers") == 0) return Compositing::kLayers;
  if (requested && std::strcmp(requested, "none") == 0) return Compositing::kNone;
  return gpu_render_node ? Compositing::kLayers : Compositing::kNone;
}

bool gpu_render_node_available(const char* dri_folder) {
  DIR* dir = opendir(dri_folder);
  if (!dir) return false;
  bool found = false;
  while (dirent* entry = readdir(dir)) {
    if (std::strncmp(entry->d_name, "renderD", 7) != 0) continue;
    std::string path = std::string(dri_folder) + "/" + entry->d_name;
    // A node this user may not read and write is passed over, so a later one can still count.
    if (access(path.c_str(), R_OK | W_OK) == 0) {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

}  // namespace dw
