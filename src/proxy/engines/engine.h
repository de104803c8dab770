// The engine adapters of the built-in proxy: each turns one board engine's own
// answers into the JSON shape of 4chan's read API, which is what the page
// speaks. Pure functions: no network, no clock, no global state. The proxy's
// core asks `upstream_requests` what to fetch for a page request, fetches it,
// and hands the answers (in the same order) to `translate`.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dw::proxy {

// The six sources the page knows, by the id it sends as query key `source`.
enum class Source { fourchan, eightkun, lainchan, endchan, kohlchan, twochan };

std::optional<Source> source_from_id(std::string_view id);
std::string_view source_id(Source s);
// The source's display name, as the page's source table writes it.
std::string_view source_name(Source s);

// The board engine behind a source.
enum class Engine { fourchan, vichan, lynxchan, futaba };
Engine engine_of(Source s);

// Where one source's data and media live. Origins are "scheme://host[:port]"
// with no trailing slash; the product passes the sources' real hosts, test
// builds their loopback stand-ins.
struct SiteContext {
  Source source = Source::fourchan;
  std::string origin;        // data host (4chan: its API host; 8kun: its main host)
  std::string media_origin;  // 8kun's media host (file_store); empty: `origin`
  // 2chan: board server name ("may", "img", "dat") -> that server's origin.
  std::map<std::string, std::string, std::less<>> servers;
  // "<proxy base>/img/<site>": the relay prefix 2chan's media addresses are written under.
  std::string relay_base;
};

enum class RequestKind { boards, catalog, thread };

// A page request, as the proxy's routing has read it.
struct Request {
  RequestKind kind = RequestKind::boards;
  std::string board;           // catalog and thread: the board id as the page names it
  std::uint64_t thread = 0;    // thread: the thread number
};

struct Header {
  std::string name;
  std::string value;
};

// One upstream request: GET `origin` + `target` (path and query) with `headers`
// besides the client's own (User-Agent, conditional headers).
struct UpstreamRequest {
  std::string origin;
  std::string target;
  std::vector<Header> headers;
};

// One upstream answer, in the order of `upstream_requests`.
struct Answer {
  int status = 200;
  std::string_view body;
  std::string_view content_type;
};

enum class FailureKind {
  not_found,   // the source has no such board (or the request names none it could have)
  gone,        // the thread is no longer there
  challenge,   // an anti-bot page where data was expected
  malformed,   // not JSON / HTML this engine writes: empty, broken, too deep
  shape,       // parsed, but not the shape this engine answers with
  too_large,   // the answer is past the size an adapter accepts
  status,      // another status outside 200-299
};

std::string_view failure_kind_name(FailureKind k);  // "gone", "challenge", ...

struct Failure {
  FailureKind kind = FailureKind::malformed;
  std::string message;
};

// A translation: `json` is the body to send the page (4chan's shape) when
// `failure` is empty. `as_sent`: the body is the first answer's bytes as
// they came, left out of `json` where the caller asked for that.
struct Translation {
  std::string json;
  std::optional<Failure> failure;
  bool as_sent = false;
  bool ok() const { return !failure.has_value(); }
};

struct Upstream {
  std::vector<UpstreamRequest> requests;  // may be empty (a fixed board list)
  std::optional<Failure> failure;         // the request cannot name anything upstream
};

// The largest answer an adapter reads.
inline constexpr std::size_t max_answer_bytes = 32u << 20;
// Nesting past this depth is refused before any JSON parse.
inline constexpr int max_json_depth = 256;

Upstream upstream_requests(const SiteContext& site, const Request& request);

// Never throws; every failure is a `Failure`.
// `keep_as_sent`: an answer that goes through unchanged is told by `as_sent`
// alone, without a copy of its bytes in `json`.
Translation translate(const SiteContext& site, const Request& request, std::span<const Answer> answers,
                      bool keep_as_sent = false);

// A stable media id below 2^53 for a file path, for the sources whose own
// file names are no 4chan-style number.
std::uint64_t media_id(std::string_view path);

// The fixed 2chan board table: the page's board id -> server and directory.
struct FutabaBoard {
  std::string_view id;
  std::string_view server;
  std::string_view directory;
  std::string_view title;
};
std::span<const FutabaBoard> futaba_boards();
const FutabaBoard* find_futaba_board(std::string_view id);

}  // namespace dw::proxy
