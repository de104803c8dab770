// "<code> <reason phrase>" of an HTTP status, as download failures name it.
#pragma once

#include <string>

namespace dw::downloads {

// The registry's reason phrase, or "<unknown status code>" for a code without one.
std::string http_status_text(long code);

}  // namespace dw::downloads
