// Reading bytes as UTF-8, each invalid sequence replaced by U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace dw::assets {

// Valid sequences are copied; every maximal invalid subpart (a lone byte, or a
// started sequence cut short) becomes one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace dw::assets
