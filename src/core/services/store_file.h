// Reading and writing one store file: a JSON object of keys and values.
//   - A save writes a temporary file beside the store, syncs it to disk and
//     renames it over the store, so a crash leaves the old file or the new
//     one, never half of one.
//   - A file that does not parse, or nests deeper than the host reads JSON,
//     is moved aside under a dated name, so it is never overwritten silently;
//     the store then starts empty.
//   - Temporary files that a killed save left beside the store are removed
//     when the store is read.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace dw::services {

struct StoreFileRead {
  nlohmann::ordered_json entries = nlohmann::ordered_json::object();
  // Set when the file did not parse: where it went and why.
  std::optional<std::string> moved_to;
  std::string reason;
};

// Throws std::runtime_error when the file exists but cannot be read, or does
// not parse and cannot be moved aside.
StoreFileRead read_store_file(const std::string& path);

// The file's text: JSON indented by two spaces, except that values nested
// deeper than a few levels are written compactly, so the size stays linear in
// the value's size whatever its depth.
std::string store_file_text(const nlohmann::ordered_json& entries);

// Throws std::runtime_error with the system's reason when the save fails; the
// store file is then unchanged.
void write_store_file_atomically(const std::string& path, const std::string& text);

}  // namespace dw::services
