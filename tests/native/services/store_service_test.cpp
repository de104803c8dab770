// The store service: a round trip through the file, atomic saves, serialised
// saves, damaged files moved aside, and store names confined to the folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <thread>

#include "ipc/call_probe.h"
#include "services/temp_dir.h"
#include "core/services/store_service.h"

namespace dw::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Drives the store service with the commands a page would send, against a real temporary folder,
// and compares both the replies and the files left on disk. The helpers build on each other: load
// goes through ok, ok through call, and call makes a probe and returns the reply that serve gets
// for it. A store has to be loaded first, because get, set, delete and save name it by the rid in
// that reply. Putting a new service into store_ on the same folder plays the part of a new run, so
// its values can only come from the file.
class services_store : public ::testing::Test {
 protected:
  ipc::Reply call(services::StoreService& s, const std::string& command, json args) {
    Probe p = make_probe("store|" + command, std::move(args));
    return serve(s, command, p);
  }
  ipc::Reply call(const std::string& command, json args) { return call(*store_, command, std::move(args)); }
  // EXPECT does not end the test, so after an error reply the caller still gets r.json and carries
  // on with it.
  json ok(const std::string& command, json args) {
    ipc::Reply r = call(command, std::move(args));
    EXPECT_EQ(r.kind, ipc::Reply::Kind::Json) << command << ": " << r.error;
    return r.json;
  }
  // Returns 0 when the reply is no object, so callers can treat 0 as a failed load.
  std::uint64_t load(const std::string& name = "app-data.json") {
    json r = ok("load", {{"path", name}});
    return r.is_object() ? r["rid"].get<std::uint64_t>() : 0;
  }
  // Directory iteration has no fixed order; sorting lets a test compare the whole listing, so that
  // a leftover file makes it fail.
  std::vector<std::string> names_in_dir() {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir_.str())) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  // Declared before store_ so that the folder exists when the service is built and is removed only
  // after the service is destroyed.
  TempDir dir_;
  std::unique_ptr<services::StoreService> store_ = std::make_unique<services::StoreService>(dir_.str());
};

TEST_F(services_store, ValuesSurviveASaveAndALoadInANewRun) {
  auto rid = load();
  // get answers a pair of value and found flag; the flag tells a missing key from one that holds
  // null.
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "a"}}), json::array({nullptr, false}));
  ok("set", {{"rid", rid}, {"key", "driftwell-settings-v1"}, {"value", "{\"state\":{},\"version\":0}"}});
  ok("set", {{"rid", rid}, {"key", "n"}, {"value", {{"x", 1}}}});
  ok("set", {{"rid", rid}, {"key", "gone"}, {"value", true}});
  // delete answers whether the key was there, so repeating it gives false.
  EXPECT_EQ(ok("delete", {{"rid", rid}, {"key", "gone"}}), true);
  EXPECT_EQ(ok("delete", {{"rid", rid}, {"key", "gone"}}), false);
  EXPECT_EQ(ok("save", {{"rid", rid}}), nullptr);
  EXPECT_EQ(load(), rid);  // the same file is the same store

  // The exact bytes matter here: two-space indentation, no newline at the end, and a value that is
  // itself JSON text kept as an escaped string rather than unpacked.
  EXPECT_EQ(read_file(dir_.file("app-data.json")),
            "{\n  \"driftwell-settings-v1\": \"{\\\"state\\\":{},\\\"version\\\":0}\",\n  \"n\": {\n    \"x\": 1\n  }\n}");
  // The new service is built before the old one is destroyed, but the load comes after both steps.
  store_ = std::make_unique<services::StoreService>(dir_.str());
  auto again = load();
  EXPECT_EQ(ok("get", {{"rid", again}, {"key", "driftwell-settings-v1"}}),
            json::array({"{\"state\":{},\"version\":0}", true}));
  EXPECT_EQ(ok("get", {{"rid", again}, {"key", "gone"}}), json::array({nullptr, false}));
}

TEST_F(services_store, SaveReplacesTheFileAndNeverWritesIntoTheOldOne) {
  write_file(dir_.file("app-data.json"), "{\"old\": 1}");
  auto rid = load();
  // A second name for the old file: an in-place write would change it.
  fs::create_hard_link(dir_.file("app-data.json"), dir_.file("old-copy"));
  ok("set", {{"rid", rid}, {"key", "new"}, {"value", 2}});
  ok("save", {{"rid", rid}});
  // Both names started on the same inode. Renaming a new file over app-data.json leaves old-copy
  // with the old bytes, while writing in place would have changed what both names show.
  EXPECT_EQ(read_file(dir_.file("old-copy")), "{\"old\": 1}");
  EXPECT_EQ(json::parse(read_file(dir_.file("app-data.json"))), json({{"old", 1}, {"new", 2}}));
  EXPECT_EQ(names_in_dir(), (std::vector<std::string>{"app-data.json", "old-copy"}));  // no temporary left
}

