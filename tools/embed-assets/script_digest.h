// Content-security-policy hash sources of the page's scripts.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "page_files.h"

namespace dw::embed {

// "'sha256-<standard base64 of SHA-256(bytes)>'", 53 characters.
std::string sha256_source(std::span<const std::uint8_t> bytes);

struct ScriptDigest {
  std::string key;
  std::string value;
};

// One digest per file whose key ends in ".js", ordered by key without regard
// to letter case (byte order between keys equal apart from case).
std::vector<ScriptDigest> script_digests(const std::vector<PageFile>& files);

}  // namespace dw::embed
