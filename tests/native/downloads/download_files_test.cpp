// What a download does on disk: where it may write, its temporary file, and
// the final name it takes.
#include <gtest/gtest.h>

#include <set>

#include "downloads/download_fixture.h"
#include "downloads/file_placement.h"

namespace dw::test {
namespace {

using DownloadFiles = DownloadTest;

// "<dest>.part" is the name browsers and other programs use: never ours.
TEST_F(DownloadFiles, AnotherProgramsPartFileSurvivesDownloadsThatFailAndSucceed) {
  // The other program's report.pdf.part lies beside the destination in every round. The empty
  // part_files_of() below therefore also shows that a name without a tag is not counted as ours.
  const fs::path dest = downloads_ / "report.pdf";
  const fs::path theirs = dest.string() + ".part";
  // The first path fails on its status, the second after 2000 of its 4000 bytes, and the third
  // completes. The foreign file has to outlive the cleanup after a failure as well as the rename
  // after a success.
  for (const char* path : {"/status/404", "/cut-body/4000", "/bytes/3000"}) {
    SCOPED_TRACE(path);
    write_file(theirs, "a browser's unfinished download");
    // The name must be free, or the completing round would end as "report (1).pdf" and the read of
    // dest at the end would fail. Removing a file that does not exist is no error.
    fs::remove(dest);
    const RecordedEvent last = final_event(start(path, dest));
    EXPECT_EQ(last.name, std::string(path) == "/bytes/3000" ? "downloads://completed" : "downloads://failed");
    EXPECT_EQ(read_file(theirs), "a browser's unfinished download");
    EXPECT_TRUE(part_files_of(dest).empty()) << "ours is gone";
  }
  EXPECT_EQ(read_file(dest), pattern_bytes(3000));
}

// A file of our pattern that no running download holds was left by a run
// that ended mid-download; the next download to that destination removes it,
// also when it then fails, and leaves names of other patterns alone.
TEST_F(DownloadFiles, OurLeftoversForTheDestinationAreRemovedAtTheNextStart) {
  const fs::path dest = downloads_ / "file.bin";
  // Both tags are eight lower-case letters or digits. The second one shows that a tag need not be
  // hexadecimal.
  const std::vector<std::string> ours = {"file.bin.0a1b2c3d.part", "file.bin.zzzzzzzz.part"};
  // Each name misses the pattern in one point: no tag, upper case, seven characters, nine
  // characters, a hyphen, another destination, text before the destination's name, text after
  // ".part".
  const std::vector<std::string> kept = {
      "file.bin.part",          "file.bin.0A1B2C3D.part", "file.bin.0a1b2c3.part", "file.bin.0a1b2c3d9.part",
      "file.bin.0a1b-c3d.part", "other.bin.0a1b2c3d.part", "xfile.bin.0a1b2c3d.part", "file.bin.0a1b2c3d.partx"};
  for (const auto& name : ours) write_file(downloads_ / name, "left by a crash");
  for (const auto& name : kept) write_file(downloads_ / name, "not ours");
  // Its tag d1r2d3r4 fits the pattern, so only the check for a regular file can spare it.
  fs::create_directory(downloads_ / "file.bin.d1r2d3r4.part");  // a folder is nobody's download

  EXPECT_EQ(final_event(start("/status/404", dest)).name, "downloads://failed");
  for (const auto& name : ours) EXPECT_FALSE(fs::exists(downloads_ / name)) << name;
  for (const auto& name : kept) EXPECT_EQ(read_file(downloads_ / name), "not ours") << name;
  EXPECT_TRUE(fs::is_directory(downloads_ / "file.bin.d1r2d3r4.part"));
}

TEST(PartNames, TheTagIsEightLettersOrDigitsOfTheIdOrOfItsHash) {
  // The tag is made lower case because part names with upper-case tags are not recognised as ours.
  EXPECT_EQ(downloads::part_tag("3F2A9C1E-77b0-4c1d-9e2f-0123456789ab"), "3f2a9c1e");
  // Hyphens are skipped before counting: "e2e-1-download" becomes "e2e1download", cut to
  // "e2e1down".
  EXPECT_EQ(downloads::part_tag("e2e-1-download"), "e2e1down");
  struct Case {
    std::string id;
    unsigned attempt;
  };
  // The first three ids have fewer than eight ASCII letters or digits (four, none, and the single
  // "t"), so their tag comes from the hash. The last two have enough, but a later attempt needs
  // another tag. Each result must satisfy is_part_name_of(), or the cleanup at the next start
  // would not find the file.
  for (const Case& c : {Case{"busy", 0}, Case{"", 0}, Case{"\xc3\xa9t\xc3\xa9", 0}, Case{"3f2a9c1e", 1}, Case{"3f2a9c1e", 2}}) {
    const std::string tag = downloads::part_tag(c.id, c.attempt);
    EXPECT_TRUE(downloads::is_part_name_of("a.jpg." + tag + ".part", "a.jpg")) << c.id << " " << tag;
  }
  // A download whose first tag is taken moves on to the next attempt, which helps only if the
  // attempts differ.
  EXPECT_NE(downloads::part_tag("3f2a9c1e", 1), downloads::part_tag("3f2a9c1e", 2));
  EXPECT_NE(downloads::part_tag("busy"), downloads::part_tag("idle"));
}

// A folder in the way is treated unlike a file in the way: no numbered name is tried and the
// rename fails. The body was complete by then, so it stays under its temporary name, whereas a
// body cut short is removed.
TEST_F(DownloadFiles, DestinationThatIsAFolderFailsAtRenameAndKeepsTheTemporaryFile) {
  const fs::path dest = downloads_ / "taken.bin";
  fs::create_directory(dest);
  const std::string id = start("/bytes/3000", dest);
  const RecordedEvent last = final_event(id);
  ASSERT_EQ(last.name, "downloads://failed");
  // 21 is EISDIR, the system's answer to renaming a file onto a directory.
  EXPECT_EQ(last.payload["error"], "rename failed: Is a directory (os error 21)");
  const std::vector<fs::path> parts = part_files_of(dest);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(read_file(parts[0]), pattern_bytes(3000));
}

TEST_F(DownloadFiles, ExistingFilesAreNeverReplacedTheDownloadTakesAFreeName) {
  struct Case {
    std::string name, first_free, second_free;
  };
  // The three names cover an extension, no extension, and a leading dot that does not count as the
  // start of one.
  for (const Case& c : {Case{"photo.jpg", "photo (1).jpg", "photo (2).jpg"}, Case{"README", "README (1)", "README (2)"},
                        Case{".hidden", ".hidden (1)", ".hidden (2)"}}) {
    const fs::path dest = downloads_ / c.name;
    write_file(dest, "the user's own file");
    // The results are left in place between rounds: the first download finds only the plain name
    // taken and gets (1), the second finds that taken too and gets (2).
    for (const std::string& expected : {c.first_free, c.second_free}) {
      const std::string id = start("/bytes/2000", dest);
      const RecordedEvent last = final_event(id);
      ASSERT_EQ(last.name, "downloads://completed") << last.payload.dump();
      // The event must report the name actually taken, since the caller asked for a different one.
      // The grant below is recorded for that same name.
      EXPECT_EQ(last.payload["path"], (downloads_ / expected).string());
      EXPECT_EQ(read_file(downloads_ / expected), pattern_bytes(2000));
      EXPECT_TRUE(grants_.is_completed_file((downloads_ / expected).string()));
    }
    EXPECT_EQ(read_file(dest), "the user's own file");
  }
}

TEST_F(DownloadFiles, OverlappingDownloadsToOneDestinationKeepSeparateTemporaryFiles) {
  const fs::path dest = downloads_ / "same.bin";
  // Ids alike in their first eight letters and digits: the second takes another name.
  const std::string a = start("/stall-body/4096", dest, "download-1");
  // The second download may start only once the first has its temporary file, otherwise it would
  // be open which of them gets the plain tag.
  ASSERT_TRUE(eventually([&] { return part_files_of(dest).size() == 1; }));
  // Both ids reduce to the tag "download". This start also clears leftovers for the destination,
  // and must spare the first file because a running download holds it. Each body stalls after 1024
  // of 4096 bytes, so both files exist at once.
  const std::string b = start("/stall-body/4096", dest, "download-2");
  ASSERT_TRUE(eventually([&] { return part_files_of(dest).size() == 2; }));
  EXPECT_TRUE(fs::exists(dest.string() + ".download.part")) << "the first took its own tag";
  server_.release();

  const RecordedEvent end_a = final_event(a), end_b = final_event(b);
  ASSERT_EQ(end_a.name, "downloads://completed");
  ASSERT_EQ(end_b.name, "downloads://completed");
  // Either download may finish first and take the plain name, so the paths are compared as a set
  // and not by id.
  const std::set<std::string> paths = {end_a.payload["path"], end_b.payload["path"]};
  EXPECT_EQ(paths, (std::set<std::string>{dest.string(), (downloads_ / "same (1).bin").string()}));
  for (const auto& p : paths) EXPECT_EQ(read_file(p), pattern_bytes(4096)) << p;
  EXPECT_TRUE(part_files_of(dest).empty());
}

TEST_F(DownloadFiles, DestinationsOutsideTheAllowedFoldersFailBeforeAnythingIsWritten) {
  fs::create_directories(root_ / "Elsewhere");
  // The link's own path lies inside Downloads while its target does not, so a comparison of path
  // text alone would let link/a.bin pass.
  fs::create_directory_symlink(root_ / "Elsewhere", downloads_ / "link");
  struct Case {
    std::string dest, error;
  };
  // Each destination breaks a different rule, except that the last-but-one reaches the same folder
  // as the one before it, through the link. The ".." case would resolve to a.bin beside Downloads,
  // and is refused for the component itself.
  for (const Case& c : {
           Case{"   ", "dest_path is required"},
           Case{"Downloads/a.bin", "dest_path must be an absolute path"},
           Case{(downloads_ / "sub" / ".." / ".." / "a.bin").string(), "dest_path must not contain a \"..\" component"},
           Case{(root_ / "Elsewhere" / "a.bin").string(),
                "dest_path must lie inside the Downloads folder or a folder chosen for downloads"},
           Case{(downloads_ / "link" / "a.bin").string(),
                "dest_path must lie inside the Downloads folder or a folder chosen for downloads"},
           Case{downloads_.string() + "/", "dest_path must name a file"},
       }) {
    const std::string id = start("/bytes/100", c.dest);
    const RecordedEvent last = final_event(id);
    ASSERT_EQ(last.name, "downloads://failed") << c.dest;
    EXPECT_EQ(last.payload["error"], c.error) << c.dest;
  }
  // A count of one also shows that the "sub" folder of the refused path was not created.
  EXPECT_EQ(std::distance(fs::directory_iterator(downloads_), {}), 1) << "only the link";
  EXPECT_TRUE(fs::is_empty(root_ / "Elsewhere"));
  // U+3000 is the ideographic space: a URL of nothing but Unicode white space counts as missing.
  // The destination is valid here, so that the check of the URL is reached.
  const std::string blank_url = downloads::downloads_start(manager_, "\u3000 \t", (downloads_ / "a.bin").string(), {});
  EXPECT_EQ(final_event(blank_url).payload["error"], "url is required");
  EXPECT_EQ(final_event(downloads::downloads_start(manager_, " \t\u3000", "   ", "blank")).payload["error"],
            "dest_path is required")
      << "the destination is checked first";
}

TEST_F(DownloadFiles, FolderChosenByTheUserIsAllowedAndItsSubfoldersAreCreated) {
  const fs::path chosen = root_ / "Chosen";
  fs::create_directories(chosen);
  const fs::path dest = chosen / "board" / "a.png";
  // The same destination is tried before and after the grant, so the grant alone makes the
  // difference. A refused download must not create the missing "board" folder either.
  EXPECT_EQ(final_event(start("/bytes/10", dest)).name, "downloads://failed") << "not chosen yet";
  EXPECT_FALSE(fs::exists(chosen / "board"));

  // The manager holds a pointer to grants_, so the new folder counts at once, without building
  // another manager.
  grants_.add_chosen_folder(chosen.string());
  const RecordedEvent last = final_event(start("/bytes/10", dest));
  ASSERT_EQ(last.name, "downloads://completed") << last.payload.dump();
  EXPECT_EQ(read_file(dest), pattern_bytes(10));
  EXPECT_TRUE(grants_.is_completed_file(dest.string()));
}

TEST(NumberedName, CounterGoesBeforeTheLastExtensionOfTheFileName) {
  // Only the last extension moves behind the counter, so "a.tar.gz" splits into "a.tar" and ".gz".
  EXPECT_EQ(downloads::numbered_name("/d/a.tar.gz", 3), "/d/a.tar (3).gz");
  // The dot in the folder name "d.dir" must not be mistaken for the start of an extension.
  EXPECT_EQ(downloads::numbered_name("/d.dir/file", 1), "/d.dir/file (1)");
}

}  // namespace
}  // namespace dw::test
