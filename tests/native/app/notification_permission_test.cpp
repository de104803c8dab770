/*
 * Checks how the answer to the notification permission question is saved, read back and guarded.
 * An answer is stored with its origin in a small JSON file, and both saving and reading compare
 * that origin with the app's own. Saving returns an empty string on success and a reason
 * otherwise, while reading gives Unknown for anything it cannot accept. The last test covers how a
 * notification body is escaped for the desktop's server.
 */
#include "app/notification_permission.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_files.h"

namespace fs = std::filesystem;
using dw::NotificationPermission;
using dw::test_support::read_file;
using dw::test_support::write_file;

namespace {

constexpr const char* kOrigin = "driftwell://localhost";

class PermissionRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = dw::test_support::fresh_test_folder("dw-notify-");
    // The "data" folder is deliberately not created here, so the first save has to make it.
    record_ = (dir_ / "data" / dw::kNotificationPermissionFile).string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  NotificationPermission read() const { return dw::read_notification_permission(record_, kOrigin); }
  // The origin defaults to the app's own; tests pass another one to be refused.
  std::string remember(NotificationPermission answer, const char* origin = kOrigin) const {
    return dw::remember_notification_permission(record_, origin, kOrigin, answer);
  }

  fs::path dir_;
  std::string record_;
};

}  // namespace

TEST_F(PermissionRecord, AnswersAreKeptAndTheLatestWins) {
  EXPECT_EQ(read(), NotificationPermission::Unknown);  // never asked: no file yet
  ASSERT_EQ(remember(NotificationPermission::Granted), "");  // the data folder is made
  EXPECT_EQ(read(), NotificationPermission::Granted);
  ASSERT_EQ(remember(NotificationPermission::Denied), "");
  EXPECT_EQ(read(), NotificationPermission::Denied);
  ASSERT_EQ(remember(NotificationPermission::Granted), "");
  EXPECT_EQ(read(), NotificationPermission::Granted);
  // Nothing is left beside the record by the atomic save.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "data"), fs::directory_iterator()), 1);
}

TEST_F(PermissionRecord, AnotherOriginIsNeitherStoredNorRead) {
  ASSERT_EQ(remember(NotificationPermission::Denied), "");
  // The file's text is compared after every refusal, which shows that a refused answer does not
  // touch the stored one.
  const std::string before = read_file(record_);
  // Origins must match exactly: a longer host, an added port or different letter case is enough to
  // be refused.
  for (const char* origin : {"https://example.com", "driftwell://localhost.evil", "driftwell://localhost:8080",
                             "DRIFTWELL://localhost", "null", ""}) {
    EXPECT_NE(remember(NotificationPermission::Granted, origin), "") << origin;
    EXPECT_EQ(read_file(record_), before) << origin;
  }
  // Unknown means that no answer was given, so it cannot be saved as one.
  EXPECT_NE(remember(NotificationPermission::Unknown), "");
  EXPECT_EQ(read(), NotificationPermission::Denied);
  // With no app origin configured nothing matches.
  EXPECT_NE(dw::remember_notification_permission(record_, "", "", NotificationPermission::Granted), "");
}

TEST_F(PermissionRecord, DamagedOrForeignRecordsReadAsNeverAsked) {
  fs::create_directories(fs::path(record_).parent_path());
  // Well formed and granted for the right origin, so only its size, above 8192 bytes, can be the
  // reason it is refused.
  const std::string oversized = R"({"origin":"driftwell://localhost","permission":"granted","pad":")" +
                                std::string(8192, 'x') + "\"}";
  // Covers broken JSON, JSON that is not an object, missing fields, wrong types, an unknown answer
  // and foreign origins. One trailing slash already makes the origin foreign.
  const std::string cases[] = {
      "",
      "{",
      "[]",
      "\"granted\"",
      R"({"origin":"driftwell://localhost"})",
      R"({"permission":"granted"})",
      R"({"origin":"driftwell://localhost","permission":"maybe"})",
      R"({"origin":"driftwell://localhost","permission":true})",
      R"({"origin":["driftwell://localhost"],"permission":"granted"})",
      R"({"origin":"https://evil.example","permission":"granted"})",
      R"({"origin":"driftwell://localhost/","permission":"granted"})",
      oversized,
  };
  for (const auto& text : cases) {
    write_file(record_, text);
    EXPECT_EQ(read(), NotificationPermission::Unknown) << text.substr(0, 80);
  }
  // A damaged record is replaced by the next answer.
  ASSERT_EQ(remember(NotificationPermission::Granted), "");
  EXPECT_EQ(read(), NotificationPermission::Granted);
}

TEST_F(PermissionRecord, AFailedSaveSaysWhyAndKeepsTheOldRecord) {
  ASSERT_EQ(remember(NotificationPermission::Granted), "");
  // The record's place is taken by a folder: the rename cannot replace it.
  const std::string blocked = (dir_ / "blocked").string();
  // The child keeps the folder from being empty, so it could not be removed by a plain rmdir
  // either.
  fs::create_directories(blocked + "/child");
  EXPECT_NE(dw::remember_notification_permission(blocked, kOrigin, kOrigin, NotificationPermission::Denied), "");
  EXPECT_TRUE(fs::is_directory(blocked));
  // The failed save went to another path, so the answer stored first must still be there.
  EXPECT_EQ(read(), NotificationPermission::Granted);
}

// With markup, &, < and > are replaced; without it the body is sent as it is. Text that already
// looks escaped is escaped again, so "&amp;" becomes "&amp;amp;" and the user sees what was typed.
TEST(NotificationBody, EscapedOnlyForServersThatReadMarkup) {
  struct Case {
    const char* body;
    bool markup;
    const char* sent;
  } cases[] = {
      {"rust matched No.123", true, "rust matched No.123"},
      {"a<b>c|d&e matched No.1", true, "a&lt;b&gt;c|d&amp;e matched No.1"},
      {"a<b>c|d&e matched No.1", false, "a<b>c|d&e matched No.1"},
      {"&amp; stays as typed", true, "&amp;amp; stays as typed"},
      {"", true, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(dw::notification_body_text(c.body, c.markup), c.sent) << c.body;
}
