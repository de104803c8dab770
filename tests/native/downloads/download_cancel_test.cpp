// Cancellation, stalled servers, and the id map behind downloads_cancel.
#include <gtest/gtest.h>

#include "downloads/download_fixture.h"

namespace dw::test {
namespace {

using DownloadCancel = DownloadTest;

TEST_F(DownloadCancel, CancelMidBodyRemovesTheTemporaryFileAndSendsCancelled) {
  const fs::path dest = downloads_ / "big.bin";
  const std::string id = start("/stall-body/1000000", dest, std::string("c1"));
  ASSERT_TRUE(eventually([&] {
    const auto parts = part_files_of(dest);
    return parts.size() == 1 && fs::file_size(parts[0]) >= 1024;
  }));

  EXPECT_EQ(downloads::downloads_cancel(manager_, id), std::nullopt);
  EXPECT_EQ(downloads::downloads_cancel(manager_, id), std::nullopt) << "a second cancel is answered too";
  const RecordedEvent last = final_event(id);
  EXPECT_EQ(last.name, "downloads://cancelled");
  EXPECT_EQ(last.payload, (nlohmann::json{{"id", "c1"}}));
  EXPECT_TRUE(part_files_of(dest).empty());
  EXPECT_FALSE(fs::exists(dest));

  server_.release();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(events_.events_for(id).back().name, "downloads://cancelled") << "nothing after the final event";
  EXPECT_EQ(downloads::downloads_cancel(manager_, id), "unknown download id") << "the task has ended";
}

TEST_F(DownloadCancel, CancelEndsAWaitForAResponseHeadThatNeverComes) {
  const fs::path dest = downloads_ / "never.bin";
  const std::string id = start("/stall-head", dest);
  ASSERT_TRUE(eventually([&] { return server_.stalled_requests() == 1; }));
  EXPECT_EQ(downloads::downloads_cancel(manager_, id), std::nullopt);
  EXPECT_EQ(final_event(id).name, "downloads://cancelled");
  EXPECT_TRUE(fs::is_empty(downloads_));
}

TEST_F(DownloadCancel, ServerThatSendsNothingFailsOnceTheLowSpeedLimitRunsOut) {
  downloads::TransferLimits limits;
  limits.low_speed_time_s = 1;
  manager_ = make_manager(limits);
  const std::string id = start("/stall-head", downloads_ / "never.bin");
  const RecordedEvent last = final_event(id);
  ASSERT_EQ(last.name, "downloads://failed");
  EXPECT_TRUE(std::string(last.payload["error"]).starts_with("request failed: ")) << last.payload.dump();
  EXPECT_TRUE(fs::is_empty(downloads_));
}

TEST_F(DownloadCancel, CancelOfAnIdThatNeverRanIsRefused) {
  EXPECT_EQ(downloads::downloads_cancel(manager_, "no such download"), "unknown download id");
  const std::string id = downloads::downloads_start(manager_, "", (downloads_ / "a.bin").string(), std::string(""));
  EXPECT_EQ(id, "") << "the empty text is a valid id";
  EXPECT_EQ(final_event(id).payload["error"], "url is required");
  EXPECT_EQ(downloads::downloads_cancel(manager_, id), "unknown download id");
}

TEST_F(DownloadCancel, SecondStartUnderARunningIdIsRefusedAndTheFirstStaysCancellable) {
  const fs::path first = downloads_ / "first.bin";
  const std::string id = start("/stall-body/100000", first, std::string("dup"));
  ASSERT_TRUE(eventually([&] { return part_files_of(first).size() == 1; }));

  EXPECT_THROW(start("/bytes/10", downloads_ / "second.bin", std::string("dup")), downloads::DownloadIdInUse);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (const RecordedEvent& e : events_.events_for("dup"))
    EXPECT_EQ(e.name, "downloads://progress") << "the refusal sends nothing under the running id";

  EXPECT_EQ(downloads::downloads_cancel(manager_, "dup"), std::nullopt);
  ASSERT_TRUE(eventually([&] {
    const auto events = events_.events_for("dup");
    return !events.empty() && events.back().name == "downloads://cancelled";
  }));
  EXPECT_FALSE(fs::exists(downloads_ / "second.bin"));
  EXPECT_TRUE(part_files_of(first).empty());

  // Once the first has ended the id is free again.
  EXPECT_EQ(start("/bytes/10", downloads_ / "second.bin", std::string("dup")), "dup");
  ASSERT_TRUE(eventually([&] { return events_.events_for("dup").back().name == "downloads://completed"; }));
}

}  // namespace
}  // namespace dw::test
