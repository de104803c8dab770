/*
 * Finds the extension module folder and checks, entry by entry, that others cannot change it. Both
 * checks share entry_refusal, and the first problem met is returned as text, an empty string
 * meaning none.
 */
#include "app/module_folder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace dw {

namespace {

// "" when the entry is the current user's or root's and no one else may write it.
std::string entry_refusal(const std::string& path, const struct stat& st) {
  if (st.st_uid != geteuid() && st.st_uid != 0) return path + " belongs to another user";
  // Either bit is enough: mode 0775 is refused, 0755 passes.
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return path + " is writable by others";
  return {};
}

bool is_directory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string find_module_folder(const std::string& exe_dir) {
  for (const char* candidate : {kModuleFolderBeside, kModuleFolderInstalled}) {
    std::string path = exe_dir + "/" + candidate;
    if (is_directory(path)) return path;
  }
  return {};
}

std::string module_folder_refusal(const std::string& folder) {
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) return folder + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return folder + " is not a folder";
  if (auto why = entry_refusal(folder, st); !why.empty()) return why;
  // Closes the folder on every return below, including those from inside the loop.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return folder + ": " + std::strerror(errno);
  while (dirent* e = readdir(dir.get())) {
    std::string name = e->d_name;
    // The folder itself was checked above, and its parent is not part of what gets loaded.
    if (name == "." || name == "..") continue;
    std::string path = folder + "/" + name;
    struct stat entry {};
    // An entry that cannot be examined, such as a dangling link, refuses the whole folder.
    if (stat(path.c_str(), &entry) != 0) return path + ": " + std::strerror(errno);
    if (auto why = entry_refusal(path, entry); !why.empty()) return why;
  }
  return {};
}

}  // namespace dw
