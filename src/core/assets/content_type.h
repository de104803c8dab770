// The Content-Type of a served file: from its bytes when they begin with a
// known signature, otherwise from the extension of the requested name.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace dw::assets {

// Unknown extensions give "text/html".
std::string_view content_type_for(std::span<const std::uint8_t> bytes, std::string_view name);

}  // namespace dw::assets
