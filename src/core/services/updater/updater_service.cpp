/*
 * Answers the updater's commands by turning each into a task that works on a shared State and
 * resolves or rejects the caller's responder. A check fetches a feed, compares versions and stores
 * an offer under a fresh rid; the later commands name that rid, claim the entry and work from
 * copies of it. A package passes download_verified() before install() hands its bytes to
 * replace_executable(), whether in one command or two. The mutex mu guards the offers and the
 * installed version and is not held during transfers; install_mu lets one replacement run at a
 * time.
 */
#include "core/services/updater/updater_service.h"

#include <algorithm>
#include <climits>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>

#include <unistd.h>

#include "dw_config.gen.h"
#include "platform/platform.h"
#include "core/ipc/errors.h"
#include "core/ipc/task_pool.h"
#include "core/services/updater/installer.h"
#include "core/services/updater/minisign.h"
#include "core/services/updater/package_file.h"
#include "core/services/updater/version.h"

namespace dw::updater {
namespace {

constexpr std::size_t kMaxFeedBytes = 1 << 20;
constexpr std::size_t kMaxPending = 16;

using Bytes = std::vector<std::uint8_t>;

// A failure answered to the page with its text.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One offer made by check(), keyed by its rid in State::pending. While busy is set, a Claim owns
// the entry: other commands on that rid are refused and check() does not evict it.
struct Pending {
  Feed feed;
  PlatformPackage package;
  bool busy = false;
  std::shared_ptr<PackageFile> verified;  // held by `download` for `install`
};

bool starts_with_ci(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

struct Args {
  std::uint64_t rid = 0;
  nlohmann::json channel;
};

// Returns the rejection text, or nothing when `out` is filled. The JSON type keeps signed and
// unsigned integers apart, so a rid of 5 is accepted in either form, while -1, 5.0 and "5" are
// refused.
std::optional<std::string> read_args(std::string_view command, const nlohmann::json& args, bool with_channel,
                                     Args& out) {
  if (!args.is_object()) return ipc::invalid_args("rid", command, "the arguments are not an object");
  auto rid = args.find("rid");
  if (rid != args.end() && rid->is_number_unsigned()) {
    out.rid = rid->get<std::uint64_t>();
  } else if (rid != args.end() && rid->is_number_integer() && rid->get<std::int64_t>() >= 0) {
    out.rid = static_cast<std::uint64_t>(rid->get<std::int64_t>());
  } else {
    return ipc::invalid_args("rid", command, "expected the handle of a pending update");
  }
  if (with_channel) {
    auto ch = args.find("onEvent");
    if (ch == args.end() || !ch->is_number_integer()) return ipc::invalid_args("onEvent", command, "expected a channel id");
    out.channel = *ch;
  }
  return std::nullopt;
}

}  // namespace

// Everything a running task needs. Tasks hold it through a shared_ptr, so it outlives the service
// object if work is still going on. Where both locks are needed, install_mu is taken before mu;
// keep that order, or two threads could block each other.
struct UpdaterService::State {
  UpdaterSettings settings;
  std::string exe;
  EventSink emit;
  HttpFetch fetch;

  std::mutex mu;
  std::map<std::uint64_t, Pending> pending;
  std::uint64_t next_rid = 1;
  std::optional<Version> installed;  // put in place during this run, not yet running
  std::mutex install_mu;

  PublicKey public_key() const {
    if (settings.pubkey.empty()) throw Failure("updater is not configured: no public key");
    return parse_public_key_base64(settings.pubkey);
  }

  void check_url(const std::string& url, const char* what) const {
    if (starts_with_ci(url, "https://")) return;
    if (settings.allow_insecure && starts_with_ci(url, "http://")) return;
    throw Failure(std::string("the update ") + what + " address must use https: " + url);
  }

  Feed fetch_feed(const std::string& url) const {
    check_url(url, "feed");
    std::string body;
    bool too_large = false;
    FetchCallbacks cb;
    cb.on_chunk = [&](const std::uint8_t* data, std::size_t n) {
      // Tested before appending, so the body never grows past the cap: exactly 1048576 bytes still
      // pass, one more stops the transfer.
      if (body.size() + n > kMaxFeedBytes) {
        too_large = true;
        return false;
      }
      body.append(reinterpret_cast<const char*>(data), n);
      return true;
    };
    FetchResult r = fetch(url, settings.allow_insecure, cb);
    // Looked at before r.error, so the page is told about the size whatever the stopped transfer
    // reports.
    if (too_large) throw Failure("could not parse the update feed: it is larger than 1 MiB");
    if (!r.error.empty()) throw Failure("could not fetch the update feed: " + r.error);
    if (r.status < 200 || r.status >= 300) {
      throw Failure("could not fetch the update feed: HTTP " + std::to_string(r.status));
    }
    try {
      return parse_feed(body);
    } catch (const FeedError& e) {
      throw Failure(std::string("could not parse the update feed: ") + e.what());
    }
  }

