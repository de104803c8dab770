/*
 * Decides which URLs the page may save, turns a suggested name into one path segment, and brings a
 * download to its final name by way of a temporary file. reserve_page_file comes first, and
 * place_page_file takes its path once the content is written. The name passed there should come
 * from page_file_name, because folder and name are joined as they are.
 */
#include "app/page_files.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "downloads/file_placement.h"

namespace dw {
namespace {

constexpr std::size_t kMaxNameBytes = 200;

// Cuts text to at most n bytes without splitting a UTF-8 sequence.
std::string cut_utf8(std::string_view text, std::size_t n) {
  if (text.size() <= n) return std::string(text);
  std::size_t end = n;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

}  // namespace

bool is_page_file_url(std::string_view url, std::string_view app_origin) {
  if (url.starts_with("data:")) return true;
  if (!url.starts_with("blob:")) return false;
  std::string_view rest = url.substr(5);
  return rest.size() > app_origin.size() && rest.starts_with(app_origin) && rest[app_origin.size()] == '/';
}

std::string page_file_name(std::string_view suggested) {
  std::string name;
  for (char c : suggested) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) continue;
    name += (c == '/' || c == '\\') ? '_' : c;
  }
  const std::size_t first = name.find_first_not_of(" .");
  if (first == std::string::npos) return "download";
  name.erase(0, first);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.size() > kMaxNameBytes) {
    const std::size_t dot = name.rfind('.');
    // The dot counts towards the 16 bytes. A 300-byte name ending in ".json" keeps those 5 bytes
    // and has its stem cut to 195, which makes 200.
    const std::string ext = dot != std::string::npos && name.size() - dot <= 16 ? name.substr(dot) : std::string();
    name = cut_utf8(std::string_view(name).substr(0, name.size() - ext.size()), kMaxNameBytes - ext.size()) + ext;
  }
  return name;
}

std::string reserve_page_file(const std::string& folder, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::string pattern = folder + "/.driftwell-save-XXXXXX";
  // mkstemp overwrites the X's in pattern, so pattern then holds the real path. A folder that
  // could not be created shows up here as a failure too.
  int fd = mkstemp(pattern.data());
  if (fd < 0) {
    error = std::string("cannot write into ") + folder + ": " + std::strerror(errno);
    return {};
  }
  close(fd);
  return pattern;
}

SavedPageFile place_page_file(const std::string& temp_path, const std::string& folder, const std::string& name) {
  downloads::Placement placed = downloads::place_without_replacing(temp_path, folder + "/" + name);
  if (!placed.error.empty()) {
    unlink(temp_path.c_str());
    return {{}, placed.error};
  }
  return {placed.path, {}};
}

}  // namespace dw
