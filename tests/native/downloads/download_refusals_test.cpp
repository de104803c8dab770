// Input a download must refuse before it touches the disk or the network, and
// what a failed download leaves behind.
#include <gtest/gtest.h>

#include "downloads/destination_rules.h"
#include "downloads/download_fixture.h"

namespace dw::test {
namespace {

using DownloadRefusals = DownloadTest;

// The file system stops at a NUL: a check that reads the whole text must not
// let "<dest>\0" through to a system call that sees "<dest>".
TEST(DestinationRules, ControlCharactersAreRefusedBeforeAnyOtherRule) {
  // No chosen folders are set, so the Downloads folder is the only root a destination can lie in.
  downloads::DestinationRoots roots;
  roots.downloads_folder = "/home/u/Downloads";
  struct Case {
    std::string dest;
    std::string error;
  };
  const std::string control = "dest_path must not contain control characters";
  // An empty error means accepted. Texts with a NUL give their length, because a std::string built
  // from a plain literal stops at the NUL: "/home/u/Downloads/mine.txt" has 26 characters, and 27
  // keeps the NUL. Cases that also hold ".." or a relative path must still report the control
  // character, which fixes the order of the rules. The bytes of "é" lie above 0x7f and are no
  // control characters.
  for (const Case& c : {
           Case{"/home/u/Downloads/mine.txt", ""},
           Case{std::string("/home/u/Downloads/mine.txt\0", 27), control},
           Case{std::string("/home/u/Downloads/mine.txt\0.part", 32), control},
           Case{std::string("/home/u/Downloads\0/../../etc/x", 30), control},
           Case{"/home/u/Downloads/a\nb.txt", control},
           Case{"/home/u/Downloads/a\tb.txt", control},
           Case{"/home/u/Downloads/a\x1b[31m.txt", control},
           Case{"/home/u/Downloads/a\x7f.txt", control},
           Case{std::string("relative\0", 9), control},
           Case{"/home/u/Downloads/caf\xc3\xa9.txt", ""},
       }) {
    EXPECT_EQ(downloads::check_destination(c.dest, roots), c.error) << testing::PrintToString(c.dest);
  }
}

TEST_F(DownloadRefusals, NulInTheDestinationLeavesTheFileItNamesAlone) {
  const fs::path mine = downloads_ / "mine.txt";
  // One body could complete and the other breaks off, so neither the final rename nor the cleanup
  // after a failure may touch the existing file.
  for (const char* path : {"/bytes/3000", "/cut-body/4000"}) {
    SCOPED_TRACE(path);
    write_file(mine, "the user's own file");
    // The NUL is added as a counted string, since appending the literal "\0" would add nothing.
    const std::string dest = mine.string() + std::string(1, '\0');
    const RecordedEvent last = final_event(start(path, dest));
    ASSERT_EQ(last.name, "downloads://failed");
    EXPECT_EQ(last.payload["error"], "dest_path must not contain control characters");
    EXPECT_EQ(read_file(mine), "the user's own file");
    EXPECT_EQ(std::distance(fs::directory_iterator(downloads_), {}), 1) << "no temporary file either";
  }
}

TEST_F(DownloadRefusals, UrlWithCredentialsIsRefusedBeforeAnyRequest) {
  const std::string plain = server_.url("/bytes/10");
  const std::string authority = "http://127.0.0.1";
  ASSERT_TRUE(plain.starts_with(authority));
  for (const std::string userinfo : {"user:secret@", "user@", ":@", "@"}) {
    const std::string url = "http://" + userinfo + plain.substr(std::string("http://").size());
    const std::string id = downloads::downloads_start(manager_, url, (downloads_ / "a.bin").string(), {});
    const RecordedEvent last = final_event(id);
    ASSERT_EQ(last.name, "downloads://failed") << url;
    EXPECT_EQ(last.payload["error"], "url must not contain credentials") << url;
  }
  EXPECT_TRUE(fs::is_empty(downloads_));
}

TEST_F(DownloadRefusals, BodyCutShortFailsAndRemovesItsTemporaryFile) {
  const fs::path dest = downloads_ / "partial.bin";
  // The server announces 200000 bytes and closes after 100000, so data has already arrived when
  // the download fails.
  const RecordedEvent last = final_event(start("/cut-body/200000", dest));
  ASSERT_EQ(last.name, "downloads://failed") << last.payload.dump();
  EXPECT_TRUE(fs::is_empty(downloads_)) << "neither the file nor its partial body";
}

}  // namespace
}  // namespace dw::test
