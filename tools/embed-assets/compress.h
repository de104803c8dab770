// Brotli compression of the page files: quality 11, a 22-bit window, one
// complete stream per file (kept even where it is larger than the file).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "page_files.h"

namespace dw::embed {

inline constexpr int kBrotliQuality = 11;
inline constexpr int kBrotliWindowBits = 22;

std::vector<std::uint8_t> compress_stream(std::span<const std::uint8_t> bytes);

// Fills `stored` of every file, spreading the files over the machine's cores.
void compress_all(std::vector<PageFile>& files);

}  // namespace dw::embed
