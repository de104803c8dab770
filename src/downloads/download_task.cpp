#include "downloads/download_task.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>

#include "downloads/blank_text.h"
#include "core/authority/url.h"
#include "core/net/client.h"
#include "downloads/destination_rules.h"
#include "downloads/file_placement.h"
#include "downloads/http_status.h"
#include "downloads/os_error.h"
#include "downloads/part_files.h"
#include "downloads/proxy_token.h"

namespace dw::downloads {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kProgressInterval = std::chrono::milliseconds(120);

enum class Ending { Completed, Cancelled, Failed };

struct Outcome {
  Ending ending;
  std::string error;       // Failed
  std::string path;        // Completed: the name the file took
  std::optional<std::uint64_t> total;
};

// The file side of one transfer: the client hands it the final answer's
// head and body.
class FileSink : public net::BodySink {
 public:
  FileSink(const DownloadJob& job, PartFile& part) : job_(job), part_(part) {}
  ~FileSink() override { close_file(); }

  // The head of the final answer is in: check the status, note the
  // announced length and create the temporary file. A transfer that breaks
  // off after it, even before the first body byte, is a stream error.
  bool on_head(const net::ResponseHead& head) override {
    if (head.status < 200 || head.status > 299) {
      failure_ = "download failed: HTTP " + http_status_text(head.status);
      return false;
    }
    total_ = head.content_length;
    std::string error;
    fd_ = part_.create(error);
    if (fd_ < 0) {
      failure_ = "failed to create file: " + error;
      return false;
    }
    last_progress_ = Clock::now();
    return true;
  }

  bool on_data(const std::uint8_t* data, std::size_t size) override {
    if (!write_all(reinterpret_cast<const char*>(data), size)) return false;
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    downloaded_ = size > max - downloaded_ ? max : downloaded_ + size;
    const auto now = Clock::now();
    if (now - last_progress_ >= kProgressInterval) {
      last_progress_ = now;
      emit_progress(job_.manager.env->emit, job_.id, downloaded_, total_);
    }
    return true;
  }

  // Asked before each block is looked at (a block that arrives after a
  // cancellation is never written) and about once a second while nothing
  // arrives, so a stalled transfer ends too.
  bool cancelled() override { return job_.token.is_cancelled(); }

  // The body is complete: close the file and send the final progress.
  Outcome finish() {
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) return failed("flush failed: " + os_error_text(errno));
    emit_progress(job_.manager.env->emit, job_.id, downloaded_, total_);
    return {Ending::Completed, {}, {}, total_};
  }

  Outcome failed(std::string message) const { return {Ending::Failed, std::move(message), {}, total_}; }

  Outcome cancel() {
    close_file();
    if (!part_.path().empty()) remove_partial_file(part_.path());
    return {Ending::Cancelled, {}, {}, total_};
  }

  const std::string& failure() const { return failure_; }