  nlohmann::json check() {
    public_key();  // a missing or malformed key fails the check, not the later install
    if (settings.endpoints.empty()) throw Failure("updater is not configured: no update feed address");
    auto current = parse_version(settings.current_version);
    if (!current) throw Failure("the running version is not a semantic version: " + settings.current_version);

    std::optional<Feed> feed;
    std::string last_error;
    // The first feed that can be fetched and parsed ends the search, even if it offers nothing
    // newer. A Failure moves on to the next address, and if all fail the page sees only the last
    // one's reason.
    for (const auto& endpoint : settings.endpoints) {
      try {
        feed = fetch_feed(endpoint);
        break;
      } catch (const Failure& e) {
        last_error = e.what();
      }
    }
    if (!feed) throw Failure(last_error);

    // An update already put in place counts as current until the restart. Running 1.0.0 with 1.1.0
    // installed, a feed at 1.1.0 answers null and one at 1.2.0 is offered.
    Version baseline = *current;
    {
      std::lock_guard<std::mutex> l(mu);
      if (installed && *installed > baseline) baseline = *installed;
    }
    if (!(feed->version > baseline)) return nullptr;

    std::optional<PlatformPackage> package;
    try {
      package = find_package(*feed, settings.target);
    } catch (const FeedError& e) {
      throw Failure(std::string("could not parse the update feed: ") + e.what());
    }
    if (!package) throw Failure("the update feed offers no package for " + settings.target);
    check_url(package->url, "package");

    // Built before the feed is moved into the pending entry below, as it copies fields out of it.
    nlohmann::json answer = {
        {"currentVersion", settings.current_version},
        {"version", feed->version_text},
        {"date", feed->pub_date ? nlohmann::json(*feed->pub_date) : nlohmann::json(nullptr)},
        {"body", feed->notes ? nlohmann::json(*feed->notes) : nlohmann::json(nullptr)},
        {"rawJson", feed->raw},
    };
    std::lock_guard<std::mutex> l(mu);
    std::uint64_t rid = next_rid++;
    // The map is ordered by rid and rids only grow, so the walk from begin() meets the oldest
    // offer first. With 16 entries and rid 1 busy, rid 2 is dropped. If all are busy none is
    // dropped and the map grows past the cap for a while.
    while (pending.size() >= kMaxPending) {
      auto oldest = pending.begin();
      while (oldest != pending.end() && oldest->second.busy) ++oldest;
      if (oldest == pending.end()) break;
      pending.erase(oldest);
    }
    pending[rid] = Pending{std::move(*feed), std::move(*package), false, nullptr};
    answer["rid"] = rid;
    return answer;
  }

  // Marks the pending update busy for the lifetime of the claim.
  class Claim {
   public:
    // Copies what the work needs, so the transfer can run without holding mu. When this throws,
    // the destructor does not run, so a refused second claim cannot clear the busy flag of the
    // first.
    Claim(State& s, std::uint64_t rid) : s_(s), rid_(rid) {
      std::lock_guard<std::mutex> l(s_.mu);
      auto it = s_.pending.find(rid);
      if (it == s_.pending.end()) throw Failure("no pending update " + std::to_string(rid) + "; check for updates again");
      if (it->second.busy) throw Failure("the update " + it->second.feed.version_text + " is already being installed");
      it->second.busy = true;
      package = it->second.package;
      version = it->second.feed.version;
      version_text = it->second.feed.version_text;
    }
    // The entry may be gone by now, since a successful install() erases it. Takes mu, so a claim
    // must not end while its own thread holds that lock.
    ~Claim() {
      std::lock_guard<std::mutex> l(s_.mu);
      auto it = s_.pending.find(rid_);
      if (it != s_.pending.end()) it->second.busy = false;
    }
    PlatformPackage package;
    Version version;
    std::string version_text;

   private:
    State& s_;
    std::uint64_t rid_;
  };

