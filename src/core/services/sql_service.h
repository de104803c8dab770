// The SQL database service ("sql"): SQLite 3 databases in the app-data folder.
// The page may load, read and close; it has no grant to change a database, so
// select runs read-only statements only.
//   load {db: "sqlite:<file name>"} -> db
//   select {db, query, values?: [...]} -> [{column: value}...]
//   close {db?} -> whether a database was closed (all of them without db)
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>
#include <string>

#include "core/ipc/service.h"
#include "core/ipc/task_pool.h"

namespace dw::services {

class SqlService : public ipc::Service {
 public:
  explicit SqlService(std::string app_data_dir, ipc::TaskPool& pool = ipc::TaskPool::shared());
  ~SqlService() override;
  std::string_view name() const override { return "sql"; }
  bool handle(std::string_view command, ipc::Call& call) override;

 private:
  struct Database;
  nlohmann::json load(const std::string& db);
  nlohmann::json select(const std::string& db, const std::string& query, const nlohmann::json& values);
  nlohmann::json close(const std::optional<std::string>& db);

  std::string dir_;
  ipc::TaskPool& pool_;
  std::mutex mu_;
  std::map<std::string, std::shared_ptr<Database>> open_;
};

}  // namespace dw::services