 private:
  void close_file() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  bool write_all(const char* data, std::size_t size) {
    while (size > 0) {
      const ssize_t n = write(fd_, data, size);
      if (n < 0) {
        if (errno == EINTR) continue;
        failure_ = "write failed: " + os_error_text(errno);
        return false;
      }
      if (n == 0) {
        failure_ = "write failed: write zero";
        return false;
      }
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

  const DownloadJob& job_;
  PartFile& part_;
  std::string failure_;
  std::optional<std::uint64_t> total_;
  std::uint64_t downloaded_ = 0;
  int fd_ = -1;
  Clock::time_point last_progress_;
};

// What the downloads ask of the client: the HTTP URL scope on every hop, the
// proxy's token only on the proxy's own origin, their limits.
net::RequestPolicy download_policy(const DownloadJob& job) {
  const DownloadEnvironment& env = *job.manager.env;
  net::RequestPolicy policy;
  // Without a scope nothing is in it.
  policy.scope = env.http_scope ? env.http_scope : [](const authority::Url& u) {
    return "url not allowed on the configured scope: " + u.serialize();
  };
  policy.redirects.max_hops = static_cast<int>(env.limits.max_redirects);
  policy.hop_headers = [origin = env.proxy_origin, token = job.proxy_token](const authority::Url& u) {
    return token_headers(u.serialize(), origin, token);
  };
  policy.timeouts.connect = std::chrono::seconds(env.limits.connect_timeout_s);
  policy.timeouts.stall = std::chrono::seconds(env.limits.low_speed_time_s);
  policy.buffer_size = env.limits.buffer_size;
  return policy;
}

// A refusal of the first address or of a redirect hop, in the download's words.
std::string refusal_text(const net::Result& r, long max_redirects) {
  using Kind = net::Hop::Kind;
  switch (r.hop.kind) {
    case Kind::Credentials: return "url must not contain credentials";
    case Kind::TooMany:
      return "request failed: error following redirect: more than " + std::to_string(max_redirects) +
             " redirections for url (" + r.url + ")";
    case Kind::NoLocation: return "request failed: error following redirect: no location for url (" + r.url + ")";
    case Kind::BadLocation:
    case Kind::Protocol:
    case Kind::OutOfScope:
    case Kind::Follow: break;
  }
  return "request failed: " + r.hop.detail;
}

std::string canonical_path(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// A download from the origin answered in the process (the built-in proxy's
// relay): past the same scope, with the token, handed there, not to the network.
bool local_download(const DownloadEnvironment& env, const net::Request& request) {
  if (!env.local || env.local_origin.empty()) return false;
  auto origin = authority::Url::parse(env.local_origin);
  return origin && net::same_origin(request.url, *origin.url);
}

net::Result from_local_origin(const DownloadJob& job, net::Request request, net::BodySink& sink) {
  const DownloadEnvironment& env = *job.manager.env;
  net::RequestPolicy policy = download_policy(job);
  net::Hop hop = net::admit(policy, request.url);
  if (!hop.follows()) {
    net::Result refused;
    refused.outcome = net::Result::Outcome::Refused;
    refused.url = request.url.serialize();
    refused.hop = std::move(hop);
    return refused;
  }
  for (auto& h : policy.hop_headers(request.url)) request.headers.push_back(std::move(h));
  return services::perform_local(*env.local, request, sink);
}

Outcome run_download(const DownloadJob& job) {
  const DownloadEnvironment& env = *job.manager.env;
  if (is_blank(job.dest_path)) return {Ending::Failed, "dest_path is required", {}, {}};
  if (is_blank(job.url)) return {Ending::Failed, "url is required", {}, {}};

  DestinationRoots roots;
  if (env.downloads_folder) roots.downloads_folder = env.downloads_folder();
  roots.chosen_folders = env.grants->chosen_folders();
  if (std::string refusal = check_destination(job.dest_path, roots); !refusal.empty()) {
    return {Ending::Failed, std::move(refusal), {}, {}};
  }

  // The address as the URL parser reads it is the one requested, so what is
  // checked here is what libcurl sees.
  const authority::UrlParse url = authority::Url::parse(job.url);
  if (!url) return {Ending::Failed, "request failed: " + url.error, {}, {}};
  if (url.url->has_userinfo()) return {Ending::Failed, "url must not contain credentials", {}, {}};

  const std::filesystem::path parent = std::filesystem::path(job.dest_path).parent_path();
  if (!parent.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) return {Ending::Failed, "failed to create directory: " + os_error_text(ec.value()), {}, {}};
  }

  // Leftovers of downloads to this destination that the process did not
  // see to their end; a file of any other name is not ours to touch.
  remove_leftover_parts(job.dest_path);
  PartFile part(job.dest_path, job.id);
  FileSink sink(job, part);
  net::Request request;
  request.url = std::move(*url.url);
  const net::Result r = local_download(env, request)
                            ? from_local_origin(job, std::move(request), sink)
                            : job.manager.client->perform(std::move(request), download_policy(job), sink);

  Outcome outcome{Ending::Failed, {}, {}, {}};
  using Result = net::Result::Outcome;
  if (r.outcome == Result::Cancelled || (r.outcome != Result::Complete && job.token.is_cancelled())) {
    outcome = sink.cancel();
  } else if (r.outcome == Result::Complete) {
    outcome = sink.finish();
  } else if (r.outcome == Result::Refused) {
    outcome = sink.failed(refusal_text(r, env.limits.max_redirects));
  } else if (!sink.failure().empty()) {
    outcome = sink.failed(sink.failure());
  } else {
    outcome = sink.failed((r.head ? "stream error: " : "request failed: ") + r.error + " for url (" + r.url + ")");
  }
  // A failed transfer leaves nothing half-written behind (the file is ours).
  if (outcome.ending == Ending::Failed && !part.path().empty()) remove_partial_file(part.path());
  if (outcome.ending != Ending::Completed) return outcome;

  Placement placed = place_without_replacing(part.path(), job.dest_path);
  if (!placed.error.empty()) return {Ending::Failed, std::move(placed.error), {}, outcome.total};
  env.grants->add_completed_file(canonical_path(placed.path));
  outcome.path = std::move(placed.path);
  return outcome;
}

}  // namespace

void download_task(DownloadJob job) {
  const Outcome outcome = run_download(job);
  // The entry leaves the map before the final event, so a page that retries
  // on that event under the same id is never refused as "already in use".
  job.manager.cancel_tokens->remove_if_same(job.id, job.token);
  const EventSink& emit = job.manager.env->emit;
  switch (outcome.ending) {
    case Ending::Completed: emit_completed(emit, job.id, outcome.path, outcome.total); break;
    case Ending::Cancelled: emit_cancelled(emit, job.id); break;
    case Ending::Failed: emit_failed(emit, job.id, outcome.error); break;
  }
}

}  // namespace dw::downloads
