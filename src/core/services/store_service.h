// The shell's key-value store service ("store"): JSON store files, each a plain
// file name in the app-data folder, held in memory and written on save. Only
// the page's own store files are stores ("app-data.json", "archives.json"):
// the host's files beside them are never read or written through it.
//
//   load {path} -> {rid, recovered}       recovered: null, or {movedTo, reason}
//                                          when the file did not parse and was
//                                          moved aside (the store starts empty)
//   get {rid, key} -> [value, exists]
//   set {rid, key, value} -> null
//   delete {rid, key} -> whether the key was there
//   save {rid} -> null once the file on disk holds every value set before
//
// Loading the same file again gives the same store. Saves run one at a time
// on a writer thread of their own; saves asked for while one runs are written
// together by the next. flush() waits until every save asked for is written.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/ipc/service.h"
#include "core/ipc/task_pool.h"

namespace dw::services {

class StoreService : public ipc::Service {
 public:
  explicit StoreService(std::string app_data_dir, ipc::TaskPool& pool = ipc::TaskPool::shared());
  ~StoreService() override;

  std::string_view name() const override { return "store"; }
  bool handle(std::string_view command, ipc::Call& call) override;

  // Waits until every save asked for so far has been written (or has failed).
  void flush();

 private:
  struct Store;
  std::shared_ptr<Store> find(std::uint64_t rid);
  void load(ipc::Call& call);
  void save(const std::shared_ptr<Store>& store, std::shared_ptr<ipc::Responder> responder);
  void writer();

  std::string dir_;
  ipc::TaskPool& pool_;
  std::mutex load_mu_;  // one load at a time, so a file is read once
  std::mutex mu_;
  std::map<std::string, std::shared_ptr<Store>> by_path_;
  std::map<std::uint64_t, std::shared_ptr<Store>> by_rid_;
  std::uint64_t next_rid_ = 1;
  // The writer.
  std::deque<std::shared_ptr<Store>> pending_;
  bool writing_ = false;
  bool stopping_ = false;
  std::condition_variable wake_, idle_;
  std::thread thread_;
};

}  // namespace dw::services
