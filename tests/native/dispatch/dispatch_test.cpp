// The application-command dispatcher: which names it takes, how the command
// task reads its arguments, and what it answers.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <future>
#include <memory>

#include "downloads/event_recorder.h"
#include "app/dispatch.h"
#include "dw_config.gen.h"

namespace dw::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct Sent {
  ipc::Call call;
  std::future<ipc::Reply> reply;
};

Sent make_call(std::string command, json args, std::optional<ipc::Bytes> bytes = {}) {
  auto promise = std::make_shared<std::promise<ipc::Reply>>();
  Sent sent{{}, promise->get_future()};
  sent.call.command = std::move(command);
  sent.call.args = std::move(args);
  sent.call.bytes = std::move(bytes);
  sent.call.responder = std::make_shared<ipc::Responder>([promise](ipc::Reply r) { promise->set_value(std::move(r)); });
  return sent;
}

class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/dw-dispatch-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = fs::canonical(tmpl);
    downloads::DownloadEnvironment env;
    env.emit = events_.sink();
    env.downloads_folder = [dir = root_.string()] { return std::optional<std::string>(dir); };
    env.grants = &grants_;
    std::string error;
    auto manager = downloads::DownloadManager::create(std::move(env), error);
    ASSERT_TRUE(manager) << error;
    manager_ = *manager;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Dispatches and waits for the answer, which must come.
  ipc::Reply answer_of(std::string command, json args, std::optional<ipc::Bytes> bytes = {}) {
    Sent sent = make_call(std::move(command), std::move(args), std::move(bytes));
    EXPECT_TRUE(host::dispatch_command(sent.call, manager_));
    if (sent.reply.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << "no answer";
      return ipc::Reply::fail("no answer");
    }
    return sent.reply.get();
  }

  std::string dest(const char* name) const { return (root_ / name).string(); }

  fs::path root_;
  PathGrants grants_;
  EventRecorder events_;
  downloads::DownloadManager manager_;
};

struct ArgCase {
  const char* name;
  const char* command;
  json args;
  const char* error;
};

class ArgumentErrors : public DispatchTest, public ::testing::WithParamInterface<ArgCase> {};

TEST_P(ArgumentErrors, AreAnsweredWithTheArgumentMessageAndStartNothing) {
  const ArgCase& c = GetParam();
  const ipc::Reply reply = answer_of(c.command, c.args);
  ASSERT_EQ(reply.kind, ipc::Reply::Kind::Error) << reply.json.dump();
  EXPECT_EQ(reply.error, c.error);
  EXPECT_TRUE(fs::is_empty(root_));
}

const json kDest = "/nowhere/a.bin";

