// Host origins of the build's configuration profile, so the tests check the
// scope the binary was built with (product hosts or the loopback fixture).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "dw_config.gen.h"

namespace dw::authority::testing {

inline std::string origin_of(std::string_view key) {
  for (const auto& h : dw::config::kHosts)
    if (h.key == key) return std::string(h.origin);
  throw std::logic_error("no host " + std::string(key) + " in the configuration");
}

inline std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace dw::authority::testing
