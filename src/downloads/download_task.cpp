#include "downloads/download_task.h"

#include <fcntl.h>
#include <strings.h>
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
  std::optional<std::string> redirect = std::nullopt;  // Completed without a body: a redirection to follow here
};

// State of one transfer, shared with libcurl's callbacks.
class Transfer {
 public:
  // `stop_at_redirect`: a redirection ends the transfer with its target
  // instead of being followed by the client.
  Transfer(const DownloadJob& job, CURL* easy, std::string part_path, bool stop_at_redirect = false)
      : job_(job), easy_(easy), part_path_(std::move(part_path)), stop_at_redirect_(stop_at_redirect) {}
  ~Transfer() { close_file(); }

  // Runs the request to its end and says how it went; on success the
  // temporary file is complete and closed.
  Outcome run() {
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &Transfer::on_tick);
    curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
    const CURLcode rc = curl_easy_perform(easy_);

    if (cancelled_ || (rc != CURLE_OK && job_.token.is_cancelled())) return cancel();
    if (!head_done_ && rc == CURLE_OK) take_head();  // an empty body never reached the write callback
    if (redirect_status_ && rc == CURLE_OK) {
      char* location = nullptr;
      if (curl_easy_getinfo(easy_, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
        return {Ending::Completed, {}, {}, {}, std::string(location)};
      return failed("download failed: HTTP " + http_status_text(redirect_status_));
    }
    if (!failure_.empty()) return failed(failure_);
    if (rc != CURLE_OK) {
      std::string cause = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
      char* effective = nullptr;
      if (curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) {
        cause += std::string(" for url (") + effective + ")";
      }
      return failed((head_done_ ? "stream error: " : "request failed: ") + cause);
    }
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) return failed("flush failed: " + os_error_text(errno));
    emit_progress(job_.manager.env->emit, job_.id, downloaded_, total_);
    return {Ending::Completed, {}, {}, total_};
  }

 private:
  Outcome failed(std::string message) { return {Ending::Failed, std::move(message), {}, total_}; }

  Outcome cancel() {
    const bool created = fd_ >= 0 || file_created_;
    close_file();
    if (created) remove_partial_file(part_path_);
    return {Ending::Cancelled, {}, {}, total_};
  }

