// Gives a finished temporary file its final name without ever replacing a
// file: on a collision the name takes " (1)", " (2)"... before its extension.
#pragma once

#include <string>

namespace dw::downloads {

// "dir/name.ext" -> "dir/name (n).ext"; a name without an extension (or a
// dot file) takes the counter at its end.
std::string numbered_name(const std::string& path, unsigned n);

struct Placement {
  std::string path;   // the name the file now has (the destination text when it was free)
  std::string error;  // empty on success, else "rename failed: <cause>"
};

Placement place_without_replacing(const std::string& part_path, const std::string& dest_path);

}  // namespace dw::downloads
