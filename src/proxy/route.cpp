/*
 * Turns a request's method and raw target into either a Route or a status with a message.
 * read_route cuts the target at its first "?", matches the path to choose the kind of answer, and
 * only then reads the query through query_value. Token and relay requests return early, so they
 * need no mode or source. The other kinds pass the mode, source and board checks in that order,
 * and the first failure decides the status.
 */
#include "proxy/route.h"

#include "core/authority/url_encoding.h"

namespace dw::proxy {
namespace {

constexpr std::string_view kBase = "/api/";
constexpr std::size_t kMaxBoardBytes = 64;
constexpr std::size_t kMaxTargetBytes = 8192;

RouteResult refuse(int status, std::string message) { return {std::nullopt, status, std::move(message)}; }

bool ends_with(std::string_view s, std::string_view e) {
  return s.size() >= e.size() && s.substr(s.size() - e.size()) == e;
}

std::string form_decode(std::string_view s) {
  std::string plus;
  plus.reserve(s.size());
  // Plus signs become spaces before percent-decoding, not after, so that "%2B" still comes out as
  // a plus: "a+b%2Bc" gives "a b+c".
  for (char c : s) plus.push_back(c == '+' ? ' ' : c);
  return authority::percent_decode(plus);
}

// Digits only, no leading zero, at most 2^53 - 1.
std::optional<std::uint64_t> thread_number(std::string_view s) {
  // Sixteen digits are as many as 2^53 - 1 (9007199254740991) has, and they cannot overflow 64
  // bits, so the range check can wait until the end. A lone "0" is refused along with leading
  // zeros.
  if (s.empty() || s.size() > 16 || s.front() == '0') return std::nullopt;
  std::uint64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (n > kMaxThreadNumber) return std::nullopt;
  return n;
}

}  // namespace

bool is_board_id(std::string_view board) {
  if (board.empty() || board.size() > kMaxBoardBytes || !authority::is_valid_utf8(board)) return false;
  for (char ch : board) {
    auto c = static_cast<unsigned char>(ch);
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
              c >= 0x80;
    if (!ok) return false;
  }
  return true;
}

std::optional<std::string> query_value(std::string_view query, std::string_view key) {
  std::size_t start = 0;
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    std::string_view pair = query.substr(start, end - start);
    std::size_t eq = pair.find('=');
    // The first matching key wins, and a key with no "=" counts as present with an empty value.
    // Keys are decoded before the comparison, so "mo%64e=minimal" is found as "mode".
    if (form_decode(pair.substr(0, eq)) == key)
      return eq == std::string_view::npos ? std::string() : form_decode(pair.substr(eq + 1));
    start = end + 1;
  }
  return std::nullopt;
}

RouteResult read_route(std::string_view method, std::string_view target) {
  if (target.size() > kMaxTargetBytes) return refuse(414, "The request's address is too long.");
  std::size_t q = target.find('?');
  std::string_view path = target.substr(0, q);
  std::string_view query = q == std::string_view::npos ? std::string_view() : target.substr(q + 1);
  if (path.substr(0, kBase.size()) != kBase) return refuse(404, "The proxy answers only under /api/.");
  std::string_view rel = path.substr(kBase.size());

  if (rel == "auth/token") {
    if (method != "POST") return refuse(405, "The token is asked for with POST.");
    Route r;
    r.kind = RouteKind::Token;
    return {r, 0, {}};
  }
  bool reading = method == "GET" || method == "HEAD";
  // "img/" is the relay, but a board may be called img too (2chan's is): its
  // catalog and threads name no relay site, since none is called
  // "catalog.json" or "thread".
  const bool board_called_img = rel == "img/catalog.json" || rel.substr(0, 11) == "img/thread/";
  if (rel.substr(0, 4) == "img/" && !board_called_img) {
    if (!reading) return refuse(405, "The relay answers GET.");
    // Taken from the target, not from rel, which ends at the "?". For "/api/img/8kun/a/b.png?x=1"
    // the site is "8kun" and the rest "a/b.png?x=1"; resolve_relay checks both.
    std::string_view after = target.substr(kBase.size() + 4);  // query kept with the path
    std::size_t slash = after.find('/');
    Route r;
    r.kind = RouteKind::Relay;
    r.relay_site = std::string(after.substr(0, slash));
    if (slash == std::string_view::npos) return refuse(404, "The relay needs a file's path.");
    r.relay_rest = std::string(after.substr(slash + 1));
    return {r, 0, {}};
  }
  if (!reading) return refuse(405, "The proxy's data answers GET.");

  // Which answer first, so that an unknown path is a 404 whatever its query.
  Route r;
  std::string_view encoded_board;
  if (rel == "boards.json") {
    r.kind = RouteKind::Boards;
  } else if (rel == "catalog") {
    r.kind = RouteKind::Catalog;
  } else {
    std::size_t slash = rel.find('/');
    if (slash == std::string_view::npos) return refuse(404, "The proxy has no such answer.");
    encoded_board = rel.substr(0, slash);
    std::string_view tail = rel.substr(slash + 1);
    if (tail == "catalog.json") {
      r.kind = RouteKind::Catalog;
    } else if (tail.substr(0, 7) == "thread/" && ends_with(tail, ".json")) {
      r.kind = RouteKind::Thread;
      // 7 and 5 are the lengths of "thread/" and ".json": "thread/123.json" has 15 bytes, leaving
      // the 3 of "123". The two cannot overlap, so the subtraction never wraps; "thread/.json"
      // leaves nothing and is refused.
      auto no = thread_number(tail.substr(7, tail.size() - 7 - 5));
      if (!no) return refuse(400, "A thread number is written in digits.");
      r.thread = *no;
    } else {
      return refuse(404, "The proxy has no such answer.");
    }
  }

  auto mode = query_value(query, "mode");
  if (mode == "appstore") r.appstore = true;
  else if (mode != "minimal") return refuse(400, "The query key \"mode\" must be \"minimal\" or \"appstore\".");
  auto source = query_value(query, "source");
  r.source = source ? find_source(*source) : &default_source();
  // Null here means the query named a source, since the default is never null; that is why *source
  // can be read.
  if (!r.source) return refuse(400, "Driftwell knows no source called \"" + *source + "\".");

  if (r.kind == RouteKind::Boards) return {r, 0, {}};
  if (rel == "catalog") {
    auto board = query_value(query, "board");
    if (!board) return refuse(400, "A catalog needs the query key \"board\".");
    r.board = *board;
  } else {
    // Decoding waits until the path is split, so "%2F" cannot add a segment; it yields a "/" that
    // is_board_id refuses. The query's board was already decoded by query_value and must not be
    // decoded twice.
    r.board = authority::percent_decode(encoded_board);
  }
  if (!is_board_id(r.board)) return refuse(400, "That is not a board id.");
  return {r, 0, {}};
}

}  // namespace dw::proxy
