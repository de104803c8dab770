/*
 * Carries out HTTP transfers over libcurl, following redirects itself one hop at a time. perform()
 * admits the first URL, borrows an easy handle, and for each hop calls prepare(), attaches the
 * callbacks of a fresh Run and lets libcurl block. The callbacks feed header lines to the
 * HeadReader and body pieces to the sink, and note in Run why they stopped, which perform() turns
 * into an outcome or into the next hop. Handles go back to a small pool under pool_mu_, while the
 * share handle has its own locks.
 */
#include "core/net/client.h"

#include <chrono>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace dw::net {
namespace {

using Clock = std::chrono::steady_clock;

#ifdef CURL_WRITEFUNC_ERROR
// A write callback aborts the transfer by returning something other than the piece's size; this
// constant can never be mistaken for one.
constexpr std::size_t kWriteRefused = CURL_WRITEFUNC_ERROR;
#else
// Where libcurl lacks the constant, 0 still differs from the size of any piece that has bytes.
constexpr std::size_t kWriteRefused = 0;
#endif

// The length 3 is given because the text holds a NUL, at which a plain literal would end.
bool fits_one_line(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos; }

curl_slist* append_header(curl_slist* list, const std::string& name, const std::string& value) {
  // A name or value that could end the line would start another header.
  if (name.empty() || !fits_one_line(name) || !fits_one_line(value)) return list;
  // libcurl sends an empty header when its line ends in a semicolon; "Name:" with nothing after it
  // would remove the header instead.
  std::string line = value.empty() ? name + ";" : name + ": " + value;
  return curl_slist_append(list, line.c_str());
}

// One perform() hop, shared with libcurl's callbacks.
struct Run {
  // Borrowed pointers: all of them must outlive the curl_easy_perform call of this hop.
  const RequestPolicy* policy = nullptr;
  BodySink* sink = nullptr;
  Result* result = nullptr;
  CURL* easy = nullptr;
  std::string url_text;
  HeadReader reader;
  bool head_done = false;
  bool redirecting = false;  // a redirect to follow: its body is not wanted
  // A callback can only tell libcurl to abort, so the reason is kept in these three flags for
  // perform() to read.
  bool stopped = false;
  bool cancelled = false;
  bool too_large = false;

  // Builds the final head and offers it to the sink. It runs from the header callback as a rule,
  // from on_body or perform() when no final blank line was seen; head_done keeps it to one run per
  // hop.
  bool take_head() {
    head_done = true;
    ResponseHead head;
    head.status = reader.status;
    head.status_text = reader.status_text;
    head.url = url_text;
    head.headers = std::move(reader.headers);
    reader.headers.clear();
    curl_off_t length = -1;
    // Without decoding asked for, libcurl hands over the bytes as they came.
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0 &&
        (!policy->decode_content || length_is_of_the_bytes(head.headers)))
      head.content_length = static_cast<std::uint64_t>(length);
    result->head = std::move(head);
    // A max_body of 0 means no limit. An announced length above the limit ends the transfer before
    // any body byte reaches the sink.
    if (policy->max_body && result->head->content_length && *result->head->content_length > policy->max_body) {
      too_large = true;
      return false;
    }
    if (!sink->on_head(*result->head)) {
      stopped = true;
      return false;
    }
    return true;
  }

  static std::size_t on_header(char* data, std::size_t size, std::size_t n, void* self) {
    auto& r = *static_cast<Run*>(self);
    const std::size_t len = size * n;
    if (r.head_done) return len;  // trailers
    switch (r.reader.take(std::string_view(data, len))) {
      case HeadReader::Line::More: return len;
      case HeadReader::Line::Redirect:
        // When redirects are not followed, the redirect answer itself is the final one and falls
        // through to take_head().
        if (r.policy->redirects.follow) {
          r.redirecting = true;
          return len;
        }
        [[fallthrough]];
      case HeadReader::Line::Final: return r.take_head() ? len : 0;
    }
    return len;
  }

