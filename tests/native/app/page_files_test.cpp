/*
 * Checks how a file that the page offers for download reaches a folder. Its URL is admitted or
 * refused, its suggested name is reduced to one path segment, and its content goes to a reserved
 * temporary file that is then placed under the final name. Reserving has to come first, because
 * placing takes the temporary path it returned. Errors come back as text, with an empty path
 * beside them.
 */
#include "app/page_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/test_files.h"

namespace fs = std::filesystem;
using dw::test_support::read_file;
using dw::test_support::write_file;

namespace {

class PageFilesFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = dw::test_support::fresh_test_folder("dw-page-files-");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Reserves a temporary file in the folder, fills it and gives it its name.
  dw::SavedPageFile save(const std::string& name, const std::string& text) {
    std::string error;
    std::string temp = dw::reserve_page_file(dir_.string(), error);
    EXPECT_EQ(error, "");
    write_file(temp, text);
    return dw::place_page_file(temp, dir_.string(), name);
  }

  fs::path dir_;
};

}  // namespace

TEST(PageFileUrl, OnlyBlobsOfOurOriginAndDataUrls) {
  const std::string origin = "driftwell://localhost";
  struct Case {
    const char* url;
    bool admitted;
  } cases[] = {
      {"blob:driftwell://localhost/0b7e-11", true},
      {"data:application/json,%7B%7D", true},
      {"blob:driftwell://localhost.evil/0b7e", false},
      {"blob:driftwell://localhost", false},
      {"blob:https://example.com/0b7e", false},
      {"blob:null/0b7e", false},
      {"https://example.com/x.md", false},
      {"driftwell://localhost/x.md", false},
      {"file:///etc/passwd", false},
  };
  for (const auto& c : cases) EXPECT_EQ(dw::is_page_file_url(c.url, origin), c.admitted) << c.url;
}

// Separators become underscores, control characters are dropped, and leading dots and outer spaces
// are removed. So "../../.bashrc" turns into ".._.._.bashrc" and then "_.._.bashrc". If nothing is
// left, the name is "download".
TEST(PageFileName, OneSafeSegment) {
  struct Case {
    std::string suggested;
    std::string name;
  } cases[] = {
      {"g-123-archive.md", "g-123-archive.md"},
      {"../../.bashrc", "_.._.bashrc"},
      {"/etc/passwd", "_etc_passwd"},
      {"a\\b.json", "a_b.json"},
      {"  ..hidden.txt ", "hidden.txt"},
      {"tab\tand\nnewline.md", "tabandnewline.md"},
      {"", "download"},
      {"...", "download"},
      {"  ", "download"},
      {"Ünïcode snapshot.md", "Ünïcode snapshot.md"},
  };
  for (const auto& c : cases) EXPECT_EQ(dw::page_file_name(c.suggested), c.name) << c.suggested;

  // A long name is cut to whole characters and keeps its extension.
  std::string long_name;
  // Each é takes two bytes, so the name is 300 + 5 = 305 bytes long. Within 200 bytes, at most 97
  // of them fit before ".json", and a cut at an odd byte would split one.
  for (int i = 0; i < 150; ++i) long_name += "é";
  long_name += ".json";
  const std::string cut = dw::page_file_name(long_name);
  EXPECT_LE(cut.size(), 200u);
  EXPECT_TRUE(cut.ends_with("é.json")) << cut;
}

// The number goes before the extension, or at the end when there is none.
TEST_F(PageFilesFolder, NeverReplacesAFileAndNumbersTheName) {
  auto first = save("x.md", "one");
  auto second = save("x.md", "two");
  auto bare = save("notes", "three");
  auto bare_again = save("notes", "four");
  EXPECT_EQ(first.error, "");
  EXPECT_EQ(fs::path(first.path).filename(), "x.md");
  EXPECT_EQ(fs::path(second.path).filename(), "x (1).md");
  EXPECT_EQ(fs::path(bare_again.path).filename(), "notes (1)");
  EXPECT_EQ(read_file(dir_ / "x.md"), "one");
  EXPECT_EQ(read_file(dir_ / "x (1).md"), "two");
  // Nothing else is left behind: no temporary file.
  std::size_t n = 0;
  for (const auto& entry : fs::directory_iterator(dir_)) n += entry.is_regular_file() ? 1 : 0;
  // Four saves leave four files, so each temporary file was moved and not copied.
  EXPECT_EQ(n, 4u);
}

// A taken name is numbered only when a file holds it; a folder of that name ends the save with an
// error.
TEST_F(PageFilesFolder, AFolderInTheWayIsAnErrorAndTheTemporaryFileGoes) {
  fs::create_directories(dir_ / "taken.md");
  auto saved = save("taken.md", "text");
  EXPECT_EQ(saved.path, "");
  EXPECT_NE(saved.error, "");
  std::size_t files = 0;
  // Counts regular files only, so the folder in the way does not hide a leftover temporary file.
  for (const auto& entry : fs::directory_iterator(dir_)) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 0u);
}

TEST(PageFileReserve, AnUnwritableFolderIsAnError) {
  std::string error;
  // Nobody can create folders in /proc, not even root, so this fails for any user.
  EXPECT_EQ(dw::reserve_page_file("/proc/dw-no-such-folder", error), "");
  EXPECT_NE(error, "");
}
