// Requests and response heads as the HTTP client sends and reads them: a
// head as libcurl hands it over line by line, and what a redirect does to
// the request that follows it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/authority/url.h"

namespace dw::net {

using Bytes = std::vector<std::uint8_t>;
using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct Request {
  std::string method = "GET";  // upper case for the standard methods
  authority::Url url;
  HeaderList headers;  // sent on every hop (a redirect to another origin drops the credentials among them)
  std::optional<Bytes> body;
};

struct ResponseHead {
  int status = 0;
  std::string status_text;
  std::string url;  // the hop that answered, as requested
  HeaderList headers;
  // The body length announced, when it is the length of the bytes handed
  // over (not that of an encoding the client decodes).
  std::optional<std::uint64_t> content_length;

  // The first value of a header (names without case), or nothing.
  std::optional<std::string> header(std::string_view name) const;
};

bool has_header(const HeaderList& headers, std::string_view name);

// Whether the length libcurl announces is that of the bytes it hands over:
// an encoded body's length is that of its encoding.
bool length_is_of_the_bytes(const HeaderList& headers);

// Whether two URLs share scheme, host and port (default ports filled in).
bool same_origin(const authority::Url& a, const authority::Url& b);

// The head of one hop, read line by line (status line, header lines, the
// blank line). Interim answers (1xx) are read and forgotten.
struct HeadReader {
  enum class Line { More, Final, Redirect };
  int status = 0;
  std::string status_text;
  HeaderList headers;
  bool has_location = false;
  bool redirecting = false;  // the head was a redirect's: its body is not wanted

  // Forgets the hop before.
  void reset();
  // One line with its line end: Final once the head of the answer is
  // complete, Redirect when that head is a redirect to follow.
  Line take(std::string_view line);
};

// Turns `request` into the next hop's after a redirect with `status` to
// `target`: a POST (301, 302) or anything but GET and HEAD (303) becomes a
// GET without a body, and credentials never travel to another origin.
void redirect_request(Request& request, int status, authority::Url target);

}  // namespace dw::net