INSTANTIATE_TEST_SUITE_P(
    Dispatch, ArgumentErrors,
    ::testing::Values(
        ArgCase{"start_without_url", "downloads_start", {{"destPath", kDest}},
                "invalid args `url` for command `downloads_start`: command downloads_start missing required key url"},
        ArgCase{"start_without_url_and_dest", "downloads_start", json::object(),
                "invalid args `url` for command `downloads_start`: command downloads_start missing required key url"},
        ArgCase{"start_without_dest", "downloads_start", {{"url", "http://x/"}},
                "invalid args `destPath` for command `downloads_start`: command downloads_start missing required key "
                "destPath"},
        ArgCase{"integer_url", "downloads_start", {{"url", 5}, {"destPath", kDest}},
                "invalid args `url` for command `downloads_start`: invalid type: integer `5`, expected a string"},
        ArgCase{"float_url", "downloads_start", {{"url", 1.5}, {"destPath", kDest}},
                "invalid args `url` for command `downloads_start`: invalid type: floating point `1.5`, expected a "
                "string"},
        ArgCase{"boolean_url", "downloads_start", {{"url", true}, {"destPath", kDest}},
                "invalid args `url` for command `downloads_start`: invalid type: boolean `true`, expected a string"},
        ArgCase{"null_url", "downloads_start", {{"url", nullptr}, {"destPath", kDest}},
                "invalid args `url` for command `downloads_start`: invalid type: null, expected a string"},
        ArgCase{"sequence_dest", "downloads_start", {{"url", "http://x/"}, {"destPath", json::array({1})}},
                "invalid args `destPath` for command `downloads_start`: invalid type: sequence, expected a string"},
        ArgCase{"integer_id", "downloads_start", {{"url", "http://x/"}, {"destPath", kDest}, {"id", 7}},
                "invalid args `id` for command `downloads_start`: invalid type: integer `7`, expected a string"},
        ArgCase{"map_id", "downloads_start", {{"url", "http://x/"}, {"destPath", kDest}, {"id", json::object()}},
                "invalid args `id` for command `downloads_start`: invalid type: map, expected a string"},
        ArgCase{"array_arguments", "downloads_start", json::array({"http://x/", "/a.bin"}),
                "invalid args `url` for command `downloads_start`: command downloads_start missing required key url"},
        ArgCase{"nul_in_dest", "downloads_start", {{"url", "http://x/"}, {"destPath", std::string("/a.bin\0", 7)}},
                "invalid args `destPath` for command `downloads_start`: control characters are not allowed"},
        ArgCase{"newline_in_dest", "downloads_start", {{"url", "http://x/"}, {"destPath", "/a\n.bin"}},
                "invalid args `destPath` for command `downloads_start`: control characters are not allowed"},
        ArgCase{"delete_in_url", "downloads_start", {{"url", "http://x/\x7f"}, {"destPath", kDest}},
                "invalid args `url` for command `downloads_start`: control characters are not allowed"},
        ArgCase{"cancel_without_id", "downloads_cancel", {{"ID", "x"}},
                "invalid args `id` for command `downloads_cancel`: command downloads_cancel missing required key id"},
        ArgCase{"cancel_null_id", "downloads_cancel", {{"id", nullptr}},
                "invalid args `id` for command `downloads_cancel`: invalid type: null, expected a string"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DispatchTest, BytesPayloadIsRefusedAtTheFirstParameter) {
  const ipc::Reply reply = answer_of("downloads_start", nullptr, ipc::Bytes{1, 2, 3});
  EXPECT_EQ(reply.error,
            "invalid args `url` for command `downloads_start`: command downloads_start expected a value for key url "
            "but the IPC call used a bytes payload");
}

TEST_F(DispatchTest, StartAnswersTheGivenIdOrANewUuidAndTheTaskReportsLater) {
  const ipc::Reply given =
      answer_of("downloads_start", {{"url", ""}, {"destPath", dest("a.bin")}, {"id", "mine"}, {"extra", 1}});
  EXPECT_EQ(given.json, "mine") << "extra keys are ignored";

  for (const json& no_id : {json{{"url", ""}, {"destPath", dest("a.bin")}},
                            json{{"url", ""}, {"destPath", dest("a.bin")}, {"id", nullptr}}}) {
    const ipc::Reply reply = answer_of("downloads_start", no_id);
    ASSERT_EQ(reply.kind, ipc::Reply::Kind::Json) << reply.error;
    const std::string id = reply.json;
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(id[14], '4');
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef-"), std::string::npos);
  }
  auto failed = events_.wait_final("mine");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->payload["error"], "url is required");
}

// The call is answered with the refusal: a "failed" event under that id would
// read as the end of the download that holds it.
TEST_F(DispatchTest, StartUnderTheIdOfARunningDownloadIsRefusedAsTheAnswer) {
  downloads::CancelToken token;
  ASSERT_TRUE(manager_.cancel_tokens->insert_if_absent("busy", token));
  const ipc::Reply reply = answer_of("downloads_start", {{"url", "http://127.0.0.1:1/"}, {"destPath", dest("b.bin")}, {"id", "busy"}});
  ASSERT_EQ(reply.kind, ipc::Reply::Kind::Error) << reply.json.dump();
  EXPECT_EQ(reply.error, "download id already in use");
  EXPECT_FALSE(events_.wait_final("busy", std::chrono::milliseconds(300))) << "no event under the running id";
  EXPECT_FALSE(token.is_cancelled());
}

TEST_F(DispatchTest, CancelAnswersUnknownIdForADownloadThatIsNotRunning) {
  const ipc::Reply reply = answer_of("downloads_cancel", {{"id", "nothing"}});
  ASSERT_EQ(reply.kind, ipc::Reply::Kind::Error);
  EXPECT_EQ(reply.error, "unknown download id");
}

TEST_F(DispatchTest, OtherNamesAreLeftUnansweredForTheRouter) {
  for (const std::string name : {"Downloads_start", "downloads_Cancel", "downloads_start ", "downloads_cancelx",
                                 "downloads_star", "downloads_", "", "downloads|start", "fs|downloads_start"}) {
    Sent sent = make_call(name, {{"url", "u"}, {"destPath", "d"}, {"id", "i"}});
    EXPECT_FALSE(host::dispatch_command(sent.call, manager_)) << '"' << name << '"';
    EXPECT_EQ(sent.call.command, name) << "the call stays with the caller";
    ASSERT_TRUE(sent.call.responder);
    EXPECT_FALSE(sent.call.responder->answered());
  }
}

// Downloads take the scope "http|fetch" has for our page: the hosts of the
// configuration's HTTP scope, and no other host or port.
TEST(DownloadScopeOfTheCapability, IsTheHttpScopeOfTheConfiguration) {
  const authority::CommandAuthority authority = authority::CommandAuthority::from_config();
  const net::ScopeCheck scope = host::download_scope(authority);
  ASSERT_TRUE(scope);
  auto origin = [](std::string_view key) {
    for (const auto& h : config::kHosts)
      if (h.key == key) return std::string(h.origin);
    return std::string("http://unknown.invalid");
  };
  const std::string proxy = origin("proxy");
  const authority::Url proxy_url = *authority::Url::parse(proxy).url;
  const std::string other_port = proxy_url.scheme() + "://" + proxy_url.host() + ":" +
                                 std::to_string(*proxy_url.port() + 1000) + "/x";
  struct Case {
    std::string url;
    bool allowed;
  };
  for (const Case& c : {Case{proxy + "/files/large/a.bin", true}, Case{origin("fourchanImage") + "/b/1.jpg", true},
                        Case{origin("updates") + "/downloads/latest.json", false},
                        Case{origin("fourchanBoards") + "/", false}, Case{other_port, false},
                        Case{"https://example.com/a.bin", false}}) {
    EXPECT_EQ(scope(*authority::Url::parse(c.url).url).empty(), c.allowed) << c.url;
  }
  EXPECT_FALSE(host::download_scope(authority::CommandAuthority{})) << "no fetch grant, no scope";
}

}  // namespace
}  // namespace dw::test
