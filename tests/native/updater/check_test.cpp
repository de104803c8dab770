// `check`: reads the feed over HTTP and offers only a newer version, with a
// handle for the install; broken feeds and missing packages are errors.
#include <gtest/gtest.h>

#include "core/services/updater/updater_service.h"
#include "updater_support.h"

namespace dw::updater {
namespace {

using testing::invoke;
using testing::LoopbackServer;

// Runs the updater's check command against feeds served on the loopback address, or by a fake
// fetch function, and compares the reply with what the feed said. The fixture's route reads
// status_ and body_ at each request, so a test sets them first and then invokes the check.
// service() fills in the settings a test left empty, and secure() supplies a public key and the
// permission for plain http that the loopback server needs. Tests that must see the requests
// themselves build the service by hand with their own fetch function.
std::string feed(const std::string& version, const std::string& platform = "linux-x86_64") {
  nlohmann::json doc = {
      {"version", version},
      {"notes", "Faster catalogs."},
      {"pub_date", "2025-02-01T10:00:00Z"},
      {"platforms", {{platform, {{"url", "http://127.0.0.1:1/driftwell"}, {"signature", "c2ln"}}}}},
  };
  return doc.dump();
}

class updater_check : public ::testing::Test {
 protected:
  // The route is added before the server starts. Its handler runs on a server thread and reads the
  // fixture's members without a lock, so tests change them only between checks.
  void SetUp() override {
    server_.server().Get("/latest.json", [this](const httplib::Request&, httplib::Response& res) {
      res.status = status_;
      res.set_content(body_, "application/json");
    });
    server_.start();
  }

  UpdaterService service(UpdaterSettings settings = {}) {
    // The address contains the port, which is known only once SetUp has started the server.
    if (settings.endpoints.empty()) settings.endpoints = {server_.url("/latest.json")};
    if (settings.current_version.empty()) settings.current_version = "0.1.46";
    // Unlike the two settings above, the target is always overwritten, so the feeds can rely on
    // linux-x86_64 being the platform looked up.
    settings.target = "linux-x86_64";
    return UpdaterService(std::move(settings), "/nonexistent/driftwell", nullptr, &curl_fetch, &testing::run_inline);
  }

  UpdaterSettings secure() {
    UpdaterSettings s;
    s.pubkey = testing::public_key_config(key_);
    s.allow_insecure = true;
    return s;
  }

  testing::TestKey key_ = testing::make_key();
  LoopbackServer server_;
  int status_ = 200;
  std::string body_;
};

TEST_F(updater_check, AnswersPerFeed) {
  // expect picks the group of checks a row goes through. error is read only for Error rows and
  // holds just the beginning, so wording that follows it, such as a parser's own message, may
  // vary.
  struct Row {
    const char* name;
    int status;
    std::string body;
    enum { Null, Handle, Error } expect;
    std::string error;  // the start of the error text
  };
  // The running version is 0.1.46. By semantic versioning 0.1.46-rc.1 comes before it and is not
  // offered, 0.1.47-rc.1 comes after it and is, and build metadata such as +linux does not count.
  // The order of the checks shows as well: 0.1.40 without a package for this platform is simply no
  // update, while 0.1.47 without one is an error. The 404 row reports the status and not its
  // unparsable body.
  const std::vector<Row> rows = {
      {"same version", 200, feed("0.1.46"), Row::Null, ""},
      {"newer version", 200, feed("0.1.47"), Row::Handle, ""},
      {"older version", 200, feed("0.1.45"), Row::Null, ""},
      {"pre-release of the running version", 200, feed("0.1.46-rc.1"), Row::Null, ""},
      {"pre-release of the next version", 200, feed("0.1.47-rc.1"), Row::Handle, ""},
      {"same version with build metadata", 200, feed("0.1.46+linux"), Row::Null, ""},
      {"older version, no package for us", 200, feed("0.1.40", "windows-x86_64"), Row::Null, ""},
      {"malformed JSON", 200, "{\"version\": \"0.1.47\",", Row::Error, "could not parse the update feed: "},
      {"not an object", 200, "[1,2]", Row::Error, "could not parse the update feed: "},
      {"no version", 200, R"({"platforms":{}})", Row::Error, "could not parse the update feed: `version` is missing"},
      {"bad version", 200, feed("latest"), Row::Error, "could not parse the update feed: `version` is not a semantic"},
      {"no platforms", 200, R"({"version":"0.1.47"})", Row::Error, "could not parse the update feed: `platforms`"},
      {"entry without url", 200, R"({"version":"0.1.47","platforms":{"linux-x86_64":{"signature":"x"}}})",
       Row::Error, "could not parse the update feed: `platforms.linux-x86_64.url` is missing"},
      {"missing platform", 200, feed("0.1.47", "windows-x86_64"), Row::Error,
       "the update feed offers no package for linux-x86_64"},
      {"deep extra member", 200,
       R"({"version":"0.1.47","platforms":{},"extra":)" + std::string(40000, '[') + std::string(40000, ']') + "}",
       Row::Error, "could not parse the update feed: JSON nested deeper than 256 levels is not accepted"},
      {"HTTP error", 404, "nope", Row::Error, "could not fetch the update feed: HTTP 404"},
      {"server error", 503, "", Row::Error, "could not fetch the update feed: HTTP 503"},
  };
  // One service answers all rows, so an offer or error from one check must not leak into the next.
  auto svc = service(secure());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    status_ = row.status;
    body_ = row.body;
    auto reply = invoke(svc, "check");
    // An empty reply means the command was not handled at all, and reading it below would be
    // undefined.
    ASSERT_TRUE(reply);
    switch (row.expect) {
      case Row::Null:
        ASSERT_EQ(reply->kind, ipc::Reply::Kind::Json) << reply->error;
        EXPECT_TRUE(reply->json.is_null()) << reply->json.dump();
        break;
      case Row::Handle:
        ASSERT_EQ(reply->kind, ipc::Reply::Kind::Json) << reply->error;
        ASSERT_TRUE(reply->json.is_object()) << reply->json.dump();
        EXPECT_TRUE(reply->json["rid"].is_number_unsigned());
        EXPECT_EQ(reply->json["currentVersion"], "0.1.46");
        // The expected version comes from the row itself, so the release candidate must be
        // reported as 0.1.47-rc.1, suffix included.
        EXPECT_EQ(reply->json["version"], nlohmann::json::parse(row.body)["version"]);
        EXPECT_EQ(reply->json["date"], "2025-02-01T10:00:00Z");
        EXPECT_EQ(reply->json["body"], "Faster catalogs.");
        // The page gets the whole feed document too, including members the other fields do not
        // repeat.
        EXPECT_EQ(reply->json["rawJson"], nlohmann::json::parse(row.body));
        break;
      case Row::Error:
        ASSERT_EQ(reply->kind, ipc::Reply::Kind::Error) << reply->json.dump();
        // substr shortens to what is there, so an error text shorter than expected fails the
        // comparison instead of throwing.
        EXPECT_EQ(reply->error.substr(0, row.error.size()), row.error) << reply->error;
        break;
    }
  }
}

TEST_F(updater_check, EachOfferGetsItsOwnHandle) {
  body_ = feed("0.2.0");
  auto svc = service(secure());
  // Both checks see the same feed and nothing is installed in between, so the second offer must
  // not reuse the handle of the first.
  auto a = invoke(svc, "check"), b = invoke(svc, "check");
  ASSERT_TRUE(a && b && a->json.is_object() && b->json.is_object());
  EXPECT_NE(a->json["rid"], b->json["rid"]);
}

TEST_F(updater_check, WithoutAPublicKeyRefusesBeforeAskingTheFeed) {
  body_ = feed("0.1.47");
  int requests = 0;
  // Built by hand because secure() would put in a key. Everything else the check needs to reach
  // the feed is set, which leaves the missing key as the reason for the refusal.
  UpdaterSettings settings;
  settings.allow_insecure = true;
  settings.endpoints = {server_.url("/latest.json")};
  settings.current_version = "0.1.46";
  UpdaterService svc(settings, "/nonexistent", nullptr,
                     [&](const std::string& u, bool h, const FetchCallbacks& cb) {
                       // Counts and then really fetches, so a check that did ask the feed would
                       // run on normally and show up in the count.
                       ++requests;
                       return curl_fetch(u, h, cb);
                     },
                     &testing::run_inline);
  auto reply = invoke(svc, "check");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->error, "updater is not configured: no public key");
  EXPECT_EQ(requests, 0);

