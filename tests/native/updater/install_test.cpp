// `download_and_install`: streams the package with progress events, refuses
// anything not signed by the configured key before touching the disk, and
// swaps the executable in one rename that keeps its permission bits.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <atomic>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/services/updater/updater_service.h"
#include "updater_support.h"

namespace dw::updater {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::invoke;

// Drives the updater service end to end against a throwaway folder that holds a fake executable.
// The fixture's loopback server hands out a manifest and a package built from fixture fields, so a
// test sets those fields, builds a service, runs "check" for a handle and passes that handle to
// the download and install commands. Two tests replace the server with an in-process fetch
// function, one to look at the download file between pieces and one to run in a forked child.
// Commands run on the calling thread, so replies, events and the state of the disk can be examined
// as soon as invoke() returns.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sorted because directory iteration has no fixed order. Hidden names are listed too, so a
// leftover temporary file shows up whatever it is called.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// One progress notification as the service emitted it, kept in order of arrival in events_.
struct Event {
  std::string name;
  nlohmann::json payload;
};

// Each test gets its own folder, key pair and server. The route handlers and the event callback
// capture this, so the server and any service must not be used beyond the fixture's life.
class updater_install : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/dw-updater-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // mkdtemp creates the folder with mode 0700. With 0755 the child of the unwritable-folder
    // test, running as another user, can still reach the executable while being unable to create
    // files beside it.
    fs::permissions(dir_, fs::perms(0755));
    exe_ = dir_ / "driftwell";
    std::ofstream(exe_, std::ios::binary) << "old executable";
    ::chmod(exe_.c_str(), 0751);

    // The values wrap at 256: indexes 0, 1 and 2 give 7, 138 and 13 (269 - 256). As 131 is odd,
    // each run of 256 bytes holds every byte value once, zero included, so a copy that stops at a
    // zero byte would be noticed.
    package_.resize(300000);
    for (std::size_t i = 0; i < package_.size(); ++i) package_[i] = static_cast<std::uint8_t>(i * 131 + 7);

    auto& s = server_.server();
    s.Get("/pkg", [this](const httplib::Request&, httplib::Response& res) {
      // Read on each request, so a test can make the same URL fail and then recover while the
      // manifest stays available.
      if (failing_) {
        res.status = 503;
        return;
      }
      // Both iterators must come from the same vector, which holds because served() returns a
      // reference and not a copy. A body set this way goes out with its length, so the client
      // knows the size beforehand.
      res.set_content(std::string(served().begin(), served().end()), "application/octet-stream");
    });
    s.Get("/pkg-chunked", [this](const httplib::Request&, httplib::Response& res) {
      // A chunked response carries no total length. The provider is called again with a growing
      // offset: 300000 bytes go out as four pieces of 65536 and one of 37856, and the call at
      // offset 300000 ends the body.
      res.set_chunked_content_provider("application/octet-stream", [this](size_t offset, httplib::DataSink& sink) {
        const Bytes& b = served();
        if (offset >= b.size()) {
          sink.done();
          return true;
        }
        size_t n = std::min<size_t>(65536, b.size() - offset);
        sink.write(reinterpret_cast<const char*>(b.data() + offset), n);
        return true;
      });
    });
    s.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    // The manifest is built per request from package_path_ and signature_, so changes made before
    // "check" take effect. The signature travels as Base64 of the whole minisig text, not of the
    // bare signature bytes.
    s.Get("/latest.json", [this](const httplib::Request&, httplib::Response& res) {
      nlohmann::json doc = {{"version", "0.1.47"},
                            {"platforms",
                             {{"linux-x86_64",
                               {{"url", server_.url(package_path_)},
                                {"signature", encode_base64(testing::bytes_of(signature_))}}}}}};
      res.set_content(doc.dump(), "application/json");
    });
    server_.start();
    // The default trusted comment names version 0.1.47, the same version the manifest offers; the
    // version rows further down break exactly this agreement.
    signature_ = testing::sign(key_, package_, true);
  }

  void TearDown() override {
    // Stopped first, since the handlers read fixture fields. The error_code overload keeps a
    // failed removal from throwing out of the teardown.
    server_.stop();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // A tampered copy takes the place of the package on the wire only; package_ stays what was
  // signed and what the tests compare with.
  const Bytes& served() const { return tampered_ ? *tampered_ : package_; }

  // Reads the fixture at the moment of the call, so max_package_ has to be set before service() is
  // called. The current version is one step below the offered 0.1.47, which is what makes the
  // update an offer.
  UpdaterSettings settings() {
    UpdaterSettings s;
    s.endpoints = {server_.url("/latest.json")};
    s.pubkey = testing::public_key_config(key_);
    s.allow_insecure = true;
    s.current_version = "0.1.46";
    s.target = "linux-x86_64";
    if (max_package_) s.max_package_bytes = *max_package_;
    return s;
  }

  // Returned as a temporary, so the object is constructed directly in the caller's variable and is
  // never moved. The work runner is run_inline, which makes a download finish inside the invoke()
  // that started it.
  UpdaterService service() {
    return UpdaterService(
        settings(), exe_.string(),
        [this](std::string_view name, const nlohmann::json& payload) {
          std::lock_guard<std::mutex> l(events_mu_);
          events_.push_back({std::string(name), payload});
        },
        &curl_fetch, &testing::run_inline);
  }

  // Checks and returns the handle of the offered update.
  std::uint64_t offered(UpdaterService& svc) {
    auto reply = invoke(svc, "check");
    // Uses EXPECT because the fatal ASSERT macros need a function that returns void. After a
    // failure the result is 0, and the caller's later command then reports its own error.
    EXPECT_TRUE(reply && reply->kind == ipc::Reply::Kind::Json && reply->json.is_object())
        << (reply ? reply->error + reply->json.dump() : "no reply");
    return reply && reply->json.is_object() ? reply->json["rid"].get<std::uint64_t>() : 0;
  }

  fs::path dir_, exe_;
  testing::TestKey key_ = testing::make_key();
  Bytes package_;
  std::optional<Bytes> tampered_;
  std::string signature_;
  std::string package_path_ = "/pkg";
  std::optional<std::uint64_t> max_package_;
  // Atomic because the test thread sets it while the server's handler reads it.
  std::atomic<bool> failing_{false};
  // Declared after the fields its handlers read, so it is destroyed before them.
  testing::LoopbackServer server_;
  std::mutex events_mu_;
  std::vector<Event> events_;
};

