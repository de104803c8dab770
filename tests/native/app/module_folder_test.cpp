// The extension module folder: found beside the executable or below its
// install prefix, and refused when anyone but its owner could change it.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/module_folder.h"

namespace dw::test {
namespace {

namespace fs = std::filesystem;

class module_folder : public ::testing::Test {
 protected:
  module_folder() {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a string literal.
    char tmpl[] = "/tmp/dw-modules-XXXXXX";
    root_ = mkdtemp(tmpl);
  }
  ~module_folder() override { fs::remove_all(root_); }
  fs::path root_;
};

// The folders are added step by step: with neither present the result is empty, then the one below
// the prefix is found, and once the one beside the executable exists it takes over.
TEST_F(module_folder, FoundBesideTheExecutableFirstThenBelowThePrefix) {
  fs::create_directories(root_ / "bin");
  EXPECT_EQ(find_module_folder((root_ / "bin").string()), "");
  fs::create_directories(root_ / "lib/driftwell/web-extensions");
  // Compared in canonical form, so the result may spell the same folder differently.
  EXPECT_EQ(fs::canonical(find_module_folder((root_ / "bin").string())), fs::canonical(root_ / "lib/driftwell/web-extensions"));
  fs::create_directories(root_ / "bin/web-extensions");
  EXPECT_EQ(find_module_folder((root_ / "bin").string()), (root_ / "bin/web-extensions").string());
}

TEST_F(module_folder, RefusedWhenOthersCouldChangeWhatIsInIt) {
  fs::path dir = root_ / "web-extensions";
  fs::create_directories(dir);
  // Modes are set explicitly because those given at creation depend on the umask.
  chmod(dir.c_str(), 0755);
  std::ofstream(dir / "driftwell-bulk.so") << "x";
  chmod((dir / "driftwell-bulk.so").c_str(), 0755);
  EXPECT_EQ(module_folder_refusal(dir.string()), "");

  struct Case {
    const char* what;
    fs::path path;
    mode_t mode;
    std::string refusal;
  };
  // Each case loosens one mode and then restores 0755, so a refusal can only come from that case.
  // 0775 adds group write, 0757 adds write for everyone else, and the module file is checked as
  // well as its folder.
  for (const Case& c : {Case{"group-writable folder", dir, 0775, dir.string() + " is writable by others"},
                        Case{"world-writable folder", dir, 0757, dir.string() + " is writable by others"},
                        Case{"group-writable module", dir / "driftwell-bulk.so", 0775,
                             (dir / "driftwell-bulk.so").string() + " is writable by others"}}) {
    chmod(c.path.c_str(), c.mode);
    EXPECT_EQ(module_folder_refusal(dir.string()), c.refusal) << c.what;
    chmod(c.path.c_str(), 0755);
  }
  EXPECT_EQ(module_folder_refusal(dir.string()), "");
  EXPECT_NE(module_folder_refusal((root_ / "missing").string()), "");
  // A path to a file with acceptable permissions is still refused, because it is not a folder.
  EXPECT_EQ(module_folder_refusal((dir / "driftwell-bulk.so").string()), (dir / "driftwell-bulk.so").string() + " is not a folder");
}

}  // namespace
}  // namespace dw::test
