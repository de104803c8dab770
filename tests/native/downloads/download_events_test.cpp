// The events a download sends and the file it leaves, for the answers a
// server can give.
#include <gtest/gtest.h>

#include "downloads/download_fixture.h"

namespace dw::test {
namespace {

using namespace std::chrono_literals;

TEST_F(DownloadTest, SlowBodySendsThrottledProgressThenFinalProgressThenCompleted) {
  const fs::path dest = downloads_ / "media" / "clip.webm";
  const std::string id = start("/bytes/65536?chunk=4096&delay=30", dest);

  ASSERT_EQ(id.size(), 36u) << "a new id is a v4 UUID";
  EXPECT_EQ(id[14], '4');
  EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos);

  const RecordedEvent last = final_event(id);
  ASSERT_EQ(last.name, "downloads://completed") << last.payload.dump();
  EXPECT_EQ(last.payload, (nlohmann::json{{"id", id}, {"path", dest.string()}, {"total_bytes", 65536}}));
  EXPECT_EQ(last.wire,
            (nlohmann::ordered_json{{"id", id}, {"path", dest.string()}, {"total_bytes", 65536}}).dump())
      << "payload keys in their documented order";

  auto events = events_.events_for(id);
  ASSERT_GE(events.size(), 3u) << "at least one throttled progress, the final progress, completed";
  events.pop_back();
  for (const auto& e : events) EXPECT_EQ(e.name, "downloads://progress");
  EXPECT_EQ(events.back().payload,
            (nlohmann::json{{"id", id}, {"downloaded_bytes", 65536}, {"total_bytes", 65536}}));
  EXPECT_EQ(events.back().wire,
            (nlohmann::ordered_json{{"id", id}, {"downloaded_bytes", 65536}, {"total_bytes", 65536}}).dump());
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    // The task restarts its clock just before it sends, so two throttled
    // events arrive no closer than the interval (a little slack for the
    // moment the recorder reads the clock).
    EXPECT_GE(events[i].at - events[i - 1].at, 118ms) << "progress events " << i - 1 << " and " << i;
    EXPECT_LT(events[i - 1].payload["downloaded_bytes"], events[i].payload["downloaded_bytes"]);
  }
  EXPECT_EQ(read_file(dest), pattern_bytes(65536));
  EXPECT_TRUE(part_files_of(dest).empty());
  EXPECT_TRUE(grants_.is_completed_file(fs::canonical(dest).string()));
}

struct BodyCase {
  const char* name;
  const char* path;
  std::size_t size;
  nlohmann::json total;
};

class BodyShapes : public DownloadTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(BodyShapes, QuickBodySendsOneFinalProgressAndCompletes) {
  const BodyCase& c = GetParam();
  const fs::path dest = downloads_ / "file.bin";
  const std::string id = start(c.path, dest, std::string("quick"));

  const RecordedEvent last = final_event(id);
  ASSERT_EQ(last.name, "downloads://completed") << last.payload.dump();
  EXPECT_EQ(last.payload["total_bytes"], c.total);
  const auto events = events_.events_for(id);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].payload,
            (nlohmann::json{{"id", "quick"}, {"downloaded_bytes", c.size}, {"total_bytes", c.total}}));
  EXPECT_EQ(read_file(dest), pattern_bytes(c.size));
}

INSTANTIATE_TEST_SUITE_P(
    Downloads, BodyShapes,
    ::testing::Values(BodyCase{"with_length", "/bytes/5000", 5000, 5000},
                      BodyCase{"without_length", "/chunked/10000", 10000, nullptr},
                      BodyCase{"empty", "/empty", 0, 0},
                      BodyCase{"after_redirect", "/redirect", 1000, 1000}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
  const char* name;
  const char* path;
  const char* error;  // the whole text, or its start when it ends in "..."
};

class FailedAnswers : public DownloadTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailedAnswers, FailWithTheirTextAndLeaveNoFile) {
  const FailureCase& c = GetParam();
  const fs::path dest = downloads_ / "file.bin";
  const std::string id = start(c.path, dest);

  const RecordedEvent last = final_event(id);
  ASSERT_EQ(last.name, "downloads://failed");
  const std::string error = last.payload["error"];
  std::string expected = c.error;
  if (expected.size() > 3 && expected.ends_with("...")) {
    expected.resize(expected.size() - 3);
    EXPECT_TRUE(error.starts_with(expected)) << error;
    EXPECT_GT(error.size(), expected.size()) << "the cause follows the prefix";
  } else {
    EXPECT_EQ(error, expected);
  }
  EXPECT_EQ(events_.events_for(id).size(), 1u) << "no progress before a failed head";
  EXPECT_EQ(last.wire, (nlohmann::ordered_json{{"id", id}, {"error", error}}).dump());
  EXPECT_TRUE(fs::is_empty(downloads_)) << "neither the file nor its temporary file";
}

INSTANTIATE_TEST_SUITE_P(
    Downloads, FailedAnswers,
    ::testing::Values(FailureCase{"not_found", "/status/404", "download failed: HTTP 404 Not Found"},
                      FailureCase{"unknown_status", "/status/599", "download failed: HTTP 599 <unknown status code>"},
                      FailureCase{"teapot", "/status/418", "download failed: HTTP 418 I'm a teapot"},
                      FailureCase{"not_extended", "/status/510", "download failed: HTTP 510 Not Extended"},
                      FailureCase{"redirect_to_ftp", "/redirect-ftp", "request failed: ..."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadTest, ConnectionLostAfterTheHeadBeforeAnyBodyIsAStreamError) {
  const fs::path dest = downloads_ / "file.bin";
  const std::string id = start("/head-then-close/100", dest);

  const RecordedEvent last = final_event(id);
  ASSERT_EQ(last.name, "downloads://failed");
  EXPECT_TRUE(std::string(last.payload["error"]).starts_with("stream error: ")) << last.payload.dump();
  EXPECT_EQ(events_.events_for(id).size(), 1u) << "no progress without a body byte";
  EXPECT_FALSE(fs::exists(dest));
}

TEST_F(DownloadTest, AddressesOutsideHttpOrUnreachableFailAsRequestFailed) {
  extra_scope_ = {"http://127.0.0.1:1/**"};  // in the scope, and nobody listens there
  manager_ = make_manager({});
  const std::string source = (root_ / "source.txt").string();
  write_file(source, "local secret");
  for (const std::string url : {"file://" + source, std::string("ftp://127.0.0.1:1/x"),
                                std::string("http://127.0.0.1:1/x"), std::string("not a url")}) {
    const std::string id = downloads::downloads_start(manager_, url, (downloads_ / "file.bin").string(), {});
    const RecordedEvent last = final_event(id);
    ASSERT_EQ(last.name, "downloads://failed") << url;
    EXPECT_TRUE(std::string(last.payload["error"]).starts_with("request failed: ")) << last.payload.dump();
  }
  EXPECT_TRUE(fs::is_empty(downloads_));
}

}  // namespace
}  // namespace dw::test