  static std::size_t on_body(char* data, std::size_t size, std::size_t n, void* self) {
    auto& r = *static_cast<Run*>(self);
    const std::size_t len = size * n;
    // Read and dropped without counting, so body_bytes holds the final answer's bytes alone; a
    // cancellation still gets through by on_tick.
    if (r.redirecting) return len;
    // Tested before the piece is looked at: a piece that arrives after a
    // cancellation is never handed over.
    if (r.sink->cancelled()) {
      r.cancelled = true;
      return kWriteRefused;
    }
    if (!r.head_done && !r.take_head()) return kWriteRefused;
    const std::uint64_t max = r.policy->max_body;
    // Testing len first keeps max - len from wrapping below zero. With max 100 and 70 bytes taken,
    // a piece of 30 passes (70 > 70 is false) and one of 31 is refused (70 > 69).
    if (max && (len > max || r.result->body_bytes > max - len)) {
      r.too_large = true;
      return kWriteRefused;
    }
    if (!r.sink->on_data(reinterpret_cast<const std::uint8_t*>(data), len)) {
      r.stopped = true;
      return kWriteRefused;
    }
    r.result->body_bytes += len;
    return len;
  }

  // About once a second, also while nothing arrives.
  static int on_tick(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& r = *static_cast<Run*>(self);
    if (r.sink->cancelled()) {
      r.cancelled = true;
      return 1;
    }
    return 0;
  }
};

}  // namespace

std::optional<std::string> global_init() {
  // The static runs the set-up once even with several threads arriving together, and later calls
  // report the same result.
  static const CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (rc != CURLE_OK) return std::string("failed to initialise the HTTP client: ") + curl_easy_strerror(rc);
  return std::nullopt;
}

Client& Client::shared() {
  // Kept to the end of the process: detached tasks may still use it while
  // static objects are destroyed.
  static Client* client = new Client();
  return *client;
}

Client::Client() {
  if (auto error = global_init()) throw std::runtime_error(*error);
  share_ = curl_share_init();
  if (!share_) throw std::runtime_error("failed to create the HTTP client's share handle");
  curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &Client::lock);
  curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &Client::unlock);
  curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

Client::~Client() {
  // The easy handles go first: libcurl will not free a share handle that is still in use by one.
  for (CURL* easy : idle_) curl_easy_cleanup(easy);
  if (share_) curl_share_cleanup(share_);
}

void Client::lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
  // One mutex for each kind of shared data, so a DNS lookup does not wait for the TLS session
  // cache.
  static_cast<Client*>(self)->locks_[data].lock();
}

void Client::unlock(CURL*, curl_lock_data data, void* self) { static_cast<Client*>(self)->locks_[data].unlock(); }

CURL* Client::take_handle() {
  {
    std::lock_guard<std::mutex> l(pool_mu_);
    if (!idle_.empty()) {
      // The handle returned last is taken first, as its connections are the likeliest to be still
      // open. The result may be null when a new handle cannot be made.
      CURL* easy = idle_.back();
      idle_.pop_back();
      return easy;
    }
  }
  return curl_easy_init();
}

void Client::give_back(CURL* easy) {
  // Forget the last transfer's callbacks and data, keep its connections.
  curl_easy_reset(easy);
  {
    std::lock_guard<std::mutex> l(pool_mu_);
    if (idle_.size() < kIdleKept) {
      idle_.push_back(easy);
      return;
    }
  }
  // With the pool full, the handle and its connections are closed, outside the lock so that other
  // threads need not wait.
  curl_easy_cleanup(easy);
}

std::size_t Client::idle_handles() {
  std::lock_guard<std::mutex> l(pool_mu_);
  return idle_.size();
}

// libcurl copies the option strings but neither the body nor the header list, so `request` and
// `*headers` must stay alive and unchanged until the transfer ends.
void Client::prepare(CURL* e, const Request& request, const RequestPolicy& policy, curl_slist** headers,
                     long whole_left_ms) const {
  curl_easy_reset(e);
  const std::string url = request.url.serialize_without_fragment();
  const char* protocols = policy.https_only ? "https" : "http,https";
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_SHARE, share_);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);  // every hop goes through next_hop()
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  // Keeps libcurl from using signals for time-outs, which would disturb a process with many
  // threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // Otherwise a proxy's answer to CONNECT would reach the HeadReader as if it came from the site.
  curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, policy.buffer_size);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(policy.timeouts.connect.count()));
  // libcurl reads 0 as no time-out at all, so perform() must stop by itself once nothing is left.
  if (whole_left_ms > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, whole_left_ms);
  if (policy.timeouts.stall.count() > 0) {
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(policy.timeouts.stall.count()));
  }
  if (policy.decode_content) curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");  // every coding libcurl decodes
  if (!policy.user_agent.empty() && !has_header(request.headers, "user-agent"))
    curl_easy_setopt(e, CURLOPT_USERAGENT, policy.user_agent.c_str());

  const std::string& m = request.method;
  if (m == "GET") {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (m == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else {
    // A POST without a body still gets an explicit empty one; without it libcurl would ask a read
    // callback for data. The size is set because the bytes may contain NULs.
    if (request.body || m == "POST") {
      static const char empty[] = "";
      const Bytes* body = request.body ? &*request.body : nullptr;
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body ? body->size() : 0));
      curl_easy_setopt(e, CURLOPT_POSTFIELDS,
                       body && !body->empty() ? reinterpret_cast<const char*>(body->data()) : empty);
    }
    // Changes only the method's name: a PUT with a body is sent the way a POST is, a DELETE
    // without one the way a GET is.
    if (m != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, m.c_str());
  }

  curl_slist* list = nullptr;
  for (const auto& [name, value] : request.headers) list = append_header(list, name, value);
  if (policy.hop_headers)
    for (const auto& [name, value] : policy.hop_headers(request.url)) list = append_header(list, name, value);
  // A bare name with a colon removes a header libcurl would add: here the wait for a 100 answer
  // before a large body, below the form type it gives to posted data.
  list = curl_slist_append(list, "Expect:");
  if (!has_header(request.headers, "content-type")) list = curl_slist_append(list, "Content-Type:");
  if (*headers) curl_slist_free_all(*headers);
  *headers = list;
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, list);
}

