// The temporary files of running downloads. Each download claims its own
// name beside the destination ("<dest>.part", else "<dest>.1.part", ...), so
// two downloads to one destination never write into one file. A claimed name
// that no running download holds is a leftover of an earlier attempt and is
// deleted when claimed.
#pragma once

#include <string>

namespace dw::downloads {

class PartFileClaim {
 public:
  explicit PartFileClaim(const std::string& dest_path);
  ~PartFileClaim();
  PartFileClaim(const PartFileClaim&) = delete;
  PartFileClaim& operator=(const PartFileClaim&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Deletes a file, ignoring every failure (a missing file included).
void remove_partial_file(const std::string& path);

}  // namespace dw::downloads
