// Requests and response heads of the HTTP service: the client's own types,
// and the head as the page gets it.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "core/net/message.h"

namespace dw::services {

using HeaderList = net::HeaderList;
using HttpRequest = net::Request;
using HttpResponseHead = net::ResponseHead;

// The head as the page gets it: {status, statusText, url, headers, rid}.
nlohmann::json head_json(const HttpResponseHead& head, std::uint64_t rid);

}  // namespace dw::services
