/*
 * Reads a request's address into a command, key, kind and stated length, decides whether its page
 * and headers are the app's, and turns a Reply into a status, headers and body. An address passes
 * through fixed stages: scheme, escapes brought to one form, fragment and query cut off,
 * authority, dot segments, and unescaping last. The order matters, because a delimiter written as
 * an escape must not split anything. The functions pass data only through their arguments and
 * results.
 */
#include "core/ipc/channel.h"

#include <cstdint>
#include <map>

#include "core/authority/url_encoding.h"
#include "core/ipc/stated_length.h"

namespace dw::ipc {

namespace {

// Marks the final piece of a streamed body, so the page needs no closing read.
constexpr const char* kLastPieceHeader = "DW-Last-Piece";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_unreserved(char c) { return is_alpha(c) || is_digit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

// An escape of a plain character stands for that character (`%6Cength` is
// `length`, `%2e` a dot); the others stay escapes, in capitals. Nothing
// when a `%` starts no escape.
std::optional<std::string> plain_escapes(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '%') {
      if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
        out += '%';  // a raw space or byte past ASCII is written as its escape
        out += hex[static_cast<unsigned char>(c) >> 4];
        out += hex[static_cast<unsigned char>(c) & 15];
      } else {
        out += c;
      }
      continue;
    }
    // Both digits must lie inside the text: "%41" at the end passes, "%4" does not.
    if (i + 2 >= text.size()) return std::nullopt;
    int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    char decoded = static_cast<char>(hi * 16 + lo);
    // Only characters that never delimit are decoded. "%2F" stays an escape, so it is not taken
    // for a path separator when the address is split, while "%2e%2e" becomes a ".." that the dot
    // segment step sees.
    if (is_unreserved(decoded)) {
      out += decoded;
    } else {
      out += '%';
      out += hex[hi];
      out += hex[lo];
    }
    i += 2;
  }
  return out;
}

// Escapes decoded; nothing for an escaped NUL.
std::optional<std::string> unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // plain_escapes() has checked every escape
    char c = static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
    // plain_escapes() leaves "%00" as an escape, so a NUL can first appear here.
    if (c == '\0') return std::nullopt;
    out += c;
    i += 2;
  }
  return out;
}

// The path with its "." and ".." segments resolved.
std::string without_dot_segments(std::string_view in) {
  // Input moves to the output one segment at a time, and every turn shortens the input, so the
  // loop ends. "/a/b/../c" builds "/a", then "/a/b", drops back to "/a" at the "..", and ends as
  // "/a/c".
  std::string out;
  while (!in.empty()) {
    if (in.starts_with("../")) in.remove_prefix(3);
    else if (in.starts_with("./")) in.remove_prefix(2);
    else if (in.starts_with("/./")) in.remove_prefix(2);
    else if (in == "/.") in = "/";
    else if (in.starts_with("/../") || in == "/..") {
      in = in.size() == 3 ? std::string_view("/") : in.substr(3);
      // Drops the last segment together with its slash. At the root there is nothing to drop, so
      // "/../x" gives "/x".
      auto cut = out.rfind('/');
      out.resize(cut == std::string::npos ? 0 : cut);
    } else if (in == "." || in == "..") {
      in = {};
    } else {
      // The search starts at 1 because a leading slash belongs to the segment it opens: the first
      // piece of "/a/b" is "/a".
      std::size_t next = in.find('/', 1);
      if (next == std::string_view::npos) next = in.size();
      out.append(in.substr(0, next));
      in.remove_prefix(next);
    }
  }
  return out;
}

// A host, and a port of at most 65535 when one is written.
bool valid_authority(std::string_view authority) {
  // User information before the last "@" goes first, since it may hold a colon that would be read
  // as the start of a port.
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view port;
  // Colons inside the brackets belong to an IPv6 address, so a port is looked for only after the
  // "]".
  if (authority.starts_with("[")) {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return false;
    std::string_view rest = authority.substr(close + 1);
    if (!rest.empty() && rest[0] != ':') return false;
    if (!rest.empty()) port = rest.substr(1);
  } else if (auto colon = authority.find(':'); colon != std::string_view::npos) {
    port = authority.substr(colon + 1);
  }
  unsigned long value = 0;
  for (char c : port) {
    if (!is_digit(c)) return false;
    value = value * 10 + static_cast<unsigned long>(c - '0');
    // Tested after every digit, so the value stays small however many digits follow. An empty
    // port, as in "host:", passes because the loop does not run.
    if (value > 65535) return false;
  }
  return true;
}

// The query's parameters, escapes decoded, a later one of a name replacing an
// earlier one. Nothing for a query any of whose parameters has no `=`, an
// escaped NUL or text that is no UTF-8 (an empty one counts as having no `=`,
// but a single `&` may end the query).
std::optional<std::map<std::string, std::string, std::less<>>> query_parameters(std::string_view query) {
  std::map<std::string, std::string, std::less<>> params;
  std::size_t at = 0;
  while (at < query.size()) {
    std::size_t end = query.find('&', at);
    if (end == std::string_view::npos) end = query.size();
    std::string_view param = query.substr(at, end - at);
    // The first "=" divides name from value, so "k=a=b" has the value "a=b". Unescaping follows
    // the split, which lets a value carry "%26" or "%3D".
    auto eq = param.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    auto name = unescape(param.substr(0, eq));
    auto value = unescape(param.substr(eq + 1));
    if (!name || !value || !authority::is_valid_utf8(*name) || !authority::is_valid_utf8(*value)) return std::nullopt;
    params[std::move(*name)] = std::move(*value);
    // For "a=1&" this equals the query's size and the loop ends, whereas "a=1&&" leaves an empty
    // parameter that fails on the next turn.
    at = end + 1;
  }
  return params;
}

}  // namespace

