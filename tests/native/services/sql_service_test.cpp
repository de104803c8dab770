// The SQL service against hostile queries: it reaches no file but its own
// databases, changes nothing, stops a runaway statement and an oversized
// answer, and moves databases left at the old place into their folder.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "ipc/call_probe.h"
#include "services/temp_dir.h"
#include "core/services/sql_service.h"

namespace dw::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Runs statements on a database file directly, outside the service.
void run_sql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK) << path;
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> guard(db, sqlite3_close);
  char* error = nullptr;
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
}

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

class services_sql_guard : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(databases_);
    run_sql(databases_ + "/test.db", "CREATE TABLE t (a INTEGER); CREATE INDEX ta ON t (a); INSERT INTO t VALUES (1), (2), (3);");
    ASSERT_EQ(load("sqlite:test.db").json, "sqlite:test.db");
  }
  ipc::Reply call(const std::string& command, json args) {
    Probe p = make_probe("sql|" + command, std::move(args));
    return serve(sql_, command, p);
  }
  ipc::Reply load(const std::string& db) { return call("load", {{"db", db}}); }
  ipc::Reply select(const std::string& query, const std::string& db = "sqlite:test.db") {
    return call("select", {{"db", db}, {"query", query}});
  }
  json rows_of_t() { return select("SELECT a FROM t ORDER BY a").json; }

  TempDir dir_;
  std::string databases_ = dir_.file("databases");
  services::SqlService sql_{dir_.str()};
};

