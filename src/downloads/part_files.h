// The temporary files of running downloads. A download writes beside its
// destination under a name of its own, "<dest>.<tag>.part", the tag being 8
// characters of [0-9a-z] taken from the download's id, and creates it only
// when no file of that name exists (O_EXCL): a file it did not create is
// never written, emptied or deleted. "<dest>.part", the name browsers use,
// is thus always someone else's.
//
// Leftovers: a download that the process did not see to its end (a crash, a
// kill) leaves its file. The next download to the same destination removes
// the files of that one pattern, "<dest>.<8 of [0-9a-z]>.part", in the
// destination's folder, that no running download of this process holds.
#pragma once

#include <string>
#include <string_view>

namespace dw::downloads {

// The 8-character tag of a download's temporary file: the id's first eight
// ASCII letters and digits (lower case), which for the page's UUIDs is their
// first group; for an id with fewer, or for `attempt` > 0 (the name was
// taken), eight base-36 digits of a hash of the id and the attempt.
std::string part_tag(std::string_view id, unsigned attempt = 0);

// Whether `file_name` is "<dest_name>.<8 of [0-9a-z]>.part".
bool is_part_name_of(std::string_view file_name, std::string_view dest_name);

class PartFile {
 public:
  PartFile(std::string dest_path, std::string id) : dest_path_(std::move(dest_path)), id_(std::move(id)) {}
  ~PartFile();
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  // Creates the file for writing, exclusively, under the first free name of
  // this download; the descriptor, or -1 with `error` ("<cause>").
  int create(std::string& error);
  // The name created; empty before create() succeeds.
  const std::string& path() const { return path_; }

 private:
  std::string dest_path_;
  std::string id_;
  std::string path_;
};

// Removes the leftovers of `dest_path` described above. Failures are ignored.
void remove_leftover_parts(const std::string& dest_path);

// Deletes a file, ignoring every failure (a missing file included).
void remove_partial_file(const std::string& path);

}  // namespace dw::downloads