  // A key that is present but unusable gets an error of its own, distinct from the one for no key.
  settings.pubkey = "bm90IGEga2V5";  // "not a key"
  UpdaterService bad_key(settings, "/nonexistent", nullptr, &curl_fetch, &testing::run_inline);
  reply = invoke(bad_key, "check");
  EXPECT_EQ(reply->error.rfind("the updater's public key is malformed: ", 0), 0u) << reply->error;
}

// Outside the demo build, only https addresses are fetched: the feed's own and
// the package's it names.
TEST_F(updater_check, WithoutInsecureAllowanceRefusesPlainHttp) {
  UpdaterSettings settings = secure();
  settings.allow_insecure = false;
  // service() takes its settings by value, so the endpoint and version it fills in do not come
  // back here; both are set again below for the second service.
  auto svc = service(settings);
  body_ = feed("0.1.47");
  auto reply = invoke(svc, "check");
  EXPECT_EQ(reply->error, "the update feed address must use https: " + server_.url("/latest.json"));

  std::vector<std::pair<std::string, bool>> asked;
  // Names under .invalid never resolve, and the fake below answers in place of the network. The
  // feed's address now passes the https rule, so the package's address is what gets refused.
  settings.endpoints = {"https://updates.example.invalid/latest.json"};
  settings.current_version = "0.1.46";
  UpdaterService fake(settings, "/nonexistent", nullptr,
                      [&](const std::string& url, bool allow_http, const FetchCallbacks& cb) {
                        asked.emplace_back(url, allow_http);
                        std::string text = feed("0.1.47");  // names an http package
                        // The body reaches the service through the chunk callback; the result
                        // returned afterwards carries only the status and an empty error.
                        cb.on_chunk(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
                        return FetchResult{200, ""};
                      },
                      &testing::run_inline);
  reply = invoke(fake, "check");
  EXPECT_EQ(reply->error, "the update package address must use https: http://127.0.0.1:1/driftwell");
  // One request means that only the feed was fetched and the package address was refused without
  // being tried.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_FALSE(asked[0].second) << "plain http must not be admitted on redirects either";
}

TEST_F(updater_check, UnreachableFeedIsAnError) {
  UpdaterSettings settings = secure();
  settings.endpoints = {server_.url("/latest.json")};
  // Stopping closes the port but leaves the address in the settings as it was, so the fetch finds
  // nobody listening.
  server_.stop();
  auto svc = service(settings);
  auto reply = invoke(svc, "check");
  ASSERT_EQ(reply->kind, ipc::Reply::Kind::Error);
  EXPECT_EQ(reply->error.rfind("could not fetch the update feed: ", 0), 0u) << reply->error;
}

TEST_F(updater_check, UnknownCommandIsLeftToTheRouter) {
  auto svc = service(secure());
  // An unknown command gives no reply at all, not an error reply.
  EXPECT_FALSE(invoke(svc, "uninstall").has_value());
}

}  // namespace
}  // namespace dw::updater