// Runs the same install with and without an announced length. The only permitted difference is
// contentLength in the Started event, which is null when the server gives no size.
TEST_F(updater_install, ReportsStartChunksAndFinish) {
  struct Row {
    const char* path;
    bool announced;
  };
  for (Row row : {Row{"/pkg", true}, Row{"/pkg-chunked", false}}) {
    SCOPED_TRACE(row.path);
    package_path_ = row.path;
    // Each round starts with an empty list and a fresh service, whose current version is again
    // 0.1.46, so the update is offered a second time.
    events_.clear();
    auto svc = service();
    // The onEvent number is the channel that each progress payload must carry back. The nested
    // offered() call finishes before the command is sent, and it must emit nothing, since the
    // first event has to be Started.
    auto reply = invoke(svc, "download_and_install", {{"rid", offered(svc)}, {"onEvent", 7}});
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->kind, ipc::Reply::Kind::Json) << reply->error;
    EXPECT_TRUE(reply->json.is_null());

    // Fatal, because front() and back() below need a list that is not empty.
    ASSERT_GE(events_.size(), 3u);
    for (auto& e : events_) {
      EXPECT_EQ(e.name, "updater://progress");
      EXPECT_EQ(e.payload["channel"], 7);
    }
    EXPECT_EQ(events_.front().payload["event"], "Started");
    if (row.announced) {
      EXPECT_EQ(events_.front().payload["data"]["contentLength"], package_.size());
    } else {
      EXPECT_TRUE(events_.front().payload["data"]["contentLength"].is_null()) << events_.front().payload.dump();
    }
    EXPECT_EQ(events_.back().payload["event"], "Finished");
    std::uint64_t sum = 0;
    // Visits everything between the first and the last event. Writing i + 1 < size avoids
    // subtracting from an unsigned size.
    for (std::size_t i = 1; i + 1 < events_.size(); ++i) {
      EXPECT_EQ(events_[i].payload["event"], "Progress");
      auto n = events_[i].payload["data"]["chunkLength"].get<std::uint64_t>();
      EXPECT_GT(n, 0u);
      sum += n;
    }
    EXPECT_GT(events_.size(), 3u) << "a 300 kB package arrives in several chunks";
    EXPECT_EQ(sum, package_.size());
    EXPECT_EQ(slurp(exe_), std::string(package_.begin(), package_.end()));
  }
}