  // "Finished" passes no data and its payload has no "data" key at all, unlike a "Started" of
  // unknown length, which carries a null contentLength.
  void progress(const nlohmann::json& channel, const char* event, std::optional<nlohmann::json> data) {
    if (!emit) return;
    nlohmann::json payload = {{"channel", channel}, {"event", event}};
    if (data) payload["data"] = std::move(*data);
    emit(kProgressEvent, payload);
  }

  // Whole mebibytes are shown as such: the default cap of 256 << 20 gives "256 MiB", while 1048577
  // gives "1048577 bytes".
  std::string size_cap_text() const {
    const std::uint64_t cap = settings.max_package_bytes;
    return cap % (1u << 20) == 0 ? std::to_string(cap >> 20) + " MiB" : std::to_string(cap) + " bytes";
  }

  // Streams the package into a temporary file away from the executable and
  // checks its signature and the version it is signed for; nothing is put
  // beside the executable before that.
  std::shared_ptr<PackageFile> download_verified(const Claim& claim, const nlohmann::json& channel) {
    // Key, address and signature are read before the transfer starts, so a malformed one fails
    // without downloading anything.
    PublicKey key = public_key();
    check_url(claim.package.url, "package");
    auto sig_text = decode_base64(claim.package.signature);
    if (!sig_text) throw Failure("the update signature is malformed: the feed's signature is not Base64");
    Signature sig = parse_signature(std::string_view(reinterpret_cast<const char*>(sig_text->data()), sig_text->size()));

    auto file = std::make_shared<PackageFile>(settings.download_dir);
    const std::uint64_t cap = settings.max_package_bytes;
    bool too_large = false;
    std::string write_error;
    FetchCallbacks cb;
    // This callback returns nothing and so cannot stop the transfer itself; it sets too_large, and
    // the next chunk is then refused.
    cb.on_start = [&](std::optional<std::uint64_t> length) {
      if (length && *length > cap) {
        too_large = true;
        return;
      }
      progress(channel, "Started",
               nlohmann::json{{"contentLength", length ? nlohmann::json(*length) : nlohmann::json(nullptr)}});
    };
    cb.on_chunk = [&](const std::uint8_t* data, std::size_t n) {
      // Written as a subtraction so that a huge n cannot overflow a sum. Each accepted chunk keeps
      // size() at or below cap, so the difference does not wrap: with cap 100 and 90 bytes stored,
      // 10 more fit and 11 are refused.
      if (too_large || n > cap - file->size()) {
        too_large = true;
        return false;
      }
      if (!file->append(data, n, write_error)) return false;
      progress(channel, "Progress", nlohmann::json{{"chunkLength", n}});
      return true;
    };
    FetchResult r = fetch(claim.package.url, settings.allow_insecure, cb);
    // The reasons noted by the callbacks come first, because refusing a chunk also ends the fetch
    // and its own error would hide the real cause.
    if (too_large) throw Failure("could not download the update: the package is larger than " + size_cap_text());
    if (!write_error.empty()) throw Failure("could not download the update: cannot write it: " + write_error);
    if (!r.error.empty()) throw Failure("could not download the update: " + r.error);
    if (r.status < 200 || r.status >= 300) throw Failure("could not download the update: HTTP " + std::to_string(r.status));
    // Marks the end of the transfer only; the signature and version checks below can still reject
    // the command.
    progress(channel, "Finished", std::nullopt);

    // The temporary mapping lives until the end of this full expression, which covers the whole
    // verify() call; storing the span for later use would leave it dangling.
    verify(key, sig, file->map()->bytes());
    // The trusted comment is covered by the global signature just checked.
    auto signed_for = trusted_comment_field(sig.trusted_comment, "version");
    // Compares text, not precedence: a package signed as "1.2.0" does not pass for a feed version
    // written "1.2.0+build.5", though the two rank equal.
    if (!signed_for || *signed_for != claim.version_text) {
      throw Failure("the update package is not shown to be version " + claim.version_text +
                    (signed_for ? ": it is signed as version " + *signed_for
                                : ": its signature names no version"));
    }
    return file;
  }

  // Holds mu only after the replacement, so checks and claims are not blocked by the file work. On
  // failure the pending entry stays and can be tried again; on success it is erased, and the
  // caller's shared_ptr keeps `package` alive through that.
  void install(std::uint64_t rid, const Version& version, const PackageFile& package) {
    std::lock_guard<std::mutex> install_lock(install_mu);
    std::string error = replace_executable(exe, package.map()->bytes());
    if (!error.empty()) throw Failure(error);
    std::lock_guard<std::mutex> l(mu);
    if (!installed || version > *installed) installed = version;
    pending.erase(rid);
  }