// The view points into this response's body, so it is valid only while the response lives and its
// body is unchanged.
std::string_view ChannelResponse::body_view() const {
  if (auto* text = std::get_if<std::string>(&body)) return *text;
  const auto& bytes = std::get<Bytes>(body);
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

CallAddress read_call_address(std::string_view uri, std::string_view scheme) {
  CallAddress address;
  // scheme ":" ["//" authority] path ["?" query] ["#" fragment]
  auto colon = uri.find(':');
  if (colon == std::string_view::npos || colon == 0 || !is_alpha(uri[0])) return address;
  for (char c : uri.substr(0, colon))
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return address;
  // Equal lengths are established first, which keeps scheme[i] in range in the loop below.
  if (colon != scheme.size()) return address;
  // Setting bit 0x20 lowers a letter and leaves digits, "+", "-" and "." as they are, so "IPC"
  // matches "ipc".
  for (std::size_t i = 0; i < colon; ++i)
    if ((uri[i] | 0x20) != (scheme[i] | 0x20)) return address;
  // The views taken below point into this string, so it has to stay alive and unchanged until the
  // function returns.
  auto normal = plain_escapes(uri.substr(colon + 1));
  if (!normal) return address;
  std::string_view rest = *normal;
  // The fragment goes before the query is looked for, so a "?" after the "#" opens no query.
  if (auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
  std::optional<std::string_view> query;
  if (auto mark = rest.find('?'); mark != std::string_view::npos) {
    query = rest.substr(mark + 1);
    rest = rest.substr(0, mark);
  }
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    auto slash = rest.find('/');
    if (!valid_authority(rest.substr(0, slash))) return address;
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
  std::string path = without_dot_segments(rest);
  std::string_view name = path;
  if (name.starts_with("/")) name.remove_prefix(1);
  // "/http%7Cfetch" gives "http|fetch". A name with an escaped NUL leaves the command empty.
  if (auto command = unescape(name)) address.command = std::move(*command);
  if (!query) return address;
  // If the parameters do not read, key and kind keep their defaults. The command stands, and the
  // length is still looked for in the same text.
  if (auto params = query_parameters(*query)) {
    if (auto it = params->find("key"); it != params->end()) address.key = it->second;
    if (auto it = params->find("kind"); it != params->end()) address.bytes_kind = it->second == "bytes";
  }
  // A view has no terminating NUL of its own, so the query is copied to be passed as a C string.
  std::string query_text(*query);
  std::uint64_t length = 0;
  // Where size_t has 32 bits, a length of 4294967297 becomes SIZE_MAX rather than wrapping to 1,
  // so it still counts as over the cap.
  if (dw_stated_body_length(query_text.c_str(), &length))
    address.stated_length = length > SIZE_MAX ? SIZE_MAX : static_cast<std::size_t>(length);
  return address;
}

bool is_app_page(std::string_view page_url, std::string_view app_origin) {
  return page_url == app_origin ||
         (page_url.size() > app_origin.size() && page_url.starts_with(app_origin) && page_url[app_origin.size()] == '/');
}

bool request_from_app(const ChannelRequest& request, std::string_view app_origin) {
  if (request.method != "POST") return false;
  for (const auto& [name, value] : request.headers) {
    // The length test keeps name[i] in range below, where the name is compared without regard to
    // case.
    if (name.size() != 6) continue;
    bool origin = true;
    for (std::size_t i = 0; i < 6; ++i) origin = origin && (name[i] | 0x20) == "origin"[i];
    if (origin && value != app_origin) return false;
  }
  return true;
}

ChannelResponse channel_response(Reply reply, std::string_view allow_origin) {
  ChannelResponse out;
  bool last_piece = false;
  switch (reply.kind) {
    case Reply::Kind::Json:
      out.content_type = "application/json";
      // The replace handler writes U+FFFD for invalid UTF-8, where the default handler would throw
      // and leave the call without an answer.
      out.body = reply.json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      break;
    case Reply::Kind::Bytes:
      out.content_type = "application/octet-stream";
      out.body = std::move(reply.bytes);
      last_piece = reply.last;
      break;
    case Reply::Kind::Sealed:  // only the bulk path asks for these
      reply.error = "a sealed body cannot travel over the scheme";
      [[fallthrough]];
    case Reply::Kind::Error:
      out.status = 400;
      out.content_type = "text/plain; charset=utf-8";
      out.body = std::move(reply.error);
      break;
  }
  out.headers = {{"Content-Type", out.content_type},
                 {"Access-Control-Allow-Origin", std::string(allow_origin)},
                 {"Cache-Control", "no-store"}};
  if (last_piece) {
    out.headers.emplace_back(kLastPieceHeader, "1");
    // A page's script can read a header of its own kind in a cross-origin answer only when it is
    // listed here.
    out.headers.emplace_back("Access-Control-Expose-Headers", kLastPieceHeader);
  }
  return out;
}

}  // namespace dw::ipc