// Shows by mode, inode number and an already open descriptor that the new executable is a separate
// file put under the old name.
TEST_F(updater_install, ReplacesTheExecutableByRenameKeepingItsMode) {
  // Holding the descriptor also keeps the old inode in use, so its number cannot be given to a new
  // file and the st_ino comparison below means something.
  int old_fd = ::open(exe_.c_str(), O_RDONLY);  // as the running process holds it
  ASSERT_GE(old_fd, 0);
  struct stat before {};
  ASSERT_EQ(::stat(exe_.c_str(), &before), 0);

  auto svc = service();
  auto reply = invoke(svc, "download_and_install", {{"rid", offered(svc)}, {"onEvent", 1}});
  ASSERT_EQ(reply->kind, ipc::Reply::Kind::Json) << reply->error;

  struct stat after {};
  ASSERT_EQ(::stat(exe_.c_str(), &after), 0);
  // The mask drops the file-type bits and keeps the permission, set-id and sticky bits. 0751
  // differs from common defaults such as 0644 and 0755, so a fixed mode would not pass.
  EXPECT_EQ(after.st_mode & 07777, 0751u);
  EXPECT_NE(after.st_ino, before.st_ino) << "a new file renamed into place, not an overwrite";
  EXPECT_EQ(slurp(exe_), std::string(package_.begin(), package_.end()));
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"driftwell"}) << "no temporary file left";
  // Zero-filled and read one byte short of its size, so the text is always terminated for the
  // string comparison.
  char old_bytes[64] = {0};
  // Reads through the old descriptor. An overwrite in place would show package bytes here, while a
  // rename leaves the old inode's content alone.
  ASSERT_GT(::pread(old_fd, old_bytes, sizeof old_bytes - 1, 0), 0);
  EXPECT_STREQ(old_bytes, "old executable") << "the running copy stays intact";
  ::close(old_fd);

  // The installed version is not offered again in this run, and its handle is spent.
  auto again = invoke(svc, "check");
  EXPECT_TRUE(again->json.is_null()) << again->json.dump() << again->error;
  auto spent = invoke(svc, "download_and_install", {{"rid", 1}, {"onEvent", 1}});
  EXPECT_EQ(spent->error, "no pending update 1; check for updates again");
}

