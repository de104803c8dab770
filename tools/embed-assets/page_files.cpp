/*
 * Loads a folder tree into memory as a sorted list of keyed files. read_page_files walks the tree,
 * derives each key from the path relative to the root and loads the content through read_file.
 * Directory iteration has no fixed order, so the final sort is what makes the result repeatable.
 */
#include "page_files.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace dw::embed {

namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("cannot read " + p.string());
  return bytes;
}

}  // namespace

std::vector<PageFile> read_page_files(const fs::path& dist) {
  std::error_code ec;
  // With an error code passed in, a missing path yields false instead of a filesystem exception
  // and gets this message too.
  if (!fs::is_directory(dist, ec)) throw std::runtime_error("not a folder: " + dist.string());

  std::vector<PageFile> files;
  fs::recursive_directory_iterator it(dist, ec), end;
  if (ec) throw std::runtime_error("cannot list " + dist.string() + ": " + ec.message());
  for (; it != end; it.increment(ec)) {
    if (ec) throw std::runtime_error("cannot list " + dist.string() + ": " + ec.message());
    // Folders get no entry of their own, though the iterator still descends into them.
    if (!it->is_regular_file(ec)) continue;
    const fs::path rel = fs::relative(it->path(), dist, ec);
    if (ec) throw std::runtime_error("cannot place " + it->path().string());
    PageFile f;
    // The generic form uses forward slashes on every platform: assets/app.js below the root
    // becomes /assets/app.js.
    f.key = "/" + rel.generic_string();
    f.bytes = read_file(it->path());
    files.push_back(std::move(f));
  }
  std::sort(files.begin(), files.end(), [](const PageFile& a, const PageFile& b) { return a.key < b.key; });
  return files;
}

}  // namespace dw::embed
