/*
 * Names, creates and clears the temporary files that downloads write beside their destination. A
 * tag derived from the download id tells apart several downloads to one destination, and a
 * process-wide set records the paths in use. PartFile adds its path on creation and drops it on
 * destruction, while the leftover sweep skips paths in that set; both work under one mutex.
 */
#include "downloads/part_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <set>
#include <vector>

#include "downloads/os_error.h"

namespace dw::downloads {
namespace {

constexpr std::size_t kTagLength = 8;
constexpr unsigned kAttempts = 16;

// The names running downloads have created (or are creating), so that a
// leftover sweep never takes a file that is being written.
std::mutex& held_mutex() {
  static std::mutex mu;
  return mu;
}

// Read or change this only with held_mutex locked.
std::set<std::string>& held() {
  static std::set<std::string> names;
  return names;
}

bool is_tag_char(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); }

std::string hashed_tag(std::string_view id, unsigned attempt) {
  std::uint64_t h = 14695981039346656037ull;  // FNV-1a
  auto mix = [&h](unsigned char c) {
    h ^= c;
    h *= 1099511628211ull;
  };
  for (char c : id) mix(static_cast<unsigned char>(c));
  // The zero byte separates the id from the attempt number, whose bytes follow, lowest first;
  // attempt 0 adds none.
  mix(0);
  for (unsigned a = attempt; a; a >>= 8) mix(static_cast<unsigned char>(a & 0xff));
  static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string tag(kTagLength, '0');
  for (auto& c : tag) {
    c = digits[h % 36];
    h /= 36;
  }
  return tag;
}

}  // namespace

// The first attempt keeps the id recognisable: "AB-12-cd-34-ef" gives "ab12cd34". An id with fewer
// than eight usable characters, or any later attempt, gets a hashed tag.
std::string part_tag(std::string_view id, unsigned attempt) {
  if (attempt == 0) {
    std::string tag;
    for (char c : id) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (is_tag_char(c)) tag.push_back(c);
      if (tag.size() == kTagLength) return tag;
    }
  }
  return hashed_tag(id, attempt);
}

bool is_part_name_of(std::string_view file_name, std::string_view dest_name) {
  constexpr std::string_view suffix = ".part";
  // For "a.zip" the length must be 5 + 1 + 8 + 5 = 19, as in "a.zip.ab12cd34.part". This check
  // also keeps the indexing below in range.
  if (dest_name.empty() || file_name.size() != dest_name.size() + 1 + kTagLength + suffix.size()) return false;
  if (!file_name.starts_with(dest_name) || !file_name.ends_with(suffix)) return false;
  if (file_name[dest_name.size()] != '.') return false;
  for (char c : file_name.substr(dest_name.size() + 1, kTagLength))
    if (!is_tag_char(c)) return false;
  return true;
}

PartFile::~PartFile() {
  if (path_.empty()) return;
  std::lock_guard<std::mutex> lock(held_mutex());
  held().erase(path_);
}

int PartFile::create(std::string& error) {
  for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
    std::string candidate = dest_path_ + "." + part_tag(id_, attempt) + ".part";
    // Held from the lookup through the insert, so a sweep can't find the new file before its path
    // is recorded.
    std::lock_guard<std::mutex> lock(held_mutex());
    if (held().count(candidate)) continue;  // another download of this run writes there
    // O_EXCL makes the open fail on an existing name, so the descriptor always belongs to a new
    // file.
    const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      held().insert(candidate);
      path_ = std::move(candidate);
      return fd;
    }
    if (errno != EEXIST) {
      error = os_error_text(errno);
      return -1;
    }
  }
  error = os_error_text(EEXIST);
  return -1;
}

void remove_leftover_parts(const std::string& dest_path) {
  const std::filesystem::path dest(dest_path);
  const std::string name = dest.filename().string();
  if (name.empty()) return;
  std::string folder = dest.parent_path().string();
  if (folder.empty()) folder = ".";
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> leftovers;
  while (dirent* entry = readdir(dir))
    if (is_part_name_of(entry->d_name, name)) leftovers.emplace_back(entry->d_name);
  closedir(dir);

  std::lock_guard<std::mutex> lock(held_mutex());
  for (const auto& leftover : leftovers) {
    const std::string path = (std::filesystem::path(folder) / leftover).string();
    // A destination without a folder is recorded as "a.zip.ab12cd34.part" but listed here as
    // "./a.zip.ab12cd34.part", so both spellings are looked up.
    if (held().count(path) || held().count((dest.parent_path() / leftover).string())) continue;
    struct stat st {};
    // Only plain files: a folder or a link of that name is nobody's download.
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    unlink(path.c_str());
  }
}

void remove_partial_file(const std::string& path) { unlink(path.c_str()); }

}  // namespace dw::downloads
