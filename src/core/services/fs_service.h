// The file-system service ("fs"): reads below the folders it is allowed. A
// path passes when the scopes of the call admit it (entries {"path": wildcard},
// deny first) or when it lies below one of the service's own allowed roots;
// this system grants neither, so every path is refused with
// "forbidden path: <path>".
//   exists {path} -> bool            mkdir {path, recursive?} -> null
//   read_dir {path} -> [{name, isDirectory, isFile, isSymlink}]
//   read_file {path} -> raw bytes    read_text_file {path} -> text
//   read_text_file_lines {path} -> rid
//   read_text_file_lines_next {rid} -> the next line, or null at the end
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/ipc/service.h"
#include "core/ipc/task_pool.h"

namespace dw::services {

class FsService : public ipc::Service {
 public:
  explicit FsService(std::vector<std::string> allowed_roots = {}, ipc::TaskPool& pool = ipc::TaskPool::shared());
  std::string_view name() const override { return "fs"; }
  bool handle(std::string_view command, ipc::Call& call) override;

 private:
  std::string checked_path(const ipc::Call& call, const std::string& path) const;

  std::vector<std::string> roots_;
  ipc::TaskPool& pool_;
  std::mutex mu_;
  std::map<std::uint64_t, std::shared_ptr<std::ifstream>> line_readers_;
  std::uint64_t next_rid_ = 1;
};

}  // namespace dw::services
