#include "core/services/sql_service.h"

#include <sqlite3.h>

#include "core/ipc/args.h"

namespace dw::services {

using ipc::CommandError;

struct SqlService::Database {
  sqlite3* handle = nullptr;
  std::mutex mu;
  ~Database() {
    if (handle) sqlite3_close_v2(handle);
  }
};

namespace {

std::string file_name_of(const std::string& db) {
  constexpr std::string_view prefix = "sqlite:";
  if (db.rfind(prefix, 0) != 0) throw CommandError("unsupported database " + db + ": only sqlite: is available");
  std::string name = db.substr(prefix.size());
  if (name.empty() || name == "." || name == ".." || name.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
    throw CommandError("a database is a plain file name in the app-data folder, not " + name);
  return name;
}

void bind(sqlite3_stmt* stmt, int index, const nlohmann::json& v) {
  int rc = SQLITE_OK;
  if (v.is_null()) rc = sqlite3_bind_null(stmt, index);
  else if (v.is_boolean()) rc = sqlite3_bind_int(stmt, index, v.get<bool>() ? 1 : 0);
  else if (v.is_number_integer()) rc = sqlite3_bind_int64(stmt, index, v.get<std::int64_t>());
  else if (v.is_number_unsigned()) rc = sqlite3_bind_int64(stmt, index, static_cast<sqlite3_int64>(v.get<std::uint64_t>()));
  else if (v.is_number_float()) rc = sqlite3_bind_double(stmt, index, v.get<double>());
  else if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    rc = sqlite3_bind_text(stmt, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  } else {
    std::string s = v.dump();
    rc = sqlite3_bind_text(stmt, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  }
  if (rc != SQLITE_OK) throw CommandError(std::string("cannot bind value ") + std::to_string(index) + ": " + sqlite3_errstr(rc));
}

nlohmann::json column(sqlite3_stmt* stmt, int i) {
  switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER: return sqlite3_column_int64(stmt, i);
    case SQLITE_FLOAT: return sqlite3_column_double(stmt, i);
    case SQLITE_TEXT: {
      auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
      return std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
    }
    case SQLITE_BLOB: {
      auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, i));
      return nlohmann::json(std::vector<std::uint8_t>(p, p + sqlite3_column_bytes(stmt, i)));
    }
    default: return nullptr;
  }
}

}  // namespace

SqlService::SqlService(std::string app_data_dir, ipc::TaskPool& pool) : dir_(std::move(app_data_dir)), pool_(pool) {}
SqlService::~SqlService() = default;

bool SqlService::handle(std::string_view command, ipc::Call& call) {
  if (command != "load" && command != "select" && command != "close") return false;
  ipc::Args args(call, command);
  std::function<nlohmann::json()> work;
  if (command == "load") {
    work = [this, db = args.required_path("db")] { return load(db); };
  } else if (command == "select") {
    std::string db = args.required_path("db");
    std::string query = args.required_string("query");
    const auto* values = args.find("values");
    nlohmann::json v = values && !values->is_null() ? *values : nlohmann::json::array();
    if (!v.is_array()) args.type_error("values", v, "a sequence");
    work = [this, db, query, v] { return select(db, query, v); };
  } else {
    work = [this, db = args.optional_path("db")] { return close(db); };
  }
  auto responder = call.responder;
  pool_.spawn([responder, work] {
    try {
      responder->resolve(work());
    } catch (const std::exception& e) {
      responder->reject(e.what());
    }
  });
  return true;
}

nlohmann::json SqlService::load(const std::string& db) {
  std::string path = dir_ + "/" + file_name_of(db);
  std::lock_guard<std::mutex> l(mu_);
  if (open_.count(db)) return db;
  auto d = std::make_shared<Database>();
  int rc = sqlite3_open_v2(path.c_str(), &d->handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                           nullptr);
  if (rc != SQLITE_OK)
    throw CommandError("cannot open " + db + ": " + (d->handle ? sqlite3_errmsg(d->handle) : sqlite3_errstr(rc)));
  open_[db] = d;
  return db;
}

nlohmann::json SqlService::select(const std::string& db, const std::string& query, const nlohmann::json& values) {
  std::shared_ptr<Database> d;
  {
    std::lock_guard<std::mutex> l(mu_);
    auto it = open_.find(db);
    if (it == open_.end()) throw CommandError("database " + db + " is not loaded");
    d = it->second;
  }
  std::lock_guard<std::mutex> l(d->mu);
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(d->handle, query.c_str(), static_cast<int>(query.size()), &stmt, &tail) != SQLITE_OK)
    throw CommandError(std::string("invalid query: ") + sqlite3_errmsg(d->handle));
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(stmt, sqlite3_finalize);
  if (!stmt) throw CommandError("the query is empty");
  for (const char* p = tail; p && *p; ++p)
    if (!std::isspace(static_cast<unsigned char>(*p)) && *p != ';') throw CommandError("select runs one statement only");
  if (!sqlite3_stmt_readonly(stmt)) throw CommandError("select runs read-only statements only");
  int index = 1;
  for (const auto& v : values) bind(stmt, index++, v);

  nlohmann::json rows = nlohmann::json::array();
  for (;;) {
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) throw CommandError(std::string("query failed: ") + sqlite3_errmsg(d->handle));
    nlohmann::json row = nlohmann::json::object();
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) row[sqlite3_column_name(stmt, i)] = column(stmt, i);
    rows.push_back(std::move(row));
  }
  return rows;
}

nlohmann::json SqlService::close(const std::optional<std::string>& db) {
  std::lock_guard<std::mutex> l(mu_);
  if (!db) {
    bool any = !open_.empty();
    open_.clear();
    return any;
  }
  return open_.erase(*db) > 0;
}

}  // namespace dw::services
