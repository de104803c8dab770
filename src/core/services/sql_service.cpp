/*
 * Runs read-only SQL against SQLite files on pool threads. handle copies the arguments out of the
 * call and queues load, select or close; the result or the exception's text answers the call. load
 * opens a file, locks its connection down and enters it in open_ under the exact db string, which
 * select must then use. mu_ guards that map, and each Database has its own lock for the statement
 * it runs. authorize enforces the rules at prepare; past_deadline and a running size count enforce
 * the limits while rows are read.
 */
#include "core/services/sql_service.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>

#include "core/ipc/args.h"

namespace dw::services {

using ipc::CommandError;

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kStatementBudget = std::chrono::seconds(2);
constexpr std::size_t kAnswerLimit = std::size_t{16} << 20;
constexpr int kQueryTextLimit = 1 << 20;
constexpr const char* kTooLong = "Query took too long";
constexpr const char* kTooLarge = "The answer is larger than 16 MiB";
constexpr const char* kWrites = "select runs read-only statements only";

}  // namespace

// Shared by open_ and each running select, so a close during a query only drops the map's share
// and the connection shuts when the query ends. SQLite keeps the object's bare address for its
// callbacks, so it must not move while the handle is open.
struct SqlService::Database {
  sqlite3* handle = nullptr;
  std::mutex mu;  // one statement at a time
  // Set for the statement being prepared or run (under mu).
  std::string refusal;                      // why the authorizer said no
  bool selecting = false;                   // the statement began as a SELECT
  std::atomic<Clock::rep> deadline{0};      // when the running statement stops
  ~Database() {
    if (handle) sqlite3_close_v2(handle);
  }
};

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Turns "sqlite:notes.db" into "notes.db". The result is appended to the folder path, so
// "sqlite:../notes.db" fails on its slash and "sqlite:notes.db-wal" on its ending.
std::string file_name_of(const std::string& db) {
  constexpr std::string_view prefix = "sqlite:";
  if (db.rfind(prefix, 0) != 0) throw CommandError("unsupported database " + db + ": only sqlite: is available");
  std::string name = db.substr(prefix.size());
  // A plain name, never a URI, and never one of another database's journals.
  bool plain = !name.empty() && name != "." && name != ".." &&
               name.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos && lower(name).rfind("file:", 0) != 0;
  for (std::string_view journal : {"-wal", "-shm", "-journal"})
    if (ends_with(name, journal)) plain = false;
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) plain = false;
  if (!plain) throw CommandError("a database is a plain file name in the databases folder, not " + name);
  return name;
}

// The functions a query may call: plain ones that read their arguments and
// nothing else.
bool allowed_function(std::string_view name) {
  static const std::set<std::string, std::less<>> names = {
      // aggregate
      "avg", "count", "group_concat", "max", "min", "sum", "total",
      // text and values
      "abs", "char", "coalesce", "format", "glob", "hex", "ifnull", "iif", "instr", "length", "like", "likelihood",
      "likely", "lower", "ltrim", "nullif", "printf", "quote", "random", "replace", "round", "rtrim", "sign", "substr",
      "substring", "trim", "typeof", "unicode", "unlikely", "upper",
      // dates
      "date", "datetime", "julianday", "strftime", "time", "unixepoch",
      // JSON
      "json", "json_array", "json_array_length", "json_extract", "json_group_array", "json_group_object", "json_object",
      "json_quote", "json_type", "json_valid", "->", "->>",
      // windows
      "cume_dist", "dense_rank", "first_value", "lag", "last_value", "lead", "nth_value", "ntile", "percent_rank",
      "rank", "row_number"};
  return names.count(lower(name)) > 0;
}

// SQLite calls this while it compiles a statement, for each action the statement would take. The
// meaning of a3 and a4 changes with the action: for SQLITE_READ a3 is the table, for
// SQLITE_FUNCTION a4 is the function. A denial makes the prepare fail, and select then reports
// refusal in place of SQLite's own message.
int authorize(void* data, int action, const char* a3, const char* a4, const char*, const char*) {
  auto& refusal = static_cast<SqlService::Database*>(data)->refusal;
  auto deny = [&](std::string why) {
    // The first reason stands, so a later denial for the same statement cannot hide it; select
    // empties it before each prepare.
    if (refusal.empty()) refusal = std::move(why);
    return SQLITE_DENY;
  };
  auto* d = static_cast<SqlService::Database*>(data);
  switch (action) {
    case SQLITE_SELECT:
      d->selecting = true;
      return SQLITE_OK;
    // Recursive queries are let through; the deadline ends one that would never finish.
    case SQLITE_RECURSIVE:
      return SQLITE_OK;
    case SQLITE_READ:
      // The pragma tables answer what PRAGMA does.
      if (a3 && lower(a3).rfind("pragma_", 0) == 0) return deny("PRAGMA is not allowed");
      return SQLITE_OK;
    case SQLITE_FUNCTION:
      if (a4 && allowed_function(a4)) return SQLITE_OK;
      return deny(std::string("the function ") + (a4 ? a4 : "") + " is not allowed");
    case SQLITE_ATTACH: return deny("ATTACH is not allowed");
    case SQLITE_DETACH: return deny("DETACH is not allowed");
    case SQLITE_PRAGMA: return deny("PRAGMA is not allowed");
    case SQLITE_UPDATE:
      // A table-valued function (json_each, the pragma tables) declares its
      // table on first use inside a SELECT, which asks to change the schema.
      if (d->selecting && a3 && (lower(a3) == "sqlite_master" || lower(a3) == "sqlite_schema"))
        return deny("table-valued functions are not allowed");
      return deny(kWrites);
    // An action not named above is refused, which covers INSERT, DELETE and CREATE, and also
    // BEGIN, which sqlite3_stmt_readonly would let pass.
    default: return deny(kWrites);
  }
}

