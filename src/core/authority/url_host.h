// The host parser of special URLs: bracketed IPv6, IPv4 (the standard's forms,
// serialised dotted-decimal) and ASCII domains (lower-cased). Shared by the URL
// parser and the URL patterns, so both compare the same normalised hosts.
#pragma once

#include <string>
#include <string_view>

#include "core/authority/url.h"

namespace dw::authority {

struct HostParse {
  bool ok = false;
  std::string host;  // serialised: domain, dotted IPv4 or "[...]" IPv6
  HostKind kind = HostKind::None;
  std::string error;
};

// `text` is the host as written in the URL (still percent-encoded).
HostParse parse_host(std::string_view text);

}  // namespace dw::authority
