// Answers a data: URL locally, as a fetch of it would: its media type and its
// decoded content (percent-decoded, then base64-decoded when marked so).
#pragma once

#include <optional>
#include <string>

#include "core/authority/url.h"
#include "core/ipc/call.h"

namespace dw::services {

struct DataUrlContent {
  std::string mime_type;  // "text/plain;charset=US-ASCII" when the URL names none
  ipc::Bytes body;
};

// Nothing when the URL is no valid data: URL (no comma, bad base64).
std::optional<DataUrlContent> decode_data_url(const authority::Url& url);

}  // namespace dw::services
