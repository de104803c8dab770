// Requests and response heads of the HTTP service: a head as libcurl hands
// it over line by line, and what a redirect does to the request that
// follows it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/authority/url.h"
#include "core/ipc/call.h"

namespace dw::services {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method;  // upper case for the standard methods
  authority::Url url;
  HeaderList headers;
  std::optional<ipc::Bytes> body;
  // Tests a redirect target; answers an error text to refuse it, else "".
  std::function<std::string(const authority::Url&)> admit_redirect;
};

struct HttpResponseHead {
  int status = 0;
  std::string status_text;
  std::string url;
  HeaderList headers;
};

bool has_header(const HeaderList& headers, std::string_view name);

// The head as the page gets it: {status, statusText, url, headers, rid}.
nlohmann::json head_json(const HttpResponseHead& head, std::uint64_t rid);

// Whether the length libcurl announces is that of the bytes it hands over:
// an encoded body's length is that of its encoding.
bool length_is_of_the_bytes(const HeaderList& headers);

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
void redirect_request(HttpRequest& request, int status, authority::Url target);

}  // namespace dw::services