Result Client::perform(Request request, const RequestPolicy& policy, BodySink& sink) {
  Result result;
  result.url = request.url.serialize_without_fragment();
  result.hop = admit(policy, request.url);
  if (!result.hop.follows()) {
    result.outcome = Result::Outcome::Refused;
    return result;
  }
  // One deadline covers all hops: of 30 seconds, a first hop that takes 12 leaves 18000 ms for the
  // second.
  std::optional<Clock::time_point> deadline;
  if (policy.timeouts.whole.count() > 0) deadline = Clock::now() + policy.timeouts.whole;

  CURL* easy = take_handle();
  if (!easy) {
    result.error = "the HTTP client could not create a request";
    return result;
  }
  curl_slist* headers = nullptr;
  for (;;) {
    if (sink.cancelled()) {
      result.outcome = Result::Outcome::Cancelled;
      break;
    }
    long left_ms = 0;
    if (deadline) {
      left_ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count());
      if (left_ms <= 0) {
        result.outcome = Result::Outcome::TimedOut;
        result.error = "the transfer took longer than allowed";
        break;
      }
    }
    // Must come before the callbacks are set, since it resets the handle. That reset also drops
    // the pointers to the previous hop's Run and error buffer, which are gone by then.
    prepare(easy, request, policy, &headers, left_ms);
    Run run;
    run.policy = &policy;
    run.sink = &sink;
    run.result = &result;
    run.easy = easy;
    run.url_text = request.url.serialize_without_fragment();
    result.url = run.url_text;
    result.head.reset();
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Run::on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &run);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Run::on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &run);
    // Progress reports are off by default, and on_tick would not be called without this.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Run::on_tick);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &run);
    const CURLcode rc = curl_easy_perform(easy);

    // The flags are read before rc, because an abort by a callback also shows up there as an
    // ordinary libcurl error.
    if (run.cancelled) {
      result.outcome = Result::Outcome::Cancelled;
    } else if (run.too_large) {
      result.outcome = Result::Outcome::TooLarge;
    } else if (run.stopped) {
      result.outcome = Result::Outcome::Stopped;
    } else if (rc != CURLE_OK) {
      result.outcome = rc == CURLE_OPERATION_TIMEDOUT ? Result::Outcome::TimedOut : Result::Outcome::Failed;
      result.error = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
    } else if (run.redirecting) {
      char* location = nullptr;
      // libcurl gives the Location already resolved against the current URL; the text belongs to
      // the handle, so it is used before the next reset.
      curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
      Hop hop = next_hop(policy, result.hops, location ? std::string_view(location) : std::string_view());
      if (hop.follows()) {
        ++result.hops;
        redirect_request(request, run.reader.status, std::move(*hop.url));
        continue;
      }
      result.outcome = Result::Outcome::Refused;
      // Reached when the transfer ended well but no final head was reported; the sink still gets
      // its head, and may refuse it.
      result.hop = std::move(hop);
    } else if (!run.head_done && !run.take_head()) {
      result.outcome = run.too_large ? Result::Outcome::TooLarge : Result::Outcome::Stopped;
    } else {
      result.outcome = Result::Outcome::Complete;
    }
    break;
  }
  if (headers) curl_slist_free_all(headers);
  give_back(easy);
  return result;
}

}  // namespace dw::net
