// The page's proxy protocol, read from a request's path and query: which
// answer it asks for, for which source and mode, with its board and thread
// checked. Nothing here fetches.
//
//   POST /api/auth/token                       the local token
//   GET  /api/boards.json?mode=M[&source=S]    a source's board list
//   GET  /api/<board>/catalog.json?mode=M      a catalog (4chan's form)
//   GET  /api/catalog?board=B&mode=M&source=S  a catalog (the other sources' form)
//   GET  /api/<board>/thread/<no>.json?mode=M[&source=S]
//   GET  /api/img/<site>/<path>                the media relay
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "proxy/sites.h"

namespace dw::proxy {

enum class RouteKind { Token, Boards, Catalog, Thread, Relay };

struct Route {
  RouteKind kind = RouteKind::Boards;
  const SourceInfo* source = nullptr;  // set for every kind but Token and Relay
  bool appstore = false;           // mode=appstore: NSFW boards left out and refused
  std::string board;               // decoded, checked
  std::uint64_t thread = 0;
  std::string relay_site;          // the segment after img/
  std::string relay_rest;          // everything after it and its "/", unchanged
};

struct RouteResult {
  std::optional<Route> route;
  int status = 0;  // set when route is not
  std::string message;
};

RouteResult read_route(std::string_view method, std::string_view target);

// A board id as the sources use them: 1 to 64 bytes of UTF-8, ASCII letters,
// digits, "_" and "-", or letters outside ASCII (Lainchan's "λ").
bool is_board_id(std::string_view board);

// The value of one key of a form-encoded query ("+" is a space), if present.
std::optional<std::string> query_value(std::string_view query, std::string_view key);

inline constexpr std::uint64_t kMaxThreadNumber = (std::uint64_t{1} << 53) - 1;

}  // namespace dw::proxy