TEST_F(services_store, FailedSaveIsReportedAndLeavesNoTemporaryFile) {
  // The load runs while the name is still free and so succeeds; the folder made next gets in the
  // way of the save alone.
  auto rid = load("archives.json");
  fs::create_directory(dir_.file("archives.json"));  // nothing can be renamed over a folder
  ipc::Reply r = call("save", {{"rid", rid}});
  EXPECT_EQ(r.kind, ipc::Reply::Kind::Error);
  EXPECT_NE(r.error.find("cannot save the store"), std::string::npos) << r.error;
  EXPECT_EQ(names_in_dir(), (std::vector<std::string>{"archives.json"}));
}

TEST_F(services_store, SavesAskedForTogetherAllEndWithTheLastValueOnDisk) {
  auto rid = load();
  std::vector<Probe> saves;
  for (int i = 0; i < 50; ++i) {
    ok("set", {{"rid", rid}, {"key", "k"}, {"value", i}});
    Probe p = make_probe("store|save", {{"rid", rid}});
    // Handed straight to the service instead of through serve, so the loop goes on to the next set
    // without collecting this save's reply.
    store_->handle("save", p.call);
    saves.push_back(std::move(p));
  }
  // answered() is checked below without waiting, so the flush has to see all 50 saves finished
  // first.
  store_->flush();
  for (auto& p : saves) {
    ASSERT_TRUE(p.answered());
    EXPECT_EQ(p.wait().kind, ipc::Reply::Kind::Json);
  }
  // The loop sets 0 to 49. If an earlier save reached the disk last, a smaller number would be
  // found here.
  EXPECT_EQ(json::parse(read_file(dir_.file("app-data.json")))["k"], 49);
}

TEST_F(services_store, DamagedFileIsMovedAsideAndReported) {
  // The text breaks off inside a string, so it cannot be parsed.
  const std::string damaged = "{\"driftwell-history-v1\": \"{\\\"state\\\"";
  write_file(dir_.file("app-data.json"), damaged);
  json r = ok("load", {{"path", "app-data.json"}});
  ASSERT_TRUE(r["recovered"].is_object()) << r.dump();
  std::string moved = r["recovered"]["movedTo"];
  EXPECT_EQ(fs::path(moved).parent_path(), fs::path(dir_.str()));
  // rfind with position 0 matches only at the start, which leaves the rest of the name open.
  EXPECT_EQ(fs::path(moved).filename().string().rfind("app-data.json.corrupt-", 0), 0u) << moved;
  EXPECT_EQ(read_file(moved), damaged);
  // Loading does not write a fresh file in place of the damaged one; the name stays free until the
  // save below.
  EXPECT_FALSE(fs::exists(dir_.file("app-data.json")));

  auto rid = r["rid"].get<std::uint64_t>();
  // The reply that reports the damage also carries a working rid, for a store that starts empty.
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "driftwell-history-v1"}}), json::array({nullptr, false}));
  ok("set", {{"rid", rid}, {"key", "a"}, {"value", 1}});
  ok("save", {{"rid", rid}});
  EXPECT_EQ(read_file(moved), damaged);  // the saved store did not touch the damaged copy

  // A second damaged file in the same second gets a name of its own.
  write_file(dir_.file("archives.json"), "[1, 2]");
  json second = ok("load", {{"path", "archives.json"}});
  ASSERT_TRUE(second["recovered"].is_object());
  EXPECT_EQ(read_file(second["recovered"]["movedTo"]), "[1, 2]");
}

TEST_F(services_store, OnlyPlainFileNamesInTheFolderAreStores) {
  // The names cover parent and subfolder paths, an absolute path, the empty name, the dot names
  // and a backslash. sub/app-data.json is refused although its last part alone would be accepted.
  for (std::string name : {"../app-data.json", "sub/app-data.json", "/tmp/x.json", "", ".", "..", "a\\b.json"}) {
    ipc::Reply r = call("load", {{"path", name}});
    EXPECT_EQ(error_of(r), "a store is a plain file name in the app-data folder, not " + name) << name;
  }
  EXPECT_TRUE(names_in_dir().empty());
}

