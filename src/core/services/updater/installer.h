// Puts a verified update in place of the running executable.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace dw::updater {

// Writes the bytes to "<exe>.new-<random>" beside the executable, flushes
// them, gives the file the old one's permission bits, renames it over the
// executable and flushes the folder. The old file stays whole until the
// rename, which either happens entirely or not at all. Returns an empty string
// on success, else "cannot replace the application at <exe>: <reason>"; on
// failure nothing of the new file is left behind.
std::string replace_executable(const std::string& exe_path, std::span<const std::uint8_t> bytes);

}  // namespace dw::updater