// Progress handler: SQLite calls it about every 1000 virtual machine steps, and a non-zero result
// ends the running call with SQLITE_INTERRUPT, which select turns into kTooLong. The relaxed load
// is enough because select stores the deadline on the thread that then runs the statement.
int past_deadline(void* data) {
  auto* d = static_cast<SqlService::Database*>(data);
  return Clock::now().time_since_epoch().count() > d->deadline.load(std::memory_order_relaxed) ? 1 : 0;
}

// The answer's size as JSON text, near enough: what the cap is counted in.
std::size_t json_size(sqlite3_stmt* stmt, int i) {
  // Numbers are charged a flat 24. Text costs its bytes, two quotes and the escapes, so a"b comes
  // to 3 + 2 + 1 = 6. A blob is sent as an array of numbers, up to four characters a byte as in
  // "255,", plus the brackets. Null costs 4.
  switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return 24;
    case SQLITE_TEXT: {
      auto* p = sqlite3_column_text(stmt, i);
      std::size_t n = static_cast<std::size_t>(sqlite3_column_bytes(stmt, i));
      std::size_t size = n + 2;
      for (std::size_t k = 0; k < n; ++k)
        if (p[k] < 0x20) size += 5;
        else if (p[k] == '"' || p[k] == '\\') size += 1;
      return size;
    }
    case SQLITE_BLOB: return 4 * static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)) + 2;
    default: return 4;
  }
}

