// The SQL database service ("sql"): SQLite 3 databases in a folder of their
// own, "databases" in the app-data folder, away from the host's other files.
// The page may load, read and close; it has no grant to change a database, so
// select runs reading statements only.
//   load {db: "sqlite:<file name>"} -> db
//   select {db, query, values?: [...]} -> [{column: value}...]
//   close {db?} -> whether a database was closed (all of them without db)
//
// What a query may do: read tables of its own database and call a short list
// of plain functions. An authorizer refuses everything else (ATTACH, DETACH,
// PRAGMA and the pragma tables, every write, any other function); no database
// may be attached, the database is opened without URIs and without following
// a link, defensive, with an untrusted schema and no extension loading. Each
// statement has 2 s ("Query took too long") and an answer 16 MiB ("The answer
// is larger than 16 MiB"); calls on one database run one after another.
//
// Databases of an earlier layout lay in the app-data folder itself: one found
// there on load (an SQLite file, not a link, with no namesake in the folder)
// is moved into the folder first, its journal files before it.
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

  struct Database;  // one open database; defined beside the service

 private:
  nlohmann::json load(const std::string& db);
  nlohmann::json select(const std::string& db, const std::string& query, const nlohmann::json& values);
  nlohmann::json close(const std::optional<std::string>& db);

  std::string data_dir_;
  std::string dir_;
  ipc::TaskPool& pool_;
  std::mutex mu_;
  std::map<std::string, std::shared_ptr<Database>> open_;
};

}  // namespace dw::services
