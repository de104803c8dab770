// The opener: URLs within its scope, files a download completed, and reveals
// of existing absolute paths only.
#include <gtest/gtest.h>

#include <filesystem>

#include "ipc/call_probe.h"
#include "services/fake_platform.h"
#include "services/temp_dir.h"
#include "core/ipc/router.h"
#include "core/services/opener_service.h"
#include "core/services/path_grants.h"

namespace dw::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

class services_opener : public ::testing::Test {
 protected:
  services_opener() {
    authority::CommandGrant g;
    g.window_patterns = {"main"};
    for (const char* c : {"open_url", "open_path", "reveal_item_in_dir"}) authority_.allow(std::string("opener|") + c, {g});
    authority::UrlScope scope;
    for (const char* p : {"mailto:*", "tel:*", "http://*", "https://*"}) scope.allow.push_back({{"url", p}});
    authority_.set_global_scope("opener", scope);
    router_.add_service(std::make_unique<services::OpenerService>(platform_));
    PathGrants::instance().clear();
    fs::create_directory(dir_.file("dl"));
    file_ = dir_.file("dl/a picture #1.png");
    write_file(file_, "png");
  }
  ~services_opener() override { PathGrants::instance().clear(); }

  ipc::Reply call(const std::string& command, json args) {
    Probe p = make_probe("opener|" + command, std::move(args));
    router_.route(p.call, "k");
    return p.wait();
  }

  FakePlatform platform_;
  authority::CommandAuthority authority_;
  ipc::Router router_{authority_, "k", nullptr};
  TempDir dir_;
  std::string file_;
};

TEST_F(services_opener, OpenUrlHandsOnlyTheScopesSchemesToTheSystem) {
  struct Case {
    json args;
    std::string error;  // empty: opened
  } cases[] = {
      {{{"url", "https://boards.example/g/"}}, ""},
      {{{"url", "http://example.com"}}, ""},
      {{{"url", "mailto:someone@example.com"}}, ""},
      {{{"url", "tel:+123"}}, ""},
      {{{"url", "file:///etc/passwd"}}, "Not allowed to open url file:///etc/passwd"},
      {{{"url", "javascript:alert(1)"}}, "Not allowed to open url javascript:alert(1)"},
      {{{"url", "HTTPS://example.com"}}, "Not allowed to open url HTTPS://example.com"},
      {{{"url", "https://example.com"}, {"with", "firefox"}}, "Not allowed to open url https://example.com with firefox"},
  };
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    ipc::Reply r = call("open_url", c.args);
    if (c.error.empty()) {
      EXPECT_EQ(r.kind, ipc::Reply::Kind::Json) << c.args.dump() << ": " << r.error;
      expected.push_back(c.args["url"]);
    } else {
      EXPECT_EQ(error_of(r), c.error);
    }
  }
  EXPECT_EQ(platform_.opened, expected);
}

// A mail program attaches what "attach=" names, and a browser goes to the host
// after the "@": neither reaches the system, whichever way it is written.
TEST_F(services_opener, OpenUrlRefusesMailAttachmentsAndUserInfo) {
  struct Case {
    const char* url;
    bool opened;
  } cases[] = {
      {"mailto:a@example.com?subject=Hi&body=Text%20here&cc=b@example.com&bcc=c@example.com", true},
      {"mailto:a@example.com?Subject=Hi&BODY=x", true},
      {"mailto:a@example.com?subject=a%26attach%3D%2Fetc%2Fpasswd", true},
      {"mailto:a@example.com?", true},
      {"mailto:a@example.com?attach=/etc/passwd", false},
      {"mailto:a@example.com?subject=Hi&attachment=file:///home/u/.ssh/id_rsa", false},
      {"mailto:a@example.com?ATTACH=/etc/passwd", false},
      {"mailto:a@example.com?%61ttach=/etc/passwd", false},
      {"mailto:a@example.com?to=b@example.com", false},
      {"mailto:a@example.com?body=x&&in-reply-to=y", false},
      {"mailto:?=x", false},
      {"https://boards.example/g/thread/1?from=a@b.example#p2", true},
      {"https://boards.example/@user", true},
      {"http://host@elsewhere.example/", false},
      {"https://user:pass@elsewhere.example/", false},
      {"https://boards.example@elsewhere.example", false},
      {"https://@elsewhere.example/", false},
      {"https://boards.example\\@elsewhere.example/", false},
  };
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    ipc::Reply r = call("open_url", {{"url", c.url}});
    if (c.opened) {
      EXPECT_EQ(r.kind, ipc::Reply::Kind::Json) << r.error;
      expected.push_back(c.url);
    } else {
      EXPECT_EQ(error_of(r), std::string("Not allowed to open url ") + c.url);
    }
  }
  EXPECT_EQ(platform_.opened, expected);
}

TEST_F(services_opener, OpenPathOpensOnlyFilesADownloadCompleted) {
  std::string other = dir_.file("dl/other.png");
  write_file(other, "x");
  PathGrants::instance().add_completed_file(fs::canonical(file_).string());
  fs::create_symlink(other, dir_.file("dl/link.png"));

  struct Case {
    json args;
    std::string error;
  } cases[] = {
      {{{"path", file_}}, ""},
      {{{"path", dir_.file("dl/../dl/a picture #1.png")}}, ""},  // the same file, canonicalised
      {{{"path", other}}, "Not allowed to open path " + other},
      {{{"path", dir_.file("dl/link.png")}}, "Not allowed to open path " + dir_.file("dl/link.png")},
      {{{"path", dir_.file("dl/missing.png")}}, "Not allowed to open path " + dir_.file("dl/missing.png")},
      {{{"path", "dl/a picture #1.png"}}, "Not allowed to open path dl/a picture #1.png"},
      {{{"path", file_}, {"with", "gimp"}}, "Not allowed to open path " + file_ + " with gimp"},
  };
  for (const auto& c : cases) {
    ipc::Reply r = call("open_path", c.args);
    if (c.error.empty()) EXPECT_EQ(r.kind, ipc::Reply::Kind::Json) << c.args.dump() << ": " << r.error;
    else EXPECT_EQ(error_of(r), c.error);
  }
  std::string uri = "file://" + dir_.str() + "/dl/a%20picture%20%231.png";
  EXPECT_EQ(platform_.opened, (std::vector<std::string>{uri, uri}));
}

TEST_F(services_opener, RevealTakesOnlyExistingAbsolutePaths) {
  EXPECT_EQ(call("reveal_item_in_dir", {{"path", file_}}).kind, ipc::Reply::Kind::Json);
  EXPECT_EQ(error_of(call("reveal_item_in_dir", {{"path", "dl/x"}})), "the path dl/x is not absolute");
  std::string missing = dir_.file("nope");
  EXPECT_EQ(error_of(call("reveal_item_in_dir", {{"path", missing}})), "the path " + missing + " does not exist");
  EXPECT_EQ(platform_.revealed, (std::vector<std::string>{file_}));
}

}  // namespace
}  // namespace dw::test