  void download_only(std::uint64_t rid, const nlohmann::json& channel) {
    Claim claim(*this, rid);
    auto file = download_verified(claim, channel);
    // Declared after the claim and so released before it, which matters because ~Claim() locks the
    // same non-recursive mutex.
    std::lock_guard<std::mutex> l(mu);
    auto it = pending.find(rid);
    if (it != pending.end()) it->second.verified = std::move(file);
  }

  void install_downloaded(std::uint64_t rid) {
    Claim claim(*this, rid);
    std::shared_ptr<PackageFile> held;
    {
      std::lock_guard<std::mutex> l(mu);
      held = pending.at(rid).verified;  // the claim keeps the entry; kept there too, so a failed install can be retried
      if (!held) throw Failure("the update " + claim.version_text + " has not been downloaded yet");
    }
    install(rid, claim.version, *held);
  }

  void download_and_install(std::uint64_t rid, const nlohmann::json& channel) {
    Claim claim(*this, rid);
    auto file = download_verified(claim, channel);
    install(rid, claim.version, *file);
  }
};

UpdaterService::UpdaterService(UpdaterSettings settings, std::string executable_path, EventSink emit,
                               HttpFetch fetch, TaskRunner run)
    : state_(std::make_shared<State>()), run_(std::move(run)) {
  state_->settings = std::move(settings);
  state_->exe = std::move(executable_path);
  state_->emit = std::move(emit);
  state_->fetch = std::move(fetch);
  if (!run_) {
    run_ = [](std::function<void()> work) { ipc::TaskPool::shared().spawn(std::move(work)); };
  }
}

// Returns false only for a command it does not know; bad arguments count as handled and are
// rejected at once on the caller's thread. The rest runs through run_, so true does not mean that
// the work succeeded.
bool UpdaterService::handle(std::string_view command, ipc::Call& call) {
  std::function<nlohmann::json(State&)> work;
  Args args;
  std::optional<std::string> bad;
  if (command == "check") {
    work = [](State& s) { return s.check(); };
  } else if (command == "download_and_install" || command == "download") {
    bad = read_args(command, call.args, true, args);
    bool and_install = command == "download_and_install";
    work = [args, and_install](State& s) {
      if (and_install) {
        s.download_and_install(args.rid, args.channel);
      } else {
        s.download_only(args.rid, args.channel);
      }
      return nlohmann::json(nullptr);
    };
  } else if (command == "install") {
    bad = read_args(command, call.args, false, args);
    work = [args](State& s) {
      s.install_downloaded(args.rid);
      return nlohmann::json(nullptr);
    };
  } else {
    return false;
  }
  auto responder = call.responder;
  if (bad) {
    if (responder) responder->reject(*bad);
    return true;
  }
  // Captures the state and responder rather than `this`, so the task does not depend on the
  // service object's lifetime.
  run_([state = state_, responder, work = std::move(work)] {
    try {
      nlohmann::json answer = work(*state);
      if (responder) responder->resolve(std::move(answer));
    } catch (const std::exception& e) {
      if (responder) responder->reject(e.what());
    }
  });
  return true;
}

}  // namespace dw::updater

namespace dw {
namespace {

// readlink() adds no terminator, so the string is built from the returned length; a failure gives
// an empty path. Linux appends " (deleted)" to this link once the running file is unlinked, so the
// path has to be read before any replacement.
std::string executable_path() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace

// Leaves target and max_package_bytes at their defaults. The event sink keeps a reference to
// `platform`, which must therefore outlive the service's tasks as well.
std::unique_ptr<ipc::Service> make_updater_service(Platform& platform) {
  updater::UpdaterSettings settings;
  for (auto endpoint : config::kUpdaterEndpoints) settings.endpoints.emplace_back(endpoint);
  settings.pubkey = std::string(config::kUpdaterPubkey);
  settings.allow_insecure = config::kUpdaterAllowInsecure;
  settings.current_version = std::string(config::kVersion);
  // Streamed into the cache folder rather than the temporary one, which is
  // often held in memory.
  settings.download_dir = platform.known_folder(KnownFolder::Cache).value_or("");
  return std::make_unique<updater::UpdaterService>(
      std::move(settings), executable_path(),
      [&platform](std::string_view name, const nlohmann::json& payload) { platform.emit_event(name, payload); },
      &updater::curl_fetch);
}

}  // namespace dw
