// A request to the command channel and the answer to it, as plain values. A
// platform's web view hands its scheme request over in this form and turns
// the answer back into its own; what the request means (its command, run
// key, kind, stated length and sender) is read here, so every platform reads
// it alike.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/ipc/call.h"

namespace dw::ipc {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Reads the request's body, at most `limit` bytes (more means too large),
// making room for `room` of them at once (the stated length, when there is
// one).
using BodyReader = std::function<std::string(std::size_t limit, std::size_t room)>;

struct ChannelRequest {
  std::string method;
  std::string uri;     // as the web view hands it over
  HeaderList headers;  // as they came (names in any case)
  // The view that sent it: its window's labels and the page on screen. Its
  // `local` is not read: the intake judges the page by its address.
  CallerInfo caller;
  BodyReader body;     // none: an empty body
};

struct ChannelResponse {
  int status = 200;
  std::string content_type;
  HeaderList headers;                      // every header, Content-Type first
  std::variant<std::string, Bytes> body;  // text, or raw bytes moved from the reply

  std::string_view body_view() const;
};

// What a call's address says. An address that does not parse says nothing:
// no command, no key, a JSON body of no stated length.
struct CallAddress {
  std::string command;
  std::string key;
  bool bytes_kind = false;                   // kind=bytes; any other kind is JSON
  std::optional<std::size_t> stated_length;  // `length` (stated_length.h); over a size's range: SIZE_MAX
};

// `scheme` is the channel's own ("ipc"); an address of another scheme does
// not parse.
CallAddress read_call_address(std::string_view uri, std::string_view scheme);

// Whether the page at `page_url` is one the app's scheme served.
bool is_app_page(std::string_view page_url, std::string_view app_origin);

// Whether a request may speak for the page that sent it: a POST, and every
// Origin header it has (none is fine) is the app's.
bool request_from_app(const ChannelRequest& request, std::string_view app_origin);

// The answer the page sees for a reply: 200 with JSON or raw bytes (the last
// piece of a body marked), 400 with the error's text; every answer lets the
// app's origin read it and is never cached.
ChannelResponse channel_response(Reply reply, std::string_view allow_origin);

}  // namespace dw::ipc