TEST_F(services_sql_guard, StatementsThatReachOtherFilesAreRefused) {
  const std::string outside = dir_.file("outside.db");
  struct Case {
    std::string query;
    std::string error;
  } cases[] = {
      {"ATTACH DATABASE '" + outside + "' AS x", "ATTACH is not allowed"},
      {"ATTACH '" + outside + "' AS x", "ATTACH is not allowed"},
      {"ATTACH DATABASE 'file:" + outside + "?mode=rwc' AS x", "ATTACH is not allowed"},
      {"ATTACH DATABASE ':memory:' AS x", "ATTACH is not allowed"},
      {"DETACH DATABASE main", "DETACH is not allowed"},
      {"VACUUM INTO '" + outside + "'", "select runs read-only statements only"},
      {"VACUUM", "select runs read-only statements only"},
      {"PRAGMA table_info(t)", "PRAGMA is not allowed"},
      {"PRAGMA database_list", "PRAGMA is not allowed"},
      {"PRAGMA journal_mode = DELETE", "PRAGMA is not allowed"},
      {"PRAGMA trusted_schema = 1", "PRAGMA is not allowed"},
      {"SELECT * FROM pragma_database_list", "table-valued functions are not allowed"},
      {"SELECT name FROM pragma_table_info('t')", "table-valued functions are not allowed"},
      {"SELECT count(*) FROM pragma_database_list", "table-valued functions are not allowed"},
      {"SELECT value FROM json_each('[1]')", "table-valued functions are not allowed"},
      {"SELECT load_extension('" + dir_.file("x.so") + "')", "the function load_extension is not allowed"},
      {"SELECT fts3_tokenizer('simple')", "the function fts3_tokenizer is not allowed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(error_of(select(c.query)), c.error);
  }
  EXPECT_EQ(names_in(dir_.str()), std::vector<std::string>{"databases"});
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_EQ(rows_of_t(), json::parse(R"([{"a":1},{"a":2},{"a":3}])"));
}

TEST_F(services_sql_guard, StatementsThatWriteAreRefusedAndChangeNothing) {
  for (const char* q : {"DELETE FROM t", "INSERT INTO t VALUES (9)", "UPDATE t SET a = 0", "REPLACE INTO t VALUES (1)",
                        "WITH x AS (SELECT 1) DELETE FROM t", "CREATE TABLE u (a)", "CREATE TEMP TABLE u (a)",
                        "CREATE VIEW v AS SELECT 1", "CREATE INDEX i ON t (a)", "DROP TABLE t", "ALTER TABLE t ADD b",
                        "BEGIN IMMEDIATE", "SAVEPOINT s", "REINDEX", "ANALYZE", "SELECT 1; DELETE FROM t",
                        "SELECT a FROM t; DROP TABLE t"}) {
    SCOPED_TRACE(q);
    EXPECT_EQ(select(q).kind, ipc::Reply::Kind::Error);
  }
  EXPECT_EQ(rows_of_t(), json::parse(R"([{"a":1},{"a":2},{"a":3}])"));
}

TEST_F(services_sql_guard, ReadingStatementsAndCommonFunctionsStillWork) {
  struct Case {
    const char* query;
    json rows;
  } cases[] = {
      {"SELECT count(*) AS n, sum(a) AS s, max(a) AS m FROM t", {{{"n", 3}, {"s", 6}, {"m", 3}}}},
      {"SELECT upper('ab') || lower('CD') AS x, length('abc') AS n, substr('abcdef', 2, 3) AS s",
       {{{"x", "ABcd"}, {"n", 3}, {"s", "bcd"}}}},
      {"SELECT a FROM t WHERE a IN (SELECT a FROM t WHERE a > 1) AND 'xa' LIKE '%a' ORDER BY a DESC LIMIT 1",
       {{{"a", 3}}}},
      {"WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 4) SELECT group_concat(i) AS g FROM r",
       {{{"g", "1,2,3,4"}}}},
      {"SELECT json_extract('{\"k\":[5]}', '$.k[0]') AS k, coalesce(NULL, 7) AS c, typeof(1.5) AS ty",
       {{{"k", 5}, {"c", 7}, {"ty", "real"}}}},
      {"SELECT a, row_number() OVER (ORDER BY a DESC) AS r FROM t ORDER BY a LIMIT 1", {{{"a", 1}, {"r", 3}}}},
      {"SELECT name FROM sqlite_master WHERE type = 'table'", {{{"name", "t"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    ipc::Reply r = select(c.query);
    EXPECT_EQ(r.kind, ipc::Reply::Kind::Json) << r.error;
    EXPECT_EQ(r.json, c.rows);
  }
}

// Each runaway statement is stopped by its budget, not by the caller's wait;
// a call on the same database sent meanwhile is answered after it.
TEST_F(services_sql_guard, RunawayStatementStopsAndTheDatabaseAnswersAgain) {
  for (const char* q : {"WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM r) SELECT count(*) FROM r",
                        "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM r LIMIT 100000) "
                        "SELECT count(*) FROM r AS x, r AS y WHERE x.i + y.i = -1"}) {
    SCOPED_TRACE(q);
    Probe runaway = make_probe("sql|select", {{"db", "sqlite:test.db"}, {"query", q}});
    ASSERT_TRUE(sql_.handle("select", runaway.call));
    Probe after = make_probe("sql|select", {{"db", "sqlite:test.db"}, {"query", "SELECT count(*) AS n FROM t"}});
    ASSERT_TRUE(sql_.handle("select", after.call));
    EXPECT_EQ(error_of(runaway.wait()), "Query took too long");
    ipc::Reply next = after.wait();
    EXPECT_EQ(next.kind, ipc::Reply::Kind::Json) << next.error;
    EXPECT_EQ(next.json, json::parse(R"([{"n":3}])"));
  }
}

TEST_F(services_sql_guard, AnswerPast16MiBIsRefused) {
  const std::string rows = "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM r LIMIT ";
  const std::string mib = ") SELECT printf('%-1048576s', i) AS s FROM r";
  ipc::Reply fits = select(rows + "15" + mib);
  ASSERT_EQ(fits.kind, ipc::Reply::Kind::Json) << fits.error;
  EXPECT_EQ(fits.json.size(), 15u);
  EXPECT_EQ(error_of(select(rows + "17" + mib)), "The answer is larger than 16 MiB");
  // Many small rows count as much as a few big ones.
  EXPECT_EQ(error_of(select("WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM r) SELECT i FROM r")),
            "The answer is larger than 16 MiB");
  // One value past the cap is never built.
  EXPECT_EQ(error_of(select("SELECT replace(printf('%-9000000s', 'x'), ' ', 'yy') AS s")),
            "query failed: string or blob too big");
  EXPECT_EQ(select("SELECT count(*) AS n FROM t").json, json::parse(R"([{"n":3}])"));
}

TEST(services_sql, DatabaseNamesArePlainFileNamesInTheDatabasesFolder) {
  TempDir dir;
  services::SqlService sql(dir.str());
  auto load = [&](const std::string& db) {
    Probe p = make_probe("sql|load", {{"db", db}});
    return serve(sql, "load", p);
  };
  for (std::string name : {"../x.db", "/tmp/x.db", "a/b.db", "a\\b.db", "", ".", "..", "file:x.db", "FILE:x.db",
                           "file:x.db?mode=rwc", "file:///tmp/x.db", "x.db-wal", "x.db-shm", "x.db-journal"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(error_of(load("sqlite:" + name)), "a database is a plain file name in the databases folder, not " + name);
  }
  EXPECT_EQ(error_of(load("mysql://localhost/x")), "unsupported database mysql://localhost/x: only sqlite: is available");
  EXPECT_TRUE(names_in(dir.str()).empty());

  // A name that looks like something else is still a file of the folder.
  for (std::string name : {"a.db", ":memory:", "x?mode=ro"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(load("sqlite:" + name).json, "sqlite:" + name);
    EXPECT_TRUE(fs::is_regular_file(dir.file("databases/" + name)));
  }
  EXPECT_EQ(names_in(dir.str()), std::vector<std::string>{"databases"});

  // A link in the folder is not followed to a file elsewhere.
  run_sql(dir.file("elsewhere.db"), "CREATE TABLE secret (a); INSERT INTO secret VALUES (42);");
  fs::create_symlink(dir.file("elsewhere.db"), dir.file("databases/link.db"));
  EXPECT_EQ(load("sqlite:link.db").kind, ipc::Reply::Kind::Error);
  Probe p = make_probe("sql|select", {{"db", "sqlite:link.db"}, {"query", "SELECT a FROM secret"}});
  EXPECT_EQ(error_of(serve(sql, "select", p)), "database sqlite:link.db is not loaded");
}

TEST(services_sql, DatabaseAtTheOldPlaceMovesIntoTheFolderWithItsJournal) {
  TempDir dir;
  // A database left in WAL mode by a writer that never checkpointed: its
  // rows live in the -wal file, which has to travel with it.
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(dir.file("old.db").c_str(), &writer), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(writer,
                         "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE t (a); "
                         "INSERT INTO t VALUES (7);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  ASSERT_TRUE(fs::exists(dir.file("old.db-wal")));
  // Copies of the files as a crash leaves them (closing would checkpoint).
  fs::copy_file(dir.file("old.db"), dir.file("kept.db"));
  fs::copy_file(dir.file("old.db-wal"), dir.file("kept.db-wal"));
  sqlite3_close(writer);
  write_file(dir.file("app-data.json"), "{\"k\": 1}");

  services::SqlService sql(dir.str());
  auto call = [&](const std::string& command, json args) {
    Probe p = make_probe("sql|" + command, std::move(args));
    return serve(sql, command, p);
  };
  EXPECT_EQ(call("load", {{"db", "sqlite:kept.db"}}).json, "sqlite:kept.db");
  EXPECT_EQ(call("select", {{"db", "sqlite:kept.db"}, {"query", "SELECT a FROM t"}}).json, json::parse(R"([{"a":7}])"));
  EXPECT_FALSE(fs::exists(dir.file("kept.db")));
  EXPECT_FALSE(fs::exists(dir.file("kept.db-wal")));

  // A file of the data folder that is no database stays where it is.
  EXPECT_EQ(call("load", {{"db", "sqlite:app-data.json"}}).json, "sqlite:app-data.json");
  EXPECT_EQ(read_file(dir.file("app-data.json")), "{\"k\": 1}");
  // One already in the folder is the one opened; the old one is left alone.
  run_sql(dir.file("databases/old.db"), "CREATE TABLE n (b);");
  EXPECT_EQ(call("load", {{"db", "sqlite:old.db"}}).json, "sqlite:old.db");
  EXPECT_EQ(call("select", {{"db", "sqlite:old.db"}, {"query", "SELECT count(*) AS c FROM n"}}).json,
            json::parse(R"([{"c":0}])"));
  EXPECT_TRUE(fs::exists(dir.file("old.db")));
}

}  // namespace
}  // namespace dw::test