// Each row spoils one thing, then expects a specific error and a folder in which nothing was
// created, removed or changed.
TEST_F(updater_install, RefusesWithoutWritingAnything) {
  const auto other = testing::make_key();
  struct Row {
    const char* name;
    std::function<void()> arrange;
    std::string error;
  };
  const std::vector<Row> rows = {
      {"tampered package",
       [&] {
         // One bit is flipped in the served copy while the signature still covers the untouched
         // package_.
         tampered_ = package_;
         (*tampered_)[1000] ^= 0x40;
       },
       "the update package does not match its signature"},
      {"signed by another key", [&] { signature_ = testing::sign(other, package_, true); },
       "the update is signed with another key"},
      {"tampered trusted comment",
       [&] {
         // The replacement has the same 11 characters' length, and the signature over the package
         // stays valid; only the global signature, which covers the trusted comment, breaks. This
         // comment names no version either, so the expected message also fixes the order: the
         // global signature is judged before the version.
         std::string sig = testing::sign(key_, package_, false, "timestamp:1\tfile:driftwell");
         auto at = sig.find("timestamp:1");
         signature_ = sig.replace(at, 11, "timestamp:9");
       },
       "the update signature's trusted comment does not match its global signature"},
      {"signature that is not minisign", [&] { signature_ = "hello"; }, "the update signature is malformed: "},
      {"package not found", [&] { package_path_ = "/missing"; }, "could not download the update: HTTP 404"},
      // Well signed, but for another release: an old package offered as new.
      {"package signed for an older version",
       [&] { signature_ = testing::sign(key_, package_, true, testing::signed_for("0.1.40")); },
       "the update package is not shown to be version 0.1.47: it is signed as version 0.1.40"},
      {"legacy signature for an older version",
       [&] { signature_ = testing::sign(key_, package_, false, testing::signed_for("0.1.40")); },
       "the update package is not shown to be version 0.1.47: it is signed as version 0.1.40"},
      {"signature that names no version",
       [&] { signature_ = testing::sign(key_, package_, true, "timestamp:1700000000\tfile:driftwell-0.1.47"); },
       "the update package is not shown to be version 0.1.47: its signature names no version"},
      {"version only as part of another field",
       [&] { signature_ = testing::sign(key_, package_, true, "timestamp:1\tsubversion:0.1.47\tfile:version:0.1.47"); },
       "the update package is not shown to be version 0.1.47: its signature names no version"},
      {"version with more after it",
       [&] { signature_ = testing::sign(key_, package_, true, testing::signed_for("0.1.47.1")); },
       "the update package is not shown to be version 0.1.47: it is signed as version 0.1.47.1"},
      {"announced length over the cap", [&] { max_package_ = package_.size() - 1; },
       "could not download the update: the package is larger than 299999 bytes"},
      {"unannounced length over the cap",
       [&] {
         // The size is not announced here, so the cap can only be enforced while bytes arrive. Two
         // server pieces of 65536 add up to exactly 131072, which is still allowed, and the third
         // goes over.
         max_package_ = std::uint64_t{1} << 17;
         package_path_ = "/pkg-chunked";
       },
       "could not download the update: the package is larger than 131072 bytes"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Every row starts from a valid state, so no change made by an earlier row leaks into the next
    // one.
    tampered_.reset();
    signature_ = testing::sign(key_, package_, true);
    package_path_ = "/pkg";
    max_package_.reset();
    row.arrange();
    // Built after arrange(), because the size cap is copied into the settings when the service is
    // constructed.
    auto svc = service();
    // The check must succeed in each row, even for the signature "hello": the signature is judged
    // when the package is installed, not when the update is offered.
    std::uint64_t rid = offered(svc);
    struct stat before {}, dir_before {};
    ASSERT_EQ(::stat(exe_.c_str(), &before), 0);
    ASSERT_EQ(::stat(dir_.c_str(), &dir_before), 0);
    auto reply = invoke(svc, "download_and_install", {{"rid", rid}, {"onEvent", 1}});
    ASSERT_EQ(reply->kind, ipc::Reply::Kind::Error);
    struct stat dir_after {};
    ASSERT_EQ(::stat(dir_.c_str(), &dir_after), 0);
    // Creating, renaming or removing an entry updates the folder's modification time. This catches
    // a temporary file that was already deleted again, which a listing of names would miss.
    EXPECT_TRUE(dir_after.st_mtim.tv_sec == dir_before.st_mtim.tv_sec &&
                dir_after.st_mtim.tv_nsec == dir_before.st_mtim.tv_nsec)
        << "no file was even created and removed beside the executable";
    // Compares only the opening of the message, since the malformed-signature text goes on with a
    // detail after its colon.
    EXPECT_EQ(reply->error.substr(0, row.error.size()), row.error) << reply->error;
    struct stat after {};
    ASSERT_EQ(::stat(exe_.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0751u);
    EXPECT_EQ(slurp(exe_), "old executable");
    EXPECT_EQ(names_in(dir_), std::vector<std::string>{"driftwell"});
  }
}

// The package goes to a file without a name in the download folder, written
// as it arrives, not into memory; nothing of it stays there afterwards.
TEST_F(updater_install, StreamsThePackageIntoAnUnnamedFileAndLeavesNothingBehind) {
  const fs::path downloads = dir_ / "cache";
  fs::create_directory(downloads);
  // On Linux the link in /proc/self/fd for an open file that has been unlinked ends in "
  // (deleted)". Returns the current size of such a file under the download folder, or nothing when
  // no descriptor matches.
  auto open_package_size = [&]() -> std::optional<std::uintmax_t> {
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
      // A descriptor can vanish between listing and reading it; the error is then skipped instead
      // of thrown.
      std::error_code ec;
      const std::string target = fs::read_symlink(fd.path(), ec).string();
      if (!ec && target.starts_with((downloads / "driftwell-update-").string()) && target.ends_with(" (deleted)")) {
        struct stat st {};
        // Follows the /proc link to the open file itself, which works although the file no longer
        // has a name.
        if (::stat(fd.path().c_str(), &st) == 0) return static_cast<std::uintmax_t>(st.st_size);
      }
    }
    return std::nullopt;
  };
  const std::string signature_b64 = encode_base64(testing::bytes_of(signature_));
  std::vector<std::optional<std::uintmax_t>> seen;  // the file's size as each piece arrives
  // Stands in for the network on the calling thread, so it can look at the process's open files
  // between two pieces and needs no lock for seen.
  HttpFetch fake = [&](const std::string& url, bool, const FetchCallbacks& cb) {
    if (url.ends_with("latest.json")) {
      const std::string body =
          nlohmann::json{{"version", "0.1.47"},
                         {"platforms", {{"linux-x86_64", {{"url", "https://u.invalid/pkg"}, {"signature", signature_b64}}}}}}
              .dump();
      cb.on_chunk(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
      return FetchResult{200, ""};
    }
    cb.on_start(package_.size());
    // Delivers 300000 bytes as three pieces and takes the size before handing each one over. A
    // false result from on_chunk means the receiver wants no more.
    for (std::size_t at = 0; at < package_.size(); at += 100000) {
      seen.push_back(open_package_size());
      if (!cb.on_chunk(package_.data() + at, std::min<std::size_t>(100000, package_.size() - at))) break;
    }
    return FetchResult{200, ""};
  };
  // Keeps the fixture's key, target and version, so the fake manifest is judged like the served
  // one; only the endpoint, the transport rule and the folder differ.
  UpdaterSettings s = settings();
  s.endpoints = {"https://u.invalid/latest.json"};
  s.allow_insecure = false;
  s.download_dir = downloads.string();
  UpdaterService svc(s, exe_.string(), nullptr, fake, &testing::run_inline);
  auto reply = invoke(svc, "download_and_install", {{"rid", offered(svc)}, {"onEvent", 1}});
  ASSERT_EQ(reply->kind, ipc::Reply::Kind::Json) << reply->error;
  // The sizes have to match exactly: the file exists before the first piece, and each piece is in
  // it before the next arrives. Data held back in memory would show as smaller numbers.
  EXPECT_EQ(seen, (std::vector<std::optional<std::uintmax_t>>{0, 100000, 200000}));
  EXPECT_EQ(open_package_size(), std::nullopt) << "closed once installed";
  EXPECT_TRUE(fs::is_empty(downloads));
  EXPECT_EQ(slurp(exe_), std::string(package_.begin(), package_.end()));
}

// A failed attempt keeps the handle, so the page's "Retry" installs the same update.
TEST_F(updater_install, RetryAfterAFailedDownloadUsesTheSameHandle) {
  auto svc = service();
  std::uint64_t rid = offered(svc);
  // Only the package route fails; the handle was obtained before and is used unchanged for both
  // attempts.
  failing_ = true;
  auto first = invoke(svc, "download_and_install", {{"rid", rid}, {"onEvent", 1}});
  EXPECT_EQ(first->error, "could not download the update: HTTP 503");
  failing_ = false;
  auto second = invoke(svc, "download_and_install", {{"rid", rid}, {"onEvent", 1}});
  EXPECT_EQ(second->kind, ipc::Reply::Kind::Json) << second->error;
  EXPECT_EQ(slurp(exe_), std::string(package_.begin(), package_.end()));
}

// The early install is refused without using up the handle, as the same rid then serves for the
// download and for the real install.
TEST_F(updater_install, DownloadThenInstallInTwoSteps) {
  auto svc = service();
  std::uint64_t rid = offered(svc);
  auto early = invoke(svc, "install", {{"rid", rid}});
  EXPECT_EQ(early->error, "the update 0.1.47 has not been downloaded yet");

  auto got = invoke(svc, "download", {{"rid", rid}, {"onEvent", 3}});
  ASSERT_EQ(got->kind, ipc::Reply::Kind::Json) << got->error;
  EXPECT_EQ(slurp(exe_), "old executable") << "download alone installs nothing";
  auto done = invoke(svc, "install", {{"rid", rid}});
  ASSERT_EQ(done->kind, ipc::Reply::Kind::Json) << done->error;
  EXPECT_EQ(slurp(exe_), std::string(package_.begin(), package_.end()));
}

// No check is run here, so no handle is pending. The row with rid 1 but no onEvent still complains
// about onEvent, which shows that arguments are validated before the handle is looked up.
TEST_F(updater_install, RejectsBadArguments) {
  auto svc = service();
  struct Row {
    const char* command;
    nlohmann::json args;
    std::string error;
  };
  const std::vector<Row> rows = {
      {"download_and_install", {{"onEvent", 1}},
       "invalid args `rid` for command `download_and_install`: expected the handle of a pending update"},
      {"download_and_install", {{"rid", "1"}, {"onEvent", 1}},
       "invalid args `rid` for command `download_and_install`: expected the handle of a pending update"},
      {"download_and_install", {{"rid", 1}}, "invalid args `onEvent` for command `download_and_install`: expected a channel id"},
      {"install", nullptr, "invalid args `rid` for command `install`: the arguments are not an object"},
      {"download_and_install", {{"rid", 99}, {"onEvent", 1}}, "no pending update 99; check for updates again"},
  };
  for (const auto& row : rows) {
    auto reply = invoke(svc, row.command, row.args);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->error, row.error) << row.args.dump();
  }
  // A refused command must not announce a Started event for a download that never begins.
  EXPECT_TRUE(events_.empty());
}

// The folder of the executable cannot take a new file: the install fails with
// the reason and the old file is left as it was. As root, permission bits do
// not stop writes, so the attempt runs in a child that has given up root.
TEST_F(updater_install, UnwritableFolderFailsClearlyAndLeavesTheFile) {
  const std::string signature_b64 = encode_base64(testing::bytes_of(testing::sign(key_, package_, true)));
  const Bytes package = package_;
  // Needs no server, since the child made by fork has only the thread that called it. The manifest
  // and the package both come from memory through the same callbacks.
  HttpFetch fake = [&](const std::string& url, bool, const FetchCallbacks& cb) {
    std::string body;
    if (url.ends_with("latest.json")) {
      body = nlohmann::json{{"version", "0.1.47"},
                            {"platforms", {{"linux-x86_64", {{"url", "https://u.invalid/pkg"}, {"signature", signature_b64}}}}}}
                 .dump();
    } else {
      body.assign(package.begin(), package.end());
    }
    // Guarded because a caller may leave on_start unset.
    if (cb.on_start) cb.on_start(body.size());
    cb.on_chunk(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
    return FetchResult{200, ""};
  };
  UpdaterSettings s = settings();
  s.endpoints = {"https://u.invalid/latest.json"};
  s.allow_insecure = false;
  // Stopped before the fork, so that no server thread is running, or holding a lock, at the moment
  // the process is copied.
  server_.stop();

  bool root = ::geteuid() == 0;
  // An ordinary user owns the folder and has to lose its write bit. For root the mode stays 0755,
  // and the child's change of user takes the write access away.
  if (!root) fs::permissions(dir_, fs::perms(0555));
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_fds[0]);
    // The group goes first, because after setuid the process would no longer be allowed to change
    // it. Exit code 3 reaches the parent's status check below.
    if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(3);
    UpdaterService svc(s, exe_.string(), nullptr, fake, &testing::run_inline);
    std::string text = "no answer";
    auto checked = invoke(svc, "check");
    if (checked && checked->json.is_object()) {
      auto reply = invoke(svc, "download_and_install", {{"rid", checked->json["rid"]}, {"onEvent", 1}});
      text = reply ? (reply->kind == ipc::Reply::Kind::Error ? reply->error : "installed") : "no answer";
    } else if (checked) {
      text = "check: " + checked->error;
    }
    [[maybe_unused]] auto n = ::write(pipe_fds[1], text.data(), text.size());
    // Leaves at once, without running the parent's copied exit handlers or flushing its copied
    // output buffers, and without returning into the test framework.
    _exit(0);
  }
  ::close(pipe_fds[1]);
  std::string text;
  char buf[512];
  // Reads until end of file, which comes only because the parent has closed its own write end.
  // Reading before waitpid also means the child cannot get stuck on a full pipe.
  for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Restored before the fatal assertion, which would return early and leave TearDown unable to
  // delete the folder's contents.
  if (!root) fs::permissions(dir_, fs::perms(0755));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child failed to drop privileges";

  // The message is the reason as the child saw it, so it must name the path and carry the system's
  // own error text.
  EXPECT_EQ(text, "cannot replace the application at " + exe_.string() + ": Permission denied");
  EXPECT_EQ(slurp(exe_), "old executable");
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"driftwell"});
}

}  // namespace
}  // namespace dw::updater
