// The smaller services: path, event, dialog, clipboard, process, sql, fs and
// app, and the order in which start-up adds them all.
#include <gtest/gtest.h>

#include <fstream>

#include <filesystem>

#include "ipc/call_probe.h"
#include "services/fake_platform.h"
#include "services/temp_dir.h"
#include "core/services/app_service.h"
#include "core/services/clipboard_service.h"
#include "core/services/chosen_folders.h"
#include "core/services/dialog_service.h"
#include "core/services/event_service.h"
#include "core/services/fs_service.h"
#include "core/services/path_grants.h"
#include "core/services/path_service.h"
#include "core/services/process_service.h"
#include "core/services/register.h"
#include "core/services/sql_service.h"
#include "core/services/store_service.h"

namespace dw::test {
namespace {

using nlohmann::json;

ipc::Reply call(ipc::Service& s, const std::string& command, json args) {
  Probe p = make_probe(std::string(s.name()) + "|" + command, std::move(args));
  return serve(s, command, p);
}

TEST(services_path, JoinAndKnownFolders) {
  FakePlatform platform;
  platform.data_dir = "/home/u/.local/share/com.driftwell.desktop";
  services::PathService path(platform);
  struct Case {
    json pieces;
    std::string joined;
  } cases[] = {
      {{"/home/u/Downloads", "Driftwell"}, "/home/u/Downloads/Driftwell"},
      {{"/home/u/Downloads/", "Driftwell", "Images"}, "/home/u/Downloads/Driftwell/Images"},
      {{"/a", "", "b"}, "/a/b"},
      {{"/a", "/b"}, "/b"},
  };
  for (const auto& c : cases) EXPECT_EQ(call(path, "join", {{"paths", c.pieces}}).json, c.joined) << c.pieces.dump();
  EXPECT_EQ(call(path, "resolve_directory", {{"directory", "download"}}).json, "/home/u/Downloads");
  EXPECT_EQ(call(path, "resolve_directory", {{"directory", "download"}, {"path", "Driftwell"}}).json,
            "/home/u/Downloads/Driftwell");
  EXPECT_EQ(call(path, "resolve_directory", {{"directory", "appData"}}).json, platform.data_dir);
  EXPECT_EQ(error_of(call(path, "resolve_directory", {{"directory", "video"}})),
            "the folder video is not known on this system");
  EXPECT_EQ(error_of(call(path, "resolve_directory", {{"directory", 7}})),
            "invalid args `directory` for command `resolve_directory`: invalid type: integer `7`, expected a string");
}

TEST(services_event, ListenAndUnlistenKeepTheListenersAndCheckNames) {
  FakePlatform platform;
  services::EventService events(platform);
  EXPECT_EQ(call(events, "listen", {{"event", "downloads://progress"}, {"handler", 3}}).json, 3);
  EXPECT_TRUE(events.has_listeners("downloads://progress"));
  EXPECT_EQ(call(events, "unlisten", {{"event", "downloads://progress"}, {"eventId", 3}}).json, nullptr);
  EXPECT_FALSE(events.has_listeners("downloads://progress"));
  EXPECT_EQ(error_of(call(events, "listen", {{"event", "a b"}, {"handler", 1}})),
            "invalid args `event` for command `listen`: Event name must include only alphanumeric characters, "
            "`-`, `/`, `:` and `_`.");
  events.emit("downloads://completed", {{"id", "x"}});
  ASSERT_EQ(platform.events.size(), 1u);
  EXPECT_EQ(platform.events[0].first, "downloads://completed");
}

TEST(services_dialog, ChosenFolderIsAnsweredAndRemembered) {
  PathGrants::instance().clear();
  TempDir dir;
  FakePlatform platform;
  services::DialogService dialog(platform);
  platform.folder_choice = dir.str();
  EXPECT_EQ(call(dialog, "open", {{"options", {{"directory", true}}}}).json, dir.str());
  EXPECT_EQ(PathGrants::instance().chosen_folders(), (std::set<std::string>{dir.str()}));
  platform.folder_choice.reset();
  EXPECT_EQ(call(dialog, "open", {{"options", {{"directory", true}}}}).json, nullptr);
  EXPECT_EQ(error_of(call(dialog, "open", {{"options", {{"directory", false}}}})), "only choosing a folder is supported");
  PathGrants::instance().clear();
}

TEST(services_dialog, ChosenFoldersAreKeptInTheHostsRecordAndAllowedAgainAfterARestart) {
  PathGrants::instance().clear();
  TempDir data, first, second;
  FakePlatform platform;
  platform.data_dir = data.str();
  const std::string record = data.file("download-folders.json");
  {
    services::DialogService dialog(platform);
    for (const auto& folder : {first.str(), second.str(), first.str()}) {
      platform.folder_choice = folder;
      EXPECT_EQ(call(dialog, "open", {{"options", {{"directory", true}}}}).json, folder);
    }
  }
  EXPECT_EQ(services::read_chosen_folders(record), (std::vector<std::string>{second.str(), first.str()}))
      << "newest last, no repeats";

  PathGrants::instance().clear();  // a new run
  services::DialogService after_restart(platform);
  EXPECT_EQ(PathGrants::instance().chosen_folders(), (std::set<std::string>{first.str(), second.str()}));

  // A damaged record, or entries that are no absolute folders, grant nothing.
  for (const char* text : {"{not json", "[\"/etc\"]", "{\"folders\": [\"relative/dir\", 5, \"\"]}"}) {
    PathGrants::instance().clear();
    std::ofstream(record, std::ios::trunc) << text;
    services::DialogService dialog(platform);
    EXPECT_TRUE(PathGrants::instance().chosen_folders().empty()) << text;
  }
  PathGrants::instance().clear();
}

TEST(services_clipboard, WritesText) {
  FakePlatform platform;
  services::ClipboardService clipboard(platform);
  EXPECT_EQ(call(clipboard, "write_text", {{"text", "https://boards.example/g/thread/1"}}).json, nullptr);
  EXPECT_EQ(platform.clipboard, "https://boards.example/g/thread/1");
  EXPECT_FALSE(clipboard.handle("read_text", *std::make_unique<ipc::Call>()));
}

TEST(services_process, RestartWaitsForPendingSaves) {
  TempDir dir;
  services::StoreService store(dir.str());
  std::promise<std::string> on_disk_at_restart;
  struct Recorder : FakePlatform {
    std::function<void()> on_restart;
    void restart() override { on_restart(); }
  } recorder;
  recorder.on_restart = [&] { on_disk_at_restart.set_value(read_file(dir.file("app-data.json"))); };
  services::ProcessService process(recorder, [&store] { store.flush(); });

  json loaded = call(store, "load", {{"path", "app-data.json"}}).json;
  std::uint64_t rid = loaded["rid"];
  call(store, "set", {{"rid", rid}, {"key", "k"}, {"value", std::string(200000, 'x')}});
  Probe save = make_probe("store|save", {{"rid", rid}});
  store.handle("save", save.call);
  EXPECT_EQ(call(process, "restart", json::object()).json, nullptr);
  EXPECT_TRUE(save.answered());
  auto file = on_disk_at_restart.get_future();
  ASSERT_EQ(file.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(json::parse(file.get())["k"].get<std::string>().size(), 200000u);
}

TEST(services_sql, LoadsAndSelectsButChangesNothing) {
  TempDir dir;
  services::SqlService sql(dir.str());
  EXPECT_EQ(call(sql, "load", {{"db", "sqlite:test.db"}}).json, "sqlite:test.db");
  EXPECT_EQ(call(sql, "select", {{"db", "sqlite:test.db"}, {"query", "SELECT ? + 1 AS n, 'x' AS s"}, {"values", {41}}}).json,
            json::array({{{"n", 42}, {"s", "x"}}}));
  for (const char* q : {"CREATE TABLE t (a)", "SELECT 1; DROP TABLE t"})
    EXPECT_EQ(call(sql, "select", {{"db", "sqlite:test.db"}, {"query", q}}).kind, ipc::Reply::Kind::Error) << q;
  EXPECT_EQ(error_of(call(sql, "load", {{"db", "sqlite:../x.db"}})),
            "a database is a plain file name in the databases folder, not ../x.db");
  EXPECT_EQ(call(sql, "close", json::object()).json, true);
}

TEST(services_fs, EveryPathIsForbiddenWithoutAnAllowance) {
  services::FsService fs_service;
  for (const char* c : {"exists", "read_file", "read_text_file", "read_dir", "mkdir", "read_text_file_lines"})
    EXPECT_EQ(error_of(call(fs_service, c, {{"path", "/etc/passwd"}})), "forbidden path: /etc/passwd") << c;
  TempDir dir;
  write_file(dir.file("a.txt"), "one\ntwo");
  services::FsService allowed({dir.str()});
  EXPECT_EQ(call(allowed, "read_text_file", {{"path", dir.file("a.txt")}}).json, "one\ntwo");
  EXPECT_EQ(error_of(call(allowed, "exists", {{"path", dir.str() + "/../etc"}})), "forbidden path: " + dir.str() + "/../etc");
}

TEST(services_app, NameAndVersion) {
  services::AppService app("Driftwell", "0.1.46");
  EXPECT_EQ(call(app, "name", json::object()).json, "Driftwell");
  EXPECT_EQ(call(app, "version", json::object()).json, "0.1.46");
  EXPECT_EQ(call(app, "identifier", json::object()).error, "not handled");
}

TEST(services_register, AddsTheServicesInTheirOrderWithTheUpdaterInItsPlace) {
  TempDir dir;
  FakePlatform platform;
  services::ServiceSettings settings;
  settings.app_data_dir = dir.str();
  settings.make_updater = [] { return std::make_unique<services::AppService>("updater-stand-in", ""); };
  std::vector<std::string> names;
  for (auto& s : services::make_services(platform, settings)) names.emplace_back(s->name());
  EXPECT_EQ(names, (std::vector<std::string>{"http", "store", "sql", "dialog", "fs", "clipboard-manager", "opener", "app",
                                             "process", "app", "event", "path"}));
}

}  // namespace
}  // namespace dw::test
