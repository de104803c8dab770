#include "downloads/destination_rules.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <vector>

namespace dw::downloads {
namespace fs = std::filesystem;
namespace {

std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    out.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return out;
}

// The folder as the file system resolves it: symbolic links followed as far
// as the path exists, the rest kept as written.
std::optional<fs::path> resolved(const fs::path& p) {
  std::error_code ec;
  fs::path out = fs::weakly_canonical(p, ec);
  if (ec) return std::nullopt;
  return out;
}

bool is_within(const fs::path& inner, const fs::path& outer) {
  auto [o, i] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
  if (o == outer.end()) return true;
  // A trailing separator of `outer` shows up as one empty last element.
  return std::next(o) == outer.end() && o->empty();
}

}  // namespace

std::string check_destination(const std::string& dest_path, const DestinationRoots& roots) {
  // The file system stops at a NUL: "<dest>\0.part" would reach the disk as
  // "<dest>". No control character has a place in a file name we write.
  for (char c : dest_path) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return "dest_path must not contain control characters";
  }
  if (dest_path.empty() || dest_path.front() != '/') return "dest_path must be an absolute path";
  for (auto part : components(dest_path)) {
    if (part == "..") return "dest_path must not contain a \"..\" component";
  }
  if (dest_path.back() == '/') return "dest_path must name a file";
  const fs::path lexical = fs::path(dest_path).lexically_normal();
  if (!lexical.has_filename() || lexical.filename() == "." ) return "dest_path must name a file";

  const auto folder = resolved(lexical.parent_path());
  if (folder) {
    std::vector<std::string> allowed(roots.chosen_folders.begin(), roots.chosen_folders.end());
    if (roots.downloads_folder) allowed.push_back(*roots.downloads_folder);
    for (const auto& root : allowed) {
      if (root.empty() || root.front() != '/') continue;
      const auto canonical_root = resolved(root);
      if (canonical_root && is_within(*folder, *canonical_root)) return {};
    }
  }
  return "dest_path must lie inside the Downloads folder or a folder chosen for downloads";
}

}  // namespace dw::downloads