  void close_file() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  // The response head of the final answer is in: check the status, note the
  // announced length and create the temporary file.
  bool take_head() {
    head_done_ = true;
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    if (stop_at_redirect_ && status >= 300 && status <= 399) {
      // The client names the target once the transfer is over (see run).
      redirect_status_ = status;
      return false;
    }
    if (status < 200 || status > 299) {
      failure_ = "download failed: HTTP " + http_status_text(status);
      return false;
    }
    curl_off_t length = -1;
    if (curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0) {
      total_ = static_cast<std::uint64_t>(length);
    }
    fd_ = open(part_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      failure_ = "failed to create file: " + os_error_text(errno);
      return false;
    }
    file_created_ = true;
    last_progress_ = Clock::now();
    return true;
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

  // libcurl hands over the head of every answer line by line, interim
  // answers and followed redirects included; a blank line ends a head. The
  // final answer's head is taken as soon as it ends, so a transfer that
  // breaks off after it, even before the first body byte, is a stream error.
  static std::size_t on_header(char* data, std::size_t one, std::size_t count, void* self_ptr) {
    auto* self = static_cast<Transfer*>(self_ptr);
    const std::size_t size = one * count;
    if (self->head_done_) return size;  // trailers
    const std::string_view line(data, size);
    if (line.starts_with("HTTP/")) {
      self->location_seen_ = false;
    } else if (line.size() >= 9 && strncasecmp(line.data(), "location:", 9) == 0) {
      self->location_seen_ = true;
    } else if (line == "\r\n" || line == "\n") {
      long status = 0;
      curl_easy_getinfo(self->easy_, CURLINFO_RESPONSE_CODE, &status);
      const bool interim = status < 200;
      // While stopping at redirections, every 3xx ends the transfer (run).
      const bool followed = status >= 300 && status < 400 && (self->location_seen_ || self->stop_at_redirect_);
      self->location_seen_ = false;
      if (!interim && !followed && !self->take_head()) return 0;
    }
    return size;
  }

  static std::size_t on_body(char* data, std::size_t one, std::size_t count, void* self_ptr) {
    auto* self = static_cast<Transfer*>(self_ptr);
    const std::size_t size = one * count;
    // The token is tested before each block is looked at: a block that
    // arrives after a cancellation is never written.
    if (self->job_.token.is_cancelled()) {
      self->cancelled_ = true;
      return CURL_WRITEFUNC_ERROR;
    }
    if (!self->head_done_ && !self->take_head()) return self->redirect_status_ ? size : CURL_WRITEFUNC_ERROR;
    if (self->redirect_status_) return size;  // the body of a redirection is not wanted
    if (!self->write_all(data, size)) return CURL_WRITEFUNC_ERROR;
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    self->downloaded_ = size > max - self->downloaded_ ? max : self->downloaded_ + size;
    const auto now = Clock::now();
    if (now - self->last_progress_ >= kProgressInterval) {
      self->last_progress_ = now;
      emit_progress(self->job_.manager.env->emit, self->job_.id, self->downloaded_, self->total_);
    }
    return size;
  }

  // Called by libcurl at least about once a second, also while nothing
  // arrives: a cancelled token ends a stalled transfer here.
  static int on_tick(void* self_ptr, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* self = static_cast<Transfer*>(self_ptr);
    if (self->job_.token.is_cancelled()) {
      self->cancelled_ = true;
      return 1;
    }
    return 0;
  }

  const DownloadJob& job_;
  CURL* easy_;
  std::string part_path_;
  bool stop_at_redirect_ = false;
  long redirect_status_ = 0;  // a redirection answered while stopping at them
  bool head_done_ = false;
  bool location_seen_ = false;  // in the head being read
  bool file_created_ = false;
  bool cancelled_ = false;
  std::string failure_;
  std::optional<std::uint64_t> total_;
  std::uint64_t downloaded_ = 0;
  int fd_ = -1;
  Clock::time_point last_progress_;
};

std::string canonical_path(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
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

  PartFileClaim part(job.dest_path);
  // With the proxy's token on board, redirections are followed here, hop by
  // hop, so that the token goes only to hops on the proxy's own origin; once
  // it is off, the client follows the rest itself. A hop's target is checked
  // as the first address was.
  std::string request_url = url.url->serialize_without_fragment();
  Outcome outcome{Ending::Failed, {}, {}, {}};
  for (long hops = 0;; ++hops) {
    curl_slist* headers = token_headers(request_url, env.proxy_origin, job.proxy_token);
    CURL* easy = job.manager.client->new_request(request_url);
    if (!easy) {
      curl_slist_free_all(headers);
      outcome = {Ending::Failed, "request failed: the HTTP client could not create a request", {}, {}};
      break;
    }
    if (headers) {
      curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
      curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    } else {
      curl_easy_setopt(easy, CURLOPT_MAXREDIRS, std::max(0L, env.limits.max_redirects - hops));
    }
    outcome = [&] {
      Transfer transfer(job, easy, part.path(), headers != nullptr);
      return transfer.run();
    }();
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
    if (!outcome.redirect) break;
    if (hops + 1 > env.limits.max_redirects) {
      outcome = {Ending::Failed, "request failed: error following redirect: more than " +
                                     std::to_string(env.limits.max_redirects) + " redirections for url (" +
                                     request_url + ")",
                 {}, {}};
      break;
    }
    const authority::UrlParse hop = authority::Url::parse(*outcome.redirect);
    if (!hop) {
      outcome = {Ending::Failed, "request failed: " + hop.error, {}, {}};
      break;
    }
    if (hop.url->has_userinfo()) {
      outcome = {Ending::Failed, "url must not contain credentials", {}, {}};
      break;
    }
    request_url = hop.url->serialize_without_fragment();
  }
  // A failed transfer leaves nothing half-written behind (the name is ours
  // while the claim lasts).
  if (outcome.ending == Ending::Failed) remove_partial_file(part.path());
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