// Databases of the earlier layout lay in the data folder itself. One of that
// name is moved into the folder when the folder has none: only an SQLite file
// (so no other file of the data folder is ever taken), never a link, its
// journals first, so that an interrupted move leaves nothing behind that the
// next load would not finish.
void move_from_old_place(const std::string& old_dir, const std::string& dir, const std::string& name) {
  const std::string from = old_dir + "/" + name;
  const std::string to = dir + "/" + name;
  struct stat st{};
  // Goes on only when the new place is certainly empty: an entry there, even a dangling link, or
  // an error other than ENOENT leaves the old file where it is.
  if (lstat(to.c_str(), &st) == 0 || errno != ENOENT) return;
  if (lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  int fd = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  char header[16] = {};
  ssize_t got = ::read(fd, header, sizeof header);
  ::close(fd);
  // The 16 bytes compared are the literal's 15 characters and its closing NUL, which the SQLite
  // header has too. A shorter file, an empty one included, stays put.
  if (got != static_cast<ssize_t>(sizeof header) || std::memcmp(header, "SQLite format 3", sizeof header) != 0) return;
  auto move = [&](const std::string& a, const std::string& b) {
    if (std::rename(a.c_str(), b.c_str()) != 0)
      throw CommandError("cannot move " + name + " into the databases folder: " + std::strerror(errno));
  };
  // The -shm file is left behind because SQLite rebuilds it from the -wal file.
  for (const char* journal : {"-wal", "-journal"}) {
    struct stat js{};
    if (lstat((from + journal).c_str(), &js) == 0 && S_ISREG(js.st_mode)) move(from + journal, to + journal);
  }
  move(from, to);
}

// Parameters count from 1. Booleans become 1 or 0, and an array or object is bound as its JSON
// text, so [1,2] arrives as the string "[1,2]". A value beyond the last parameter fails with
// SQLite's range error, while a parameter left without a value stays NULL.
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
    // SQLITE_TRANSIENT makes SQLite copy the text now; s is gone before the statement is stepped.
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

SqlService::SqlService(std::string app_data_dir, ipc::TaskPool& pool)
    : data_dir_(std::move(app_data_dir)), dir_(data_dir_ + "/databases"), pool_(pool) {}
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
  // The task can outlive this call, so it gets the responder and its own copies of the arguments,
  // with no reference to call. work also holds this, so the service must stay alive until its
  // tasks are done.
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

// mu_ is held to the end, so two loads of one name cannot both open it: the second finds the entry
// and returns. Selects on other databases wait at the map meanwhile.
nlohmann::json SqlService::load(const std::string& db) {
  const std::string name = file_name_of(db);
  std::lock_guard<std::mutex> l(mu_);
  if (open_.count(db)) return db;
  // EEXIST covers a file or a link as well as a folder, so the lstat below decides; it does not
  // follow a link, which is therefore refused.
  if (::mkdir(dir_.c_str(), 0700) != 0 && errno != EEXIST)
    throw CommandError("cannot create the databases folder: " + std::string(std::strerror(errno)));
  struct stat st{};
  if (lstat(dir_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) throw CommandError("the databases folder is not a folder");
  // Opening refuses a link anywhere in the path, so the path is given with
  // the links above the folder resolved.
  std::error_code ec;
  const std::string dir = std::filesystem::canonical(dir_, ec).string();
  if (ec) throw CommandError("cannot open " + db + ": " + ec.message());
  move_from_old_place(data_dir_, dir, name);

  const std::string path = dir + "/" + name;
  auto d = std::make_shared<Database>();
  int rc = sqlite3_open_v2(path.c_str(), &d->handle,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW,
                           nullptr);
  // A failed open may still leave a handle; d closes it when the exception unwinds.
  if (rc != SQLITE_OK)
    throw CommandError("cannot open " + db + ": " + (d->handle ? sqlite3_errmsg(d->handle) : sqlite3_errstr(rc)));
  sqlite3* h = d->handle;
  // One failed setting refuses the whole database. d enters open_ only at the end, so no query can
  // reach a connection that is half set up.
  bool set = sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr) == SQLITE_OK &&
             sqlite3_db_config(h, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr) == SQLITE_OK &&
             sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr) == SQLITE_OK &&
             sqlite3_enable_load_extension(h, 0) == SQLITE_OK &&
             sqlite3_set_authorizer(h, authorize, d.get()) == SQLITE_OK;
  if (!set) throw CommandError("cannot open " + db + ": " + sqlite3_errmsg(h));
  sqlite3_limit(h, SQLITE_LIMIT_ATTACHED, 0);
  sqlite3_limit(h, SQLITE_LIMIT_LENGTH, static_cast<int>(kAnswerLimit));
  sqlite3_limit(h, SQLITE_LIMIT_SQL_LENGTH, kQueryTextLimit);
  sqlite3_progress_handler(h, 1000, past_deadline, d.get());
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
  // Taken after mu_ is released, so a slow query holds up only its own database. The time budget
  // starts once the lock is held, so waiting costs none of it. On return the statement is
  // finalized first, then this lock opens, then d lets go.
  std::lock_guard<std::mutex> l(d->mu);
  const Clock::time_point deadline = Clock::now() + kStatementBudget;
  d->deadline.store(deadline.time_since_epoch().count(), std::memory_order_relaxed);
  d->refusal.clear();
  d->selecting = false;
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(d->handle, query.c_str(), static_cast<int>(query.size()), &stmt, &tail) != SQLITE_OK) {
    if (!d->refusal.empty()) throw CommandError(d->refusal);
    if (sqlite3_errcode(d->handle) == SQLITE_INTERRUPT) throw CommandError(kTooLong);
    throw CommandError(std::string("invalid query: ") + sqlite3_errmsg(d->handle));
  }
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(stmt, sqlite3_finalize);
  if (!stmt) throw CommandError("the query is empty");
  // tail points just past the first statement: after "SELECT 1; " only a space is left and passes,
  // while in "SELECT 1; SELECT 2" the S of the second statement is refused.
  for (const char* p = tail; p && *p; ++p)
    if (!std::isspace(static_cast<unsigned char>(*p)) && *p != ';') throw CommandError("select runs one statement only");
  if (!sqlite3_stmt_readonly(stmt)) throw CommandError(kWrites);
  int index = 1;
  for (const auto& v : values) bind(stmt, index++, v);

  const int columns = sqlite3_column_count(stmt);
  std::vector<std::string> names;
  std::size_t names_size = 0;
  for (int i = 0; i < columns; ++i) {
    const char* n = sqlite3_column_name(stmt, i);
    names.emplace_back(n ? n : "");
    names_size += names.back().size() + 4;
  }
  nlohmann::json rows = nlohmann::json::array();
  std::size_t size = 2;
  for (;;) {
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) break;
    if (rc == SQLITE_INTERRUPT) throw CommandError(kTooLong);
    if (rc != SQLITE_ROW) throw CommandError(std::string("query failed: ") + sqlite3_errmsg(d->handle));
    // 3 is for the braces and a comma. A single column id holding 7 has names_size 2 + 4 = 6, so
    // its row costs 3 + 6 + 24 = 33 and brings size from 2 to 35.
    size += 3 + names_size;
    for (int i = 0; i < columns; ++i) size += json_size(stmt, i);
    // Checked before the row is built, so an oversized one is not turned into JSON.
    if (size > kAnswerLimit) throw CommandError(kTooLarge);
    // Building JSON rows takes time outside SQLite, where the progress handler does not see it.
    if (Clock::now() > deadline) throw CommandError(kTooLong);
    nlohmann::json row = nlohmann::json::object();
    // Two columns of one name share a key and the later value stands; an alias in the query keeps
    // both.
    for (int i = 0; i < columns; ++i) row[names[static_cast<std::size_t>(i)]] = column(stmt, i);
    rows.push_back(std::move(row));
  }
  return rows;
}

// Answers true when the map held something to remove; a name that was not loaded gives false.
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