// The host keeps files of its own beside the page's stores; a page script
// that could load one could grant itself what the user never granted.
TEST_F(services_store, HostFilesBesideTheStoresAreNoStores) {
  const std::map<std::string, std::string> host_files = {
      {"notification-permission.json", "{\"origin\": \"driftwell://localhost\", \"granted\": false}"},
      {"download-folders.json", "[\"/home/u/Downloads/Driftwell\"]"},
      {"app-data.json.corrupt-20260101T000000Z", "{\"half"},
  };
  for (const auto& [name, text] : host_files) write_file(dir_.file(name), text);
  fs::create_directory(dir_.file("webview"));
  // These are plain file names, so they pass the rule of the test above and are refused by the
  // list of store names. Some exist in the folder and some do not, yet the answer is the same. The
  // last two differ from a real store only in letter case or a trailing space, so the match has to
  // be exact.
  for (std::string name : {"notification-permission.json", "download-folders.json", "app-data.json.corrupt-20260101T000000Z",
                           "webview", "databases", "hardening.json", "App-Data.json", "app-data.json "}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(error_of(call("load", {{"path", name}})),
              "a store is one of the page's store files (app-data.json, archives.json), not " + name);
  }
  // One of these texts is broken JSON; a load that got as far as reading it could have moved it
  // aside.
  for (const auto& [name, text] : host_files) EXPECT_EQ(read_file(dir_.file(name)), text) << name;
  for (std::string name : {"app-data.json", "archives.json"}) EXPECT_NE(load(name), 0u) << name;
}

TEST_F(services_store, UnknownStoreIdIsAnError) {
  EXPECT_EQ(error_of(call("get", {{"rid", 99}, {"key", "a"}})), "store resource id 99 is invalid");
}

// Arrays nested `depth` levels around the number 1.
json nested_arrays(std::size_t depth) {
  json v = 1;
  for (std::size_t i = 0; i < depth; ++i) {
    json outer = json::array();
    outer.push_back(std::move(v));
    v = std::move(outer);
  }
  return v;
}

// Such a file parses, but copying or writing its values would overflow the
// stack at every start; it is set aside like a damaged one.
TEST_F(services_store, FileNestedTooDeepIsMovedAsideAndTheStoreStartsEmpty) {
  // The 50,000 arrays sit inside the outer object, far beyond the limit of 256 levels.
  const std::string deep = "{\"ok\": 1, \"deep\": " + std::string(50000, '[') + std::string(50000, ']') + "}";
  write_file(dir_.file("app-data.json"), deep);
  json r = ok("load", {{"path", "app-data.json"}});
  ASSERT_TRUE(r["recovered"].is_object()) << r.dump();
  EXPECT_EQ(r["recovered"]["reason"], "JSON nested deeper than 256 levels is not accepted");
  EXPECT_EQ(read_file(r["recovered"]["movedTo"]), deep);
  auto rid = r["rid"].get<std::uint64_t>();
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "deep"}}), json::array({nullptr, false}));
  // The shallow value is gone too: the file is set aside whole, and nothing is picked out of it.
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "ok"}}), json::array({nullptr, false}));
}

// The deepest value a call can carry (its arguments are one level) is kept,
// and the file grows with the value, not with the square of its depth.
TEST_F(services_store, DeepestValueACallCarriesIsSavedCompactlyAndReadBack) {
  // 255 arrays plus the arguments object make 256 levels, exactly the limit. In the file the
  // store's own object takes the place of the arguments, so the depth is 256 again.
  const json value = nested_arrays(255);
  auto rid = load();
  ok("set", {{"rid", rid}, {"key", "deep"}, {"value", value}});
  ok("save", {{"rid", rid}});
  const std::string text = read_file(dir_.file("app-data.json"));
  // The compact text is 511 bytes (255 pairs of brackets and a digit), so the bound is 2559. Two
  // spaces for each level all the way down would add about 131,000 bytes.
  EXPECT_LT(text.size(), value.dump().size() + 2048) << "indentation stops a few levels down";
  EXPECT_EQ(json::parse(text)["deep"], value);

  store_ = std::make_unique<services::StoreService>(dir_.str());
  json again = ok("load", {{"path", "app-data.json"}});
  // A null here means that the file was accepted at the limit and not set aside.
  EXPECT_TRUE(again["recovered"].is_null()) << again.dump();
  EXPECT_EQ(ok("get", {{"rid", again["rid"]}, {"key", "deep"}}), json::array({value, true}));
}

TEST_F(services_store, TemporaryFilesOfAnInterruptedSaveAreRemovedWhenTheStoreLoads) {
  // Both names have exactly six characters after .tmp-, which is what marks them as leftovers.
  // Below, long-name has nine and the last name has none, so those files stay.
  for (const char* name : {"app-data.json.tmp-Ab3xYz", "app-data.json.tmp-000000"}) write_file(dir_.file(name), "{\"half");
  // Not ours: another store's, and names that only look alike.
  for (const char* name : {"other.json.tmp-Ab3xYz", "app-data.json.tmp-long-name", "app-data.json.tmp-"})
    write_file(dir_.file(name), "keep");
  write_file(dir_.file("app-data.json"), "{\"a\": 1}");
  load();
  EXPECT_EQ(names_in_dir(), (std::vector<std::string>{"app-data.json", "app-data.json.tmp-", "app-data.json.tmp-long-name",
                                                      "other.json.tmp-Ab3xYz"}));
}

}  // namespace
}  // namespace dw::test
