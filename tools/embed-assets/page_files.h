// The files of the page's build output, read into memory under their keys.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace dw::embed {

struct PageFile {
  std::string key;                  // "/" + path below the dist folder, "/" between components
  std::vector<std::uint8_t> bytes;  // the file as built
  std::vector<std::uint8_t> stored; // one Brotli stream (filled by compress_all)
};

// Every regular file below `dist`, recursively, sorted by key byte for byte.
// Throws std::runtime_error when the folder or a file cannot be read.
std::vector<PageFile> read_page_files(const std::filesystem::path& dist);

}  // namespace dw::embed
